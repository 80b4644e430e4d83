// Runs that could not do all they were asked are no success: a folder that cannot be
// listed and an expression cut short by the engine's limits are named in the report
// and on standard error, and the exit status says 2 when the answer cannot be trusted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

TEST(CliRunProblems, ExpressionCutShortByTheEngineLimitIsNamedAndAnError) {
    TempDir dir;
    // Nested repeats over a long run of "a" that cannot end the line: backtracking
    // without end, cut short by the match limit.
    std::string text(700 * 1024, 'a');
    text += "!\n";
    const std::string file = dir.Write("src/many a.txt", text);
    dir.Write("src/other.txt", "aaa b\n");
    const auto r = RunProgram(PLUREVO_PROGRAM, {"--search", "(a+)+$", dir.File("src"), "--regex"});
    EXPECT_EQ(r.ExitCode, 2) << r.Out << r.Err;
    // The report names the file and the limit that ended the item there.
    EXPECT_TRUE(Has(r.Out, "Search item 1 stopped early in \"" + file + "\": ")) << r.Out;
    EXPECT_TRUE(Has(r.Out, "limit")) << r.Out;
    EXPECT_TRUE(Has(r.Err, file)) << r.Err;
}

// The program as an unprivileged user: root may list any folder, so as root the
// program runs through setpriv as "nobody"; without it the test cannot show anything.
struct Unprivileged {
    std::vector<std::string> prefix;  // before the program's own arguments
    std::string skip;                 // why the test cannot run, "" when it can
};

Unprivileged UnprivilegedRunner(const TempDir& home) {
    if (geteuid() != 0) return {{PLUREVO_PROGRAM}, ""};
    if (std::system("setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null") !=
        0)
        return {{}, "running as root and setpriv cannot drop to nobody here"};
    // nobody needs a home of its own for the settings and the temporary files.
    return {{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "env",
             "HOME=" + home.Path().string(), "XDG_CONFIG_HOME=" + home.File("config"),
             "XDG_CACHE_HOME=" + home.File("cache"), PLUREVO_PROGRAM},
            ""};
}

TEST(CliRunProblems, FolderThatCannotBeListedIsNamedCountedAndAloneIsAnError) {
    TempDir dir, home;
    fs::permissions(home.Path(), fs::perms::all);
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    const Unprivileged runner = UnprivilegedRunner(home);
    if (!runner.skip.empty()) GTEST_SKIP() << runner.skip;
    dir.Write("src/ok.txt", "needle\n");
    dir.Write("src/locked/hidden.txt", "needle\n");
    for (const char* folder : {"src", "src/locked"})
        fs::permissions(dir.Path() / folder, fs::perms::owner_all | fs::perms::group_read |
                                                 fs::perms::group_exec | fs::perms::others_read |
                                                 fs::perms::others_exec);
    fs::permissions(dir.Path() / "src/ok.txt", fs::perms::all);
    fs::permissions(dir.Path() / "src/locked", fs::perms::none);
    auto run = [&](const std::string& root) {
        std::vector<std::string> args(runner.prefix.begin() + 1, runner.prefix.end());
        for (const std::string& a : {std::string("--search"), std::string("needle"), root})
            args.push_back(a);
        return RunProgram(runner.prefix.front(), args);
    };
    const std::string locked = dir.File("src/locked") + "/";
    const std::string named = "Can not read folder \"" + locked + "\" (Permission denied).";

    // Beside a folder that could be read: named and counted; the matches stand.
    auto r = run(dir.File("src"));
    EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    EXPECT_TRUE(Has(r.Out, named)) << r.Out;
    EXPECT_TRUE(Has(r.Out, "1 files could not read.")) << r.Out;
    EXPECT_TRUE(Has(r.Err, locked)) << r.Err;

    // Alone: nothing could be read at all, which is no "no match".
    r = run(dir.File("src/locked"));
    EXPECT_EQ(r.ExitCode, 2) << r.Out << r.Err;
    EXPECT_TRUE(Has(r.Out, named)) << r.Out;
    EXPECT_TRUE(Has(r.Err, locked)) << r.Err;
}

}  // namespace
