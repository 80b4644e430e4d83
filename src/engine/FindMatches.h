#pragma once
// The match finder: the matches of one search item in the text of one file.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/RegexEngine.h"
#include "model/WordObj.h"
#include "text/PString.h"

// One accepted match of one item, kept per file for the matches file.
struct TMatchListRec {
    int32_t ItemIndex = 0;  // 0-based item position, -1 for an internal call
    int32_t Position = 0;   // 1-based in the file's text
    int32_t Length = 0;
    // Found by the search of a file's bytes (TByteMatches): the byte it starts at and the
    // line breaks before it, so that its line is found again without counting; -1 when
    // it was found in the decoded text.
    int64_t Byte = -1;
    int64_t Breaks = -1;
};

// Memory that a worker keeps from call to call (the case-folded copy of a text), so
// that a large file does not cost fresh pages for every item.
struct TFindScratch {
    std::unique_ptr<PChar[]> Fold;
    size_t FoldCapacity = 0;
    // CountInAscii: the text of an ASCII file as bytes, for the expressions that need its
    // line breaks as the decoded text has them, and the engine that runs them.
    std::unique_ptr<char[]> AsciiText;
    size_t AsciiTextCapacity = 0;
    std::unique_ptr<TByteRegexEngine> ByteRegex;
};

// One accepted match of an output-mode call and the text written in its place.
struct TReplacedMatch {
    int32_t Position = 0;  // 1-based in the text the call was given
    int32_t Length = 0;
    PString Replacement;  // the effective replacement, case already applied
};

// What the calling worker lends to a call: its engine and its buffers.
struct TFindContext {
    TRegexEngine* Regex = nullptr;                    // null: a default engine for the call
    PString* MatchedTexts = nullptr;                  // candidates' texts + CR LF (may be null)
    PString* MatchedLines = nullptr;                  // candidates' lines + CR LF (may be null)
    std::vector<TMatchListRec>* MatchList = nullptr;  // accepted matches (may be null)
    const PString* WordDelimiters = nullptr;          // null: the fixed 36 delimiters
    // Output mode: each accepted match and its replacement, in text order (may be null).
    // Lets a caller put the replacements into a text of another shape (the file's own
    // line breaks and bytes).
    std::vector<TReplacedMatch>* Replacements = nullptr;
    // Output mode with Replacements: only the list is made; the text is left as it is
    // and no replaced copy of it is built (a replace that maps the matches into the
    // file's bytes itself needs no more).
    bool ReplacementsOnly = false;
    // Set by each call: true when it ended on an engine failure (invalid expression,
    // match limit); the matches counted before it stand.
    bool EngineFailed = false;
    // False (the default): the match record file is created (truncated) at the start
    // of the call, and a file that cannot be created makes the call count nothing.
    // True: the file is made with the first record, so that a file without matches
    // costs no file creation; its folder must be writable, else the call counts nothing.
    bool LazyMatchFile = false;
    // True: the records go to MatchList only (set it) and no match record file is
    // touched; the caller writes the files from the list.
    bool RecordsInListOnly = false;
    TFindScratch Scratch;
};

// Finds the matches of item (its texts already expanded for this file) in text and
// returns how many it counted. matchFileName: the item's match record file (created
// or truncated; 8-byte records), empty for none. outputMode: text is replaced by the
// text with every accepted match replaced by the effective replacement.
// starterPos / stopperPos: the group's positions for this file (< 1 unset).
int FindMatches(int itemIndex, PString& text, const TWordObj& item,
                const std::string& matchFileName, bool outputMode, int32_t& starterPos,
                int32_t& stopperPos, TFindContext& context);

// The same without output mode, over a text the caller keeps as it is (a worker's
// buffer that is longer than the text, for instance).
int FindMatches(int itemIndex, PStringView text, const TWordObj& item,
                const std::string& matchFileName, int32_t& starterPos, int32_t& stopperPos,
                TFindContext& context);

// The effective replacement of an item: SearchText with every match of SubMatchText
// replaced by ReplaceText (a regular expression, the item's case), else ReplaceText.
PString EffectiveReplacement(const TWordObj& item, TFindContext& context);

// Counting without decoding. The text a file of ASCII bytes decodes to differs from its
// bytes only in its line breaks (every one CR LF, and one added after a last line
// without a break), so an ASCII text without CR or LF matches at the same places in
// both, and whole words see the same neighbours once a break on either side is read as
// the decoded text has it. The same holds for a file of UTF-8 without a byte-order
// mark, character for character (IsUtf8Text, CountableInUtf8). Regular expressions run
// on PCRE2's 8-bit library: only over the lines that hold a literal every match holds
// when the expression gives one (RegexLineLiteral), else over the bytes themselves when
// it cannot tell the two apart (RegexMatchesBytesAlike), else over the decoded text
// made as bytes, one copy per file.

// True when the 8-bit program's text of bytes is the bytes themselves plus line
// breaks: every byte is below 0x80. Always false in the 8-bit program, whose text is
// the bytes as they are.
bool IsAsciiText(std::string_view bytes);

