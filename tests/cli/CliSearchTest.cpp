// Headless runs through the real program: ad-hoc searches with every option, saved
// projects, the report, the exports, exit statuses and the errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "IsolatedHome.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/UserMessages.h"
#include "text/Encoding.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so callers see a failed comparison and no
// exception.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An export file (UTF-16LE with a byte-order mark, CR LF) as UTF-8 lines.
std::vector<std::string> ExportLines(const std::string& path) {
    const std::string bytes = ReadBytes(path);
    // Without the byte-order mark the result is empty, so an export in another encoding fails the
    // comparisons that expect rows.
    if (bytes.size() < 2 || bytes.substr(0, 2) != "\xFF\xFE") return {};
    std::u16string text;
    // Starts after the mark and joins two bytes into a unit, low byte first. The casts to unsigned
    // char keep high bytes from being extended with sign bits, and an odd last byte is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      static_cast<unsigned char>(bytes[i + 1]) << 8);
    std::vector<std::string> lines;
    std::string all = Utf16ToUtf8(text);
    // Splits at CR LF alone, so a bare LF stays inside its line and is noticed. After the last
    // line, at moves past the end of the text and the loop stops; a final line break therefore
    // adds no empty line, while empty lines in between are kept.
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find("\r\n", at);
        if (end == std::string::npos) end = all.size();
        lines.push_back(all.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// For comparisons where the order does not matter. Duplicates disappear as well, so a file listed
// twice goes unnoticed here.
std::set<std::string> ExportSet(const std::string& path) {
    auto lines = ExportLines(path);
    return {lines.begin(), lines.end()};
}

bool Has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// Counts line breaks, so text without a final one counts one line less. The error tests rely on
// this to demand a finished line.
int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A small tree whose names hold blanks, quotes, ";", "#", a leading "-" and
// non-ASCII letters (all of them in the 8-bit program's code page too).
struct Tree {
    // Declared before root because root is built from it, and members are initialised in the order
    // they are declared.
    TempDir dir;
    std::string root = dir.File("src dir;#1");
    std::string a, b, c, d, e;
    Tree() {
        // Ignoring case, "needle" occurs three times in a, once each in b, c and e, and not at all
        // in d. The upper-case spellings and "needles" are what make the --case and --word rows
        // differ. These counts are the basis of the expected numbers in the tests below.
        a = dir.Write("src dir;#1/a \"quoted\".txt", "needle one\r\nNeedle two needle\r\n");
        b = dir.Write("src dir;#1/-lead.txt", "needles and pins\r\n");
        c = dir.Write("src dir;#1/sub #2/c é.log", "NEEDLE\r\n");
        // The 8-bit program reads text in its code page.
        const std::string text = "haystack only, Größe\r\n";
        d = dir.Write("src dir;#1/sub #2/d ü.txt",
                      kUnicodeBuild ? text : EncodeCodePage(Utf8ToUtf16(text)));
        // Lies beside root and not in it, so a search of ROOT does not reach it; it has to be
        // named as a source of its own.
        e = dir.Write("other file;x.txt", "a needle here\r\n");
    }
};

// --------------------------------------------------------------------------------
// The ad-hoc search's options, through the list export of the files with matches.

struct SearchCase {
    // Last part of the test's name, so it must be unique and free of blanks and punctuation.
    const char* name;
    std::vector<std::string> args;  // after "--search"; ROOT, E and B stand for paths
    std::vector<char> matched;      // files of the tree expected in the list
    // Counts single matches and not files: file a alone can add 3.
    int totalMatches;
};

class CliSearchOptions : public ::testing::TestWithParam<SearchCase> {};

// Runs one row and checks four things that have to agree: the exit status, a silent standard
// error, the exported list and the total in the report.
TEST_P(CliSearchOptions, SelectsTheExpectedFiles) {
    Tree t;
    // The export goes to a folder beside the searched root, so the list cannot turn up among the
    // files searched.
    const std::string list = t.dir.File("out/list.txt");
    fs::create_directories(t.dir.Path() / "out");
    // "--search" comes last so that the first argument of the row becomes its search text.
    std::vector<std::string> args = {"--export-list", list, "--search"};
    for (const std::string& a : GetParam().args) {
        // The placeholders must match a whole argument; everything else is passed on as written.
        if (a == "ROOT")
            args.push_back(t.root);
        else if (a == "E")
            args.push_back(t.e);
        else if (a == "B")
            args.push_back("-lead.txt");
        else
            args.push_back(a);
    }
    // The tree's root is handed over as well because the row with B names its file as plain
    // "-lead.txt", without a folder.
    auto r = RunProgram(PLUREVO_PROGRAM, args, t.root);
    std::set<std::string> expected;
    // Letters other than a to d all mean e.
    for (char f : GetParam().matched)
        expected.insert(f == 'a' ? t.a : f == 'b' ? t.b : f == 'c' ? t.c : f == 'd' ? t.d : t.e);
    // A search that finds nothing is no error but has a status of its own, 1.
    EXPECT_EQ(r.ExitCode, expected.empty() ? 1 : 0) << r.Err;
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    EXPECT_EQ(ExportSet(list), expected);
    EXPECT_TRUE(Has(r.Out, std::to_string(GetParam().totalMatches) +
                               " matched as a result of search operations."))
        << r.Out;
}

// The totals follow from the tree. Ignoring case, a, b and c give 3 + 1 + 1 = 5. With --case,
// "Needle" and "NEEDLE" drop out, which leaves 2 + 1 = 3. With --word, "needles" in b drops out,
// which leaves 3 + 1 = 4. With --no-subdirs, c is not reached: 3 + 1 = 4, and 5 with file e added
// in TwoPaths. After a change to the tree's texts these numbers have to be worked out again.
INSTANTIATE_TEST_SUITE_P(
    Table, CliSearchOptions,
    ::testing::Values(
        SearchCase{"PlainIgnoresCaseInSubFolders", {"needle", "ROOT"}, {'a', 'b', 'c'}, 5},
        SearchCase{"Case", {"needle", "ROOT", "--case"}, {'a', 'b'}, 3},
        SearchCase{"Word", {"needle", "ROOT", "--word"}, {'a', 'c'}, 4},
        SearchCase{"Regex", {"ne+dle (one|two)", "ROOT", "--regex"}, {'a'}, 2},
        SearchCase{"RegexCaseWord", {"n[e]+dle", "ROOT", "--regex", "--case", "--word"}, {'a'}, 2},
        SearchCase{"NoSubdirs", {"needle", "ROOT", "--no-subdirs"}, {'a', 'b'}, 4},
        SearchCase{"Include", {"needle", "ROOT", "--include", "*.log"}, {'c'}, 1},
        SearchCase{"IncludeList", {"needle", "ROOT", "--include", "*.log;-*"}, {'b', 'c'}, 2},
        SearchCase{"Exclude", {"needle", "ROOT", "--exclude", "*.log;*quoted*"}, {'b'}, 1},
        SearchCase{"FileSourceWithSemicolon", {"needle", "E"}, {'e'}, 1},
        SearchCase{"RelativeFileWithLeadingDash", {"needle", "--", "B"}, {'b'}, 1},
        SearchCase{"TwoPaths", {"needle", "E", "ROOT", "--no-subdirs"}, {'a', 'b', 'e'}, 5},
        SearchCase{"NonAsciiText", {"größe", "ROOT"}, {'d'}, 1},
        SearchCase{"NoMatch", {"absent", "ROOT"}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --------------------------------------------------------------------------------
// The report

TEST(CliReport, StandardOutputHoldsTheRunsReport) {
    Tree t;
    // The mask makes the report's numbers differ from each other: four files are in the tree,
    // three of them end in .txt (a, b and d), and two of those have matches, 3 in a and 1 in b.
    auto r = RunProgram(PLUREVO_PROGRAM, {"--search", "needle", t.root, "--include", "*.txt"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    std::istringstream in(r.Out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 20u) << r.Out;
    EXPECT_TRUE(Has(lines[0], "Search operation is started at ")) << lines[0];
    // Compared word for word, odd spellings included, so correcting a label in the program means
    // changing it here too.
    const std::vector<std::string> expected = {
        "Operation Type:Multi Search",
        "Searching Properties",
        "File Sources",
        "File Source 1",
        "Source Directory=\"" + t.root + "/\"",
        "Inculude FilePattern=\"*.txt\"",
        "Exculude File Pattern=\"\"",
        "Sub Files=\"Y\"",
        "Min.File Size=\"0\",Max.File Size=\"Unlimited\"",
        "File date of Modify=\"Any Time\"",
        "",
        "Search and Replace Informations",
        "Text Item 1",
        "Search Text=\"needle\"",
        "Case Sensitive=\"N\"",
        "Regular Expressions=\"N\"",
        "4 files are scanned",
        "3 files are matched the file patterns",
        "2 files are selected with matches",
        "4 matched as a result of search operations.",
    };
    // Shifted by one because the first line carries the start time, which cannot be known
    // beforehand and is checked by its opening words alone.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i + 1], expected[i]);
    EXPECT_TRUE(Has(lines[21], "Search operation is Completed at ")) << lines[21];
    EXPECT_EQ(lines[22], "Search time is 00:00:00 totaly.");
    EXPECT_EQ(lines.size(), 23u);
    // Standard output uses plain LF, unlike the report file in QuietAndReportFile, which has CR
    // LF.
    EXPECT_FALSE(Has(r.Out, "\r"));
}

TEST(CliReport, FileSourceAndSettingsShowInTheReport) {
    Tree t;
    // The user's regular-expression options come from the settings.
    fs::create_directories(fs::path(IsolatedHome::SettingsFile()).parent_path());
    // The stream is a temporary, so it is closed at the end of this statement and the settings are
    // on disk before the program starts.
    std::ofstream(IsolatedHome::SettingsFile()) << "[General]\nRegExGreedyChk=1\n";
    auto r = RunProgram(PLUREVO_PROGRAM, {"--search", "need.e", t.b, "--regex"});
    // Removed before the first ASSERT, which would leave the test at once and let the setting
    // reach later tests.
    fs::remove(IsolatedHome::SettingsFile());
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(Has(r.Out, "\nSource File=\"" + t.b + "\"\n")) << r.Out;
    // Only Greedy was switched on in the settings, so the other three options must still read "N".
    EXPECT_TRUE(Has(r.Out,
                    "Regular Expressions=\"Y\"\n\nRegular Expressions Properties\n"
                    "Greedy=\"Y\",Multi Line=\"N\",Single Line=\"N\",Extended=\"N\"\n\n"))
        << r.Out;
}

// Three places for the report: none with --quiet, a text file, and an RTF file. Naming a file also
// keeps the report off standard output.
TEST(CliReport, QuietAndReportFile) {
    Tree t;
    auto quiet = RunProgram(PLUREVO_PROGRAM, {"--search", "needle", t.root, "--quiet"});
    EXPECT_EQ(quiet.ExitCode, 0);
    EXPECT_TRUE(quiet.Out.empty());
    EXPECT_TRUE(quiet.Err.empty());

    const std::string txt = t.dir.File("report.txt"), rtf = t.dir.File("report.rtf");
    auto toText = RunProgram(PLUREVO_PROGRAM, {"--search", "needle", t.root, "--report", txt});
    EXPECT_EQ(toText.ExitCode, 0);
    EXPECT_TRUE(toText.Out.empty());
    const std::string text = ReadBytes(txt);
    // rfind with position 0 can match only at the very start, so this tests how the text begins.
    EXPECT_EQ(text.rfind("Search operation is started at ", 0), 0u) << text;
    EXPECT_TRUE(Has(text, "\r\n3 files are selected with matches\r\n")) << text;

    auto toRtf = RunProgram(PLUREVO_PROGRAM, {"--search", "nothing", t.root, "--report", rtf});
    // The status for "no match" does not keep the report from being written.
    EXPECT_EQ(toRtf.ExitCode, 1);
    const std::string rich = ReadBytes(rtf);
    EXPECT_EQ(rich.rfind("{\\rtf", 0), 0u) << rich;
    EXPECT_TRUE(Has(rich, "0 files are selected with matches")) << rich;
}

// --------------------------------------------------------------------------------
// The exports

TEST(CliExport, CsvHoldsEachFileWithItsMatchCount) {
    // Reads the CSV with a small parser of its own instead of splitting at ";", because the folder
    // name holds ";" and one file name holds quotes.
    Tree t;
    const std::string csv = t.dir.File("out.csv"), list = t.dir.File("out list.txt");
    auto r = RunProgram(PLUREVO_PROGRAM, {"--search", "needle", t.root, "--quiet", "--export-csv",
                                          csv, "--export-list", list});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    auto lines = ExportLines(csv);
    // The title row and one row for each of a, b and c.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "File Name;File Type;Size;Modify Date;Match Count;");
    // Fields are separated by ";"; a field holding ";" or a quote is quoted, its quotes
    // doubled.
    std::map<std::string, std::string> counts;  // file name -> match count
    for (size_t i = 1; i < lines.size(); ++i) {
        // Begins with one empty field that the characters are added to; each separator outside
        // quotes starts the next one.
        std::vector<std::string> fields(1);
        bool quoted = false;
        const std::string& line = lines[i];
        for (size_t k = 0; k < line.size(); ++k) {
            // Inside quotes, two quotes in a row stand for one character. This case must come
            // before the single quote, which would otherwise end the quoted part; k moves on by
            // one to skip the second. So "x ""y"";z" is read as the one field x "y";z.
            if (line[k] == '"' && quoted && k + 1 < line.size() && line[k + 1] == '"') {
                fields.back() += '"';
                ++k;
            } else if (line[k] == '"') {
                quoted = !quoted;
            } else if (line[k] == ';' && !quoted) {
                fields.emplace_back();
            } else {
                fields.back() += line[k];
            }
        }
        // There are five columns, and the ";" that closes each row leaves an empty sixth field.
        ASSERT_EQ(fields.size(), 6u) << line;
        counts[fields[0]] = fields[4];
    }
    // The counts stay text here, so extra blanks or zeros in front would fail too.
    EXPECT_EQ(counts, (std::map<std::string, std::string>{{t.a, "3"}, {t.b, "1"}, {t.c, "1"}}));
    EXPECT_EQ(ExportSet(list), (std::set<std::string>{t.a, t.b, t.c}));
}

// The exports list the files in walk order whatever the number of threads.
TEST(CliExport, ThreadsGiveTheSameExports) {
    // Both runs search the same untouched tree, so sizes and dates are equal and the exports can
    // be compared whole.
    Tree t;
    std::vector<std::vector<std::string>> exports;
    for (const char* threads : {"1", "3"}) {
        const std::string csv = t.dir.File(std::string("out") + threads + ".csv");
        auto r = RunProgram(PLUREVO_PROGRAM, {"--search", "needle", t.root, "--quiet", "--threads",
                                              threads, "--export-csv", csv});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        exports.push_back(ExportLines(csv));
    }
    EXPECT_EQ(exports[0].size(), 4u);
    // Compares lists and not sets: the same rows in another order would fail.
    EXPECT_EQ(exports[0], exports[1]);
}

// --------------------------------------------------------------------------------
// Saved projects

class TestMessages : public TUserMessages {
public:
    // Gathers the error texts so that a failed save or read can show them in the test's output.
    // Questions are answered with Yes, so reading a project does not stop at one.
    void ShowError(const std::string& text) override { errors += text; }
    void ShowInfo(const std::string&) override {}
    Answer Ask(const std::string&, bool) override { return Yes; }
    std::string errors;
};

// Writes a two-item project over the tree; returns its file name.
std::string WriteProject(const Tree& t, int mode = pmMultiSearch) {
    // The two items are chosen to hit different files: "haystack" is in d, and "pins" is in b.
    // Both are .txt files, as the mask asks, which gives the two selected files that
    // RunsASavedProject expects.
    TProject p;
    p.ProjectMode = mode;
    TWordObj first, second;
    first.SearchText = PL("haystack");
    second.SearchText = PL("pins");
    second.CaseSensitive = true;
    p.Words.Add(first, mode);
    p.Words.Add(second, mode);
    TSrcFileSelRec s;
    s.SourceDir = FromPath(fs::path(t.root)) + PL("/");
    s.IncludeMask = PL("*.txt");
    s.SubDirs = 'Y';
    // Set for replace modes alone. The folder is not created here, so a test can tell from its
    // existence whether anything was written.
    if (IsReplaceMode(mode)) s.DestDir = FromPath(t.dir.Path() / "dest") + PL("/");
    p.Sources.AddOrUpdate(-1, s);
    TestMessages m;
    const std::string name = t.dir.File(std::string("saved project é.") + ProjectFileExtension());
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failed save the name is still returned, and the test goes on.
    EXPECT_TRUE(SaveProjectFile(p, FromUtf8(name), m)) << m.errors;
    return name;
}

TEST(CliRunProject, RunsASavedProject) {
    Tree t;
    const std::string project = WriteProject(t);
    const std::string list = t.dir.File("list.txt");
    auto r = RunProgram(PLUREVO_PROGRAM, {"--run", project, "--export-list", list});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    // One file from each item: b through "pins" and d through "haystack".
    EXPECT_EQ(ExportSet(list), (std::set<std::string>{t.b, t.d}));
    EXPECT_TRUE(Has(r.Out, "Search Text=\"pins\"\nCase Sensitive=\"Y\"\n")) << r.Out;
    EXPECT_TRUE(Has(r.Out, "2 files are selected with matches\n")) << r.Out;
}

TEST(CliRunProject, VersionQuestionIsAnsweredYes) {
    Tree t;
    TProject p;
    TestMessages m;
    // Starts from a valid project and changes one line, so the version is the only thing the
    // program can object to.
    ASSERT_TRUE(ReadProjectFile(p, FromUtf8(WriteProject(t)), m));
    std::vector<PString> lines = ProjectFileLines(p);
    // The second line of the project file holds the version; the lines around it stay as they were
    // saved.
    lines[1] = PL("Version 0.0");
    std::string bytes = "\xEF\xBB\xBF";
    for (const PString& line : lines) bytes += ToUtf8(line) + "\r\n";
    const std::string name = t.dir.Write("old.pvf", bytes);
    auto r = RunProgram(PLUREVO_PROGRAM, {"--run", name, "--quiet"});
    EXPECT_EQ(r.ExitCode, 0);
    // The question and its answer are written to standard error even with --quiet, yet the run
    // goes on and ends with 0.
    EXPECT_EQ(LineCount(r.Err), 1) << r.Err;
    EXPECT_TRUE(Has(r.Err, "File version error. Do you want to continue? yes")) << r.Err;
}

TEST(CliRunProject, ReplaceOnlyForReplaceProjects) {
    Tree t;
    // The project is a search project, so --replace contradicts it. The refusal must come as a
    // single line with status 2.
    auto r = RunProgram(PLUREVO_PROGRAM, {"--run", WriteProject(t), "--replace"});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(LineCount(r.Err), 1) << r.Err;
    EXPECT_TRUE(Has(r.Err, "--replace needs a replace project")) << r.Err;
}

TEST(CliRunProject, ReplaceProjectWithoutReplaceIsSearchedOnly) {
    Tree t;
    const std::string project = WriteProject(t, pmMultiReplace);
    auto r = RunProgram(PLUREVO_PROGRAM, {"--run", project});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(Has(r.Out, "Operation Type:Multi Replace\n")) << r.Out;
    // The project names a destination, but without --replace on the command line the folder must
    // not even be created.
    EXPECT_FALSE(fs::exists(t.dir.Path() / "dest"));
}

// A source that is gone, or no source at all, ran silently with "0 files are scanned".
TEST(CliRunProject, MissingOrNoSourceIsAnError) {
    Tree t;
    const std::string project = WriteProject(t);
    // Moves the whole tree after the project was saved, so the project itself stays readable and
    // just its source is gone.
    fs::rename(t.root, t.dir.File("moved"));
    auto r = RunProgram(PLUREVO_PROGRAM, {"--run", project});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(LineCount(r.Err), 1) << r.Err;
    EXPECT_TRUE(Has(r.Err, "file source does not exist: \"" + t.root + "/\"")) << r.Err;
    // No report is begun: the source is checked before anything goes to standard output.
    EXPECT_TRUE(r.Out.empty()) << r.Out;

    TProject empty;
    empty.ProjectMode = pmMultiSearch;
    TWordObj item;
    item.SearchText = PL("needle");
    // With a search item in place, the empty source list is the one thing missing from this
    // project.
    empty.Words.Add(item, pmMultiSearch);
    TestMessages m;
    const std::string name = t.dir.File(std::string("no sources.") + ProjectFileExtension());
    ASSERT_TRUE(SaveProjectFile(empty, FromUtf8(name), m)) << m.errors;
    r = RunProgram(PLUREVO_PROGRAM, {"--run", name});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(LineCount(r.Err), 1) << r.Err;
    EXPECT_TRUE(Has(r.Err, "Because file source list is empty.")) << r.Err;
}

// --------------------------------------------------------------------------------
// Errors: exit status 2 and one line on standard error naming what is wrong.

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;    // ROOT: the tree; T: the temporary folder
    // Placeholders are expanded here as well, so a piece can name the full path that the message
    // must show.
    std::vector<std::string> pieces;  // each must be in the line
};

class CliErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CliErrors, ExitTwoWithOneLine) {
    Tree t;
    // Serves two purposes: it is the malformed project of one row, and a plain file that other
    // rows use as if it were a folder, so that nothing can be created below it.
    t.dir.Write("bad.upvf", "this is no project\r\nat all\r\n");
    t.dir.Write("empty.upvf", "");
    auto expand = [&](std::string a) {
        // Replaces a placeholder only at the start of an argument and keeps the rest: "T/gone dir"
        // becomes the temporary folder's path followed by "gone dir". Other arguments come back
        // unchanged.
        for (const auto& [key, value] :
             {std::pair<std::string, std::string>{"ROOT", t.root}, {"T/", t.dir.File("")}})
            if (a.rfind(key, 0) == 0) a = value + a.substr(key.size());
        return a;
    };
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args) args.push_back(expand(a));
    auto r = RunProgram(PLUREVO_PROGRAM, args);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(LineCount(r.Err), 1) << r.Err;
    for (const std::string& piece : GetParam().pieces)
        EXPECT_TRUE(Has(r.Err, expand(piece))) << r.Err;
    // The rows that fail after the search, on an export or a report, use --quiet or --report, so
    // the report does not appear here.
    EXPECT_TRUE(r.Out.empty()) << r.Out;
}

// In InvalidRegex the offset 4 is the length of "ab(c": the missing parenthesis is noticed at the
// end of the expression. The rows for files that cannot be written search for text that is found,
// so status 2 must win over the 0 of a successful search.
INSTANTIATE_TEST_SUITE_P(
    Table, CliErrors,
    ::testing::Values(
        ErrorCase{"MissingProject", {"--run", "T/none.upvf"}, {"none.upvf", "can not be reading"}},
        ErrorCase{"MalformedProject", {"--run", "T/bad.upvf"}, {"bad.upvf", "Bad file format"}},
        ErrorCase{"EmptyProject", {"--run", "T/empty.upvf"}, {"empty.upvf"}},
        ErrorCase{"MissingPath", {"--search", "x", "ROOT", "T/gone dir"}, {"T/gone dir"}},
        ErrorCase{"InvalidRegex",
                  {"--search", "ab(c", "ROOT", "--regex"},
                  {"\"ab(c\"", "not a valid regular expression", "missing closing parenthesis",
                   "offset 4"}},
        ErrorCase{"UnwritableExport",
                  {"--search", "needle", "ROOT", "--quiet", "--export-csv", "T/bad.upvf/x.csv"},
                  {"T/bad.upvf/x.csv"}},
        ErrorCase{"UnwritableList",
                  {"--search", "needle", "ROOT", "--export-list", "T/no dir/x.txt", "--quiet"},
                  {"T/no dir/x.txt"}},
        ErrorCase{"UnwritableReport",
                  {"--search", "needle", "ROOT", "--report", "T/bad.upvf/r.txt"},
                  {"T/bad.upvf/r.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --------------------------------------------------------------------------------
// --replace: the replace run after the search, into the destination folder.

TEST(CliReplace, WritesReplacedCopiesAndReportsThem) {
    // Covers both kinds of line break, a subfolder that has to be rebuilt below the destination,
    // and a file without a match.
    TempDir dir;
    const std::string src = dir.File("in");
    dir.Write("in/a.txt", "one needle\ntwo needle\n");  // LF lines stay LF
    dir.Write("in/sub/b.txt", "needle\r\nno match here\r\n");
    dir.Write("in/c.txt", "nothing\r\n");
    const std::string dest = dir.File("out");
    auto r = RunProgram(PLUREVO_PROGRAM, {"--search", "needle", src, "--case", "--replace-with",
                                          "pin", "--dest", dest, "--replace"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ReadBytes(dir.File("out/a.txt")), "one pin\ntwo pin\n");
    EXPECT_EQ(ReadBytes(dir.File("out/sub/b.txt")), "pin\r\nno match here\r\n");
    // A file without a match is not copied, so the destination holds replaced files and is no full
    // copy of the source.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/c.txt")));
    // The originals are untouched.
    EXPECT_EQ(ReadBytes(dir.File("in/a.txt")), "one needle\ntwo needle\n");
    EXPECT_TRUE(Has(r.Out, "Replace operation is completed.")) << r.Out;
}

TEST(CliReplace, AFailedFileIsNamedAndExitsTwo) {
    TempDir dir;
    const std::string src = dir.File("in");
    dir.Write("in/a.txt", "needle\n");
    // The target name is taken by a folder, so the replaced file cannot be put there.
    const std::string dest = dir.File("out");
    // Writing a file below out/a.txt makes a.txt a folder that is not empty, so it cannot simply
    // be replaced by a file either.
    dir.Write("out/a.txt/keep", "a folder, not a file");
    auto r = RunProgram(PLUREVO_PROGRAM, {"--search", "needle", src, "--replace-with", "pin",
                                          "--dest", dest, "--replace", "--quiet"});
    // The search itself found a match, but the failed write decides the status. The file is named
    // on standard error although --quiet is given.
    EXPECT_EQ(r.ExitCode, 2) << r.Err;
    EXPECT_TRUE(Has(r.Err, "a.txt")) << r.Err;
    // The failure must cost nothing on either side: the source keeps its text, and the folder in
    // the way keeps its content.
    EXPECT_EQ(ReadBytes(dir.File("in/a.txt")), "needle\n");
    EXPECT_EQ(ReadBytes(dir.File("out/a.txt/keep")), "a folder, not a file");
}

}  // namespace
