#include "app/DesktopLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/DesktopEntry.h"
#include "engine/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Beside the program in the build tree; in the module folder of the install tree.
// ExeDir() is the program's real folder (symbolic links to it resolved).
fs::path FindDesktopModule() {
    const fs::path beside = ExeDir() / PLUREVO_DESKTOP_MODULE;
    if (::access(beside.c_str(), F_OK) == 0) return beside;
    return (ExeDir() / PLUREVO_DESKTOP_MODULE_DIR / PLUREVO_DESKTOP_MODULE).lexically_normal();
}

int CannotLoad(const char* argv0, const fs::path& module, const std::string& reason) {
    std::string program = argv0 ? argv0 : "plurevo";
    if (auto slash = program.rfind('/'); slash != std::string::npos) program.erase(0, slash + 1);
    std::fprintf(stderr,
                 "%s: cannot load the desktop program from %s: %s\n"
                 "%s: the command line works without it (see --help)\n",
                 program.c_str(), module.c_str(), reason.c_str(), program.c_str());
    return 1;
}

}  // namespace

int RunDesktopModule(int argc, char** argv) {
    const char* argv0 = argc > 0 ? argv[0] : nullptr;
    const fs::path module = FindDesktopModule();
    // Local: the module's symbols (its own copy of the core) never mix with the
    // program's. It is never unloaded: Qt's libraries are not made to be unloaded.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // The loader's message begins with the file's name, which the message already has.
        std::string reason = ::dlerror();
        if (const std::string named = module.string() + ": "; reason.rfind(named, 0) == 0)
            reason.erase(0, named.size());
        return CannotLoad(argv0, module, reason);
    }
    auto build = reinterpret_cast<DesktopBuildFunction>(::dlsym(handle, kDesktopBuildSymbol));
    auto run = reinterpret_cast<DesktopMainFunction>(::dlsym(handle, kDesktopMainSymbol));
    if (!build || !run) return CannotLoad(argv0, module, "it is not a desktop module");
    if (std::strcmp(build(), PLUREVO_DESKTOP_BUILD) != 0)
        return CannotLoad(argv0, module,
                          std::string("it is of build ") + build() +
                              ", this program is of build " PLUREVO_DESKTOP_BUILD);
    return run(argc, argv);
}
