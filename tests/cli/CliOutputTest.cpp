// The machine-readable outputs of a headless search (--json, --count,
// --files-with-matches), checked against the CSV and list exports of the same run.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "IsolatedHome.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "text/Encoding.h"

namespace fs = std::filesystem;

namespace {

// A final line break gives no extra empty line, and a CR before the LF stays in the line for the
// caller to deal with.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The rows of an export (UTF-16LE with a byte-order mark, CR LF) as UTF-8 lines.
std::vector<std::string> ExportRows(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    // Too short for a byte-order mark, which also covers a file that could not be opened. The mark
    // itself is skipped below without being compared.
    if (bytes.size() < 2) return {};
    std::u16string text;
    // Joins two bytes into one unit, low byte first: 0x41 0x00 gives "A". The casts to unsigned
    // char keep bytes from 0x80 up from being extended with sign bits. An odd last byte is left
    // out.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      static_cast<unsigned char>(bytes[i + 1]) << 8);
    std::vector<std::string> rows;
    for (std::string& line : Lines(Utf16ToUtf8(text))) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        rows.push_back(line);
    }
    return rows;
}

// File name -> match count from the CSV export ("name;type;size;date;count;").
std::map<std::string, int> CsvCounts(const std::string& path) {
    std::map<std::string, int> counts;
    const auto rows = ExportRows(path);
    // Row 0 holds the column titles, so counting starts at row 1.
    for (size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> fields;
        std::stringstream row(rows[i]);
        for (std::string f; std::getline(row, f, ';');) fields.push_back(f);
        // The plain split at ";" knows no quoting, so it suits file names without ";" or quotes,
        // as in OutputTree. The count is the fifth field; std::stoi throws if that field does not
        // start with a number, which fails the test.
        if (fields.size() >= 5) counts[fields[0]] = std::stoi(fields[4]);
    }
    return counts;
}

// Gives an empty string for a missing key or a value that is no string, so a wrong structure shows
// up as a failed comparison.
std::string Bytes(const QJsonValue& v) { return v.toString().toUtf8().toStdString(); }

// Files in UTF-8 with LF, CR LF and no last line break, and one without a match.
struct OutputTree {
    // Must stay the first member: members are initialised in the order they are declared, and the
    // others use dir to write their files.
    TempDir dir;
    std::string root = dir.File("root");
    std::string u = dir.Write("root/u.txt", "first line\nGröße needle and NEEDLE\nlast\n");
    std::string crlf = dir.Write("root/crlf.txt", "a\r\nb needle\r\nc\r\n");
    std::string noEol = dir.Write("root/sub/no eol.txt", "x\nneedle");
    std::string none = dir.Write("root/none.txt", "nothing here\n");
};

