/*
 * Checks which documents get converted to text, and that a conversion yields its text or fails
 * with a message and leaves neither a text file nor a process behind. Most conversion tests put a
 * small shell script where the converter is looked up, let ConvertDocument run it, then read the
 * output file, the error and the pids the script recorded. TConvertOptions steers this: ProgramDir
 * or OfficeProgram selects the fake, Timeout limits it. Scripts and pid files live in a TempDir,
 * so each test starts with no pids of another. The tests with the real programs need pdftotext on
 * the PATH, or skip themselves without LibreOffice.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "engine/DocumentConverter.h"
#include "model/AppDefRec.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Gives an empty string for a file that cannot be opened, so a missing output shows up as a failed
// comparison and not as an error here.
std::string ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A process counts as gone when it no longer exists or is a zombie waiting for a
// parent that never reaps it (a container's init may not).
bool ProcessGone(pid_t pid) {
    // Polls at most 100 times with 20 ms between, about two seconds, because a killed process may
    // take a moment to disappear.
    for (int i = 0; i < 100; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        if (!stat) return true;
        std::string text;
        std::getline(stat, text);
        // The command name stands in parentheses and may itself hold blanks or a closing
        // parenthesis, so the last one is searched for. The state letter follows it after one
        // blank: in "123 (sleep) S 1" the parenthesis is at 10 and the state at 12.
        const size_t close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() &&
            (text[close + 2] == 'Z' || text[close + 2] == 'X'))
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Every pid a fake converter wrote into "*.pid" files of folder.
std::vector<pid_t> RecordedPids(const fs::path& folder) {
    std::vector<pid_t> pids;
    for (const auto& e : fs::directory_iterator(folder)) {
        // Skips the other things scripts put in this folder, such as args.log.
        if (e.path().extension() != ".pid") continue;
        const std::string text = ReadAll(e.path().string());
        // An empty file adds no pid, so the caller's check of the count notices it. The line break
        // that echo writes after the number does not disturb stol.
        if (!text.empty()) pids.push_back(static_cast<pid_t>(std::stol(text)));
    }
    return pids;
}

// Writes an executable shell script; "PIDS" in body stands for the folder of pid files.
std::string WriteScript(const TempDir& dir, const std::string& relative, std::string body) {
    // The folder is made even for scripts that record nothing, because RecordedPids iterates over
    // it and would throw if it did not exist.
    const std::string pidDir = dir.File("pids");
    fs::create_directories(pidDir);
    // Searches from the start again after each replacement, so the folder's own path must not
    // contain "PIDS" or the loop would never end.
    for (size_t at; (at = body.find("PIDS")) != std::string::npos;) body.replace(at, 4, pidDir);
    const std::string name = dir.Write(relative, "#!/bin/sh\n" + body);
    // Without the execute permission the script could not be started as a program.
    chmod(name.c_str(), 0755);
    return name;
}

// A one-page PDF that shows the given ASCII words; the cross-reference offsets are
// computed so that strict readers accept it too.
std::string MinimalPdf(const std::string& words) {
    // The words stand inside a PDF string in parentheses, so they must not contain parentheses or
    // backslashes, which would need escaping.
    const std::string stream = "BT /F1 24 Tf 72 720 Td (" + words + ") Tj ET";
    // An object's number is its index plus one, and the references in the texts rely on it: "4 0
    // R" is the content stream at index 3 and "5 0 R" the font at index 4. Inserting or reordering
    // entries means renumbering the references.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the object's number.
        // The first one is 9, the length of the header line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // The table also counts object 0, the head of the free list, hence one more than the objects:
    // five objects give "0 6".
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[32];
        // An entry has to be exactly 20 bytes: ten digits, a blank, five digits, a blank, the
        // letter, then a blank and a line feed as its two-byte end. Dropping the blank before the
        // line feed would break the table.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// The shell's "command -v" ends with status 0 only when it finds the program, so nothing of
// LibreOffice is started here.
bool OfficeInstalled() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// Lets LibreOffice make a fixture (e.g. an .xlsx from a .csv) in outDir, with a
// profile of its own. Paths are test folders without quotes in them.
bool MakeWithOffice(const TempDir& dir, const std::string& source, const std::string& format) {
    // The profile of its own keeps this call apart from a LibreOffice already running for the user
    // and from the profiles ConvertDocument uses.
    const std::string cmd = "soffice --headless --norestore -env:UserInstallation=file://" +
                            dir.File("fixture-profile") + " --convert-to " + format +
                            " --outdir '" + dir.Path().string() + "' '" + source +
                            "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace

// ---- choice of conversion -------------------------------------------------------

struct KindCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    const PChar* file;
    // The two switches go into UsePDFFiles and UseOLEAutomation; the second one decides about both
    // the Word and the Excel kinds.
    bool pdf;
    bool office;
    TDocKind expected;
};

class DocumentKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(DocumentKind, ByExtensionAndSettings) {
    TAppDefRec settings;
    settings.UsePDFFiles = GetParam().pdf;
    settings.UseOLEAutomation = GetParam().office;
    EXPECT_EQ(DocumentKindOf(GetParam().file, settings), GetParam().expected);
}

// The rows with a switch off leave the other on, which shows that neither stands in for the other:
// a.pdf with only office on stays None, as does a.xls with only PDF on. The last rows pin down
// what counts as the extension: a name without a dot, a dot only in the folder's name, and
// "a.pdf.txt", which is judged by ".txt".
INSTANTIATE_TEST_SUITE_P(
    Table, DocumentKind,
    ::testing::Values(KindCase{"PdfOn", PL("/d/a.pdf"), true, false, TDocKind::Pdf},
                      KindCase{"PdfUpperCase", PL("/d/A.PDF"), true, true, TDocKind::Pdf},
                      KindCase{"PdfOff", PL("/d/a.pdf"), false, true, TDocKind::None},
                      KindCase{"Xls", PL("/d/a.xls"), false, true, TDocKind::Excel},
                      KindCase{"XlsxContainsXls", PL("/d/a.Xlsx"), false, true, TDocKind::Excel},
                      KindCase{"XlsOfficeOff", PL("/d/a.xls"), true, false, TDocKind::None},
                      KindCase{"Doc", PL("/d/a.doc"), false, true, TDocKind::Word},
                      KindCase{"Docx", PL("/d/a.docx"), false, true, TDocKind::Word},
                      KindCase{"Dotm", PL("/d/a.dotm"), false, true, TDocKind::Word},
                      KindCase{"Wpd", PL("/d/a.wpd"), false, true, TDocKind::Word},
                      KindCase{"Wps", PL("/d/a.wps"), false, true, TDocKind::Word},
                      KindCase{"Rtf", PL("/d/a.RTF"), false, true, TDocKind::Word},
                      KindCase{"Text", PL("/d/a.txt"), true, true, TDocKind::None},
                      KindCase{"NoExtension", PL("/d/pdf"), true, true, TDocKind::None},
                      KindCase{"DotInFolderOnly", PL("/d.pdf/readme"), true, true, TDocKind::None},
                      KindCase{"LastExtensionCounts", PL("/d/a.pdf.txt"), true, true,
                               TDocKind::None}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- PDF with the real converter and with fakes ---------------------------------

TEST(DocumentConverter, RealPdfToText) {
    TempDir dir;
    // The program folder exists but is empty, so the search for the converter has to go on past
    // it.
    fs::create_directories(dir.File("emptyprogramdir"));
    const std::string pdf = dir.Write("in.pdf", MinimalPdf("Hello Plurevo"));
    const std::string out = dir.File("prcs1_000000.txt");
    TConvertOptions options;
    options.ProgramDir = dir.File("emptyprogramdir");  // no pdftotext there: PATH's
    std::string error;
    ASSERT_TRUE(ConvertDocument(TDocKind::Pdf, pdf, out, nullptr, &error, options)) << error;
    // Looks for the words only, because the converter may add line and page breaks around them.
    EXPECT_NE(ReadAll(out).find("Hello Plurevo"), std::string::npos) << ReadAll(out);
}

TEST(DocumentConverter, ProgramFolderConverterWinsAndGetsNamesAsArguments) {
    TempDir dir;
    // The fake copies its first argument into its second and insists on exactly two.
    WriteScript(dir, "bin/pdftotext", "[ $# -eq 2 ] || exit 9\ncat \"$1\" > \"$2\"\n");
    // Quotes, blanks and shell syntax in a name must reach the converter unchanged.
    const std::string odd = "it's \"odd\" $(touch PWNED); `touch PWNED2` & x.pdf";
    const std::string pdf = dir.Write(odd, "document body");
    // The blank in the output folder tests the second argument in the same way as the odd name
    // tests the first.
    const std::string out = dir.File("out dir/prcs1_000001.txt");
    fs::create_directories(dir.File("out dir"));
    TConvertOptions options;
    options.ProgramDir = dir.File("bin");
    std::string error;
    ASSERT_TRUE(ConvertDocument(TDocKind::Pdf, pdf, out, nullptr, &error, options)) << error;
    EXPECT_EQ(ReadAll(out), "document body");
    EXPECT_FALSE(fs::exists(dir.File("PWNED")));
    EXPECT_FALSE(fs::exists(dir.File("PWNED2")));
    // If a shell had expanded the name, touch would have created its file in the current directory
    // of that shell, so the test's own directory is looked at too.
    EXPECT_FALSE(fs::exists("PWNED"));
}

TEST(DocumentConverter, TextIsInTheProgramsEncoding) {
    TempDir dir;
    // The octal escapes are the bytes EF BB BF, the UTF-8 byte-order mark, and C3 A9, an accented
    // e, which is the single byte E9 in the 8-bit build's expected text.
    WriteScript(dir, "bin/pdftotext", "printf '\\357\\273\\277caf\\303\\251\\n' > \"$2\"\n");
    const std::string pdf = dir.Write("in.pdf", "x");
    const std::string out = dir.File("out.txt");
    TConvertOptions options;
    options.ProgramDir = dir.File("bin");
    std::string error;
    ASSERT_TRUE(ConvertDocument(TDocKind::Pdf, pdf, out, nullptr, &error, options)) << error;
    // UTF-16 program: the UTF-8 text as written; 8-bit program: its code page.
    EXPECT_EQ(ReadAll(out), kUnicodeBuild ? "\xEF\xBB\xBF"
                                            "caf\xC3\xA9\n"
                                          : "caf\xE9\n");
}

// One way for a converter to fail. The script is the body of the fake, and errorPart need only
// occur somewhere in the reported error.
struct FailCase {
    const char* name;
    const char* script;
    const char* errorPart;
    size_t pidFiles;  // how many processes the fake records
};

class ConverterFailure : public ::testing::TestWithParam<FailCase> {};

// Every failing converter is reported, leaves no text file (not even an old one of
// the same name) and leaves none of its processes running.
TEST_P(ConverterFailure, IsReportedAndLeavesNothingBehind) {
    TempDir dir;
    WriteScript(dir, "bin/pdftotext", GetParam().script);
    const std::string pdf = dir.Write("in.pdf", "x");
    // Without a file already there, the cases that write nothing would pass even if an old text
    // were left in place.
    const std::string out = dir.Write("prcs1_000002.txt", "stale text of an earlier run");
    TConvertOptions options;
    options.ProgramDir = dir.File("bin");
    options.Timeout = 400ms;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ConvertDocument(TDocKind::Pdf, pdf, out, nullptr, &error, options));
    // The hanging fakes sleep for 60 seconds, so ending within 5 shows that the 400 ms limit
    // stopped them; the rest is room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_NE(error.find(GetParam().errorPart), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(out));
    const auto pids = RecordedPids(dir.File("pids"));
    // Makes sure the fake got as far as starting its processes; with no pids recorded the loop
    // below would check nothing.
    EXPECT_EQ(pids.size(), GetParam().pidFiles);
    for (pid_t pid : pids) EXPECT_TRUE(ProcessGone(pid)) << pid;
}

// In the hanging scripts "exec" replaces the shell by sleep under the same pid, so the recorded
// number is that of the process that hangs. The grandchild's $$ is in single quotes so that the
// inner shell expands it to its own pid. WritesNothing exits with status 0 and must still fail, as
// success also needs a text.
INSTANTIATE_TEST_SUITE_P(
    Fakes, ConverterFailure,
    ::testing::Values(
        FailCase{"Hangs", "echo $$ > PIDS/leader.pid\nexec sleep 60\n", "did not finish", 1},
        FailCase{"HangsWithChildren",
                 "echo $$ > PIDS/leader.pid\nsleep 60 &\necho $! > PIDS/child.pid\n"
                 "sh -c 'echo $$ > PIDS/grandchild.pid; exec sleep 60' &\nwait\n",
                 "did not finish", 3},
        FailCase{"WritesAndHangs",
                 "echo $$ > PIDS/leader.pid\necho partial > \"$2\"\nexec sleep 60\n",
                 "did not finish", 1},
        FailCase{"Crashes", "echo partial > \"$2\"\nkill -SEGV $$\n", "signal 11", 0},
        FailCase{"ExitsNonZero", "echo partial > \"$2\"\necho 'bad input' >&2\nexit 3\n",
                 "exit status 3: bad input", 0},
        FailCase{"WritesNothing", "exit 0\n", "wrote no text", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The script ends with success at once while its background sleep would run on for a minute; the
// conversion has to keep the text and still end the sleep.
TEST(DocumentConverter, ChildLeftBehindBySuccessfulConverterIsKilled) {
    TempDir dir;
    WriteScript(dir, "bin/pdftotext",
                "sleep 60 &\necho $! > PIDS/child.pid\nprintf converted > \"$2\"\n");
    const std::string pdf = dir.Write("in.pdf", "x");
    const std::string out = dir.File("out.txt");
    TConvertOptions options;
    options.ProgramDir = dir.File("bin");
    std::string error;
    ASSERT_TRUE(ConvertDocument(TDocKind::Pdf, pdf, out, nullptr, &error, options)) << error;
    EXPECT_EQ(ReadAll(out), "converted");
    const auto pids = RecordedPids(dir.File("pids"));
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_TRUE(ProcessGone(pids[0]));
}

// A grandchild that starts a session of its own leaves the process group; its parent
// ends before the converter, so it has no parent left either. It still ends with the
// conversion and is reaped, also when the conversion fails.
TEST(DocumentConverter, GrandchildInItsOwnSessionEndsWithTheConversion) {
    if (std::system("command -v setsid >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the setsid command is not installed";
    // The first ending makes the conversion succeed, the second makes it fail with status 4.
    for (const char* end : {"printf converted > \"$2\"\n", "exit 4\n"}) {
        SCOPED_TRACE(end);
        // A new folder for each round, as a gc.pid left from the first would end the second
        // script's waiting loop too early.
        TempDir dir;
        // The escaped dollars pass the middle shell untouched, so the innermost one writes its own
        // pid and then becomes the sleep. It writes to another name first and renames it, so
        // gc.pid never appears half written. The script waits for that file, so the grandchild is
        // known to be running in its session before the converter ends.
        WriteScript(dir, "bin/pdftotext",
                    "sh -c 'setsid sh -c \"echo \\$\\$ > PIDS/tmp; mv PIDS/tmp PIDS/gc.pid; "
                    "exec sleep 60\" &'\n"
                    "while [ ! -s PIDS/gc.pid ]; do sleep 0.01; done\n" +
                        std::string(end));
        const std::string pdf = dir.Write("in.pdf", "x");
        const std::string out = dir.File("out.txt");
        TConvertOptions options;
        options.ProgramDir = dir.File("bin");
        std::string error;
        // The result is not looked at because it differs between the two rounds; only the fate of
        // the grandchild matters.
        ConvertDocument(TDocKind::Pdf, pdf, out, nullptr, &error, options);
        const auto pids = RecordedPids(dir.File("pids"));
        ASSERT_EQ(pids.size(), 1u);
        // Gone at once: no zombie of this process either (waitpid finds none).
        EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pids[0]))) << pids[0];
        // ProcessGone alone would accept a zombie and wait up to two seconds; the check before it
        // allows neither.
        EXPECT_TRUE(ProcessGone(pids[0]));
    }
}

TEST(DocumentConverter, CancelKillsTheGroupQuickly) {
    TempDir dir;
    WriteScript(dir, "bin/pdftotext",
                "echo $$ > PIDS/leader.pid\nsleep 60 &\necho $! > PIDS/child.pid\nwait\n");
    const std::string pdf = dir.Write("in.pdf", "x");
    const std::string out = dir.File("out.txt");
    TConvertOptions options;
    options.ProgramDir = dir.File("bin");
    // Atomic because the canceller thread sets it while ConvertDocument is running on this one.
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        // Gives the script time to write both pid files; cancelling much earlier could leave fewer
        // than the two expected below.
        std::this_thread::sleep_for(300ms);
        cancel = true;
    });
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ConvertDocument(TDocKind::Pdf, pdf, out, &cancel, &error, options));
    const auto took = std::chrono::steady_clock::now() - start;
    // Must come before anything that can leave the test early, since destroying a thread that was
    // not joined ends the whole program.
    canceller.join();
    // The time includes the 300 ms before the cancel, which leaves about 1.7 seconds for stopping
    // the script and its child.
    EXPECT_LT(took, 2s);
    EXPECT_NE(error.find("cancelled"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(out));
    const auto pids = RecordedPids(dir.File("pids"));
    EXPECT_EQ(pids.size(), 2u);
    for (pid_t pid : pids) EXPECT_TRUE(ProcessGone(pid)) << pid;
}

TEST(DocumentConverter, MissingConverterIsReported) {
    TempDir dir;
    const std::string doc = dir.Write("in.docx", "x");
    TConvertOptions options;
    // Naming a program that does not exist makes the outcome the same whether or not LibreOffice
    // is installed.
    options.OfficeProgram = dir.File("no-such-office");
    std::string error;
    EXPECT_FALSE(
        ConvertDocument(TDocKind::Word, doc, dir.File("out.txt"), nullptr, &error, options));
    EXPECT_NE(error.find("cannot start"), std::string::npos) << error;
}

// ---- LibreOffice: the arguments through a fake, then the real program ----------

TEST(DocumentConverter, OfficeGetsOwnProfileAndFilterPerKind) {
    TempDir dir;
    // The fake logs its arguments one per line and writes a result like LibreOffice:
    // into the --outdir folder, named after the source.
    const std::string office = WriteScript(
        dir, "bin/office",
        "for a in \"$@\"; do echo \"$a\"; done >> PIDS/args.log\necho >> PIDS/args.log\n"
        "while [ $# -gt 1 ]; do [ \"$1\" = --outdir ] && outdir=$2; shift; done\n"
        "printf 'cell text' > \"$outdir/in.txt\"\n");
    // Both sources must have the base name "in", because the fake writes its result as in.txt
    // whatever it is given.
    const std::string doc = dir.Write("in.docx", "x");
    const std::string sheet = dir.Write("in.xlsx", "x");
    TConvertOptions options;
    options.OfficeProgram = office;
    std::string error;
    ASSERT_TRUE(ConvertDocument(TDocKind::Word, doc, dir.File("w.txt"), nullptr, &error, options))
        << error;
    ASSERT_TRUE(
        ConvertDocument(TDocKind::Excel, sheet, dir.File("e.txt"), nullptr, &error, options))
        << error;
    EXPECT_EQ(ReadAll(dir.File("w.txt")), "cell text");
    EXPECT_EQ(ReadAll(dir.File("e.txt")), "cell text");

    // Begins with one empty run, and the blank line logged after each call opens another. Two
    // calls therefore give three entries, the last one empty, which pop_back removes.
    std::vector<std::vector<std::string>> runs(1);
    std::istringstream log(ReadAll(dir.File("pids/args.log")));
    for (std::string line; std::getline(log, line);) {
        if (line.empty())
            runs.emplace_back();
        else
            runs.back().push_back(line);
    }
    runs.pop_back();
    ASSERT_EQ(runs.size(), 2u);
    auto has = [](const std::vector<std::string>& args, const std::string& a) {
        return std::find(args.begin(), args.end(), a) != args.end();
    };
    // Three slashes mean a file URL with an absolute path. Returns an empty string when no
    // argument has this prefix.
    auto profileOf = [](const std::vector<std::string>& args) {
        for (const auto& a : args)
            if (a.rfind("-env:UserInstallation=file:///", 0) == 0) return a;
        return std::string();
    };
    for (const auto& args : runs) {
        EXPECT_TRUE(has(args, "--headless"));
        EXPECT_TRUE(has(args, "--convert-to"));
        EXPECT_FALSE(profileOf(args).empty());
    }
    EXPECT_TRUE(has(runs[0], "txt:Text"));
    EXPECT_EQ(runs[0].back(), doc);
    EXPECT_EQ(runs[1].back(), sheet);
    // Takes the argument right after --convert-to and checks only that it starts with "csv", so
    // filter options may follow the format.
    EXPECT_EQ(
        runs[1][std::find(runs[1].begin(), runs[1].end(), "--convert-to") - runs[1].begin() + 1]
            .rfind("csv", 0),
        0u);
    // LibreOffice locks a profile while it runs, so conversions sharing one could get in each
    // other's way.
    EXPECT_NE(profileOf(runs[0]), profileOf(runs[1]));
}

TEST(DocumentConverter, RealOfficeConvertsRtfAndXlsx) {
    if (!OfficeInstalled()) GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    // A first start of LibreOffice with a fresh profile can take long on a busy
    // machine; the limit itself is tested with the fake converters above.
    TConvertOptions slowMachine;
    slowMachine.Timeout = std::chrono::milliseconds(180000);
    const std::string rtf =
        dir.Write("letter.rtf",
                  "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0 Dear Plurevo,\\par "
                  "the quick brown fox.\\par}");
    std::string error;
    ASSERT_TRUE(ConvertDocument(TDocKind::Word, rtf, dir.File("letter.txt"), nullptr, &error,
                                slowMachine))
        << error;
    const std::string text = ReadAll(dir.File("letter.txt"));
    EXPECT_NE(text.find("Dear Plurevo,"), std::string::npos) << text;
    EXPECT_NE(text.find("the quick brown fox."), std::string::npos) << text;

    // The workbook is made from this text at test time, so its cells are known without a binary
    // file kept beside the tests.
    const std::string csv = dir.Write("sheet.csv", "name,amount\nwidget,42\n");
    ASSERT_TRUE(MakeWithOffice(dir, csv, "xlsx"));
    const std::string xlsx = dir.File("sheet.xlsx");
    // The exit status alone does not prove that LibreOffice wrote the workbook.
    ASSERT_TRUE(fs::exists(xlsx));
    ASSERT_TRUE(ConvertDocument(TDocKind::Excel, xlsx, dir.File("sheet-out.txt"), nullptr,
                                &error, slowMachine))
        << error;
    const std::string cells = ReadAll(dir.File("sheet-out.txt"));
    // The comma between the two cells shows that the row came out as CSV, matching the filter
    // checked with the fake.
    EXPECT_NE(cells.find("widget,42"), std::string::npos) << cells;
}
