// The replace run on real files in temporary folders: encodings and line breaks kept
// byte for byte, the items' replacement rules, and the safety of every write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "EngineTestSupport.h"
#include "TempDir.h"
#include "engine/FileSearch.h"
#include "search/ReplaceRun.h"
#include "search/ResultList.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Opens in binary mode, so line breaks and zero bytes arrive untranslated, as the byte comparisons
// need. A file that can't be opened gives an empty string, the same as an empty file, so tests
// that expect no target ask fs::exists instead.
std::string ReadBytes(const fs::path& file) {
    std::ifstream f(file, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Builds a plain, case-sensitive item from UTF-8 texts. Tests that need another flag set it on the
// returned copy.
TWordObj Replace(const std::string& search, const std::string& replace) {
    TWordObj w;
    w.SearchText = FromUtf8(search);
    w.ReplaceText = FromUtf8(replace);
    w.CaseSensitive = true;
    return w;
}

// Takes Replace's item and turns on the regular expression flag, so a pattern is case-sensitive as
// well.
TWordObj Regex(const std::string& search, const std::string& replace) {
    TWordObj w = Replace(search, replace);
    w.RegularExpression = true;
    return w;
}

// Files left behind by an interrupted write.
int TemporaryFilesIn(const fs::path& folder) {
    int n = 0;
    // Looks at this folder alone and not below it, so a test that writes into several folders has
    // to count each one. A folder that does not exist makes the iterator throw.
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find(".plurevo-") != std::string::npos) ++n;
    return n;
}

// The file name has to match completely, the reason only in part, so a test holds on to one
// telling word and not to the whole message. The empty default is found in every reason and so
// asks for the file alone.
bool HasNote(const std::vector<TReplaceFileNote>& notes, const std::string& file,
             const std::string& reasonPart = "") {
    for (const TReplaceFileNote& n : notes)
        if (ToUtf8(n.FileName) == file && ToUtf8(n.Reason).find(reasonPart) != std::string::npos)
            return true;
    return false;
}

// Each call builds its own setup and run, so nothing carries over between two calls in one test.
// The list is only read here, and without an observer the run gets a null pointer.
TReplaceResult RunOver(const TResultList& list, std::vector<TWordObj> items,
                       TReplaceObserver* observer = nullptr) {
    TReplaceSetup setup;
    setup.Items = std::move(items);
    TReplaceRun run(std::move(setup));
    return run.Run(list, observer);
}

// A tmpfs mounted on a folder for one test; unmounted again at the end.
class TmpfsMount {
public:
    // A failed mount is only recorded, because mounting needs rights the test process may lack.
    // Callers must ask Mounted() and skip the test, or they would go on in the ordinary folder
    // below.
    TmpfsMount(const fs::path& at, const std::string& options) : at_(at) {
        fs::create_directories(at);
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TmpfsMount() {
        // The detaching unmount succeeds even while something still uses the folder. The mount is
        // a local of the test body, so it goes before the fixture's TempDir is destroyed.
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    // Changes the flags of the mounted file system and keeps its files, so a test can first write
    // a target and then make the folder read-only around it.
    bool Remount(unsigned long flags) {
        return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | flags, nullptr) == 0;
    }

private:
    fs::path at_;
    bool mounted_ = false;
};

// ---------------------------------------------------------------------------------
// Content: one file through the run, compared byte for byte.

struct ContentCase {
    const char* name;
    std::string original;
    std::vector<TWordObj> items;
    std::optional<std::string> uni;   // expected target bytes; nullopt: the file fails
    std::optional<std::string> ansi;  // the same for the 8-bit program
};

const std::string kBom8 = "\xEF\xBB\xBF";

// Each case has one expected result for the UTF-16 program and one for the 8-bit program. They
// differ where the two see other text: in "a\nb\n" the UTF-16 program searches "a\r\nb\r\n", so
// the pattern x\r finds the x before a lone LF there, while the 8-bit program finds nothing and
// keeps the bytes.
std::vector<ContentCase> ContentCases() {
    // Finds all three spellings in "Red RED red" because case is ignored, and gives each
    // replacement the case of its match: "Blue BLUE blue".
    TWordObj keep = Replace("red", "blue");
    keep.CaseSensitive = false;
    keep.KeepCase = true;
    // The whole word has to match, but only the sub-match inside it is exchanged: in "colour" the
    // "ou" becomes "o", which leaves "color".
    TWordObj sub = Replace("colour", "o");
    sub.SubMatchText = FromUtf8("ou");
    // A search-only item matches without changing anything, and the items after it still apply: "a
    // b" becomes "a Y", not "X Y".
    TWordObj onlySearch = Replace("a", "X");
    onlySearch.SearchOnly = true;
    // A starter confines the items after it to the text behind its match. In "x START x" the first
    // x lies before the match and stays, the second becomes y. It is search-only too, so START
    // itself is left alone.
    TWordObj starter = Replace("START", "START");
    starter.SearchStarter = true;
    starter.SearchOnly = true;
    const std::string le = std::string("\xFF\xFE", 2);
    const std::string be = std::string("\xFE\xFF", 2);
    // Puts a zero byte after each character, so "red" becomes r 0 e 0 d 0. The braces build a
    // string of exactly two characters; a literal would end at the zero. It holds for ASCII input
    // only.
    auto u16le = [](const std::string& ascii) {
        std::string out;
        for (char c : ascii) out += std::string{c, '\0'};
        return out;
    };
    // The same with the zero byte first, for the big-endian files.
    auto u16be = [](const std::string& ascii) {
        std::string out;
        for (char c : ascii) out += std::string{'\0', c};
        return out;
    };
    // Items work on the result of the items before them: "ab" becomes "bb" through a to b, then
    // "cc" through b to c. A line break in a replacement takes the form of the file's own breaks
    // and stays as given where the file has none. In UTF-16 bytes the 8-bit program finds no
    // "red", since zeros lie between the letters, and copies the file; a single "b" it does find,
    // and then the file fails.
    return {
        {"Utf8WithoutBom",
         "one red\nred two\n",
         {Replace("red", "blue")},
         "one blue\nblue two\n",
         "one blue\nblue two\n"},
        {"MatchRightAfterUtf8Bom",
         kBom8 + "red x\r\n",
         {Replace("red", "green")},
         kBom8 + "green x\r\n",
         kBom8 + "green x\r\n"},
        {"Utf8KeepsNonAsciiAround",
         "\xC3\xA9 red \xC3\xBC\n",
         {Replace("red", "\xC3\xBC")},
         "\xC3\xA9 \xC3\xBC \xC3\xBC\n",
         "\xC3\xA9 \xC3\xBC \xC3\xBC\n"},
        // Plain ASCII is UTF-8 to the UTF-16 program and code-page text to the other.
        {"AsciiFileGetsNonAsciiReplacement",
         "a red\n",
         {Replace("red", "\xC3\xA9")},
         "a \xC3\xA9\n",
         "a \xE9\n"},
        {"Utf16LE",
         le + u16le("one red\nred"),
         {Replace("red", "blue")},
         le + u16le("one blue\nblue"),
         le + u16le("one red\nred")},
        {"Utf16BE",
         be + u16be("red\r\nx\r"),
         {Replace("red", "go")},
         be + u16be("go\r\nx\r"),
         be + u16be("red\r\nx\r")},
        // The 8-bit program searches UTF-16 bytes as they are and refuses to write them.
        {"Utf16OddByteKept",
         le + u16le("ab") + "\x01",
         {Replace("b", "c")},
         le + u16le("ac") + "\x01",
         std::nullopt},
        {"InvalidUtf8ReadAsCodePage",
         "\xC3\xA9 \x81 caf\xE9 red\n",
         {Replace("red", "\xC3\xA9")},
         "\xC3\xA9 \x81 caf\xE9 \xE9\n",
         "\xC3\xA9 \x81 caf\xE9 \xE9\n"},
        {"LfLines", "a red\nb red\n", {Replace("red", "x")}, "a x\nb x\n", "a x\nb x\n"},
        {"CrLfLines", "a red\r\nb\r\n", {Replace("red", "x")}, "a x\r\nb\r\n", "a x\r\nb\r\n"},
        {"CrLines", "a red\rb red\r", {Replace("red", "x")}, "a x\rb x\r", "a x\rb x\r"},
        {"MixedLinesNoFinalBreak",
         "red\r\nred\nred\rred",
         {Replace("red", "x")},
         "x\r\nx\nx\rx",
         "x\r\nx\nx\rx"},
        {"MatchAcrossLineBreak",
         "red\nblue\n",
         {Regex("d\\s+b", "D-B")},
         "reD-Blue\n",
         "reD-Blue\n"},
        {"ReplacementBreakFollowsLfFile",
         "a x\nb\n",
         {Replace("x", "1\r\n2")},
         "a 1\n2\nb\n",
         "a 1\n2\nb\n"},
        {"ReplacementBreakFollowsCrFile",
         "a x\rb",
         {Replace("x", "1\n2")},
         "a 1\r2\rb",
         "a 1\r2\rb"},
        {"ReplacementBreakKeptWithoutAnyBreak", "x", {Replace("x", "1\r\n2")}, "1\r\n2", "1\r\n2"},
        {"LongerReplacement", "a.b.c", {Replace(".", "<->")}, "a<->b<->c", "a<->b<->c"},
        {"ShorterReplacement", "alpha beta", {Replace("alpha", "a")}, "a beta", "a beta"},
        {"EmptyReplacement", "x red y\n", {Replace(" red", "")}, "x y\n", "x y\n"},
        {"KeepCase", "Red RED red\n", {keep}, "Blue BLUE blue\n", "Blue BLUE blue\n"},
        {"SubMatchText", "colour\n", {sub}, "color\n", "color\n"},
        {"SearchOnlyItemReplacesNothing",
         "a b\n",
         {onlySearch, Replace("b", "Y")},
         "a Y\n",
         "a Y\n"},
        {"ItemsApplyInListOrder", "ab\n", {Replace("a", "b"), Replace("b", "c")}, "cc\n", "cc\n"},
        {"StarterBoundsItsGroup",
         "x START x\n",
         {starter, Replace("x", "y")},
         "x START y\n",
         "x START y\n"},
        {"SystemVariablesExpandedPerFile",
         "name: NAME\n",
         {Replace("NAME", "@svFILENAMEWITHEXT")},
         "name: f.txt\n",
         "name: f.txt\n"},
        // The UTF-16 program searches every line break as CR LF; what it adds has no
        // bytes, and a match of it must not become new bytes.
        {"AddedCrReplacedByItselfKeepsLf", "a\nb\n", {Replace("\r", "\r")}, "a\nb\n", "a\nb\n"},
        {"AddedLfReplacedByItselfKeepsCr", "a\rb\r", {Replace("\n", "\n")}, "a\rb\r", "a\rb\r"},
        {"AddedCrReplacedByTextMapsToNoBytes", "a\nb", {Replace("\r", "X")}, "a\nb", "a\nb"},
        {"RealLfOfAnLfFileReplaced", "a\nb", {Replace("\n", "-")}, "a-b", "a-b"},
        {"MatchEndingOnTheAddedLastBreakAddsNone",
         "a\nb",
         {Regex("b\\r\\n", "c\r\n")},
         "a\nc",
         "a\nb"},
        {"MatchEndingOnTheAddedHalfOfABreak", "x\ny\n", {Regex("x\\r", "Z\r")}, "Z\ny\n", "x\ny\n"},
        {"MatchBeginningOnTheAddedHalfOfABreak",
         "a\rb\r",
         {Regex("\\nb", "\nc")},
         "a\rc\r",
         "a\rb\r"},
        {"NoMatchCopiesUnchanged",
         "nothing here\r\n",
         {Replace("zzz", "y")},
         "nothing here\r\n",
         "nothing here\r\n"},
    };
}

class ReplaceContent : public ::testing::TestWithParam<ContentCase> {};

// Sends one file from src to a folder two levels deep that does not exist yet, so the run also has
// to create it. A file without a match is written there too, as the unchanged copy. Where no
// result is expected, the record has to appear as failed and no target may be left.
TEST_P(ReplaceContent, TargetHoldsExactlyTheReplacedBytes) {
    const ContentCase& c = GetParam();
    TempDir tmp;
    const std::string src = tmp.Write("src/f.txt", c.original);
    TResultList list;
    // The path is given twice, as the file's name and as the file that holds its text. The two
    // differ only for a converted document, as in DocumentsAndNameMatchesAreSkippedAndNamed.
    ASSERT_TRUE(list.AddFoundFile(FromUtf8(src), FromUtf8(src), false,
                                  FromUtf8(tmp.File("out/sub") + "/"), 0, 1));
    const TReplaceResult r = RunOver(list, c.items);
    const std::optional<std::string>& expected = kUnicodeBuild ? c.uni : c.ansi;
    const fs::path target = tmp.Path() / "out/sub/f.txt";
    EXPECT_EQ(c.original, ReadBytes(src));  // the source is never touched
    if (expected) {
        // The message shows the first failure's reason, if there is one. The list may be empty
        // here, since a record can also end up skipped.
        ASSERT_EQ(1u, r.Written.size()) << (r.Failed.empty() ? "" : ToUtf8(r.Failed[0].Reason));
        EXPECT_EQ(*expected, ReadBytes(target));
    } else {
        ASSERT_EQ(1u, r.Failed.size());
        EXPECT_FALSE(fs::exists(target));
    }
}

// The case name becomes part of the test name, so it has to be unique in the table and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Run, ReplaceContent, ::testing::ValuesIn(ContentCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A replacement equal to what it matched leaves every file byte for byte as it was,
// whatever its encoding and line breaks, and the file is not rewritten.
struct IdentityCase {
    const char* name;
    std::string bytes;
};

class ReplaceIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(ReplaceIdentity, LeavesTheFileByteEqualAndUnwritten) {
    const std::string& original = GetParam().bytes;
    // Covers both halves of a line break alone, the whole break, and a letter with half a break,
    // as plain text and as patterns. These are the matches that could turn a break the program
    // added for searching into real bytes.
    for (const TWordObj& item :
         {Replace("\r", "\r"), Replace("\n", "\n"), Replace("\r\n", "\r\n"), Replace("a", "a"),
          Regex("\\r\\n", "\r\n"), Regex("a\\r", "a\r"), Regex("\\n", "\n")}) {
        SCOPED_TRACE(ToUtf8(item.SearchText));
        // A new folder and file for each item, so the effect of one item can't hide or cause that
        // of the next.
        TempDir tmp;
        const std::string src = tmp.Write("f.txt", original);
        struct stat before {};
        ASSERT_EQ(0, ::stat(src.c_str(), &before));
        TResultList list;
        list.AddFoundFile(FromUtf8(src), FromUtf8(src), false, FromUtf8(tmp.Path().string()), 0, 1);
        const TReplaceResult r = RunOver(list, {item});
        EXPECT_EQ(original, ReadBytes(src));
        EXPECT_TRUE(r.Written.empty() && r.Failed.empty());
        struct stat after {};
        ASSERT_EQ(0, ::stat(src.c_str(), &after));
        // Equal bytes alone would not show a rewrite with the same content. A new file renamed
        // over the old one would have another inode number, so the number must stay the same.
        EXPECT_EQ(before.st_ino, after.st_ino);
    }
}

// The UTF-16 strings give their length, 2 bytes of mark and 4 units of 2 bytes, which is 10,
// because they would otherwise end at the first zero byte. The literals are split after the byte
// order mark since a following "a" would be read as one more hex digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplaceIdentity,
    ::testing::Values(IdentityCase{"Lf", "a\nb\n"}, IdentityCase{"Cr", "a\rb\r"},
                      IdentityCase{"CrLf", "a\r\nb\r\n"},
                      IdentityCase{"Mixed", "a\r\nb\nc\rd\n\n\r\r\n"},
                      IdentityCase{"NoFinalBreak", "a\nb"}, IdentityCase{"OnlyBreaks", "\n\r\n\r"},
                      IdentityCase{"Utf8Bom",
                                   "\xEF\xBB\xBF"
                                   "a\nb\r\nc"},
                      IdentityCase{"Utf16LE", std::string("\xFF\xFE"
                                                          "a\0\n\0b\0\r\0",
                                                          10)},
                      IdentityCase{"Utf16BE", std::string("\xFE\xFF\0a\0\r\0\n\0a", 10)},
                      IdentityCase{"CodePage", "caf\xE9 a\n\x81\r"}),
    [](const auto& info) { return std::string(info.param.name); });

// The byte E9 followed by a space is not valid UTF-8, so the file is read as code-page text. The
// replacement character has no code in windows-1252, and the file has to fail with its bytes
// intact instead of getting a substitute character.
TEST(ReplaceRun, TextTheCodePageLacksIsRefusedNotQuestionMarked) {
    if (!kUnicodeBuild) GTEST_SKIP() << "8-bit text holds only code-page characters";
    TempDir tmp;
    const std::string original = "caf\xE9 red\n";  // windows-1252
    const std::string src = tmp.Write("f.txt", original);
    TResultList list;
    list.AddFoundFile(FromUtf8(src), FromUtf8(src), false, FromUtf8(tmp.Path().string()), 0, 1);
    const TReplaceResult r = RunOver(list, {Replace("red", "\xC5\x82")});  // U+0142
    ASSERT_EQ(1u, r.Failed.size());
    EXPECT_NE(std::string::npos, ToUtf8(r.Failed[0].Reason).find("encoding"));
    EXPECT_EQ(original, ReadBytes(src));
    EXPECT_EQ(0, TemporaryFilesIn(tmp.Path()));
}

// ---------------------------------------------------------------------------------
// The records and the safety of the writes.

class ReplaceFiles : public ::testing::Test {
protected:
    // Writes a file and adds its record at once, because the record is later held against the
    // file's state on disk: a test that changes the content afterwards gets the file skipped as
    // changed. The destination is relative to the test folder, so "." with a file at the top means
    // replacing in place. The returned path is the name to look for in the notes.
    std::string Add(const std::string& relative, const std::string& bytes,
                    const std::string& dest = "out") {
        const std::string path = tmp.Write(relative, bytes);
        list.AddFoundFile(FromUtf8(path), FromUtf8(path), false,
                          FromUtf8((tmp.Path() / dest).string() + "/"), 0, 1);
        return path;
    }
    TempDir tmp;
    TResultList list;
};

TEST_F(ReplaceFiles, RemovedRecordIsNeitherReadNorWritten) {
    Add("a.txt", "red");
    Add("b.txt", "red");
    // The record stays in the list and is only marked. The run passes over it without any note, so
    // it must not show up among the skipped files either.
    list[0].Removed = true;
    const TReplaceResult r = RunOver(list, {Replace("red", "blue")});
    EXPECT_EQ(1u, r.Written.size());
    EXPECT_TRUE(r.Skipped.empty() && r.Failed.empty());
    EXPECT_FALSE(fs::exists(tmp.Path() / "out/a.txt"));
    EXPECT_EQ("blue", ReadBytes(tmp.Path() / "out/b.txt"));
}

TEST_F(ReplaceFiles, DocumentsAndNameMatchesAreSkippedAndNamed) {
    const std::string doc = tmp.Write("d.docx", "red");
    const std::string text = tmp.Write("prcs1_000000.txt", "red");
    // Here the name and the text file differ, which marks the text as converted from a document.
    // Writing it back would put plain text in the document's place, so the record is skipped.
    list.AddFoundFile(FromUtf8(doc), FromUtf8(text), false, FromUtf8(tmp.File("out/")), 0, 1);
    const std::string named = tmp.Write("red.txt", "content");
    // The true flag says the match was in the file's name, so there is nothing in the content to
    // replace.
    list.AddFoundFile(FromUtf8(named), FromUtf8(named), true, FromUtf8(tmp.File("out/")), 0, 1);
    const TReplaceResult r = RunOver(list, {Replace("red", "blue")});
    EXPECT_TRUE(r.Written.empty());
    EXPECT_TRUE(HasNote(r.Skipped, doc, "converted"));
    EXPECT_TRUE(HasNote(r.Skipped, named, "name"));
    // Skipped records must not even cause the destination folder to be created.
    EXPECT_FALSE(fs::exists(tmp.Path() / "out"));
}

TEST_F(ReplaceFiles, PermissionBitsAreKept) {
    const std::string a = Add("a.sh", "red", ".");  // in place
    const std::string b = Add("b.txt", "red");      // to another folder
    // Neither mode is what a new file gets under the usual umask of 022, so a target that merely
    // received default permissions would be noticed.
    ASSERT_EQ(0, ::chmod(a.c_str(), 0751));
    ASSERT_EQ(0, ::chmod(b.c_str(), 0640));
    // chmod changes no modification time; the records still hold.
    const TReplaceResult r = RunOver(list, {Replace("red", "blue")});
    ASSERT_EQ(2u, r.Written.size());
    EXPECT_EQ(fs::perms(0751), fs::status(a).permissions());
    EXPECT_EQ(fs::perms(0640), fs::status(tmp.Path() / "out/b.txt").permissions());
    EXPECT_EQ("blue", ReadBytes(a));
}

TEST_F(ReplaceFiles, SymbolicLinkTargetIsWrittenThrough) {
    Add("src/f.txt", "red");
    const std::string real = tmp.Write("elsewhere/real.txt", "old");
    fs::create_directories(tmp.Path() / "out");
    // A relative link is resolved from the folder it lies in, here "out", so it leads to
    // elsewhere/real.txt in the test folder. Renaming a new file over the link would destroy the
    // link and leave real.txt old; the checks below rule out both.
    fs::create_symlink("../elsewhere/real.txt", tmp.Path() / "out/f.txt");
    const TReplaceResult r = RunOver(list, {Replace("red", "blue")});
    ASSERT_EQ(1u, r.Written.size());
    EXPECT_TRUE(fs::is_symlink(tmp.Path() / "out/f.txt"));
    EXPECT_EQ("blue", ReadBytes(real));
    EXPECT_EQ(0, TemporaryFilesIn(tmp.Path() / "out"));
}

TEST_F(ReplaceFiles, FileChangedAfterTheSearchIsSkipped) {
    const std::string a = Add("a.txt", "red one");
    Add("b.txt", "red two");
    tmp.Write("a.txt", "red ONE");  // same size, later time
    // The first entry leaves the access time alone, the second moves the modification time ten
    // seconds ahead. With the size still 7 bytes, the time is what tells the files apart, and the
    // gap keeps the test from depending on how fast the two writes follow each other.
    struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 10, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, a.c_str(), times, 0));
    const TReplaceResult r = RunOver(list, {Replace("red", "blue")});
    EXPECT_TRUE(HasNote(r.Skipped, a, "changed"));
    EXPECT_FALSE(fs::exists(tmp.Path() / "out/a.txt"));
    EXPECT_EQ("blue two", ReadBytes(tmp.Path() / "out/b.txt"));
}

