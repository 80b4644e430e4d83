// The entry points of the desktop module, the only symbols it exports.
#include "app/DesktopEntry.h"

#include "app/DesktopProgram.h"

extern "C" {

__attribute__((visibility("default"))) int PlurevoDesktopMain(int argc, char** argv) {
    return RunDesktopProgram(argc, argv);
}

__attribute__((visibility("default"))) const char* PlurevoDesktopBuild() {
    return PLUREVO_DESKTOP_BUILD;
}

}  // extern "C"
