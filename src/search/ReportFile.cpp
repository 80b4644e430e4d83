/*
 * Turns report lines into the bytes of an RTF document or of plain text and passes them to the
 * atomic writer in one call. SaveReportFile picks the form from the extension alone, so a bare
 * name chosen with filter 1 becomes RTF only if ReportFileName is applied first. Nothing is kept
 * between calls.
 */
#include "search/ReportFile.h"

#include "text/AtomicFile.h"
#include "text/Encoding.h"

namespace {

// Only a dot after the last slash counts: "/a.b/report" gives "", "/a/x.tar.gz" gives ".gz".
PString ExtensionOf(PStringView path) {
    const size_t slash = path.find_last_of(PChar('/'));
    const PStringView name = slash == PStringView::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(PChar('.'));
    return dot == PStringView::npos ? PString() : PString(name.substr(dot));
}

bool WriteWhole(const std::string& bytes, PStringView fileName, std::string* error) {
    const TAtomicWriteResult written = WriteFileAtomically(ToPath(fileName), bytes);
    if (!written && error) *error = written.Reason();
    return static_cast<bool>(written);
}

}  // namespace

PString ReportFileName(PStringView fileName, int filterIndex) {
    PString name(fileName);
    if (name.empty() || !ExtensionOf(name).empty()) return name;
    if (filterIndex == 0) name += PL(".txt");
    if (filterIndex == 1) name += PL(".rtf");
    return name;
}

bool IsRtfReportName(PStringView fileName) {
    PString ext = ExtensionOf(fileName);
    // ASCII letters only: 'r' (114) becomes 'R' (82); other characters stay as they are.
    for (PChar& c : ext) {
        if (c >= PChar('a') && c <= PChar('z')) c = PChar(c - 32);
    }
    return ext.find(PL("RTF")) != PString::npos;
}

std::string ReportRtf(const std::vector<PString>& lines) {
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}"
        "\\uc1\\f0\\fs20\n";
    for (const PString& line : lines) {
        // Works on UTF-16 units, so U+1F600 becomes two escapes, -10179 and -8704. Control
        // characters other than tab match no branch and are dropped.
        for (char16_t c : ToUtf16(line)) {
            if (c == u'\\' || c == u'{' || c == u'}') {
                rtf += '\\';
                rtf += static_cast<char>(c);
            } else if (c == u'\t') {
                // The space ends the control word and is not shown as text.
                rtf += "\\tab ";
            } else if (c >= 0x20 && c < 0x7F) {
                rtf += static_cast<char>(c);
            } else if (c >= 0x80) {
                // RTF writes the code unit as a signed 16-bit number; "?" for readers
                // without Unicode.
                rtf += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
            }
        }
        rtf += "\\par\n";
    }
    rtf += "}\n";
    return rtf;
}

bool SaveReportFile(const std::vector<PString>& lines, PStringView fileName, std::string* error) {
    if (IsRtfReportName(fileName)) return WriteWhole(ReportRtf(lines), fileName, error);
    std::string bytes;
    for (const PString& line : lines) {
#if PLUREVO_UNICODE
        bytes += ToUtf8(line);
#else
        bytes += line;
#endif
        bytes += "\r\n";
    }
    return WriteWhole(bytes, fileName, error);
}
