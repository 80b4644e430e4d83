/*
 * Rebuilds the matches of one found file as blocks of UTF-8 lines after a run. The file is read
 * and decoded again, and its match records become ranges of the decoded text, sorted and stripped
 * of duplicates. One forward walk over the lines groups these ranges into blocks, and a table per
 * block maps decoded units to UTF-8 bytes, so that the match ranges can be given in bytes. The
 * walk relies on the sort: it does not go back to an earlier line.
 */
#include "search/FileMatches.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/OutputFiles.h"
#include "model/MatchRec.h"
#include "search/ResultList.h"
#include "text/Encoding.h"
#include "text/TextFileCodec.h"

namespace {

// Appends the UTF-8 form of the character unit at i of text to out and returns how many
// units it took (2 for a surrogate pair in the UTF-16 program). A lone surrogate becomes
// U+FFFD, so that the output stays valid UTF-8.
size_t AppendUtf8(const PString& text, size_t i, bool utf8Bytes, std::string& out) {
#if PLUREVO_UNICODE
    (void)utf8Bytes;
    const char32_t c = text[i];
    auto put = [&out](char32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    // A high surrogate followed by a low one is joined into one character: D83D DE00 gives 0x10000
    // + (0x3D << 10) + 0x200 = 0x1F600. The bound on i + 1 is checked first, so a high surrogate
    // at the end of the text becomes U+FFFD.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
        put(0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00));
        return 2;
    }
    put(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
    return 1;
#else
    const auto byte = static_cast<unsigned char>(text[i]);
    if (utf8Bytes || byte < 0x80) {
        out += static_cast<char>(byte);
        return 1;
    }
    // The code page's character, converted once per byte value.
    static const std::vector<std::string> table = [] {
        std::vector<std::string> t(256);
        for (int b = 0; b < 256; ++b) {
            const char one = static_cast<char>(b);
            t[static_cast<size_t>(b)] = Utf16ToUtf8(DecodeCodePage(std::string_view(&one, 1)));
        }
        return t;
    }();
    out += table[byte];
    return 1;
#endif
}

struct TSpan {
    size_t Start = 0;
    size_t End = 0;
    bool operator==(const TSpan&) const = default;
};

}  // namespace

