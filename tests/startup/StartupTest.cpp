// How the program starts: the command line maps no library of the GUI, and the desktop
// program is loaded from its module beside the program, or, when the module cannot be
// loaded, the program says which file and why, and its command line still works.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "CatchesSignal.h"
#include "ChildProcess.h"
#include "IsolatedHome.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kProgram = PLUREVO_PROGRAM;
// Empty in a build without the desktop program.
const std::string kModule = PLUREVO_DESKTOP_MODULE;
const std::string kOtherModule = PLUREVO_OTHER_DESKTOP_MODULE;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file names of the shared objects the dynamic loader mapped, from its trace
// (LD_DEBUG=files): those the program needs and those it opened while running.
std::set<std::string> LoadedObjects(const std::string& trace) {
    std::set<std::string> names;
    for (size_t at = trace.find("file="); at != std::string::npos;
         at = trace.find("file=", at + 1)) {
        const size_t begin = at + 5;
        const size_t end = trace.find_first_of(" \t\n", begin);
        names.insert(fs::path(trace.substr(begin, end - begin)).filename().string());
    }
    return names;
}

// Libraries of the GUI and what they pull in: none belongs in a command-line run.
bool IsGuiLibrary(const std::string& name) {
    for (const char* gui :
         {"libQt6Gui", "libQt6Widgets", "libQt6PrintSupport", "libQt6DBus", "libQt6XcbQpa",
          "libQt6OpenGL", "libX11", "libxcb", "libxkbcommon", "libEGL", "libGL", "libOpenGL",
          "libfontconfig", "libfreetype", "libharfbuzz", "libpng", "plurevo-desktop"})
        if (name.find(gui) != std::string::npos) return true;
    return false;
}

bool MapsFile(pid_t pid, const std::string& path) {
    return ReadText("/proc/" + std::to_string(pid) + "/maps").find(path) != std::string::npos;
}

void RunOffscreen() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }

// ---------------------------------------------------------------------------------
// The command line: every kind of run, traced by the dynamic loader.

