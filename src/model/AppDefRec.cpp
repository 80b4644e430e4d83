/*
 * Builds the factory settings and holds the one live record. DefaultAppDefRec returns a fresh
 * record and leaves AppDef() alone, which itself starts from the member initialisers, not from
 * these defaults.
 */
#include "model/AppDefRec.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "text/Encoding.h"
#include "text/RepLib.h"

PString DefaultWordDelimiters() {
    static const PChar chars[] = {0x20, 0x2E, 0x2C, 0x3B, 0x3A, 0x21, 0x3F, 0x2A, 0x25,
                                  0x2B, 0x2D, 0x2F, 0x3D, 0x3C, 0x3E, 0x5C, 0x40, 0x24,
                                  0x23, 0x26, 0x5E, 0x7E, 0x28, 0x7B, 0x5B, 0x5D, 0x7D,
                                  0x29, 0x5F, 0x7C, 0x60, static_cast<PChar>(0xB4), 0x22,
                                  0x27, 0x0D, 0x0A};
    return PString(chars, sizeof chars / sizeof chars[0]);
}

// The factory folder of a file source: the user's home folder. The file-system root
// would walk /proc, /sys and every mount of the machine.
PString DefaultSourceFolder() {
    std::string home;
    // A relative HOME is passed over like a missing one, so the password database is asked next.
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') home = env;
    if (home.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
            home = pw->pw_dir;
    }
    // Checked again because the password entry may be empty or relative too.
    if (home.empty() || home[0] != '/') return PL("/");
    return AddBackslash(FromPath(std::filesystem::path(home)));
}

TAppDefRec DefaultAppDefRec() {
    TAppDefRec r;
    r.IncFilePtr = PL("*.*");
    r.ExcFilePtr = PString();
    r.SourceDir = DefaultSourceFolder();
    r.DestDir = r.SourceDir;
    r.WarmBeforeOpenPtr = PL("*.exe;*.bat");
    r.WordDelimiters = DefaultWordDelimiters();
    r.OnExitAskSaveChk = true;
    r.CaseSensChk = false;
    r.KeepCaseDefault = false;
    r.RegExUseChk = true;
    r.RegExGreedyChk = true;
    r.RegExMultiLineChk = false;
    r.RegExSingleLineChk = false;
    r.RegExExtendedChk = false;
    r.RegExAnchoredChk = false;
    r.SubDirs = true;
    r.FileSizeOption = 0;
    r.MinFileSize = 0;
    r.MaxFileSize = 0;
    r.DateOption = 0;
    r.MinDate = 0;
    r.MaxDate = 0;
    r.UsePDFFiles = true;
    r.UseOLEAutomation = true;
    r.GenMaxFileSize = 64;
    // SearchWorkers is not set above and keeps its initialiser 0, one thread per core.
    return r;
}

TAppDefRec& AppDef() {
    // Built on the first call, so code that runs during static initialisation can use it as well.
    static TAppDefRec record;
    return record;
}