bool ReadFileMatches(const TFoundFileRec& record, const std::filesystem::path& tempDir, int runNo,
                     int itemCount, TFileMatches& out, std::string* error) {
    out = {};
    if (record.MatchedByName) return true;
    std::ifstream in(ToPath(record.TextPath), std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + ToUtf8(record.TextPath);
        return false;
    }
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    out.BytesSearched = static_cast<int64_t>(bytes.size());
    TDecodedText decoded;
    const TFileEncoding encoding = DetectFileEncoding(bytes);
    if (!DecodeTextFile(bytes, encoding, decoded)) {
        if (error) *error = ToUtf8(record.TextPath) + " is too large";
        return false;
    }
    const bool utf8Bytes = encoding == TFileEncoding::Utf8 || encoding == TFileEncoding::Utf8Bom;
    const PString& t = decoded.Text;
    const size_t n = t.size();

    std::vector<TSpan> spans;
    for (int item = 1; item <= itemCount; ++item)
        for (const TMatchRec& m :
             ReadMatchRecords(tempDir, runNo, record.FileNo, item)) {
            // Positions count from 1, the spans from 0 with an open end: Position 5 and Length 3
            // give [4, 7). Both ends are cut to the text's length, so later indexing stays inside
            // it.
            if (m.Position < 1 || m.Length < 0) continue;
            const size_t s = std::min(n, static_cast<size_t>(m.Position - 1));
            spans.push_back({s, std::min(n, s + static_cast<size_t>(m.Length))});
        }
    std::sort(spans.begin(), spans.end(), [](const TSpan& a, const TSpan& b) {
        return a.Start != b.Start ? a.Start < b.Start : a.End < b.End;
    });
    // Two items can match the same range; it is listed and counted once. unique removes only equal
    // neighbours, hence the sort by both ends before it.
    spans.erase(std::unique(spans.begin(), spans.end()), spans.end());

    // [content end, break end) of the line that starts at s.
    auto lineEnd = [&](size_t s) -> std::pair<size_t, size_t> {
        size_t b = s;
        while (b < n && t[b] != PChar('\r') && t[b] != PChar('\n')) ++b;
        if (b == n) return {n, n};
        if (t[b] == PChar('\r') && b + 1 < n && t[b + 1] == PChar('\n')) return {b, b + 2};
        return {b, b + 1};
    };
    // The file's own bytes of the break [b, e): the UTF-16 program's text makes every
    // break CR LF, the offsets tell what it was (and that a last one was added).
    auto breakText = [&](size_t b, size_t e) -> std::string {
        if constexpr (kUnicodeBuild) {
            if (e != b + 2) return e == b + 1 ? std::string(1, static_cast<char>(t[b])) : "";
            // Equal neighbouring offsets mean that a unit has no byte in the file: offsets 7, 7, 8
            // for a CR LF show a lone LF, and 7, 7, 7 a break that was added.
            const size_t x = decoded.Offsets[b], y = decoded.Offsets[b + 1],
                         z = decoded.Offsets[b + 2];
            if (x == y && y == z) return "";
            if (x == y) return "\n";
            if (y == z) return "\r";
            return "\r\n";
        } else {
            std::string s;
            for (size_t i = b; i < e; ++i) s += static_cast<char>(t[i]);
            return s;
        }
    };

    size_t lineStart = 0;
    int64_t lineNo = 1;
    for (size_t m = 0; m < spans.size();) {
        for (;;) {
            const size_t be = lineEnd(lineStart).second;
            // A match that starts inside a line break belongs to the line before the break. The
            // last line is kept whatever the start, so a match at the very end of the text still
            // gets a line.
            if (spans[m].Start < be || be >= n) break;
            lineStart = be;
            ++lineNo;
        }
        TMatchBlock block;
        block.LineNumber = lineNo;
        block.AbsoluteOffset = static_cast<int64_t>(decoded.ByteOffset(lineStart));
        size_t blockEnd = lineEnd(lineStart).second;
        int64_t lines = 1;
        const size_t first = m;
        for (; m < spans.size() && (spans[m].Start < blockEnd || blockEnd >= n); ++m)
            while (spans[m].End > blockEnd && blockEnd < n) {
                blockEnd = lineEnd(blockEnd).second;
                ++lines;
            }
        // The text of the block and the UTF-8 offset of each of its units.
        std::vector<uint32_t> at(blockEnd - lineStart + 1, 0);
        for (size_t s = lineStart; s < blockEnd;) {
            const auto [ce, be] = lineEnd(s);
            for (size_t i = s; i < ce;) {
                at[i - lineStart] = static_cast<uint32_t>(block.Lines.size());
                const size_t used = AppendUtf8(t, i, utf8Bytes, block.Lines);
                // A boundary between the two halves of a pair moves to the end of the character,
                // so that no range cuts its UTF-8 form.
                if (used == 2) at[i + 1 - lineStart] = static_cast<uint32_t>(block.Lines.size());
                i += used;
            }
            const size_t contentU8 = block.Lines.size();
            const std::string lb = breakText(ce, be);
            // The file's break may be shorter than the decoded one: for a lone LF held as CR LF
            // the two units map to 0 and 1 past the content, and min keeps the offsets within the
            // bytes written.
            for (size_t i = ce; i < be; ++i)
                at[i - lineStart] = static_cast<uint32_t>(contentU8 + std::min(i - ce, lb.size()));
            block.Lines += lb;
            s = be;
        }
        // A match may end exactly at the block's end, which is why the table has one entry more
        // than the block has units.
        at[blockEnd - lineStart] = static_cast<uint32_t>(block.Lines.size());
        for (size_t k = first; k < m; ++k) {
            TSubMatch sub;
            sub.Start = at[spans[k].Start - lineStart];
            sub.End = at[spans[k].End - lineStart];
            sub.Text = block.Lines.substr(static_cast<size_t>(sub.Start),
                                          static_cast<size_t>(sub.End - sub.Start));
            block.Matches.push_back(std::move(sub));
        }
        out.MatchCount += static_cast<int64_t>(m - first);
        out.MatchedLines += lines;
        out.Blocks.push_back(std::move(block));
        lineStart = blockEnd;
        lineNo += lines;
        if (lineStart >= n) break;
    }
    return true;
}
