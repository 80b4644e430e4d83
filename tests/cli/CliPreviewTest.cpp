// The replace preview (--replace --dry-run): it writes nothing, and its diff applied
// with patch to a copy gives exactly the bytes the real replace writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "IsolatedHome.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "text/PString.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every regular file below root (relative name -> bytes), with its mode and time.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        const auto time = e.last_write_time().time_since_epoch().count();
        files[fs::relative(e.path(), root).string()] =
            ReadBytes(e.path()) + "|" + std::to_string(static_cast<int>(e.status().permissions())) +
            "|" + std::to_string(time);
    }
    return files;
}

std::map<std::string, std::string> Contents(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = ReadBytes(e.path());
    return files;
}

std::string FarLines() {
    std::string text;
    for (int i = 1; i <= 30; ++i)
        text += "line " + std::to_string(i) + (i == 2 || i == 25 ? " needle" : "") +
                (i == 30 ? " é" : "") + "\n";
    return text;
}

// UTF-8 with LF and non-ASCII letters, UTF-8 with a byte-order mark and CR LF, CR LF
// without a last line break, two changes far apart (two hunks), and no match. Each file
// holds a non-ASCII letter: the 8-bit program reads a pure ASCII file as code-page
// text, whose diff is shown converted.
struct PreviewTree {
    TempDir dir;
    fs::path src = dir.Path() / "src";
    PreviewTree() {
        dir.Write("src/u.txt", "Größe\nneedle über needle\nend\n");
        dir.Write("src/bom.txt",
                  "\xEF\xBB\xBF"
                  "first\r\na needle\r\nlast\r\n");
        dir.Write("src/sub/crlf.txt", "x é\r\ny\r\nneedle");
        dir.Write("src/far.txt", FarLines());
        dir.Write("src/none.txt", "nothing\n");
    }
    std::vector<std::string> Args(std::vector<std::string> extra) const {
        std::vector<std::string> args = {"--search", "needle", src.string(), "--replace-with",
                                         "pin ü",    "--dest", src.string(), "--replace"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
};

TEST(CliPreview, WritesNothingAndItsDiffPatchesACopyToTheRealResult) {
    PreviewTree t;
    const auto before = Snapshot(t.src);
    const std::string diffFile = t.dir.File("out/changes.diff");
    fs::create_directories(t.dir.Path() / "out");

    auto shown = RunProgram(PLUREVO_PROGRAM, t.Args({"--dry-run"}));
    ASSERT_EQ(shown.ExitCode, 0) << shown.Err;
    EXPECT_TRUE(shown.Err.empty()) << shown.Err;
    auto saved = RunProgram(PLUREVO_PROGRAM, t.Args({"--dry-run", "--diff-out", diffFile}));
    ASSERT_EQ(saved.ExitCode, 0) << saved.Err;
    EXPECT_EQ(Snapshot(t.src), before) << "a dry run changed the tree";

    const std::string diff = ReadBytes(diffFile);
    // Standard output shows the same diff, then the report with "would write".
    EXPECT_EQ(shown.Out.substr(0, diff.size()), diff);
    EXPECT_EQ(saved.Out.find("--- "), std::string::npos) << saved.Out;
    EXPECT_NE(shown.Out.find("4 files would be written"), std::string::npos) << shown.Out;
    EXPECT_NE(shown.Out.find("  would write " + (t.src / "u.txt").string() + " (2 replacements)"),
              std::string::npos)
        << shown.Out;
    EXPECT_EQ(shown.Out.find("files are written"), std::string::npos) << shown.Out;
    EXPECT_NE(
        diff.find("--- " + (t.src / "u.txt").string() + "\n+++ " + (t.src / "u.txt").string() +
                  "\n@@ -1,3 +1,3 @@\n Größe\n"
                  "-needle über needle\n+pin ü über pin ü\n end\n"),
        std::string::npos)
        << diff;
    // Two changes 23 lines apart are two hunks with three lines of context.
    EXPECT_NE(diff.find("@@ -1,5 +1,5 @@\n line 1\n-line 2 needle\n"), std::string::npos) << diff;
    EXPECT_NE(diff.find("@@ -22,7 +22,7 @@\n"), std::string::npos) << diff;
    EXPECT_NE(diff.find("+pin ü\n\\ No newline at end of file\n"), std::string::npos) << diff;
    EXPECT_EQ(diff.find("none.txt"), std::string::npos);

    const fs::path copy = t.dir.Path() / "copy";
    fs::copy(t.src, copy, fs::copy_options::recursive);
    const std::string srcName = t.src.string();
    const auto slashes = std::count(srcName.begin(), srcName.end(), '/') + 1;
    auto patched = RunProgram(
        "patch", {"-s", "-p" + std::to_string(slashes), "-d", copy.string(), "-i", diffFile});
    ASSERT_EQ(patched.ExitCode, 0) << patched.Out << patched.Err;

    auto real = RunProgram(PLUREVO_PROGRAM, t.Args({}));
    ASSERT_EQ(real.ExitCode, 0) << real.Err;
    EXPECT_NE(real.Out.find("4 files are written"), std::string::npos) << real.Out;
    const auto written = Contents(t.src);
    EXPECT_EQ(Contents(copy), written);
    EXPECT_EQ(written.at("bom.txt"),
              "\xEF\xBB\xBF"
              "first\r\na pin ü\r\nlast\r\n");
}

TEST(CliPreview, OtherEncodingsAreShownAsUtf8Text) {
    TempDir dir;
    // "needle é" with CR LF: UTF-16LE with a byte-order mark (the 8-bit program does
    // not write UTF-16 files), or code-page text.
    std::string bytes, encoding;
    if (kUnicodeBuild) {
        bytes = "\xFF\xFE";
        for (char c : std::string("a\r\nneedle \xE9\r\n")) bytes += std::string{c, '\0'};
        encoding = "UTF-16LE";
    } else {
        bytes = "a\r\nneedle \xE9\r\n";
        encoding = "windows-1252";
    }
    dir.Write("src/w.txt", bytes);
    const std::string src = dir.File("src");
    auto r = RunProgram(PLUREVO_PROGRAM, {"--search", "needle", src, "--replace-with", "pin",
                                          "--dest", src, "--replace", "--dry-run"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("w.txt\t(" + encoding + ", shown as UTF-8)\n"), std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("\n-needle é\n+pin é\n"), std::string::npos) << r.Out;
    EXPECT_EQ(ReadBytes(dir.File("src/w.txt")), bytes);
}

}  // namespace