// Reads the output line by line as a small state machine: begin opens a file, match lines belong
// to the open file, end closes it, and one summary finishes the run. The counts gathered on the
// way are compared with the CSV written by the same run.
TEST(CliJson, EveryLineIsJsonAndAgreesWithTheCsvExport) {
    OutputTree t;
    const std::string csv = t.dir.File("out.csv");
    auto r =
        RunProgram(PLUREVO_PROGRAM, {"--json", "--export-csv", csv, "--search", "needle", t.root});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    const std::map<std::string, int> expected = CsvCounts(csv);
    // Three of the four files match; none.txt must not be listed.
    ASSERT_EQ(expected.size(), 3u);

    std::map<std::string, int> submatches, endMatches;
    std::map<std::string, QJsonObject> firstMatch;
    std::string open;  // the file between its begin and end
    int summaries = 0;
    for (const std::string& line : Lines(r.Out)) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
        ASSERT_TRUE(doc.isObject()) << line;
        const QJsonObject o = doc.object();
        const QString type = o["type"].toString();
        const QJsonObject data = o["data"].toObject();
        // Tested before the type is looked at, so a second summary is refused as well as any other
        // late line.
        ASSERT_EQ(summaries, 0) << "a line after the summary: " << line;
        if (type == "summary") {
            ++summaries;
            EXPECT_TRUE(open.empty());
            const QJsonObject stats = data["stats"].toObject();
            int total = 0;
            // u.txt has 2 matches, crlf.txt and "no eol.txt" have 1 each, which makes 4.
            for (const auto& [name, n] : expected) total += n;
            EXPECT_EQ(stats["matches"].toInteger(), total);
            EXPECT_EQ(stats["searches_with_match"].toInteger(), 3);
            // The file without a match is counted as scanned, so this is 4 while
            // searches_with_match is 3.
            EXPECT_EQ(data["counters"].toObject()["files_scanned"].toInteger(), 4);
            continue;
        }
        const std::string path = Bytes(data["path"].toObject()["text"]);
        if (type == "begin") {
            EXPECT_TRUE(open.empty()) << line;
            open = path;
        } else if (type == "match") {
            EXPECT_EQ(path, open);
            const QByteArray text = data["lines"].toObject()["text"].toString().toUtf8();
            for (const QJsonValue sub : data["submatches"].toArray()) {
                const QJsonObject s = sub.toObject();
                const auto start = s["start"].toInteger(), end = s["end"].toInteger();
                // Checked first because QByteArray::mid cuts a range that is too long down to what
                // is there, which would blur the comparison that follows. An empty match is
                // refused too.
                ASSERT_TRUE(0 <= start && start < end && end <= text.size()) << line;
                // Byte offsets in the UTF-8 line.
                EXPECT_EQ(text.mid(start, end - start),
                          s["match"].toObject()["text"].toString().toUtf8())
                    << line;
                // Counts single matches, not match lines: the one line in u.txt adds 2.
                ++submatches[path];
            }
            // Keeps the first match block of each file for the detailed checks after the loop.
            if (!firstMatch.count(path)) firstMatch[path] = data;
        } else if (type == "end") {
            EXPECT_EQ(path, open);
            endMatches[path] = static_cast<int>(data["stats"].toObject()["matches"].toInteger());
            open.clear();
        } else {
            ADD_FAILURE() << "unknown type: " << line;
        }
    }
    EXPECT_EQ(summaries, 1);
    // Compares whole maps, so a file that is missing or listed in excess fails as well as a wrong
    // number.
    EXPECT_EQ(submatches, expected);
    EXPECT_EQ(endMatches, expected);

    // The block of a line with two matches after non-ASCII letters; a CR LF line; the
    // last line without a line break.
    const QJsonObject u = firstMatch[t.u];
    EXPECT_EQ(Bytes(u["lines"].toObject()["text"]), "Größe needle and NEEDLE\n");
    EXPECT_EQ(u["line_number"].toInteger(), 2);
    // The bytes of "first line" and its LF: 10 + 1.
    EXPECT_EQ(u["absolute_offset"].toInteger(), 11);
    const QJsonArray subs = u["submatches"].toArray();
    ASSERT_EQ(subs.size(), 2);
    // "Größe " takes 8 bytes in UTF-8 because ö and ß take two each; counted in characters it
    // would be 6. The match ends at 8 + 6 = 14, and " and " puts the second one at 19.
    EXPECT_EQ(subs[0].toObject()["start"].toInteger(), 8);
    EXPECT_EQ(subs[0].toObject()["end"].toInteger(), 14);
    EXPECT_EQ(subs[1].toObject()["start"].toInteger(), 19);
    EXPECT_EQ(Bytes(subs[1].toObject()["match"].toObject()["text"]), "NEEDLE");
    const QJsonObject c = firstMatch[t.crlf];
    EXPECT_EQ(Bytes(c["lines"].toObject()["text"]), "b needle\r\n");
    EXPECT_EQ(c["line_number"].toInteger(), 2);
    // The line before is "a", CR and LF, so both bytes of the line break count towards the offset.
    EXPECT_EQ(c["absolute_offset"].toInteger(), 3);
    const QJsonObject e = firstMatch[t.noEol];
    EXPECT_EQ(Bytes(e["lines"].toObject()["text"]), "needle");
    EXPECT_EQ(e["line_number"].toInteger(), 2);
}

