/*
 * Turns a replace run into a dry run by answering for the writer at the point where a file would
 * be overwritten. The run hands over each file's old and new bytes; both become diffable text,
 * their unified diff is stored, and the run is told the file is dealt with. Once the run ends, its
 * ordinary report is reworded to say what would happen.
 */
#include "search/ReplacePreview.h"

#include "search/UnifiedDiff.h"
#include "text/Encoding.h"
#include "text/TextFileCodec.h"

std::string DiffTextOf(std::string_view bytes, std::string* note) {
    const TFileEncoding encoding = DetectFileEncoding(bytes);
    // Cleared before the early return, so a UTF-8 file can't keep a note from an earlier call.
    if (note) note->clear();
    if (encoding == TFileEncoding::Utf8 || encoding == TFileEncoding::Utf8Bom)
        return std::string(bytes);
    std::u16string text;
    if (encoding == TFileEncoding::Utf16LE || encoding == TFileEncoding::Utf16BE) {
        const bool le = encoding == TFileEncoding::Utf16LE;
        // Starts past the first two bytes and takes whole pairs: of 5 bytes, 2 and 3 form one unit
        // and byte 4 is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto lo = static_cast<unsigned char>(bytes[le ? i : i + 1]);
            const auto hi = static_cast<unsigned char>(bytes[le ? i + 1 : i]);
            text += static_cast<char16_t>(lo | hi << 8);
        }
    } else {
        text = DecodeCodePage(bytes);
    }
    if (note) *note = EncodingName(encoding) + ", shown as UTF-8";
    // Line breaks as LF: CR LF and a lone CR each become one LF.
    std::string utf8 = Utf16ToUtf8(text), out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r') {
            out += '\n';
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
        } else {
            out += utf8[i];
        }
    }
    return out;
}

TReplaceWriter::Action TReplacePreview::BeforeWrite(const TReplaceFileNote& note,
                                                    const std::filesystem::path& target,
                                                    std::string_view original,
                                                    std::string_view replaced, PString* reason) {
    (void)target, (void)reason;
    std::string fromNote, toNote;
    // Each side's encoding is detected on its own, so the two notes can differ.
    const std::string from = DiffTextOf(original, &fromNote);
    const std::string to = DiffTextOf(replaced, &toNote);
    // Paths as their bytes on disk; a note follows a tab, where patch ends the name.
    std::string fromLabel = NativePath(note.FileName);
    std::string toLabel = NativePath(note.Target);
    if (!fromNote.empty()) fromLabel += "\t(" + fromNote + ")";
    if (!toNote.empty()) toLabel += "\t(" + toNote + ")";
    std::string diff = UnifiedDiff(fromLabel, toLabel, from, to);
    // Appended before the move below, which empties diff.
    diff_ += diff;
    files_.push_back({note.FileName, note.Target, note.Replacements, std::move(diff)});
    // Taken makes ReplaceFile count the file as written and return before WriteReplacing and
    // AfterWrite.
    return Action::Taken;
}

std::vector<PString> PreviewReportLines(const TReplaceResult& result) {
    std::vector<PString> lines = ReplaceReportLines(result);
    // Lines 0 and 1 are the outcome and the number written, then one per written file.
    if (lines.size() < 2 + result.Written.size()) return lines;
    lines[0] = result.Cancelled ? PL("Replace preview is cancelled; nothing is written.")
                                : PL("Replace preview is completed; nothing is written.");
    lines[1] = FromAscii(std::to_string(result.Written.size())) + PL(" files would be written");
    // substr(2) drops the old indent: "  /a/b (3 replacements)" becomes "  would write /a/b (3
    // replacements)".
    for (size_t i = 0; i < result.Written.size(); ++i)
        lines[2 + i] = PL("  would write ") + lines[2 + i].substr(2);
    return lines;
}
