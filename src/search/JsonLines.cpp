/*
 * Turns a run's results into JSON text, one object per line. Each public function builds a data
 * object from the values passed in and hands it to Line, which wraps it with its type name and
 * ends it with a newline. Nothing is kept between calls, so the caller sets the order of the lines
 * and sums the figures for the last one. The casts to qint64 pick one QJsonValue constructor where
 * int64_t is a different integer type and the call would be ambiguous.
 */
#include "search/JsonLines.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cmath>

#include "text/Encoding.h"

namespace {

QString Utf8(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A path as its bytes on disk: {"text": ...} when they are UTF-8, else {"bytes": base64}.
QJsonObject PathObject(PStringView path) {
    // A path on Linux need not be UTF-8, and a JSON string can not hold arbitrary bytes; decoding
    // such a path anyway would replace the bad bytes and lose the real name.
    const std::string raw = NativePath(path);
    if (ValidUtf8(raw)) return QJsonObject{{"text", Utf8(raw)}};
    const QByteArray bytes(raw.data(), static_cast<qsizetype>(raw.size()));
    return QJsonObject{{"bytes", QString::fromLatin1(bytes.toBase64())}};
}

// The fraction is what floor leaves, cut to whole nanoseconds: 1.25 gives secs 1, nanos 250000000
// and human "1.250000s".
QJsonObject Elapsed(double seconds) {
    const double whole = std::floor(seconds);
    return QJsonObject{{"secs", static_cast<qint64>(whole)},
                       {"nanos", static_cast<qint64>((seconds - whole) * 1e9)},
                       {"human", QString::number(seconds, 'f', 6) + QStringLiteral("s")}};
}

std::string Line(const char* type, const QJsonObject& data) {
    const QJsonObject o{{"type", QString::fromLatin1(type)}, {"data", data}};
    // The compact form puts no line breaks between values, and those inside strings are escaped,
    // so the newline added below is the only one. QJsonObject sorts its keys, so "data" comes
    // before "type" in the text.
    std::string line = QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
    line += '\n';
    return line;
}

}  // namespace

std::string JsonBeginLine(PStringView path) {
    return Line("begin", QJsonObject{{"path", PathObject(path)}});
}

std::string JsonMatchLine(PStringView path, const TMatchBlock& block) {
    QJsonArray subs;
    for (const TSubMatch& m : block.Matches)
        subs.append(QJsonObject{{"match", QJsonObject{{"text", Utf8(m.Text)}}},
                                {"start", static_cast<qint64>(m.Start)},
                                {"end", static_cast<qint64>(m.End)}});
    return Line("match", QJsonObject{{"path", PathObject(path)},
                                     {"lines", QJsonObject{{"text", Utf8(block.Lines)}}},
                                     {"line_number", static_cast<qint64>(block.LineNumber)},
                                     {"absolute_offset", static_cast<qint64>(block.AbsoluteOffset)},
                                     {"submatches", subs}});
}

std::string JsonEndLine(PStringView path, const TFileMatches& file, int64_t matches) {
    // The line speaks for one file with matches, hence the fixed 1s. The matches figure is the
    // caller's and not file.MatchCount, which counts equal ranges of several items once.
    const QJsonObject stats{{"searches", 1},
                            {"searches_with_match", 1},
                            {"bytes_searched", static_cast<qint64>(file.BytesSearched)},
                            {"matched_lines", static_cast<qint64>(file.MatchedLines)},
                            {"matches", static_cast<qint64>(matches)}};
    return Line("end", QJsonObject{{"path", PathObject(path)},
                                   {"binary_offset", QJsonValue::Null},
                                   {"stats", stats}});
}

std::string JsonSummaryLine(const TRunSummary& summary, int64_t bytesSearched,
                            int64_t matchedLines) {
    const TRunCounters& c = summary.Counters;
    const QJsonObject stats{{"elapsed", Elapsed(summary.Seconds)},
                            {"searches", c.PatternMatchCount},
                            {"searches_with_match", c.FilesWithMatches},
                            {"bytes_searched", static_cast<qint64>(bytesSearched)},
                            {"matched_lines", static_cast<qint64>(matchedLines)},
                            {"matches", static_cast<qint64>(c.TotalMatches)}};
    const QJsonObject counters{{"files_scanned", c.ScannedCount},
                               {"files_passed_filters", c.PatternMatchCount},
                               {"files_with_matches", c.FilesWithMatches},
                               {"total_matches", static_cast<qint64>(c.TotalMatches)},
                               {"files_unreadable", c.UnreadableCount},
                               {"stopped", summary.Stopped}};
    return Line("summary", QJsonObject{{"elapsed_total", Elapsed(summary.Seconds)},
                                       {"stats", stats},
                                       {"counters", counters}});
}