// True when the UTF-16 program decodes the bytes as UTF-8 without a byte-order mark
// (well formed, no mark). Such a text is its bytes plus line breaks as for ASCII, and
// PCRE2's 8-bit library in UTF mode sees the same characters in it as the 16-bit one
// in the decoded text. Always false in the 8-bit program.
bool IsUtf8Text(std::string_view bytes);

// Whether CountInAscii counts what FindMatches counts for item over the bytes of a file
// for which IsUtf8Text holds: a regular expression CountableInAscii takes, a
// case-sensitive plain text (any characters but CR, LF and lone surrogates), or a
// caseless one of ASCII characters to which no character above ASCII folds; with no
// starter or stopper. Whole words see the decoded characters next to a match.
bool CountableInUtf8(const TWordObj& item);

// Whether CountInAscii counts what FindMatches counts for item: a plain search text
// of ASCII characters other than CR and LF, or a regular expression (without a lone
// surrogate), over the whole text, with no starter or stopper position (the caller sees
// to that for the item's group).
bool CountableInAscii(const TWordObj& item);

// Whether CountInAscii counts what FindMatches counts for item over the bytes of any
// file without a byte-order mark, whether it decodes as UTF-8 or in the code page: a
// plain search text of ASCII characters (CountableInAscii), not whole words only, and
// when caseless one to which no character above ASCII folds (CountableInUtf8). Every
// ASCII byte decodes to itself and every other byte to characters above ASCII, so the
// text's matches are the bytes' matches, one for one.
bool CountableInAnyBytes(const TWordObj& item);

// One file for CountInAscii: its bytes (IsAsciiText, or IsUtf8Text for items that are
// CountableInUtf8), and the text they decode to as bytes (UTF-8), made on first need
// into the context's scratch memory.
struct TAsciiFile {
    explicit TAsciiFile(std::string_view bytes) : Bytes(bytes) {}
    std::string_view Bytes;
    std::string_view Text;
    bool HasText = false;
    std::string EngineError;  // the engine's message of the last call's failure
};

// What FindMatches counts for item (CountableInAscii, or CountableInUtf8 for a file of
// UTF-8; its texts expanded) in the text
// decoded from the file's bytes, with no starter or stopper set; no records, candidates
// or replacements. An expression's engine failure ends the count as it ends
// FindMatches: context.EngineFailed, and file.EngineError says what the program's
// engine would say.
int CountInAscii(TAsciiFile& file, const TWordObj& item, TFindContext& context);
int CountInAscii(std::string_view bytes, const TWordObj& item, TFindContext& context);

// The text an ASCII file's bytes decode to, with every line break CR LF and one after
// a last line without a break, written to out (at least 2 * bytes.size() + 2 long);
// returns its length.
size_t AsciiTextInto(std::string_view bytes, char* out);

// Whether a regular expression (case as given) finds the same matches in a text whose
// line breaks differ, and sees the same characters around them: it matches printable
// ASCII only and asks about neighbours only through \b (no ".", "^", "$", negated or
// POSIX classes, escapes of letters or digits but \b, lookarounds, inline options,
// the extended option).
bool RegexMatchesBytesAlike(PStringView pattern, const TRegexOptions& options);

// A text every match of a regular expression (options and case as given) holds, when
// its matches hold no line break and it sees the same around a match whether the line
// stands alone or in the whole text: it tests neighbours only through \b, "^" and "$"
// only in multi-line mode, and its classes hold neither CR nor LF; nor has it
// repetitions of a repeated item or of alternatives, that could run into the match
// limit in a line that cannot match. Bytes of ASCII, in upper case when caseless
// (letters that also match a character above ASCII left out); empty when there is no
// such text or the expression is not of that kind.
std::string RegexLineLiteral(PStringView pattern, const TRegexOptions& options, bool caseless);

// The search text of a plain item as the bytes searched for in UTF-8 or ASCII bytes:
// its UTF-8 form, ASCII letters in capitals when the item is not case sensitive (for
// FindLiteralBytesFolded and CountLiteralBytes).
std::string LiteralBytesOf(const TWordObj& item);

// The byte engine of context's scratch, made for the options of context's engine.
TByteRegexEngine& ByteRegexOf(TFindContext& context);

// What a visitor of ForEachMatchInLines makes of a match.
enum class TLineMatch { Refused, Taken, Last };

// The matches of engine's expression in the lines of bytes that hold literal (as
// RegexLineLiteral gives it; folded: compared as FindLiteralBytesFolded compares), in
// the order and at the places the loop over the whole text finds them: each step's
// subject starts where the whole text's would, or at the start of the next such line,
// and ends after the line's first break byte. visit(at, length) decides on each: after
// a refused one the search resumes at the next unit, after a taken one at its end, and
// Last ends the search. False when the engine fails or a match is not a non-empty one
// inside its line (the expression is not of the kind RegexLineLiteral takes).
bool ForEachMatchInLines(std::string_view bytes, std::string_view literal, bool folded,
                         TByteRegexEngine& engine,
                         const std::function<TLineMatch(size_t, size_t)>& visit);