struct CommandCase {
    const char* name;
    std::vector<std::string> args;  // "TREE" stands for a small tree with one match
    int exit;
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class CommandLineStartup : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineStartup, MapsNoGuiLibrary) {
    TempDir tmp;
    const std::string tree = tmp.File("tree");
    tmp.Write("tree/a.txt", "a needle\n");
    tmp.Write("tree/b.txt", "nothing\n");
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args) args.push_back(a == "TREE" ? tree : a);
    const std::string trace = tmp.File("trace");
    ChildProcess child(kProgram, args, tmp.File("run"), [&trace] {
        setenv("LD_DEBUG", "files", 1);
        setenv("LD_DEBUG_OUTPUT", trace.c_str(), 1);
    });
    ASSERT_EQ(GetParam().exit, child.Wait()) << child.Err();
    // The loader writes its trace to <LD_DEBUG_OUTPUT>.<pid>.
    const std::set<std::string> loaded =
        LoadedObjects(ReadText(trace + "." + std::to_string(child.Pid())));
    // The trace is read: the core's library is in it.
    ASSERT_EQ(1u, loaded.count("libQt6Core.so.6")) << "no loader trace";
    for (const std::string& name : loaded) EXPECT_FALSE(IsGuiLibrary(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CommandLineStartup,
    ::testing::Values(CommandCase{"Version", {"--version"}, 0}, CommandCase{"Help", {"--help"}, 0},
                      CommandCase{"UsageError", {"--no-such-option"}, 2},
                      CommandCase{"Search", {"--search", "needle", "TREE", "--quiet"}, 0},
                      CommandCase{
                          "SearchNoMatch", {"--search", "absent", "TREE", "--case", "--quiet"}, 1},
                      CommandCase{"Replace",
                                  {"--search", "needle", "TREE", "--replace-with", "pin", "--dest",
                                   "TREE", "--replace", "--quiet"},
                                  0},
                      CommandCase{"ListJournal", {"--list-journal"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The program file itself names no GUI library among the ones it needs.
TEST(ProgramFile, NeedsNoGuiLibrary) {
    TempDir tmp;
    ChildProcess readelf("/usr/bin/readelf", {"-d", kProgram}, tmp.File("readelf"));
    if (readelf.Wait() == 127) GTEST_SKIP() << "readelf is not installed";
    const std::string dynamic = readelf.Out();
    ASSERT_NE(std::string::npos, dynamic.find("(NEEDED)")) << readelf.Err();
    for (size_t at = dynamic.find("Shared library: ["); at != std::string::npos;
         at = dynamic.find("Shared library: [", at + 1)) {
        const size_t begin = at + 17;
        const std::string name = dynamic.substr(begin, dynamic.find(']', begin) - begin);
        EXPECT_FALSE(IsGuiLibrary(name)) << name;
    }
}

// ---------------------------------------------------------------------------------
// The desktop program.

// Started from the build tree, the program maps its module from beside itself, and the
// desktop program in it runs until it is stopped.
TEST(DesktopStartup, ModuleBesideTheProgramIsLoaded) {
    if (kModule.empty()) GTEST_SKIP() << "this build has no desktop program";
    TempDir tmp;
    const std::string module = fs::canonical(kModule).string();
    ChildProcess child(kProgram, {"-HIDE"}, tmp.File("run"), RunOffscreen);
    // The stop signals are caught once the desktop program runs its event loop.
    ASSERT_TRUE(WaitUntil([&] { return CatchesSignal(child.Pid(), SIGTERM) || child.Ended(); }))
        << "the desktop program did not start";
    ASSERT_FALSE(child.Ended()) << child.Err();
    EXPECT_TRUE(MapsFile(child.Pid(), module));
    EXPECT_TRUE(MapsFile(child.Pid(), "libQt6Widgets.so"));
    child.Signal(SIGTERM);
    EXPECT_EQ(128 + SIGTERM, child.Wait()) << child.Err();
}

struct ModuleCase {
    const char* name;
    // What lies beside the program's copy under the module's name: nothing, a file that
    // is no library, or the other program's module.
    enum class Beside { Nothing, Text, OtherModule } beside;
    const char* reason;  // part of the message
};

void PrintTo(const ModuleCase& c, std::ostream* out) { *out << c.name; }

class DesktopModuleProblem : public ::testing::TestWithParam<ModuleCase> {};

// A copy of the program whose module is missing or unusable ends with status 1 and a
// message naming the module file; its command line still works.
TEST_P(DesktopModuleProblem, NamesTheFileAndEndsWithStatusOne) {
    if (kModule.empty()) GTEST_SKIP() << "this build has no desktop program";
    TempDir tmp;
    const fs::path bin = tmp.Path() / "bin";
    fs::create_directories(bin);
    const fs::path program = bin / fs::path(kProgram).filename();
    fs::copy_file(kProgram, program);
    const fs::path beside = bin / fs::path(kModule).filename();
    switch (GetParam().beside) {
        case ModuleCase::Beside::Nothing:
            break;
        case ModuleCase::Beside::Text:
            tmp.Write("bin/" + beside.filename().string(), "not a library\n");
            break;
        case ModuleCase::Beside::OtherModule:
            fs::copy_file(kOtherModule, beside);
            break;
    }
    ChildProcess child(program.string(), {"-HIDE"}, tmp.File("run"), RunOffscreen);
    // A desktop program that started after all would run until stopped.
    ASSERT_TRUE(WaitUntil([&] { return child.Ended(); })) << "the desktop program started";
    EXPECT_EQ(1, child.Wait());
    const std::string err = child.Err();
    EXPECT_NE(std::string::npos, err.find(beside.filename().string())) << err;
    EXPECT_NE(std::string::npos, err.find(GetParam().reason)) << err;
    if (GetParam().beside != ModuleCase::Beside::Nothing) {
        EXPECT_NE(std::string::npos, err.find(beside.string())) << err;
    }

    ChildProcess version(program.string(), {"--version"}, tmp.File("version"));
    EXPECT_EQ(0, version.Wait()) << version.Err();
    EXPECT_EQ(0u, version.Out().rfind(program.filename().string() + " ", 0)) << version.Out();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopModuleProblem,
    ::testing::Values(ModuleCase{"Missing", ModuleCase::Beside::Nothing, "No such file"},
                      ModuleCase{"NotALibrary", ModuleCase::Beside::Text, "cannot load"},
                      ModuleCase{"OtherProgramsModule", ModuleCase::Beside::OtherModule,
                                 "this program is of build"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