TEST_F(ReplaceFiles, SameFolderAsSourceReplacesInPlace) {
    const std::string a = Add("a.txt", "red\n", ".");
    const std::string b = Add("b.txt", "green\n", ".");
    struct stat before {};
    ASSERT_EQ(0, ::stat(b.c_str(), &before));
    // This item finds "green" in b.txt but may not replace it, so the file has a match and still
    // no replacement.
    TWordObj onlySearch = Replace("green", "x");
    onlySearch.SearchOnly = true;
    const TReplaceResult r = RunOver(list, {Replace("red", "blue"), onlySearch});
    EXPECT_EQ("blue\n", ReadBytes(a));
    EXPECT_EQ("green\n", ReadBytes(b));
    // A file without a replacement is not rewritten in its own place.
    struct stat after {};
    ASSERT_EQ(0, ::stat(b.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_TRUE(HasNote(r.Skipped, b, "nothing to replace"));
    EXPECT_EQ(0, TemporaryFilesIn(tmp.Path()));
}

TEST_F(ReplaceFiles, FailureIsNamedAndTheRunGoesOn) {
    // A regular file has the name of the folder that "blocker/sub" would need, so creating the
    // destination fails for the superuser as well. The record comes first, to show that the next
    // one is still handled.
    tmp.Write("blocker", "a file where a folder should be");
    const std::string a = Add("a.txt", "red", "blocker/sub");
    Add("b.txt", "red");
    const TReplaceResult r = RunOver(list, {Replace("red", "blue")});
    EXPECT_TRUE(HasNote(r.Failed, a, "folder"));
    EXPECT_EQ("blue", ReadBytes(tmp.Path() / "out/b.txt"));
    EXPECT_EQ("red", ReadBytes(a));
}

TEST_F(ReplaceFiles, ReadOnlyTargetFolderFailsAndLeavesTheTarget) {
    const std::string a = Add("a.txt", "red", "ro");
    std::optional<TmpfsMount> mount;
    if (::geteuid() == 0) {
        // Folder permissions do not bind the superuser: a read-only file system does.
        mount.emplace(tmp.Path() / "ro", "size=64k");
        if (!mount->Mounted()) GTEST_SKIP() << "mounting is not permitted here";
        // Has to come after the mount, which would hide a file written before, and ahead of the
        // remount, after which nothing can be written.
        tmp.Write("ro/a.txt", "previous");
        ASSERT_TRUE(mount->Remount(MS_RDONLY));
    } else {
        tmp.Write("ro/a.txt", "previous");
        // Without write permission on the folder no file can be created in it, neither a target
        // nor a temporary file. The existing target itself stays writable.
        fs::permissions(tmp.Path() / "ro", fs::perms(0555));
    }
    const TReplaceResult r = RunOver(list, {Replace("red", "blue")});
    ASSERT_TRUE(HasNote(r.Failed, a, "can not"));
    EXPECT_EQ("previous", ReadBytes(tmp.Path() / "ro/a.txt"));
    EXPECT_EQ(0, TemporaryFilesIn(tmp.Path() / "ro"));
}

TEST_F(ReplaceFiles, FullFileSystemLeavesTheOriginalAndNoTemporaryFile) {
    // Mounted before the source is added, so that source, target and temporary file all share the
    // small file system.
    TmpfsMount mount(tmp.Path() / "small", "size=64k");
    if (!mount.Mounted()) GTEST_SKIP() << "mounting a size-limited tmpfs is not permitted here";
    const std::string original(20000, 'r');
    const std::string a = Add("small/a.txt", original, "small");  // in place
    // The file system holds 65536 bytes, of which 20000 and 36000 are now taken, so less than
    // 10000 are free. The output needs 4 bytes for each r, 80000 in all, and the write has to run
    // out of space partway.
    tmp.Write("small/filler", std::string(36000, 'f'));
    const TReplaceResult r = RunOver(list, {Replace("r", "blue")});
    ASSERT_EQ(1u, r.Failed.size());
    EXPECT_NE(std::string::npos, ToUtf8(r.Failed[0].Reason).find("space"));
    EXPECT_EQ(original, ReadBytes(a));
    EXPECT_EQ(0, TemporaryFilesIn(tmp.Path() / "small"));
}

// ---------------------------------------------------------------------------------
// Targets mapped before anything is written: no file's output overwrites another
// file's text or another file's output.

struct TargetCase {
    const char* name;
    struct Record {
        std::string source;  // below the test folder
        std::string dest;    // the destination folder, below the test folder
        // The default lets a table row leave this out, as does the empty default of the links
        // below.
        bool removed = false;
    };
    std::vector<Record> records;
    std::string outcome;  // per record: W written, F failed, S skipped, - not in the run
    std::vector<std::string> symlinks{};  // "link=target" made before the run
};

class ReplaceTargets : public ::testing::TestWithParam<TargetCase> {};

// Builds the files of one table row, runs the replace once and turns its notes into one letter per
// record, to be compared with the expected outcome. Afterwards it checks the bytes on disk, so a
// correct report with a wrong file does not pass.
TEST_P(ReplaceTargets, SharedOrStillToBeReadTargetsAreRefused) {
    const TargetCase& c = GetParam();
    TempDir tmp;
    TResultList list;
    std::map<std::string, std::string> before;  // every file's bytes before the run
    for (size_t i = 0; i < c.records.size(); ++i) {
        const std::string src = tmp.File(c.records[i].source);
        // A source listed twice is written once only; writing it again could make its first record
        // look changed. The content names its own path, which later shows whose text ended up in a
        // target.
        if (!fs::exists(src)) tmp.Write(c.records[i].source, "red " + c.records[i].source);
        // Created before the links, since some of them are placed in a destination folder.
        fs::create_directories(tmp.Path() / c.records[i].dest);
        list.AddFoundFile(FromUtf8(src), FromUtf8(src), false,
                          FromUtf8(tmp.File(c.records[i].dest) + "/"), 0, 1);
        list[static_cast<int>(i)].Removed = c.records[i].removed;
    }
    for (const std::string& link : c.symlinks) {
        // The part before the sign is the link, the part after it what it points to, relative to
        // the link's folder: "D/a.txt=b.txt" makes D/a.txt lead to D/b.txt. That file need not
        // exist yet.
        const size_t eq = link.find('=');
        fs::create_symlink(link.substr(eq + 1), tmp.Path() / link.substr(0, eq));
    }
    // Taken when the setup is complete and before the run. A link that leads nowhere is no regular
    // file and is left out.
    for (const auto& e : fs::recursive_directory_iterator(tmp.Path()))
        if (e.is_regular_file()) before[e.path().string()] = ReadBytes(e.path());
    const TReplaceResult r = RunOver(list, {Replace("red", "blue")});
    std::string outcome;
    // Each record takes the first note not taken yet for its file and target.
    std::set<const TReplaceFileNote*> taken;
    // Two records may agree in both source and target, as in OneFileListedTwiceForOneTarget, where
    // the run gives one written and one skipped note. The first of them takes the W and marks that
    // note as taken, so the second goes on to the S. The pointers stay valid because the result
    // isn't changed any more.
    for (size_t i = 0; i < c.records.size(); ++i) {
        const std::string src = tmp.File(c.records[i].source);
        const std::string target =
            (tmp.Path() / c.records[i].dest / fs::path(src).filename()).string();
        // Remains for a record without a note, which is what a removed one has to show.
        char o = '-';
        for (auto [notes, mark] :
             {std::pair{&r.Written, 'W'}, std::pair{&r.Failed, 'F'}, std::pair{&r.Skipped, 'S'}}) {
            for (const TReplaceFileNote& n : *notes) {
                if (o != '-' || taken.count(&n) || ToUtf8(n.FileName) != src ||
                    ToUtf8(n.Target) != target)
                    continue;
                taken.insert(&n);
                o = mark;
                // The failure has to be about the target. One with another cause, such as an
                // unreadable file, would give the same letter.
                if (mark == 'F') {
                    EXPECT_NE(std::string::npos, ToUtf8(n.Reason).find("target"))
                        << ToUtf8(n.Reason);
                }
            }
        }
        outcome += o;
    }
    EXPECT_EQ(c.outcome, outcome);
    // A written file holds its own source's text, replaced; nothing else changed.
    std::set<std::string> written;
    for (const TReplaceFileNote& n : r.Written) {
        // Resolves links, so a file written through a link is known by its real path in the
        // comparison with the old bytes below.
        written.insert(fs::canonical(ToPath(n.Target)).string());
        // The source's relative path is part of the text, so "blue X/a.txt" in a target proves
        // that it came from X/a.txt and not from another record.
        EXPECT_EQ("blue " + fs::relative(ToPath(n.FileName), tmp.Path()).string(),
                  ReadBytes(ToPath(n.Target)));
    }
    for (const auto& [file, bytes] : before) {
        if (!written.count(fs::canonical(file).string())) {
            EXPECT_EQ(bytes, ReadBytes(file)) << file;
        }
    }
    EXPECT_EQ(0, TemporaryFilesIn(tmp.Path()));
}

// Records that share a target all fail, the first one too, so the order does not decide whose text
// survives. A target that is also a source depends on the order: X/a.txt into Y fails while
// Y/a.txt is still to be read, but is written once Y/a.txt has been read and sent elsewhere. A
// removed record is never read and so blocks nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplaceTargets,
    ::testing::Values(
        // Sources "A" and "A/sub" in place, both with the destination "A": the sub-folder's
        // file is listed through each source.
        TargetCase{"OverlappingSourcesInPlace",
                   {{"A/a.txt", "A"}, {"A/sub/a.txt", "A/sub"}, {"A/sub/a.txt", "A"}},
                   "FWF"},
        // Sources "A" and "A/sub", each in place: the sub-folder's file, listed twice,
        // is replaced once.
        TargetCase{"OneFileListedTwiceForOneTarget",
                   {{"A/a.txt", "A"}, {"A/sub/a.txt", "A/sub"}, {"A/sub/a.txt", "A/sub"}},
                   "WWS"},
        TargetCase{"TwoSourcesIntoOneDestination",
                   {{"X/a.txt", "D"}, {"Y/a.txt", "D"}, {"Y/b.txt", "D"}},
                   "FFW"},
        TargetCase{"TargetIsAFileStillToBeRead", {{"X/a.txt", "Y"}, {"Y/a.txt", "D"}}, "FW"},
        TargetCase{"InPlaceTargetOfAnotherFile", {{"X/a.txt", "Y"}, {"Y/a.txt", "Y"}}, "FF"},
        TargetCase{"TargetIsAFileReadBefore", {{"Y/a.txt", "D"}, {"X/a.txt", "Y"}}, "WW"},
        TargetCase{"RemovedFileIsNotRead", {{"Y/a.txt", "Y", true}, {"X/a.txt", "Y"}}, "-W"},
        TargetCase{"TargetsThatAreOneFileThroughALink",
                   {{"X/a.txt", "D"}, {"X/b.txt", "D"}},
                   "FF",
                   {"D/a.txt=b.txt"}},
        TargetCase{"InPlaceAndIntoAnotherFolder", {{"X/a.txt", "X"}, {"X/b.txt", "D"}}, "WW"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------
// Targets the user protects, and targets that already hold the result.

TEST_F(ReplaceFiles, ReadOnlyTargetIsNotWritten) {
    const std::string inPlace = Add("a.txt", "red", ".");
    const std::string intoDest = Add("b.txt", "red");
    tmp.Write("out/b.txt", "previous");
    // Renaming a file over another needs rights on the folder, not on the file, so the mode alone
    // would not stop a replacement. The run has to respect it by itself, for the superuser as
    // well.
    ASSERT_EQ(0, ::chmod(inPlace.c_str(), 0444));
    ASSERT_EQ(0, ::chmod(tmp.File("out/b.txt").c_str(), 0444));
    const TReplaceResult r = RunOver(list, {Replace("red", "blue")});
    EXPECT_TRUE(r.Written.empty());
    EXPECT_TRUE(HasNote(r.Failed, inPlace, "read-only"));
    EXPECT_TRUE(HasNote(r.Failed, intoDest, "read-only"));
    EXPECT_EQ("red", ReadBytes(inPlace));
    EXPECT_EQ("previous", ReadBytes(tmp.Path() / "out/b.txt"));
    EXPECT_EQ(fs::perms(0444), fs::status(tmp.Path() / "out/b.txt").permissions());
    EXPECT_EQ(0, TemporaryFilesIn(tmp.Path()) + TemporaryFilesIn(tmp.Path() / "out"));
}

// With a target already there, its own mode counts and not that of the source: 0600 stays and 0755
// is not carried over. In PermissionBitsAreKept the target is new and takes the source's mode.
TEST_F(ReplaceFiles, ExistingTargetKeepsItsOwnMode) {
    const std::string a = Add("a.sh", "red");
    ASSERT_EQ(0, ::chmod(a.c_str(), 0755));
    tmp.Write("out/a.sh", "previous");
    ASSERT_EQ(0, ::chmod(tmp.File("out/a.sh").c_str(), 0600));
    const TReplaceResult r = RunOver(list, {Replace("red", "blue")});
    ASSERT_EQ(1u, r.Written.size());
    EXPECT_EQ("blue", ReadBytes(tmp.Path() / "out/a.sh"));
    EXPECT_EQ(fs::perms(0600), fs::status(tmp.Path() / "out/a.sh").permissions());
}

TEST_F(ReplaceFiles, OwnerAndGroupOfTheTargetAreKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
    const std::string inPlace = Add("a.txt", "red", ".");
    Add("b.txt", "red");
    tmp.Write("out/b.txt", "previous");
    for (const std::string& f : {inPlace, tmp.File("out/b.txt")})
        ASSERT_EQ(0, ::chown(f.c_str(), 4321, 4322));
    const TReplaceResult r = RunOver(list, {Replace("red", "blue")});
    ASSERT_EQ(2u, r.Written.size());
    for (const std::string& f : {inPlace, tmp.File("out/b.txt")}) {
        struct stat st {};
        ASSERT_EQ(0, ::stat(f.c_str(), &st));
        EXPECT_EQ(4321u, st.st_uid) << f;
        EXPECT_EQ(4322u, st.st_gid) << f;
        EXPECT_EQ("blue", ReadBytes(f));
    }
}

TEST_F(ReplaceFiles, TargetAlreadyHoldingTheResultIsNotWritten) {
    const std::string a = Add("a.txt", "red");
    const std::string b = Add("b.txt", "same", ".");
    const std::string target = tmp.Write("out/a.txt", "blue");
    // Sets the target's times far into the past, so that any write would show as a newer
    // modification time even if the inode number stayed the same.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, target.c_str(), old, 0));
    struct stat before {};
    ASSERT_EQ(0, ::stat(target.c_str(), &before));
    // "same" -> "step" -> "same" in place: replaced twice, and yet the very same bytes.
    const TReplaceResult r =
        RunOver(list, {Replace("red", "blue"), Replace("same", "step"), Replace("step", "same")});
    EXPECT_TRUE(r.Written.empty());
    EXPECT_TRUE(HasNote(r.Skipped, a, "unchanged"));
    EXPECT_TRUE(HasNote(r.Skipped, b, "unchanged"));
    struct stat after {};
    ASSERT_EQ(0, ::stat(target.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ("same", ReadBytes(b));
}

// Asks to cancel once the file of index at has begun.
class CancelAt : public TReplaceObserver {
public:
    explicit CancelAt(int at) : at_(at) {}
    // Called with the index of each file as it begins. The expected total ties this observer to
    // lists of three records.
    void ReplaceProgress(int index, int total, PStringView) override {
        seen.push_back(index);
        EXPECT_EQ(3, total);
    }
    // Stays false until the first file has begun, then turns true with the file of the chosen
    // index and remains so. The request therefore comes while that file is in work, not between
    // two files.
    bool ReplaceCancelled() override { return !seen.empty() && seen.back() >= at_; }
    std::vector<int> seen;

private:
    int at_;
};

TEST_F(ReplaceFiles, CancelLeavesEveryFileOldOrNew) {
    // With 0 the cancel hits the first file: one has begun, none is written, all three count as
    // not reached. With 1 the first file is already written, the second is left old, and two are
    // not reached. The interrupted file thus counts as not reached, not as failed.
    for (int at : {0, 1}) {
        SCOPED_TRACE(at);
        // The first round's records are dropped and the files written anew, so that each round
        // starts with three fresh records and the total of three holds.
        list.Clear();
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) Add(name, "red", ".");
        CancelAt observer(at);
        const TReplaceResult r = RunOver(list, {Replace("red", "blue")}, &observer);
        EXPECT_TRUE(r.Cancelled);
        // The file being replaced when the cancel came is left as it was.
        EXPECT_EQ(at + 1, static_cast<int>(observer.seen.size()));
        EXPECT_EQ(3 - at, r.NotReached);
        EXPECT_EQ(at, static_cast<int>(r.Written.size()));
        EXPECT_EQ(at == 1 ? "blue" : "red", ReadBytes(tmp.Path() / "a.txt"));
        EXPECT_EQ("red", ReadBytes(tmp.Path() / "b.txt"));
        EXPECT_EQ("red", ReadBytes(tmp.Path() / "c.txt"));
        EXPECT_TRUE(r.Failed.empty());
        EXPECT_EQ(0, TemporaryFilesIn(tmp.Path()));
    }
}

TEST_F(ReplaceFiles, ReportNamesWrittenSkippedAndFailedFiles) {
    Add("a.txt", "red red");
    const std::string b = Add("b.txt", "red");
    // From 3 to 4 bytes, so the change shows in the size and the test needs no new modification
    // time.
    tmp.Write("b.txt", "blue");  // a different size
    const TReplaceResult r = RunOver(list, {Replace("red", "x")});
    std::string text;
    for (const PString& line : ReplaceReportLines(r)) text += ToUtf8(line) + "\n";
    const std::string expectedStart =
        "Replace operation is completed.\n1 files are written\n  " + tmp.File("out/a.txt") +
        " (2 replacements)\n" + "1 files are skipped\n  " + b +
        ": changed on disk since the search\n0 files failed\n" + "Replace time is ";
    // Only the beginning is compared, because the time at the end differs from run to run.
    EXPECT_EQ(expectedStart, text.substr(0, expectedStart.size()));
}

// ---------------------------------------------------------------------------------
// The walker's guard: written files are never searched again.

std::vector<std::string> FoundPaths(const std::vector<TSrcFileSelRec>& sources, int mode) {
    // Declared before the search, which holds a pointer to it, and so destroyed after it.
    RecordingReports reports;
    TMainFileSearch search(&reports);
    // Set before Run, so that the report can't arrive before anyone listens. Once the search
    // reports that it is ready, the callback asks it to stop, and Wait below is called after that.
    reports.onReport = [&](const std::string& r) {
        if (r == "Ready;;") search.Stop();
    };
    search.Prepare(mode);
    search.Run(sources);
    // The limit turns a missing report into a failed check. Without it the test could wait here
    // forever.
    EXPECT_TRUE(reports.WaitFor("Ready;;", 10s));
    search.Wait();
    auto found = reports.FoundPaths();
    // Sorted so that a comparison does not depend on the order in which the folders were walked.
    std::sort(found.begin(), found.end());
    return found;
}

// Walks one folder tree three times: as a replace with the destination inside the source, as a
// search with the same setting, and as a replace in place. Only the first may leave out the inner
// folder, since the files in it would otherwise be taken as sources again.
TEST(ReplaceWalkerGuard, DestinationInsideASourceIsNotWalked) {
    TempDir tmp;
    tmp.Write("src/a.txt", "x");
    tmp.Write("src/out/a.txt", "x");  // written by an earlier replace run
    TSrcFileSelRec s = DirSource(tmp.File("src"));
    s.DestDir = FromUtf8(tmp.File("src/out") + "/");
    EXPECT_EQ(std::vector<std::string>{tmp.File("src/a.txt")}, FoundPaths({s}, pmMultiReplace));
    // The search modes write nothing: the folder is walked as any other.
    EXPECT_EQ(2u, FoundPaths({s}, pmMultiSearch).size());
    // A source that is its own destination is still walked.
    s.DestDir = s.SourceDir;
    EXPECT_EQ(2u, FoundPaths({s}, pmMultiReplace).size());
}

}  // namespace