// The block must hold both lines in full, carry the number of the first one and give offsets from
// the start of that first line.
TEST(CliJson, MatchAcrossALineBreakTakesBothLines) {
    TempDir dir;
    const std::string f = dir.Write("m.txt", "one\nend of\nnext line\n");
    auto r = RunProgram(PLUREVO_PROGRAM, {"--json", "--regex", "--search", "of\\r?\\nnext", f});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const auto lines = Lines(r.Out);
    // One file with one match gives begin, match, end and summary, so the match is at index 1.
    ASSERT_EQ(lines.size(), 4u) << r.Out;
    const QJsonObject data =
        QJsonDocument::fromJson(QByteArray::fromStdString(lines[1])).object()["data"].toObject();
    EXPECT_EQ(Bytes(data["lines"].toObject()["text"]), "end of\nnext line\n");
    EXPECT_EQ(data["line_number"].toInteger(), 2);
    const QJsonObject sub = data["submatches"].toArray()[0].toObject();
    // The match starts after "end ", which is 4 bytes.
    EXPECT_EQ(sub["start"].toInteger(), 4);
    EXPECT_EQ(Bytes(sub["match"].toObject()["text"]), "of\nnext");
}

TEST(CliListing, CountAndFilesWithMatchesAgreeWithTheExports) {
    OutputTree t;
    const std::string csv = t.dir.File("out.csv"), list = t.dir.File("list.txt");
    auto count =
        RunProgram(PLUREVO_PROGRAM, {"--count", "--export-csv", csv, "--search", "needle", t.root});
    ASSERT_EQ(count.ExitCode, 0) << count.Err;
    std::map<std::string, int> counted;
    for (const std::string& line : Lines(count.Out)) {
        // Splits at the last colon, since a path may hold colons itself while the count cannot.
        const size_t colon = line.rfind(':');
        ASSERT_NE(colon, std::string::npos) << line;
        counted[line.substr(0, colon)] = std::stoi(line.substr(colon + 1));
    }
    EXPECT_EQ(counted, CsvCounts(csv));

    auto names = RunProgram(PLUREVO_PROGRAM, {"--files-with-matches", "--export-list", list,
                                              "--search", "needle", t.root});
    ASSERT_EQ(names.ExitCode, 0) << names.Err;
    const auto shown = Lines(names.Out);
    // The set checks which files are shown whatever their order; the next comparison is between
    // lists, so the order must also be that of the export.
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()),
              std::set<std::string>({t.u, t.crlf, t.noEol}));
    EXPECT_EQ(shown, ExportRows(list));

    // No match: nothing on standard output, exit status 1.
    auto nothing = RunProgram(PLUREVO_PROGRAM, {"--count", "--search", "absent", t.root});
    EXPECT_EQ(nothing.ExitCode, 1);
    EXPECT_TRUE(nothing.Out.empty()) << nothing.Out;
}

}  // namespace

namespace {

// A run that wrote its match files to its temporary folder leaves no folder behind,
// though it ends without taking its run apart.
TEST(CliEnd, ARunLeavesNoTemporaryFolder) {
    // Uses QProcess directly because the process id is needed to recognise the run's folder.
    OutputTree t;
    QProcess p;
    p.start(QString::fromUtf8(PLUREVO_PROGRAM),
            {QStringLiteral("--json"), QStringLiteral("--search"), QStringLiteral("needle"),
             QString::fromStdString(t.root)});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Taken while the program may still be running: QProcess reports 0 once it has ended.
    const std::string pid = std::to_string(p.processId());
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(QProcess::NormalExit, p.exitStatus());
    EXPECT_EQ(0, p.exitCode());
    // Shows that the search went through to its end, so the missing folder below is not the result
    // of an early stop.
    EXPECT_TRUE(p.readAllStandardOutput().contains("\"type\":\"summary\""));
    // Wherever the program keeps its temporary folders.
    const fs::path roots[] = {fs::path(PLUREVO_PROGRAM).parent_path() / "Temp",
                              fs::path(std::getenv("XDG_CACHE_HOME")) / "Plurevo" / "Temp",
                              fs::temp_directory_path() / "Plurevo"};
    for (const fs::path& root : roots) EXPECT_FALSE(fs::exists(root / pid)) << root;
}

}  // namespace
