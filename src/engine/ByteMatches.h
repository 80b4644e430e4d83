#pragma once
// The matches of search items found in a file's raw bytes, for a file whose text is its
// bytes plus line breaks (IsAsciiText, or IsUtf8Text): everything the search of the
// decoded text gives (match records in decoded units, the match list, the candidates'
// texts and lines, the lines of the matches file) without decoding the file. Positions
// are counted from the bytes as the decoder makes the text: every line break (CR LF,
// lone LF, lone CR) two units, every character of four bytes two units (a surrogate
// pair), every other character one. Only the lines that hold a candidate are decoded.
// One instance per file and thread; the bytes must outlive it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/FindMatches.h"
#include "engine/OutputFiles.h"
#include "engine/RegexEngine.h"
#include "model/WordObj.h"
#include "text/PString.h"

class TByteMatches {
public:
    explicit TByteMatches(std::string_view bytes) : bytes_(bytes) {}

    // Whether Find gives what FindMatches gives for item over the text of a file of
    // ASCII bytes (ascii) or of UTF-8 without a byte-order mark: a plain text or a
    // regular expression counted as CountInAscii counts it, over the whole text, with no
    // starter or stopper; an expression only where its matches hold no line break (a
    // literal every match holds, or one that sees bytes and characters alike).
    static bool Takes(const TWordObj& item, const TRegexOptions& options, bool ascii);

    // What FindMatches(itemIndex, decoded text, item, record file, -1, -1, context)
    // gives with context.RecordsInListOnly: the count, the accepted matches appended to
    // context.MatchList (when keepRecords), the candidates appended to
    // context.MatchedTexts and MatchedLines. False when the byte engine failed on an
    // expression: the file must then be searched in its decoded text (what was appended
    // is not to be used).
    bool Find(int itemIndex, const TWordObj& item, bool keepRecords, TFindContext& context,
              int& count);

    // The lines of the matches file: what BuildMatchesLines gives over the decoded text
    // for matches (sorted in place by position, as it sorts them), matches that Find
    // made over these bytes.
    std::vector<PString> MatchesLines(std::vector<TMatchListRec>& matches);
    // The same lines appended to out as one text (AppendMatchesLines); returns their
    // number.
    int AppendMatchesText(std::vector<TMatchListRec>& matches, PString& out);
    // What that text is made from (matches is sorted by position in place).
    void CollectMatchedLines(std::vector<TMatchListRec>& matches, TMatchedLinesText& into);

private:
    // A place in the bytes with the decoded units and the line breaks before it.
    struct TCursor {
        size_t Byte = 0;
        int64_t Unit = 0;
        int64_t Breaks = 0;
    };
    struct TTally {
        int64_t Units = 0;
        int64_t Breaks = 0;
    };
    // The decoded units and line breaks of bytes [from, to), which starts on a character.
    TTally Tally(size_t from, size_t to) const;
    // Moves the cursor to byte offset at (back to the start first when it lies behind).
    const TCursor& ToByte(size_t at);
    // Puts the cursor at a place known from an earlier walk over the same bytes.
    const TCursor& Seek(const TCursor& at);
    // Moves the cursor forward to the character that starts decoded unit unit (0-based).
    const TCursor& ToUnit(int64_t unit);
    // Where the line holding byte at starts, and where its content and its break end.
    size_t LineStart(size_t at, size_t floor) const;
    size_t ContentEnd(size_t at) const;
    size_t BreakEnd(size_t contentEnd) const;
    // Appends the decoded text of bytes [from, to), which hold no line break.
    void AppendText(PString& out, size_t from, size_t to) const;

    std::string_view bytes_;
    TCursor cursor_;
};
