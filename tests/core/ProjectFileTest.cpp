/*
 * Checks how a project is written to a project file and read back: the exact text layout, the
 * encodings the reader takes, and what the project and the messages hold when a file is refused,
 * unreadable or too large. Helper functions build projects, sources and items with awkward values;
 * the fixture holds a temporary folder and a message recorder, and its Read loads a file into a
 * fresh project. Tests either save a project and read it back, or write handmade text through
 * Encode and read that. Answers to questions have to be scripted before the read, since the
 * recorder answers Cancel once its script is empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FileSizeLimit.h"
#include "RecordingMessages.h"
#include "TempDir.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/SourceEntries.h"
#include "text/Encoding.h"
#include "text/RepLib.h"

namespace {

// Compared as whole strings, so a change of wording in the reader has to be made here too.
const char* const kBadFormat = "Bad file format !";
const char* const kVersionQuestion = "File version error. Do you want to continue?";

// Binary mode keeps the line ends and the byte order mark as they are on disk, which the layout
// and failed-save tests compare. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

PString Name(const std::string& utf8) { return FromUtf8(utf8); }

// The file's text as UTF-8, whatever the program wrote.
std::string TextOf(const std::string& bytes) {
    if (kUnicodeBuild) {
        // The Unicode build has to save as UTF-16 little endian with its mark. A wrong mark is
        // reported here, and the rest is still decoded.
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        std::u16string wide;
        // Starts behind the two mark bytes and takes the low byte first: 41 00 becomes 0x0041. The
        // casts to unsigned char matter, because a plain char such as 0xE7 could be sign-extended
        // and fill the high byte with ones. A single byte left over at the end is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8));
        return Utf16ToUtf8(wide);
    }
    return Utf16ToUtf8(DecodeCodePage(bytes));
}

// Texts of one item holding every character the escapes touch.
TWordObj AwkwardItem(int mode) {
    TWordObj w;
    // Holds the format's own separators and escapes as plain text: ";" ends a field, line breaks
    // end a line, "#46" looks like the escape of a dot, and "$+35" is how a "#" is written.
    w.SearchText = kUnicodeBuild ? PL("#46 a.b,c\r\nd;e\"f'g=h $+35 \u00e7\u011f\u4e2d\u6587")
                                 : PL("#46 a.b,c\r\nd;e\"f'g=h $+35 end");
    // Search modes write one text per item, so the reader can only give back a ReplaceText equal
    // to SearchText. Setting it the same way here lets the round trip compare whole items.
    if (IsReplaceMode(mode)) {
        w.SubMatchText = PL("a.b");
        w.ReplaceText = kUnicodeBuild ? PL("=\u00fc;\u0416") : PL("=x;y");
    } else {
        w.ReplaceText = w.SearchText;
    }
    w.CaseSensitive = true;
    w.WholeWordsOnly = true;
    w.NoMatchRequired = true;
    w.SearchOnly = true;
    w.StopAfterFirstFile = true;
    w.KeepCase = true;
    w.SearchStopper = true;
    w.ScopeKind = scCsvLineField;
    w.ScopeValue1 = 1;
    w.ScopeValue2 = 20;
    // Negative, so that a lost sign would show in the round trip.
    w.ScopeValue3 = -3;
    w.ScopeValue4 = 4;
    w.GroupNo = 10000;
    w.CsvSeparator = PL("\t");
    return w;
}

// Both texts are the same and RegularExpression is the one flag set, which makes its "Y" easy to
// find in a written line.
TWordObj PlainItem(const PChar* text) {
    TWordObj w;
    w.SearchText = text;
    w.ReplaceText = text;
    w.RegularExpression = true;
    return w;
}

// A source whose folder, masks and destination hold "#", "=", ".", ",", ";" and quotes, so that
// each of these has to survive inside a field.
TSrcFileSelRec AwkwardSource() {
    TSrcFileSelRec r;
    r.SourceDir = kUnicodeBuild ? PL("/home/#dir/\u00e7a\u011f \u4e2d/") : PL("/home/#dir/x y/");
    r.DestDir = PL("/out=1/a.b,c/");
    r.IncludeMask = PL("*.txt;*.htm");
    r.ExcludeMask = PL("'q';\"z\"");
    r.SubDirs = 'Y';
    r.MinSize = -1;
    r.MaxSize = 4096;
    r.DateChoice = 7;
    // Day 31 cannot be taken for a month and the seconds are not zero, so swapped parts or a time
    // cut to minutes would not compare equal.
    r.ModifiedAfter = EncodeDateTime(2020, 1, 31, 23, 59, 58);
    r.ByFileName = true;
    return r;
}

TProject AwkwardProject(int mode) {
    TProject p;
    p.ProjectMode = mode;
    p.DefaultDest = kUnicodeBuild ? PL("/dest/\u00e7/") : PL("/dest/x/");
    // Index -1 adds a new entry instead of replacing one.
    p.Sources.AddOrUpdate(-1, AwkwardSource());
    // Single modes get one source only. With two, the reader would ask whether to switch to a
    // multi mode, and the round trip expects no message at all.
    if (!IsSingleMode(mode)) {
        TSrcFileSelRec file;
        file.SourceDir = PL("/etc/");
        file.IncludeMask = PL("hosts");
        file.SourceKind = 'F';
        p.Sources.AddOrUpdate(-1, file);
    }
    p.Words.Add(AwkwardItem(mode), mode);
    // The second name has a ";" in the non-Unicode build. It must come back whole, so a removed
    // file takes its line as it stands and is not split into fields.
    p.RemovedFiles = {PL("/home/a.txt"), kUnicodeBuild ? PL("/home/\u4e2d.txt") : PL("/b;c")};
    // Starts as changed, so that the cleared flag after a save is the work of the save.
    p.ProjectChanged = true;
    return p;
}

// The file's text as the uni program writes it, in any encoding, for the reader tests.
std::string Encode(const std::string& utf8, const char* how) {
    // Takes UTF-8 whatever the target is. The names are "utf16le", "utf16be" and "utf8", each
    // written with its byte order mark; any other name gives code page bytes without a mark.
    const std::u16string wide = Utf8ToUtf16(utf8);
    std::string out;
    if (std::string(how) == "utf16le" || std::string(how) == "utf16be") {
        const bool be = std::string(how) == "utf16be";
        out = be ? "\xFE\xFF" : "\xFF\xFE";
        out.resize(2 + 2 * wide.size());
        // Unit i fills bytes 2 + 2i and 3 + 2i, behind the mark. A first character U+00E9 is
        // stored as E9 00 in little endian and as 00 E9 in big endian.
        for (size_t i = 0; i < wide.size(); ++i) {
            const char hi = static_cast<char>(wide[i] >> 8);
            const char lo = static_cast<char>(wide[i] & 0xFF);
            out[2 + 2 * i] = be ? hi : lo;
            out[3 + 2 * i] = be ? lo : hi;
        }
    } else if (std::string(how) == "utf8") {
        out = "\xEF\xBB\xBF" + utf8;
    } else {
        out = EncodeCodePage(wide);
    }
    return out;
}

// The header line differs between the two builds and each refuses the other's, so handmade files
// must start with this one.
std::string Header() { return ToUtf8(ProjectFileHeader()); }

class ProjectFileTest : public ::testing::Test {
protected:
    TempDir dir_;
    // Collects over all reads of one test. Tests that read in a loop put a new recorder in its
    // place before each read, or the counts would add up.
    RecordingMessages messages_;

    // Reads a file into a new project window (mode 0) with the setting DestDir "/set/".
    TProject Read(const std::string& file, bool* ok = nullptr, int mode = 0) {
        TProject p;
        p.ProjectMode = mode;
        // Set before the read, so that a false flag afterwards proves the reader cleared it, also
        // when it refused the file.
        p.ProjectChanged = true;
        TProjectReadOptions options;
        options.SettingsDestDir = PL("/set/");
        const bool result = ReadProjectFile(p, Name(file), messages_, options);
        if (ok) *ok = result;
        return p;
    }
};

}  // namespace

// The parameter is the project mode; the same awkward project goes through a save and a read in
// each of the four.
class ProjectRoundTrip : public ProjectFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(ProjectRoundTrip, EverythingComesBack) {
    const int mode = GetParam();
    TProject p = AwkwardProject(mode);
    // Given without an extension: the save adds the program's own and stores the full name in the
    // project.
    const std::string file = dir_.File("project");
    ASSERT_TRUE(SaveProjectFile(p, Name(file), messages_));
    EXPECT_FALSE(p.ProjectChanged);
    const std::string saved = file + "." + ProjectFileExtension();
    EXPECT_EQ(p.ProjectFileName, Name(saved));
    ASSERT_TRUE(std::filesystem::exists(saved));

    bool ok = false;
    TProject back = Read(saved, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(messages_.Silent());
    EXPECT_EQ(back.ProjectMode, mode);
    EXPECT_FALSE(back.ProjectChanged);
    EXPECT_EQ(back.ProjectFileName, Name(saved));
    // Search modes store no destination: the setting takes its place.
    EXPECT_EQ(back.DefaultDest, IsReplaceMode(mode) ? p.DefaultDest : PString(PL("/set/")));

    ASSERT_EQ(back.Sources.Count(), p.Sources.Count());
    // The sources must also come back in their order, since they are compared index by index.
    for (int i = 0; i < p.Sources.Count(); ++i) EXPECT_EQ(back.Sources[i], p.Sources[i]);

    ASSERT_EQ(back.Words.Count(), 1);
    TWordObj expected = AwkwardItem(mode);
    // A "$+35" that was in the text comes back as "#" (the field escape's rule).
    auto hashBack = [](PString& t) {
        // The writer turns "#" into "$+35" and the reader turns it back, so a "$+35" typed by the
        // user cannot be told from an escaped "#": "h $+35 end" comes back as "h # end". One
        // replacement is enough, as each text holds it at most once.
        const size_t at = t.find(PL("$+35"));
        if (at != PString::npos) t.replace(at, 4, PL("#"));
    };
    hashBack(expected.SearchText);
    hashBack(expected.ReplaceText);
    EXPECT_EQ(back.Words[0], expected);
    EXPECT_EQ(back.RemovedFiles, p.RemovedFiles);
}

INSTANTIATE_TEST_SUITE_P(Modes, ProjectRoundTrip,
                         ::testing::Values(pmSingleSearch, pmSingleReplace, pmMultiSearch,
                                           pmMultiReplace),
                         [](const auto& info) {
                             // Test names may hold letters and digits only, so "Single Search"
                             // becomes "SingleSearch". This relies on a space in each name: erase
                             // would throw if find returned npos.
                             std::string name = ModeName(info.param);
                             name.erase(name.find(' '), 1);
                             return name;
                         });

TEST_F(ProjectFileTest, LayoutOfAMultiSearchAndAMultiReplaceFile) {
    for (int mode : {pmMultiSearch, pmMultiReplace}) {
        TProject p;
        p.ProjectMode = mode;
        // Set in both modes, although only the replace file may contain the destination line.
        p.DefaultDest = PL("/out/");
        TSrcFileSelRec s;
        s.SourceDir = PL("/src/#1/");
        s.DestDir = PL("/out/");
        s.IncludeMask = PL("*.txt;*.htm");
        s.SubDirs = 'Y';
        p.Sources.AddOrUpdate(-1, s);
        TWordObj w = PlainItem(PL("a;b"));
        w.SubMatchText = PL("b");
        w.ReplaceText = PL("x");
        p.Words.Add(w, mode);
        // Already has the program's extension, so the save keeps this name and the file can be
        // read back under it.
        const std::string file = dir_.File("layout." + std::string(ProjectFileExtension()));
        ASSERT_TRUE(SaveProjectFile(p, Name(file), messages_));

        // A search item starts with one text field, a replace item with three: search text,
        // SubMatchText and replacement. The ";" inside "a;b" is written as "#59", which leaves the
        // bare ";" as the field end.
        const std::string item = IsReplaceMode(mode) ? "a#59b;b;x;" : "a#59b;";
        // In "/src/$+351/" the final 1 belongs to the folder name "#1"; only "$+35" is the escape.
        // The masks "*.txt;*.htm" have their dots and semicolons escaped, and dates that were not
        // set are written as underscore patterns. The first "Y" in the item line is
        // RegularExpression.
        const std::string expected =
            Header() + "\r\nFileVer 1.0\r\nType=" + ModeName(mode) + "\r\n" +
            (IsReplaceMode(mode) ? "destination directory=/out/\r\n" : "") +
            "[File List]\r\n"
            "/src/$+351/;/out/;*#46txt#59*#46htm;;D;Y;0;0;0;__.__._______:__:__;"
            "__.__._______:__:__;N;\r\n"
            "[Word List]\r\n" +
            item + "N;Y;N;N;N;N;N;N;0;0;0;0;0;#59;N;0;N;N;\r\n";
        EXPECT_EQ(TextOf(ReadAll(file)), expected) << ModeName(mode);
    }
}

TEST_F(ProjectFileTest, ItemsWithEmptySearchTextAreNotWritten) {
    TProject p;
    p.ProjectMode = pmMultiSearch;
    p.Words.Add(PlainItem(PL("one")), pmMultiSearch);
    p.Words.Add(PlainItem(PL("two")), pmMultiSearch);
    p.Words[0].SearchText.clear();  // emptied in place, as an editor could leave it
    const auto lines = ProjectFileLines(p);
    // Header, version, type, the two section titles and one item. A search mode has no destination
    // line, and without removed files their section is left out.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines.back().substr(0, 4), PL("two;"));
}

struct EncodingCase {
    const char* name;
    const char* how;
};

class ReaderEncoding : public ProjectFileTest,
                       public ::testing::WithParamInterface<EncodingCase> {};

// The text also differs from what the writer produces, and must still be read: the destination key
// has capitals, the date fields are empty, and the last line has no line end. The accented letters
// would come out wrong if the encoding were mistaken.
TEST_P(ReaderEncoding, ByteOrderMarkDecidesTheEncoding) {
    // Lines end in the three forms a text file may hold.
    const std::string text = Header() +
                             "\r\nFileVer 1.0\nType=Multi Replace\r"
                             "Destination Directory=/d\u00e9st/\r\n"
                             "[File List]\r\n/s\u00e9/;/d/;*;;D;N;0;0;0;;;N;\r\n"
                             "[Word List]\r\ncaf\u00e9;;x;N;N;N;N;N;N;N;N;0;0;0;0;0;#59;N;2;N;N;";
    const std::string file = dir_.Write("enc.upvf", Encode(text, GetParam().how));
    bool ok = false;
    TProject p = Read(file, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(messages_.Silent());
    EXPECT_EQ(p.ProjectMode, pmMultiReplace);
    EXPECT_EQ(p.DefaultDest, FromUtf8("/d\u00e9st/"));
    ASSERT_EQ(p.Sources.Count(), 1);
    EXPECT_EQ(p.Sources[0].SourceDir, FromUtf8("/s\u00e9/"));
    ASSERT_EQ(p.Words.Count(), 1);
    EXPECT_EQ(p.Words[0].SearchText, FromUtf8("caf\u00e9"));
    EXPECT_EQ(p.Words[0].ReplaceText, PL("x"));
    EXPECT_EQ(p.Words[0].GroupNo, 2);
}

INSTANTIATE_TEST_SUITE_P(Boms, ReaderEncoding,
                         ::testing::Values(EncodingCase{"Utf16LittleEndian", "utf16le"},
                                           EncodingCase{"Utf16BigEndian", "utf16be"},
                                           EncodingCase{"Utf8", "utf8"},
                                           EncodingCase{"CodePage", "codepage"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The value ends at the next "=", so "/a=b/c" is read as "/a". That is why AwkwardProject has no
// "=" in its DefaultDest, while the DestDir of a source may hold one.
TEST_F(ProjectFileTest, DestinationIsCutAtTheNextEqualsSign) {
    const std::string file =
        dir_.Write("d.upvf", Encode(Header() + "\r\nFileVer 1.0\r\nType=Single Replace\r\n"
                                               "destination directory=/a=b/c\r\n[File List]\r\n"
                                               "[Word List]\r\n",
                                    "utf8"));
    TProject p = Read(file);
    EXPECT_EQ(p.DefaultDest, PL("/a"));
    EXPECT_EQ(p.ProjectMode, pmSingleReplace);
}

struct BadFileCase {
    const char* name;
    // A std::string and not a C string, because some of the files contain zero bytes.
    std::string bytes;
};

class ReaderRejects : public ProjectFileTest, public ::testing::WithParamInterface<BadFileCase> {};

// Every rejected file leaves an empty, unchanged project named after the file.
TEST_P(ReaderRejects, BadFormatLeavesAnEmptyProject) {
    const std::string file = dir_.Write("bad.upvf", GetParam().bytes);
    // Starts as true, and the project starts with a mode, so the failure has to be reported by the
    // reader and cannot be a leftover value.
    bool ok = true;
    TProject p = Read(file, &ok, pmMultiSearch);
    EXPECT_FALSE(ok);
    ASSERT_EQ(messages_.errors.size(), 1u);
    EXPECT_EQ(messages_.errors[0], kBadFormat);
    EXPECT_TRUE(messages_.questions.empty());
    EXPECT_EQ(p.Words.Count() + p.Sources.Count(), 0);
    EXPECT_FALSE(p.ProjectChanged);
    EXPECT_EQ(p.ProjectFileName, Name(file));
}

// Joins the lines with CR LF and encodes them as UTF-8 with a mark, so that a case is refused for
// its lines and not for its encoding.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return Encode(text, "utf8");
}

// Most cases change one thing in an otherwise good file: the word list title is left out, the
// header is wrong or belongs to the other build, or the type line has another key. Strings with
// zero bytes pass their length, as they would end at the first zero otherwise. The 7 bytes of
// TruncatedUtf16 stop in the middle of a character. Utf32 begins with FF FE too, so its mark looks
// like that of UTF-16.
INSTANTIATE_TEST_SUITE_P(
    Files, ReaderRejects,
    ::testing::Values(
        BadFileCase{"Empty", ""},
        BadFileCase{"FourLines",
                    Lines({Header(), "FileVer 1.0", "Type=Multi Search", "[File List]"})},
        BadFileCase{"OtherHeader", Lines({"Plurevo Files", "FileVer 1.0", "Type=Multi Search",
                                          "[File List]", "[Word List]"})},
        BadFileCase{"HeaderOfTheOtherProgram",
                    Lines({kUnicodeBuild ? "Plurevo File" : "Unicode Plurevo File", "FileVer 1.0",
                           "Type=Multi Search", "[File List]", "[Word List]"})},
        BadFileCase{"NoTypeLine", Lines({Header(), "FileVer 1.0", "Mode=Multi Search",
                                         "[File List]", "[Word List]"})},
        BadFileCase{"Binary", std::string("\x00\x01\x02\xFF\xFE\x80\r\n\x1B\x00\n\n\n\n", 14)},
        BadFileCase{"TruncatedUtf16", std::string("\xFF\xFEU\0n\0i", 7)},
        BadFileCase{"Utf32", std::string("\xFF\xFE\0\0U\0\0\0n\0\0\0\r\0\0\0\n\0\0\0", 20) +
                                 std::string(40, '\n')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectFileTest, UnreadableFileIsNamedInTheMessage) {
    const std::string file = dir_.File("missing.upvf");
    bool ok = true;
    TProject p = Read(file, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(messages_.errors.size(), 1u);
    EXPECT_EQ(messages_.errors[0], "The file can not be reading (" + file + ").");
    // The project takes the name even when nothing could be read from the file.
    EXPECT_EQ(p.ProjectFileName, Name(file));
    EXPECT_FALSE(p.ProjectChanged);

    // A folder cannot be read as a project either.
    RecordingMessages again;
    // Uses a second recorder, since messages_ already holds the error of the missing file.
    TProject folder;
    EXPECT_FALSE(ReadProjectFile(folder, Name(dir_.Path().string()), again));
    ASSERT_EQ(again.errors.size(), 1u);
    EXPECT_NE(again.errors[0].find("can not be reading"), std::string::npos);
}

TEST_F(ProjectFileTest, VersionQuestionDecidesWhetherToRead) {
    const std::string file =
        dir_.Write("v.upvf", Lines({Header(), "FileVer 2.0", "Type=Multi Search", "[File List]",
                                    "/a/;/b/;*;;D;N;0;0;0;;;N;", "[Word List]",
                                    "w;N;N;N;N;N;N;N;N;0;0;0;0;0;#59;N;0;N;N;"}));
    for (auto answer : {TUserMessages::Yes, TUserMessages::No, TUserMessages::Cancel}) {
        // A fresh recorder for each answer keeps the counts at one question and no errors.
        messages_ = RecordingMessages();
        messages_.answers = {answer};
        bool ok = false;
        TProject p = Read(file, &ok);
        ASSERT_EQ(messages_.questions.size(), 1u);
        EXPECT_EQ(messages_.questions[0], kVersionQuestion);
        EXPECT_TRUE(messages_.errors.empty());
        const bool yes = answer == TUserMessages::Yes;
        // No and Cancel have the same effect: the read returns false, the project stays empty, and
        // no error is shown, as the user made the choice.
        EXPECT_EQ(ok, yes);
        EXPECT_EQ(p.Words.Count(), yes ? 1 : 0);
        EXPECT_EQ(p.Sources.Count(), yes ? 1 : 0);
        EXPECT_FALSE(p.ProjectChanged);
    }
}

TEST_F(ProjectFileTest, UnknownModeNameLeavesTheModeAlone) {
    // "Multi Searching" begins with a valid mode name, so this also shows that the whole name has
    // to match. The items are read all the same.
    const std::string file = dir_.Write(
        "m.upvf",
        Lines({Header(), "FileVer 1.0", "Type=Multi Searching", "[File List]", "[Word List]",
               "w;N;N;N;N;N;N;N;N;0;0;0;0;0;"
               "#59;N;0;N;N;"}));
    TProject fresh = Read(file);
    EXPECT_EQ(fresh.ProjectMode, 0);
    EXPECT_EQ(fresh.Words.Count(), 1);
    // A window that already has a mode keeps it.
    TProject window = Read(file, nullptr, pmMultiReplace);
    EXPECT_EQ(window.ProjectMode, pmMultiReplace);
}

// An item line that cannot be taken is skipped; the items and removed files after it stay.
TEST_F(ProjectFileTest, EmptySearchTextLineIsSkipped) {
    const std::string file = dir_.Write(
        "e.upvf",
        Lines({Header(), "FileVer 1.0", "Type=Multi Search", "ignored before any section",
               "[File List]", "[Word List]", "first;N;N;N;N;N;N;N;N;0;0;0;0;0;#59;N;0;N;N;", "",
               ";Y;Y;N;N;N;N;N;N;0;0;0;0;0;#59;N;0;N;N;",
               "last;N;N;N;N;N;N;N;N;0;0;0;0;0;#59;N;0;N;N;", "[Removed Files]", "/r/1.txt"}));
    bool ok = false;
    TProject p = Read(file, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(messages_.Silent());
    // Of the four lines under the word list, the blank one and the one with an empty first field
    // are dropped, without a message.
    ASSERT_EQ(p.Words.Count(), 2);
    EXPECT_EQ(p.Words[0].SearchText, PL("first"));
    EXPECT_EQ(p.Words[1].SearchText, PL("last"));
    EXPECT_EQ(p.RemovedFiles, std::vector<PString>{PL("/r/1.txt")});
}

// Removed files read from a file are written again when no new search replaced them.
TEST_F(ProjectFileTest, RemovedFilesSurviveReadAndSave) {
    TProject p = AwkwardProject(pmMultiSearch);
    const std::string file = dir_.File("r.upvf");
    ASSERT_TRUE(SaveProjectFile(p, Name(file), messages_));
    TProject back = Read(file);
    ASSERT_TRUE(SaveProjectFile(back, back.ProjectFileName, messages_));
    TProject again = Read(file);
    EXPECT_EQ(again.RemovedFiles, p.RemovedFiles);
    EXPECT_TRUE(messages_.Silent());
}

TEST_F(ProjectFileTest, SingleModeFileWithTwoSourcesAsksToSwitch) {
    TProject p;
    // Built in a multi mode, where two sources are allowed, and turned into a single-mode file
    // afterwards by changing its text.
    p.ProjectMode = pmMultiReplace;
    p.Sources.AddOrUpdate(-1, AwkwardSource());
    TSrcFileSelRec second = AwkwardSource();
    second.SourceDir = PL("/other/");
    p.Sources.AddOrUpdate(-1, second);
    p.Words.Add(PlainItem(PL("w")), pmMultiReplace);
    // A single-mode file with two sources (as an older or edited file may hold).
    std::vector<PString> lines = ProjectFileLines(p);
    // Index 2 is the type line, after the header and the version. The layout test fixes this
    // order.
    lines[2] = PL("Type=Single Replace");
    std::string text;
    for (const auto& l : lines) text += ToUtf8(l) + "\r\n";
    const std::string file = dir_.Write("s.upvf", Encode(text, "utf8"));

    for (auto answer : {TUserMessages::Yes, TUserMessages::No}) {
        messages_ = RecordingMessages();
        messages_.answers = {answer};
        TProject read;
        std::vector<PString> entries;
        int stored = 0;
        TProjectReadOptions options;
        options.SourceEntries = &entries;
        // Has to run once when the user agrees to the switch, and not at all when the single mode
        // stays.
        options.BeforeSwitchToMulti = [&] { ++stored; };
        ASSERT_TRUE(ReadProjectFile(read, Name(file), messages_, options));
        ASSERT_EQ(messages_.questions.size(), 1u);
        // The caller's list gets both sources even after a No, although the project then keeps
        // just the first.
        EXPECT_EQ(entries.size(), 2u);
        const bool yes = answer == TUserMessages::Yes;
        EXPECT_EQ(read.ProjectMode, yes ? pmMultiReplace : pmSingleReplace);
        EXPECT_EQ(stored, yes ? 1 : 0);
        ASSERT_EQ(read.Sources.Count(), yes ? 2 : 1);
        EXPECT_EQ(read.Sources[0], AwkwardSource());
        EXPECT_FALSE(read.ProjectChanged);
    }
}

// Only a dot in the last part of the path counts as the start of an extension: "/p.d/test" still
// gets one, while "/p/test.txt" keeps its own. The check for a project file ignores case and needs
// the dot, so a file named just "upvf" is not one.
TEST_F(ProjectFileTest, ExtensionRule) {
    const std::string ext = std::string(".") + ProjectFileExtension();
    EXPECT_EQ(WithProjectExtension(PL("/p/test")), FromUtf8("/p/test" + ext));
    EXPECT_EQ(WithProjectExtension(PL("/p.d/test")), FromUtf8("/p.d/test" + ext));
    EXPECT_EQ(WithProjectExtension(PL("/p/test.txt")), PL("/p/test.txt"));
    EXPECT_EQ(WithProjectExtension(FromUtf8("/p/test" + ext)), FromUtf8("/p/test" + ext));
    EXPECT_TRUE(IsProjectFileName(kUnicodeBuild ? PL("/x/A.UPVF") : PL("/x/A.PVF")));
    EXPECT_FALSE(IsProjectFileName(FromUtf8("/x/A" + ext + ".txt")));
    EXPECT_FALSE(IsProjectFileName(PL("/x/upvf")));
}

// Saving goes through a temporary file: a failed save names the file and the reason,
// keeps the project marked changed and leaves the previous file as it was.
TEST_F(ProjectFileTest, FailedSaveKeepsThePreviousFile) {
    const std::string file = dir_.File(std::string("p.") + ProjectFileExtension());
    const std::string before = "previous contents";
    dir_.Write(std::filesystem::path(file).filename().string(), before);
    TProject p = AwkwardProject(pmMultiSearch);
    // Cleared first, so that the flag found set after the failed save was set by that save.
    p.ProjectChanged = false;
    {
        // The write fails after its first bytes.
        ScopedFileSizeLimit limit(16);
        // The limit object lives only in this block, so the checks below run without it.
        EXPECT_FALSE(SaveProjectFile(p, Name(file), messages_));
    }
    EXPECT_TRUE(p.ProjectChanged);
    EXPECT_EQ(ReadAll(file), before);
    ASSERT_EQ(messages_.errors.size(), 1u);
    EXPECT_NE(messages_.errors[0].find(file), std::string::npos) << messages_.errors[0];
    // The message must be over 30 characters longer than the file name, which leaves room for a
    // reason besides the fixed words.
    EXPECT_GT(messages_.errors[0].size(), file.size() + 30) << "no reason given";

    RecordingMessages noFolder;
    TProject q = AwkwardProject(pmMultiSearch);
    // The folder "missing" does not exist, and the save must fail instead of creating it.
    EXPECT_FALSE(SaveProjectFile(q, Name(dir_.File("missing/x")), noFolder));
    EXPECT_EQ(noFolder.errors.size(), 1u);
    EXPECT_TRUE(q.ProjectChanged);
}

TEST_F(ProjectFileTest, TooLargeFileIsRefusedWithoutReadingIt) {
    const std::string file = dir_.Write("huge.upvf", "");
    // Sets the size to one byte over the limit without writing that much data, which keeps the
    // test quick.
    std::filesystem::resize_file(file, static_cast<uintmax_t>(kMaxProjectFileBytes) + 1);
    bool ok = true;
    TProject p = Read(file, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(messages_.errors.size(), 1u);
    EXPECT_NE(messages_.errors[0].find("too large"), std::string::npos);
    EXPECT_FALSE(p.ProjectChanged);
}

TEST_F(ProjectFileTest, HundredMegabyteLineIsRead) {
    // Written in pieces in this program's encoding; the long line comes before any
    // section, so it is ignored.
    const char* encoding = kUnicodeBuild ? "utf16le" : "codepage";
    const std::string file = dir_.File("long.upvf");
    {
        std::ofstream out(file, std::ios::binary);
        out << Encode(Header() + "\nFileVer 1.0\nType=Multi Search\n", encoding);
        // Encode puts a mark before each text, but only the start of the file may have one. The
        // two bytes are cut from every later piece in UTF-16; code page pieces have none to cut.
        const std::string piece =
            Encode(std::string(1 << 20, 'x'), encoding).substr(kUnicodeBuild ? 2 : 0);
        // 100 pieces of 2^20 characters give one line of about 105 million characters, which is
        // twice as many bytes in UTF-16. The file must still be within the reader's size limit.
        for (int i = 0; i < 100; ++i) out << piece;
        out << Encode("\n[File List]\n[Word List]\nw;N;N;N;N;N;N;N;N;0;0;0;0;0;#59;N;0;N;N;\n",
                      encoding)
                   .substr(kUnicodeBuild ? 2 : 0);
    }
    bool ok = false;
    TProject p = Read(file, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(messages_.Silent());
    EXPECT_EQ(p.Words.Count(), 1);
}

// Many entries read in time linear in their number (a quadratic source import would not
// finish here).
TEST_F(ProjectFileTest, MillionEntriesAreRead) {
    std::string text = Header() + "\nFileVer 1.0\nType=Multi Search\n[File List]\n";
    for (int i = 0; i < 100000; ++i)
        text += "/s/" + std::to_string(i) + "/;/d/;*;;D;N;0;0;0;;;N;\n";
    text += "[Word List]\n";
    for (int i = 0; i < 100000; ++i) text += "w;N;N;N;N;N;N;N;N;0;0;0;0;0;#59;N;0;N;N;\n";
    text += "[Removed Files]\n";
    for (int i = 0; i < 1000000; ++i) text += "/r/" + std::to_string(i) + "\n";
    const std::string file = dir_.Write("many.upvf", Encode(text, "utf8"));
    text = std::string();
    bool ok = false;
    TProject p = Read(file, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(messages_.Silent());
    EXPECT_EQ(p.Sources.Count(), 100000);
    EXPECT_EQ(p.Words.Count(), 100000);
    ASSERT_EQ(p.RemovedFiles.size(), 1000000u);
    // Numbering starts at 0, so the last of a million is 999999. With the count it shows that none
    // was lost at the end.
    EXPECT_EQ(p.RemovedFiles.back(), PL("/r/999999"));
}

// These names are also what the type line of a project file holds, so changing one changes the
// file format. Numbers outside 1 to 4, including the 0 of a project without a mode, give an empty
// name.
TEST(ModeNames, FourModesInOrder) {
    EXPECT_EQ(ModeName(1), "Single Search");
    EXPECT_EQ(ModeName(2), "Single Replace");
    EXPECT_EQ(ModeName(3), "Multi Search");
    EXPECT_EQ(ModeName(4), "Multi Replace");
    EXPECT_EQ(ModeName(0), "");
    EXPECT_EQ(ModeName(5), "");
    EXPECT_EQ(OperationTypeName(3), "Operation Type:Multi Search");
}
