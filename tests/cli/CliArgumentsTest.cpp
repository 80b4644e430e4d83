// The command line's argument handling, through the real program.
#include <gtest/gtest.h>

#include <algorithm>

#include "RunProgram.h"
#include "TempDir.h"

namespace {

// One row of the table: a command line that must be refused and the text that identifies the
// refusal. The name becomes the last part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct BadArgs {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // a piece of the one-line error
};

class CliBadArguments : public ::testing::TestWithParam<BadArgs> {};

// Each row runs the program once and checks the exit status, the error text and that standard
// output stays empty.
TEST_P(CliBadArguments, ExitTwoWithOneLineNamingTheFault) {
    TempDir dir;
    std::vector<std::string> args;
    for (auto a : GetParam().args) {
        // Only an argument that is exactly "DIR" is replaced, by a folder that exists, so a
        // missing path cannot be the fault reported. The loop works on a copy, which leaves the
        // shared parameter unchanged.
        if (a == "DIR") a = dir.Path().string();
        args.push_back(a);
    }
    auto r = RunProgram(PLUREVO_PROGRAM, args);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find(GetParam().message), std::string::npos) << r.Err;
    // A single line break means a single line, so a usage text or a second message after the error
    // would fail here.
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_TRUE(r.Out.empty());
}

// No p.upvf is written by the test, so the rows with --run expect the arguments to be refused
// before a missing project is. The two thread rows cover the number just below the range, 0, and a
// text that merely starts with a number, 2x.
INSTANTIATE_TEST_SUITE_P(
    Table, CliBadArguments,
    ::testing::Values(
        BadArgs{"UnknownOption",
                {"--search", "x", "DIR", "--frobnicate"},
                "unknown option: --frobnicate"},
        BadArgs{"MissingValue", {"--search"}, "--search needs a value"},
        BadArgs{
            "RepeatedOption", {"--search", "x", "DIR", "--case", "--case"}, "given twice: --case"},
        BadArgs{
            "RunAndSearch", {"--run", "p.upvf", "--search", "x", "DIR"}, "cannot be used together"},
        BadArgs{"NoPath", {"--search", "x"}, "at least one path"},
        BadArgs{"EmptyText", {"--search", "", "DIR"}, "non-empty search text"},
        BadArgs{"ReplaceWithoutDest",
                {"--search", "x", "DIR", "--replace-with", "y"},
                "given together"},
        BadArgs{
            "ReplaceOnSearch", {"--search", "x", "DIR", "--replace"}, "needs a replace project"},
        BadArgs{"SearchOptionOnRun", {"--run", "p.upvf", "--regex"}, "--search only"},
        BadArgs{"OptionsWithoutAction", {"--quiet"}, "need --run PROJECT or --search"},
        BadArgs{"DryRunWithoutReplace",
                {"--search", "x", "DIR", "--replace-with", "y", "--dest", "DIR", "--dry-run"},
                "--dry-run needs --replace"},
        BadArgs{"DiffOutWithoutDryRun",
                {"--search", "x", "DIR", "--diff-out", "d.diff"},
                "--diff-out needs --dry-run"},
        BadArgs{"TwoListings", {"--search", "x", "DIR", "--json", "--count"}, "exclude each other"},
        BadArgs{"NoThreads", {"--search", "x", "DIR", "--threads", "0"}, "from 1 to 64"},
        BadArgs{"ThreadsNotANumber", {"--search", "x", "DIR", "--threads", "2x"}, "from 1 to 64"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both options end with status 0 and answer on standard output, without needing a search or a
// project.
TEST(CliArguments, HelpAndVersion) {
    auto help = RunProgram(PLUREVO_PROGRAM, {"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_NE(help.Out.find("--search TEXT PATH..."), std::string::npos);
    EXPECT_NE(help.Out.find("exit status: 0 some file matched"), std::string::npos);
    EXPECT_NE(help.Out.find("--threads N"), std::string::npos);
    auto version = RunProgram(PLUREVO_PROGRAM, {"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_NE(version.Out.find(PLUREVO_VERSION), std::string::npos);
}

}  // namespace
