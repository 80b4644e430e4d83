#include "engine/FindMatches.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "engine/CaseFold.h"
#include "engine/DelimiterSet.h"
#include "engine/LiteralSearch.h"
#include "engine/RegexEngine.h"
#include "model/AppDefRec.h"
#include "text/Encoding.h"

namespace {

constexpr PChar kCR = 13;
constexpr PChar kLF = 10;

// The match record file of one call: 8-byte records, two little-endian 32-bit integers,
// gathered in a block so that a file with many matches costs few writes.
class MatchRecordFile {
public:
    MatchRecordFile() = default;
    MatchRecordFile(const MatchRecordFile&) = delete;
    MatchRecordFile& operator=(const MatchRecordFile&) = delete;
    ~MatchRecordFile() {
        Flush();
        if (file_) std::fclose(file_);
    }

    // lazy: the file is made with the first record. Otherwise it is created (or
    // truncated) now; false when it cannot be.
    bool Create(const std::string& name, bool lazy) {
        name_ = name;
        if (lazy) {
            const size_t slash = name.rfind('/');
            const std::string dir = slash == std::string::npos ? "." : name.substr(0, slash + 1);
            failed_ = ::access(dir.c_str(), W_OK) != 0;
        } else {
            file_ = std::fopen(name_.c_str(), "wb");
            if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);
            failed_ = file_ == nullptr;
        }
        return !failed_;
    }
    // The records are only counted as written: the caller keeps them.
    void ListOnly(const std::string& name) {
        name_ = name;
        failed_ = true;
    }
    bool IsOpen() const { return !name_.empty(); }

    void Write(int32_t position, int32_t length) {
        if (used_ + 8 > sizeof block_) Flush();
        const uint32_t values[2] = {static_cast<uint32_t>(position), static_cast<uint32_t>(length)};
        for (uint32_t v : values)
            for (int b = 0; b < 4; ++b) block_[used_++] = static_cast<unsigned char>(v >> (8 * b));
    }

private:
    void Flush() {
        if (used_ > 0 && !file_ && !failed_) {
            file_ = std::fopen(name_.c_str(), "wb");
            if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);
            failed_ = file_ == nullptr;
        }
        if (used_ > 0 && file_) std::fwrite(block_, 1, used_, file_);
        used_ = 0;
    }

    std::string name_;
    bool failed_ = false;
    std::FILE* file_ = nullptr;
    size_t used_ = 0;
    unsigned char block_[8192];
};

// Writes r against the matched text m, letter by letter taking m's case.
void AppendKeepingCase(PString& out, PStringView r, PStringView m) {
    enum class State { Keep, Lower, Upper } state = State::Keep;
    for (size_t k = 0; k < r.size(); ++k) {
        if (k < m.size()) {
            const PChar c = m[k];
            const PChar up = FoldUpper(c);
            const PChar lo = FoldLower(c);
            if (c != up && c == lo)
                state = State::Lower;
            else if (c != lo && c == up)
                state = State::Upper;
            else
                state = State::Keep;
        }
        switch (state) {
            case State::Lower:
                out.push_back(FoldLower(r[k]));
                break;
            case State::Upper:
                out.push_back(FoldUpper(r[k]));
                break;
            case State::Keep:
                out.push_back(r[k]);
                break;
        }
    }
}

// One call of FindMatches over one text. Positions P, WS, WE, LS and LE are 1-based
// like the match records; the cursor C counts the characters already consumed, so the
// next search starts at index C. 64-bit arithmetic keeps any 32-bit scope value safe.
class Finder {
public:
    struct Setup {
        int itemIndex = -1;
        PStringView text;      // the file's text: positions, copies and word tests
        PStringView haystack;  // what plain items search: text or its folded copy
        PStringView pattern;   // plain: as searched (folded when needed)
        const TWordObj* item = nullptr;
        TRegexEngine* regex = nullptr;  // set for regular-expression items
        // An expression's line literal (RegexLineLiteral) as text units, and what it is
        // looked for in: text, or its copy folded to capitals for a caseless item. Empty:
        // the expression runs over the whole text.
        PStringView lineLiteral;
        PStringView literalHaystack;
        MatchRecordFile* file = nullptr;
        PString* output = nullptr;  // output mode: receives the replaced text
        PStringView replacement;
        int32_t* starterPos = nullptr;
        int32_t* stopperPos = nullptr;
        TFindContext* context = nullptr;
    };

    explicit Finder(const Setup& s)
        : s_(s),
          item_(*s.item),
          text_(s.text),
          n_(static_cast<int64_t>(s.text.size())),
          delimiters_(s.context->WordDelimiters ? PStringView(*s.context->WordDelimiters)
                                                : DefaultDelimiters()) {
        if (!item_.CsvSeparator.empty()) {
            separator_ = item_.CsvSeparator[0];
            hasSeparator_ = true;
        }
    }

    int Run();

private:
    enum class Found { Candidate, Nothing, Failed };

    bool InitialWindow();
    bool NextSegment();
    void RejectSegment();
    Found Search(int64_t& p, int64_t& len);
    // Search for an expression with a line literal: only the lines that hold the literal
    // are searched, each as a subject of its own (ForEachMatchInLines does the same over
    // bytes). A match that is not inside its line clears byLines_: the expression is not
    // of that kind after all, and the whole text is searched from then on.
    Found SearchLines(int64_t& p, int64_t& len);
    void Capture(int64_t p, int64_t len);
    bool IsWholeWord(int64_t p, int64_t len) const;
    void Accept(int64_t p, int64_t len);

    static PStringView DefaultDelimiters() {
        static const PString chars = DefaultWordDelimiters();
        return chars;
    }
    bool Segmented() const { return kind_ >= scColumnRange && kind_ <= scCsvLineField; }
    int32_t Starter() const { return *s_.starterPos; }
    int32_t Stopper() const { return *s_.stopperPos; }

    // Index of the first line feed at or after index from, or -1.
    int64_t FindLineFeed(int64_t from) const;
    // 1-based start of line number k (k >= 1), or -1 when the text has fewer lines.
    int64_t LineStart(int64_t k) const;
    // The line that begins at index C (or the next one when C is inside a line).
    bool TakeNextLine();
    // Field number k of the current line: window of the field and its closing separator.
    bool FieldWindow(int64_t k);
    // The field that begins at 1-based position start, inside the current line.
    void FieldFrom(int64_t start);

    Setup s_;
    const TWordObj& item_;
    PStringView text_;
    const int64_t n_;
    int32_t kind_ = scNormal;
    TDelimiterSet delimiters_;
    PChar separator_ = 0;
    bool hasSeparator_ = false;

    int64_t c_ = 0;   // cursor
    int64_t ws_ = 1;  // window
    int64_t we_ = 0;
    int64_t ls_ = 0;  // current line
    int64_t le_ = 0;
    int64_t row_ = 0;
    int64_t field_ = 0;
    bool firstSegment_ = true;
    bool inLine_ = false;        // fields of the current line are being walked
    int64_t linesListedTo_ = 0;  // index after the last line listed in MatchedLines
    int64_t copiedTo_ = 0;       // output mode: index up to which text was copied
    bool byLines_ = true;        // an expression's lines with its literal only (SearchLines)
    int64_t lineEnd_ = 0;        // SearchLines: the end of the last line it searched
    // Output mode that lists the replacements without building the replaced text.
    bool ListOnly() const { return s_.context->ReplacementsOnly && s_.context->Replacements; }
    int count_ = 0;
};

int64_t Finder::FindLineFeed(int64_t from) const {
    if (from >= n_) return -1;
    static const PChar lf[1] = {kLF};
    const size_t at = FindLiteral(text_.substr(static_cast<size_t>(from)), PStringView(lf, 1));
    return at == PStringView::npos ? -1 : from + static_cast<int64_t>(at);
}

int64_t Finder::LineStart(int64_t k) const {
    int64_t start = 0;  // index
    for (int64_t line = 1; line < k; ++line) {
        const int64_t lf = FindLineFeed(start);
        if (lf < 0) return -1;
        start = lf + 1;
    }
    return start < n_ ? start + 1 : -1;
}

bool Finder::TakeNextLine() {
    int64_t s = c_;
    if (s > 0 && s < n_ && text_[static_cast<size_t>(s - 1)] != kLF) {
        const int64_t lf = FindLineFeed(s);
        if (lf < 0) return false;
        s = lf + 1;
    }
    if (s >= n_) return false;
    ls_ = s + 1;
    const int64_t lf = FindLineFeed(s);
    le_ = lf < 0 ? n_ : lf + 1;
    return true;
}

void Finder::FieldFrom(int64_t start) {
    ws_ = start;
    we_ = le_;
    if (!hasSeparator_) return;
    const size_t from = static_cast<size_t>(start - 1);
    const size_t at = text_.substr(0, static_cast<size_t>(le_)).find(separator_, from);
    if (at != PStringView::npos) we_ = static_cast<int64_t>(at) + 1;
}

bool Finder::FieldWindow(int64_t k) {
    int64_t start = ls_;
    for (int64_t f = 1; f < k; ++f) {
        FieldFrom(start);
        // The last field of the line ends at LE; there is no field after it.
        if (we_ >= le_) return false;
        start = we_ + 1;
    }
    FieldFrom(start);
    return true;
}

bool Finder::InitialWindow() {
    const int64_t v1 = item_.ScopeValue1;
    const int64_t v2 = item_.ScopeValue2;
    ws_ = 1;
    we_ = n_;
    switch (kind_) {
        case scCharRange: {
            // A start beyond the text leaves an empty window rather than the whole text.
            if (v1 > 0) ws_ = v1;
            const int64_t base = std::max<int64_t>(v1, 0);
            if (v2 > 0 && base + v2 < n_) we_ = base + v2;
            if (Starter() > 0 && Starter() > ws_) ws_ = Starter();
            if (Stopper() > 0 && Stopper() < we_) we_ = Stopper();
            if (ws_ > we_) we_ = ws_;
            break;
        }
        case scTwoLines: {
            const int64_t first = std::max<int64_t>(v1, 1);
            const int64_t last = std::max(v2, first);
            const int64_t start = LineStart(first);
            if (start < 0) return false;
            ws_ = start;
            // WE: the line feed that ends line last, else the end of the text.
            int64_t s = start - 1;
            for (int64_t line = first; line <= last; ++line) {
                const int64_t lf = FindLineFeed(s);
                if (lf < 0) {
                    we_ = n_;
                    break;
                }
                we_ = lf + 1;
                s = lf + 1;
            }
            break;
        }
        default:
            break;
    }
    if (Segmented()) return NextSegment();
    c_ = ws_ - 1;
    return true;
}

bool Finder::NextSegment() {
    for (;;) {
        switch (kind_) {
            case scColumnRange: {
                if (!TakeNextLine()) return false;
                ++row_;
                const int64_t col = std::max<int64_t>(item_.ScopeValue1, 1);
                const int64_t len = item_.ScopeValue2;
                if (le_ - ls_ < col) {
                    c_ = le_;
                    continue;
                }
                ws_ = ls_ + col - 1;
                we_ = le_ - ls_ > col + len ? ls_ + col + len - 2 : le_;
                c_ = ws_ - 1;
                return true;
            }
            case scLineColumn: {
                if (firstSegment_) {
                    firstSegment_ = false;
                    row_ = std::max<int64_t>(item_.ScopeValue1, 1);
                    const int64_t start = LineStart(row_);
                    if (start < 0) return false;
                    c_ = start - 1;
                }
                if (!TakeNextLine()) return false;
                if (row_ > item_.ScopeValue2) return false;
                ++row_;
                const int64_t col = std::max<int64_t>(item_.ScopeValue3, 1);
                const int64_t len = item_.ScopeValue4;
                if (le_ - ls_ < col) {
                    c_ = le_;
                    continue;
                }
                ws_ = ls_ + col - 1;
                we_ = le_ - ls_ > col + len - 1 ? ls_ + col + len - 2 : le_;
                c_ = ws_ - 1;
                return true;
            }
            case scCsvField: {
                if (!TakeNextLine()) return false;
                if (!FieldWindow(std::max<int64_t>(item_.ScopeValue1, 1))) {
                    c_ = le_;
                    continue;
                }
                c_ = ws_ - 1;
                return true;
            }
            case scCsvFieldRange:
            case scCsvLineField: {
                const bool byRow = kind_ == scCsvLineField;
                const int64_t firstField =
                    std::max<int64_t>(byRow ? item_.ScopeValue3 : item_.ScopeValue1, 1);
                const int64_t lastField = byRow ? item_.ScopeValue4 : item_.ScopeValue2;
                if (inLine_) {
                    // The next field after the previous window, while the range lasts.
                    ++field_;
                    if (field_ > lastField || we_ >= le_) {
                        inLine_ = false;
                        c_ = le_;
                        continue;
                    }
                    FieldFrom(we_ + 1);
                    c_ = ws_ - 1;
                    return true;
                }
                if (byRow && firstSegment_) {
                    firstSegment_ = false;
                    row_ = std::max<int64_t>(item_.ScopeValue1, 1);
                    const int64_t start = LineStart(row_);
                    if (start < 0) return false;
                    c_ = start - 1;
                }
                if (!TakeNextLine()) return false;
                if (byRow) {
                    if (row_ > item_.ScopeValue2) return false;
                    ++row_;
                }
                field_ = firstField;
                if (field_ > lastField || !FieldWindow(field_)) {
                    c_ = le_;
                    continue;
                }
                inLine_ = true;
                c_ = ws_ - 1;
                return true;
            }
            default:
                return false;
        }
    }
}

void Finder::RejectSegment() {
    if (kind_ == scCsvFieldRange || kind_ == scCsvLineField)
        c_ = we_;
    else
        c_ = std::max(le_, we_);
}

Finder::Found Finder::Search(int64_t& p, int64_t& len) {
    if (c_ >= n_) return Found::Nothing;
    // Segmented kinds look for a candidate that starts inside the current window only,
    // so every segment costs its own length and the text is read once from left to right.
    const int64_t lastStart = Segmented() ? std::min(we_, n_) : n_;
    if (lastStart < c_ + 1) return Found::Nothing;
    if (s_.regex) {
        if (byLines_ && !s_.lineLiteral.empty() && !Segmented()) {
            const Found found = SearchLines(p, len);
            if (byLines_) return found;
        }
        size_t pos = 0;
        size_t length = 0;
        const size_t maxStart =
            Segmented() ? static_cast<size_t>(lastStart - (c_ + 1)) : TRegexEngine::kNoLimit;
        switch (s_.regex->Exec(text_.substr(static_cast<size_t>(c_)), maxStart, pos, length)) {
            case TRegexEngine::Result::Match:
                p = c_ + static_cast<int64_t>(pos) + 1;
                len = static_cast<int64_t>(length);
                return Found::Candidate;
            case TRegexEngine::Result::NoMatch:
                return Found::Nothing;
            case TRegexEngine::Result::Error:
                return Found::Failed;
        }
        return Found::Failed;
    }
    const int64_t m = static_cast<int64_t>(s_.pattern.size());
    const int64_t end = std::min(n_, lastStart - 1 + m);
    if (end - c_ < m) return Found::Nothing;
    const size_t at = FindLiteral(
        s_.haystack.substr(static_cast<size_t>(c_), static_cast<size_t>(end - c_)), s_.pattern);
    if (at == PStringView::npos) return Found::Nothing;
    p = c_ + static_cast<int64_t>(at) + 1;
    len = m;
    return Found::Candidate;
}

Finder::Found Finder::SearchLines(int64_t& p, int64_t& len) {
    // A match lies inside one line and sees the break after it (its first unit) or the
    // text's end; a break is CR, LF or both.
    const auto isBreak = [&](int64_t i) {
        const PChar c = text_[static_cast<size_t>(i)];
        return c == kCR || c == kLF;
    };
    const PStringView literal = s_.lineLiteral;
    for (;;) {
        int64_t start = c_;
        int64_t end = lineEnd_;
        if (c_ >= lineEnd_) {
            // The next line that holds the literal (or the rest of the current one).
            const int64_t from = std::max(c_, lineEnd_);
            if (from >= n_) return Found::Nothing;
            const size_t found =
                FindLiteral(s_.literalHaystack.substr(static_cast<size_t>(from)), literal);
            if (found == PStringView::npos) return Found::Nothing;
            const int64_t q = from + static_cast<int64_t>(found);
            start = q;
            while (start > c_ && !isBreak(start - 1)) --start;
            end = q + static_cast<int64_t>(literal.size());
            while (end < n_ && !isBreak(end)) ++end;
            lineEnd_ = end;
        }
        const int64_t subjectEnd = std::min(end + 1, n_);
        size_t pos = 0;
        size_t length = 0;
        switch (s_.regex->Exec(
            text_.substr(static_cast<size_t>(start), static_cast<size_t>(subjectEnd - start)), pos,
            length)) {
            case TRegexEngine::Result::Match:
                p = start + static_cast<int64_t>(pos);
                len = static_cast<int64_t>(length);
                if (len == 0 || p + len > end) {
                    byLines_ = false;
                    return Found::Nothing;
                }
                ++p;  // 1-based
                return Found::Candidate;
            case TRegexEngine::Result::NoMatch:
                c_ = std::max(c_, end);  // nothing starts before the line's end
                continue;
            case TRegexEngine::Result::Error:
                return Found::Failed;
        }
        return Found::Failed;
    }
}

void Finder::Capture(int64_t p, int64_t len) {
    if (len <= 0) return;
    const size_t first = static_cast<size_t>(p - 1);
    if (PString* texts = s_.context->MatchedTexts) {
        texts->append(text_.substr(first, static_cast<size_t>(len)));
        texts->push_back(kCR);
        texts->push_back(kLF);
    }
    PString* lines = s_.context->MatchedLines;
    if (!lines) return;
    const int64_t last = p + len - 2;  // index of the candidate's last character
    int64_t from = std::max<int64_t>(p - 1, linesListedTo_);
    if (from > last) return;
    // The start of the line holding index from; lines before linesListedTo_ are listed.
    while (from > linesListedTo_ && text_[static_cast<size_t>(from - 1)] != kLF) --from;
    while (from <= last) {
        const int64_t lf = FindLineFeed(from);
        const int64_t end = lf < 0 ? n_ : lf + 1;
        int64_t contentEnd = end;
        if (contentEnd > from && text_[static_cast<size_t>(contentEnd - 1)] == kLF) --contentEnd;
        if (contentEnd > from && text_[static_cast<size_t>(contentEnd - 1)] == kCR) --contentEnd;
        lines->append(
            text_.substr(static_cast<size_t>(from), static_cast<size_t>(contentEnd - from)));
        lines->push_back(kCR);
        lines->push_back(kLF);
        linesListedTo_ = end;
        from = end;
    }
}

bool Finder::IsWholeWord(int64_t p, int64_t len) const {
    if (p > 1 && !delimiters_.Contains(text_[static_cast<size_t>(p - 2)])) return false;
    const int64_t after = p + len - 1;  // index of the character after the candidate
    if (after < n_ && !delimiters_.Contains(text_[static_cast<size_t>(after)])) return false;
    return true;
}

void Finder::Accept(int64_t p, int64_t len) {
    if (s_.file && len > 0) {
        s_.file->Write(static_cast<int32_t>(p), static_cast<int32_t>(len));
        if (s_.context->MatchList)
            s_.context->MatchList->push_back(
                {s_.itemIndex, static_cast<int32_t>(p), static_cast<int32_t>(len)});
    }
    if (item_.SearchStarter)
        *s_.starterPos = static_cast<int32_t>(p);
    else if (item_.SearchStopper)
        *s_.stopperPos = static_cast<int32_t>(p);
    if (PString* out = s_.output) {
        if (ListOnly())
            out->clear();  // holds one replacement at a time
        else
            out->append(text_.substr(static_cast<size_t>(copiedTo_),
                                     static_cast<size_t>(p - 1 - copiedTo_)));
        const PStringView matched =
            text_.substr(static_cast<size_t>(p - 1), static_cast<size_t>(len));
        const size_t before = out->size();
        if (item_.KeepCase)
            AppendKeepingCase(*out, s_.replacement, matched);
        else
            out->append(s_.replacement);
        if (auto* list = s_.context->Replacements)
            list->push_back({static_cast<int32_t>(p), static_cast<int32_t>(len),
                             out->substr(before)});
        copiedTo_ = p - 1 + len;
    }
    c_ = p + len - 1;
    if (len > 0) ++count_;
}

int Finder::Run() {
    kind_ = item_.ScopeKind;
    if (kind_ < scNormal || kind_ > scCsvLineField) kind_ = scNormal;
    bool searching = InitialWindow();
    while (searching) {
        int64_t p = 0;
        int64_t len = 0;
        const Found found = Search(p, len);
        if (found == Found::Failed) {
            s_.context->EngineFailed = true;
            break;
        }
        if (found == Found::Nothing) {
            if (!Segmented()) break;
            RejectSegment();
            searching = NextSegment();
            continue;
        }
        Capture(p, len);
        if (kind_ != scNormal) {
            const bool stopped = Stopper() > 0 && p > Stopper();
            if (p + len - 1 > we_ || (Starter() > 0 && p < Starter()) || stopped) {
                if (kind_ == scCharRange || kind_ == scTwoLines || stopped) break;
                RejectSegment();
                searching = NextSegment();
                continue;
            }
        }
        if (Stopper() > 0 && p > Stopper()) break;
        // Skipped candidates: the search resumes at the candidate's second character.
        // A match of length 0 is never counted; skipping it guarantees progress.
        if ((Starter() > 0 && p < Starter()) || len == 0 ||
            (item_.WholeWordsOnly && !IsWholeWord(p, len))) {
            c_ = p;
            continue;
        }
        Accept(p, len);
        if (item_.OncePerFile || item_.SearchStarter || item_.SearchStopper) break;
    }
    if (PString* out = s_.output; out && !ListOnly())
        out->append(text_.substr(static_cast<size_t>(copiedTo_)));
    return count_;
}

}  // namespace

namespace {

// text folded to capitals (FoldUpperInto) in scratch's memory, once per call; positions
// stay the same.
PStringView FoldedText(PStringView text, TFindScratch& scratch) {
    if (scratch.FoldCapacity < text.size()) {
        scratch.Fold.reset();
        scratch.Fold = std::make_unique_for_overwrite<PChar[]>(text.size());
        scratch.FoldCapacity = text.size();
    }
    FoldUpperInto(text, scratch.Fold.get());
    return PStringView(scratch.Fold.get(), text.size());
}

// replaced: output mode, the text that is replaced (text is a view of it).
int FindIn(int itemIndex, PStringView text, PString* replaced, const TWordObj& item,
           const std::string& matchFileName, int32_t& starterPos, int32_t& stopperPos,
           TFindContext& context) {
    const bool outputMode = replaced != nullptr;
    context.EngineFailed = false;
    PString replacement;
    if (outputMode) replacement = EffectiveReplacement(item, context);

    MatchRecordFile file;
    if (!outputMode && !matchFileName.empty() && context.RecordsInListOnly && context.MatchList)
        file.ListOnly(matchFileName);
    else if (!outputMode && !matchFileName.empty() &&
             !file.Create(matchFileName, context.LazyMatchFile))
        return 0;

    if (item.SearchText.empty()) return 0;

    Finder::Setup setup;
    setup.itemIndex = itemIndex;
    setup.text = text;
    setup.haystack = text;
    setup.pattern = item.SearchText;
    setup.item = &item;
    setup.file = file.IsOpen() ? &file : nullptr;
    setup.replacement = replacement;
    setup.starterPos = &starterPos;
    setup.stopperPos = &stopperPos;
    setup.context = &context;

    std::unique_ptr<TRegexEngine> ownEngine;
    PString foldedPattern;
    PString lineLiteral;
    if (item.RegularExpression) {
        TRegexEngine* engine = context.Regex;
        if (!engine) {
            ownEngine = std::make_unique<TRegexEngine>();
            engine = ownEngine.get();
        }
        if (!engine->SetExpression(item.SearchText, !item.CaseSensitive)) {
            context.EngineFailed = true;
            return 0;
        }
        setup.regex = engine;
        // Only the lines that hold the literal every match holds can hold a match.
        const std::string literal =
            RegexLineLiteral(item.SearchText, engine->Options(), !item.CaseSensitive);
        if (!literal.empty()) {
            lineLiteral.assign(literal.begin(), literal.end());  // ASCII
            setup.lineLiteral = lineLiteral;
            if (item.CaseSensitive) {
                setup.literalHaystack = text;
            } else {
                // The literal's letters are capitals: looked for in the text folded alike.
                setup.literalHaystack = FoldedText(text, context.Scratch);
            }
        }
    } else if (!item.CaseSensitive) {
        setup.haystack = FoldedText(text, context.Scratch);
        foldedPattern.resize(item.SearchText.size());
        FoldUpperInto(item.SearchText, foldedPattern.data());
        setup.pattern = foldedPattern;
    }

    const bool listOnly = context.ReplacementsOnly && context.Replacements;
    PString output;
    if (outputMode) {
        if (!listOnly) output.reserve(text.size());
        setup.output = &output;
    }
    const int count = Finder(setup).Run();
    if (outputMode && !listOnly) *replaced = std::move(output);
    return count;
}

}  // namespace

int FindMatches(int itemIndex, PString& text, const TWordObj& item,
                const std::string& matchFileName, bool outputMode, int32_t& starterPos,
                int32_t& stopperPos, TFindContext& context) {
    return FindIn(itemIndex, text, outputMode ? &text : nullptr, item, matchFileName, starterPos,
                  stopperPos, context);
}

int FindMatches(int itemIndex, PStringView text, const TWordObj& item,
                const std::string& matchFileName, int32_t& starterPos, int32_t& stopperPos,
                TFindContext& context) {
    return FindIn(itemIndex, text, nullptr, item, matchFileName, starterPos, stopperPos, context);
}

PString EffectiveReplacement(const TWordObj& item, TFindContext& context) {
    if (item.SubMatchText.empty()) return item.ReplaceText;
    TWordObj sub;
    sub.SearchText = item.SubMatchText;
    sub.ReplaceText = item.ReplaceText;
    sub.RegularExpression = true;
    sub.CaseSensitive = item.CaseSensitive;
    sub.KeepCase = item.KeepCase;
    sub.ScopeKind = scNormal;
    PString result = item.SearchText;
    int32_t starter = -1;
    int32_t stopper = -1;
    TFindContext internal;
    internal.Regex = context.Regex;
    internal.WordDelimiters = context.WordDelimiters;
    FindMatches(-1, result, sub, std::string(), true, starter, stopper, internal);
    if (internal.EngineFailed) context.EngineFailed = true;
    return result;
}

bool IsAsciiText(std::string_view bytes) {
#if PLUREVO_UNICODE
    const char* s = bytes.data();
    const size_t n = bytes.size();
    size_t i = 0;
#ifdef __SSE2__
    for (; i + 64 <= n; i += 64) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        v = _mm_or_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16)));
        v = _mm_or_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32)));
        v = _mm_or_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48)));
        if (_mm_movemask_epi8(v) != 0) return false;
    }
#endif
    unsigned char any = 0;
    for (; i < n; ++i) any |= static_cast<unsigned char>(s[i]);
    return any < 0x80;
#else
    (void)bytes;
    return false;
#endif
}

bool IsUtf8Text(std::string_view bytes) {
#if PLUREVO_UNICODE
    // A byte-order mark is no part of the text, and the text after it is read leniently.
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) return false;
    return ValidUtf8(bytes);  // the decoder's own rule
#else
    (void)bytes;
    return false;
#endif
}

namespace {

// Whether text holds a surrogate code that is not part of a pair: such text has no
// UTF-8 form.
bool HasLoneSurrogate(PStringView t) {
    auto code = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<std::make_unsigned_t<PChar>>(t[i]));
    };
    for (size_t i = 0; i < t.size(); ++i) {
        if (code(i) < 0xD800 || code(i) > 0xDFFF) continue;
        const bool paired =
            code(i) <= 0xDBFF && i + 1 < t.size() && code(i + 1) >= 0xDC00 && code(i + 1) <= 0xDFFF;
        if (!paired) return true;
        ++i;
    }
    return false;
}

// Whether no character above ASCII upper-cases (FoldUpper) to what c upper-cases to, so
// that a caseless search for c matches only ASCII letters.
bool FoldsOnlyInAscii(PChar c) {
    static const std::vector<bool> shared = [] {
        std::vector<bool> hit(128, false);
        if constexpr (kUnicodeBuild) {
            const PChar* upper = FoldUpperTable();
            for (uint32_t x = 0x80; x < 0x10000; ++x) {
                const auto up =
                    static_cast<uint32_t>(static_cast<std::make_unsigned_t<PChar>>(upper[x]));
                if (up < 128) hit[up] = true;
            }
        }
        return hit;
    }();
    const auto code = static_cast<std::make_unsigned_t<PChar>>(c);
    if (code >= 128) return false;
    const auto up = static_cast<std::make_unsigned_t<PChar>>(FoldUpper(c));
    return up < 128 && !shared[up];
}

}  // namespace

bool CountableInUtf8(const TWordObj& item) {
    if (item.RegularExpression) return CountableInAscii(item);
    if (!kUnicodeBuild || item.SearchStarter || item.SearchStopper ||
        item.ScopeKind != scNormal || item.SearchText.empty())
        return false;
    if (!item.CaseSensitive) {
        // Folded as ASCII bytes: every character ASCII, and none that a character above
        // ASCII folds to (the dotless i, the long s).
        for (PChar c : item.SearchText)
            if (c == kCR || c == kLF || !FoldsOnlyInAscii(c)) return false;
        return true;
    }
    // The needle's UTF-8 form: no lone surrogate, no line break.
    const PStringView t = item.SearchText;
    return t.find_first_of(PL("\r\n")) == PStringView::npos && !HasLoneSurrogate(t);
}

bool CountableInAnyBytes(const TWordObj& item) {
    return !item.RegularExpression && !item.WholeWordsOnly && CountableInAscii(item) &&
           CountableInUtf8(item);
}

bool CountableInAscii(const TWordObj& item) {
    if (!kUnicodeBuild || item.SearchStarter || item.SearchStopper ||
        item.ScopeKind != scNormal || item.SearchText.empty())
        return false;
    if (item.RegularExpression) {
        // The 8-bit engine takes the expression as UTF-8.
        return !HasLoneSurrogate(item.SearchText);
    }
    for (PChar c : item.SearchText)
        if (static_cast<std::make_unsigned_t<PChar>>(c) >= 0x80 || c == kCR || c == kLF)
            return false;
    return true;
}

size_t AsciiTextInto(std::string_view bytes, char* out) {
    const char* s = bytes.data();
    const size_t n = bytes.size();
    char* o = out;
    size_t i = 0;
    while (i < n) {
        // The run up to the next CR or LF is copied as it is.
        size_t k = i;
#ifdef __SSE2__
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        for (; k + 16 <= n; k += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
            const unsigned breaks = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
            if (breaks) {
                k += static_cast<size_t>(__builtin_ctz(breaks));
                break;
            }
        }
        if (k + 16 > n)
#endif
            while (k < n && s[k] != '\r' && s[k] != '\n') ++k;
        std::memcpy(o, s + i, k - i);
        o += k - i;
        if (k >= n) break;
        // CR LF, a lone CR and a lone LF: each one CR LF.
        *o++ = '\r';
        *o++ = '\n';
        i = k + (s[k] == '\r' && k + 1 < n && s[k + 1] == '\n' ? 2 : 1);
    }
    if (o != out && o[-1] != '\n') {
        *o++ = '\r';
        *o++ = '\n';
    }
    return static_cast<size_t>(o - out);
}

bool RegexMatchesBytesAlike(PStringView pattern, const TRegexOptions& options) {
    using TCode = std::make_unsigned_t<PChar>;
    if (options.Extended) return false;
    bool inClass = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const auto c = static_cast<TCode>(pattern[i]);
        if (c < 0x20 || c > 0x7E) return false;
        if (c == '\\') {
            if (i + 1 >= pattern.size()) return false;
            const auto e = static_cast<TCode>(pattern[++i]);
            if (e < 0x20 || e > 0x7E) return false;
            // \b: a word boundary of the text is one of the bytes (an ASCII letter next
            // to a byte above ASCII is a boundary in the bytes). Other letters and
            // digits are classes, back references or character codes.
            if (std::isalnum(static_cast<int>(e)) && !(e == 'b' && !inClass)) return false;
            continue;
        }
        if (inClass) {
            // "[:space:]" and its kind may hold line breaks.
            if (c == '[') return false;
            if (c == ']') inClass = false;
            continue;
        }
        switch (c) {
            case '[':
                if (i + 1 < pattern.size() && pattern[i + 1] == PChar('^')) return false;
                inClass = true;
                // A ']' right after the opening bracket is a member.
                if (i + 1 < pattern.size() && pattern[i + 1] == PChar(']')) ++i;
                break;
            case '.':
            case '^':
            case '$':
                return false;
            case '(':
                // Groups, but no lookaround, option, verb or callout.
                if (i + 1 < pattern.size() &&
                    (pattern[i + 1] == PChar('?') || pattern[i + 1] == PChar('*')) &&
                    !(pattern[i + 1] == PChar('?') && i + 2 < pattern.size() &&
                      pattern[i + 2] == PChar(':')))
                    return false;
                break;
            default:
                break;
        }
    }
    return !inClass;
}

std::string RegexLineLiteral(PStringView pattern, const TRegexOptions& options,
                             bool caseless) {
    using TCode = std::make_unsigned_t<PChar>;
    // Whatever is not understood here gives no literal: the search runs as before.
    if (options.Extended || options.SingleLine) return {};
    const size_t size = pattern.size();
    auto at = [&](size_t i) { return i < size ? static_cast<TCode>(pattern[i]) : TCode(0); };
    auto printable = [](TCode c) { return c >= 0x20 && c != 0x7F; };  // also above ASCII
    // Escapes of a letter whose class holds neither CR nor LF (nor any other character
    // next to which a line's end looks different): \d \w \S \h \V and the single
    // characters tab, escape, bell and form feed.
    auto safeEscape = [](TCode e) {
        return e == 'd' || e == 'w' || e == 'S' || e == 'h' || e == 'V' || e == 't' ||
               e == 'e' || e == 'a' || e == 'f';
    };
    enum class Atom { None, Char, Group, Other };
    struct Group {
        bool quantified = false;  // holds a quantified item
    };
    std::vector<Group> groups;
    std::string run, best;
    auto endRun = [&] {
        if (run.size() > best.size()) best = run;
        run.clear();
    };
    Atom last = Atom::None;
    bool lastGroupQuantified = false;
    auto addChar = [&](TCode c) {
        // Only characters of the top level are certain to be in every match. A caseless
        // k or s also matches a character above ASCII (the Kelvin sign, the long s).
        const bool foldsAway = caseless && (c == 'k' || c == 'K' || c == 's' || c == 'S');
        if (groups.empty() && c < 0x80 && !foldsAway) {
            run.push_back(static_cast<char>(caseless && c >= 'a' && c <= 'z' ? c - 32 : c));
        } else {
            endRun();
        }
        last = Atom::Char;
    };
    auto other = [&] {
        endRun();
        last = Atom::Other;
    };
    for (size_t i = 0; i < size; ++i) {
        const TCode c = at(i);
        if (!printable(c) && c != '\t') return {};
        // Quantifiers: the minimum count decides whether the item before is required.
        bool quantifier = false;
        size_t minimum = 0;
        if (c == '*' || c == '?') {
            quantifier = true;
        } else if (c == '+') {
            quantifier = true;
            minimum = 1;
        } else if (c == '{') {
            size_t k = i + 1;
            size_t digits = 0;
            for (; k < size && at(k) >= '0' && at(k) <= '9'; ++k, ++digits)
                minimum = std::min<size_t>(minimum * 10 + (at(k) - '0'), 1000);
            if (at(k) == ',') {
                ++k;
                for (; k < size && at(k) >= '0' && at(k) <= '9'; ++k) ++digits;
            }
            // Anything else may be a literal brace or a form of another version.
            if (digits == 0 || at(k) != '}') return {};
            quantifier = true;
            i = k;
        }
        if (quantifier) {
            if (last == Atom::None) return {};
            // A quantified group that holds a quantifier can take exponential time in
            // a line that cannot match, where the search would stop on the match limit.
            if (last == Atom::Group && lastGroupQuantified) return {};
            if (last == Atom::Char && !run.empty()) {
                if (minimum == 0) run.pop_back();
                endRun();
            }
            for (Group& g : groups) g.quantified = true;
            if (at(i + 1) == '?' || at(i + 1) == '+') ++i;  // lazy or possessive
            last = Atom::None;  // a quantifier after a quantifier is no repetition
            continue;
        }
        switch (c) {
            case '\\': {
                const TCode e = at(++i);
                if (i >= size || !printable(e) || e >= 0x80) return {};
                if (!std::isalnum(static_cast<int>(e))) {
                    addChar(e);
                } else if (e == 'b' || e == 'B') {
                    endRun();  // a zero-width test of the neighbours, none a break
                    last = Atom::None;
                } else if (safeEscape(e)) {
                    other();
                } else {
                    return {};
                }
                break;
            }
            case '.':
                other();
                break;
            case '[': {
                // A class of printable characters, ranges between two of them: no
                // negation, no POSIX class, no escape but the safe ones.
                size_t k = i + 1;
                if (at(k) == '^') return {};
                bool first = true;
                bool prevPlain = false;
                for (;; ++k) {
                    if (k >= size) return {};
                    const TCode m = at(k);
                    if (!printable(m)) return {};
                    if (m == ']' && !first) break;
                    // A first '-' is a member; a range starts at a plain character only.
                    if (m == '-' && first) {
                        first = false;
                        prevPlain = false;
                        continue;
                    }
                    first = false;
                    if (m == '[') return {};
                    if (m == '\\') {
                        const TCode e = at(++k);
                        if (k >= size || !printable(e) || e >= 0x80) return {};
                        if (std::isalnum(static_cast<int>(e))) {
                            if (!safeEscape(e) || at(k + 1) == '-') return {};
                            prevPlain = false;
                        } else {
                            prevPlain = true;
                        }
                        continue;
                    }
                    if (m == '-' && k + 1 < size && at(k + 1) != ']' && !prevPlain) return {};
                    if (m == '-' && at(k + 1) == '\\') {
                        const TCode e = at(k + 2);
                        if (std::isalnum(static_cast<int>(e))) return {};
                    }
                    prevPlain = m != '-';
                }
                i = k;
                other();
                break;
            }
            case '(':
                if (at(i + 1) == '*') return {};
                if (at(i + 1) == '?') {
                    if (at(i + 2) != ':') return {};
                    i += 2;
                }
                endRun();
                groups.push_back({});
                last = Atom::None;
                break;
            case ')': {
                if (groups.empty()) return {};
                lastGroupQuantified = groups.back().quantified;
                groups.pop_back();
                if (lastGroupQuantified && !groups.empty()) groups.back().quantified = true;
                endRun();
                last = Atom::Group;
                break;
            }
            case '|':
                // Alternatives of the whole expression share no required text here.
                if (groups.empty()) return {};
                // Repeated alternatives can take exponential time, as nested quantifiers.
                groups.back().quantified = true;
                last = Atom::None;
                break;
            case '^':
            case '$':
                // Only at line breaks (multi-line) do they mean the same in one line as
                // in the whole text.
                if (!options.MultiLine) return {};
                endRun();
                last = Atom::None;
                break;
            default:
                addChar(c);
                break;
        }
    }
    if (!groups.empty()) return {};
    endRun();
    return best;
}

namespace {

// The ASCII file's text as bytes, made once per file.
std::string_view AsciiTextOf(TAsciiFile& file, TFindScratch& scratch) {
    if (file.HasText) return file.Text;
    const size_t room = 2 * file.Bytes.size() + 2;
    if (scratch.AsciiTextCapacity < room) {
        scratch.AsciiText.reset();
        scratch.AsciiText = std::make_unique_for_overwrite<char[]>(room);
        scratch.AsciiTextCapacity = room;
    }
    file.Text = std::string_view(scratch.AsciiText.get(),
                                 AsciiTextInto(file.Bytes, scratch.AsciiText.get()));
    file.HasText = true;
    return file.Text;
}

bool SameOptions(const TRegexOptions& a, const TRegexOptions& b) {
    return a.Greedy == b.Greedy && a.MultiLine == b.MultiLine && a.SingleLine == b.SingleLine &&
           a.Extended == b.Extended;
}

}  // namespace

std::string LiteralBytesOf(const TWordObj& item) {
    std::string pattern;
    const PStringView text = item.SearchText;
    for (size_t k = 0; k < text.size(); ++k) {
        uint32_t cp = static_cast<std::make_unsigned_t<PChar>>(text[k]);
        if (cp >= 0xD800 && cp <= 0xDBFF && k + 1 < text.size()) {
            const uint32_t low = static_cast<std::make_unsigned_t<PChar>>(text[k + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++k;
            }
        }
        AppendUtf8(pattern, cp);
    }
    // ASCII letters fold to their capitals, as FoldUpper has them; nothing else in ASCII
    // changes. The bytes are folded as they are compared.
    if (!item.CaseSensitive)
        for (char& c : pattern)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return pattern;
}

TByteRegexEngine& ByteRegexOf(TFindContext& context) {
    const TRegexOptions options = context.Regex ? context.Regex->Options() : TRegexOptions();
    std::unique_ptr<TByteRegexEngine>& engine = context.Scratch.ByteRegex;
    if (!engine || !SameOptions(engine->Options(), options))
        engine = std::make_unique<TByteRegexEngine>(options);
    return *engine;
}

bool ForEachMatchInLines(std::string_view bytes, std::string_view literal, bool folded,
                         TByteRegexEngine& engine,
                         const std::function<TLineMatch(size_t, size_t)>& visit) {
    const char* const data = bytes.data();
    const size_t size = bytes.size();
    // The line around a place: back to just after the last break before it, on to the
    // first break after it (memchr and memrchr, one for each kind of break).
    auto lineStart = [&](size_t from, size_t at) {
        const size_t n = at - from;
        const void* lf = ::memrchr(data + from, '\n', n);
        const size_t afterLf = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) + 1 : from;
        const void* cr = ::memrchr(data + afterLf, '\r', at - afterLf);
        return cr ? static_cast<size_t>(static_cast<const char*>(cr) - data) + 1 : afterLf;
    };
    auto lineEnd = [&](size_t at) {
        const void* lf = std::memchr(data + at, '\n', size - at);
        const size_t lfAt = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) : size;
        const void* cr = std::memchr(data + at, '\r', lfAt - at);
        return cr ? static_cast<size_t>(static_cast<const char*>(cr) - data) : lfAt;
    };
    // One search for the literal over the whole text: each line it is in is searched
    // for matches, and the literal's search goes on after that line.
    constexpr size_t kStop = std::string_view::npos;
    bool ok = true;
    size_t c = 0;  // where the line before ended
    ForEachLiteralBytes(bytes, literal, folded, [&](size_t at) -> size_t {
        const size_t start = lineStart(c, at);
        const size_t end = lineEnd(at + literal.size());
        const size_t subjectEnd = std::min(end + 1, size);
        size_t s = start;
        while (s < end) {
            size_t pos = 0, len = 0;
            const auto r = engine.Exec(bytes.substr(s, subjectEnd - s), pos, len);
            if (r == TByteRegexEngine::Result::NoMatch) break;
            const size_t p = s + pos;
            if (r == TByteRegexEngine::Result::Error || len == 0 || p + len > end) {
                ok = false;
                return kStop;
            }
            switch (visit(p, len)) {
                case TLineMatch::Refused:
                    s = Utf8NextUnitStart(bytes, p);
                    continue;
                case TLineMatch::Last:
                    return kStop;
                case TLineMatch::Taken:
                    break;
            }
            s = p + len;
        }
        c = end;
        return end;
    });
    return ok;
}

int CountInAscii(std::string_view bytes, const TWordObj& item, TFindContext& context) {
    TAsciiFile file(bytes);
    return CountInAscii(file, item, context);
}

int CountInAscii(TAsciiFile& file, const TWordObj& item, TFindContext& context) {
    context.EngineFailed = false;
    file.EngineError.clear();
    const std::string_view bytes = file.Bytes;
    static const PString defaultDelimiters = DefaultWordDelimiters();
    std::unique_ptr<TDelimiterSet> delimiters;
    if (item.WholeWordsOnly)
        delimiters = std::make_unique<TDelimiterSet>(
            context.WordDelimiters ? PStringView(*context.WordDelimiters)
                                   : PStringView(defaultDelimiters));
    // The decoded text's neighbours of a match in the bytes: a break before it ends in
    // LF, a break after it (or the end of a text whose last line has none) starts with
    // CR. Only for matches that hold no break.
    // In UTF-8, the neighbour is the decoded text's unit next to the match: the last
    // one of the character before it, the first one of the character after it.
    auto isWholeWordInBytes = [&](size_t at, size_t m) {
        if (at > 0) {
            PChar before = Utf8UnitBefore(bytes, at);
            if (before == kCR) before = kLF;
            if (!delimiters->Contains(before)) return false;
        }
        const size_t after = at + m;
        const PChar next =
            after < bytes.size() && bytes[after] != '\n' ? Utf8UnitAt(bytes, after) : kCR;
        return delimiters->Contains(next);
    };

    if (item.RegularExpression) {
        const TRegexOptions options = context.Regex ? context.Regex->Options() : TRegexOptions();
        TByteRegexEngine* engine = &ByteRegexOf(context);
        const bool caseless = !item.CaseSensitive;
        if (!engine->SetExpression(item.SearchText, caseless)) {
            // The message of the program's own engine.
            if (context.Regex) {
                context.Regex->SetExpression(item.SearchText, caseless);
                file.EngineError = context.Regex->LastError();
            }
            context.EngineFailed = true;
            return 0;
        }
        // The loop of FindMatches over the whole text; the subject of each step starts
        // at the cursor. inBytes: text is the file's bytes (tight limits: an expression
        // that fails there is counted again over the decoded text).
        auto count = [&](std::string_view text, bool inBytes, bool& failed) {
            failed = false;
            int n = 0;
            size_t c = 0;
            while (c < text.size()) {
                size_t pos = 0, len = 0;
                const auto r = engine->Exec(text.substr(c), pos, len, inBytes);
                if (r == TByteRegexEngine::Result::NoMatch) break;
                if (r == TByteRegexEngine::Result::Error) {
                    failed = true;
                    break;
                }
                const size_t p = c + pos;  // 0-based
                bool whole = true;
                if (delimiters && len > 0) {
                    if (inBytes) {
                        whole = isWholeWordInBytes(p, len);
                    } else {
                        whole = (p == 0 || delimiters->Contains(static_cast<PChar>(text[p - 1]))) &&
                                (p + len >= text.size() ||
                                 delimiters->Contains(static_cast<PChar>(text[p + len])));
                    }
                }
                if (len == 0 || !whole) {
                    c = Utf8NextUnitStart(text, p);  // resumes at the candidate's second unit
                    continue;
                }
                ++n;
                if (item.OncePerFile) break;
                c = p + len;
            }
            return n;
        };
        // The same loop over the lines of the bytes that hold literal: a match lies in
        // one line and sees at its ends a break or the text's end, which it takes as
        // it takes the decoded text's CR LF (RegexLineLiteral).
        auto countInLines = [&](std::string_view literal, bool folded, bool& failed) {
            int n = 0;
            failed =
                !ForEachMatchInLines(bytes, literal, folded, *engine, [&](size_t p, size_t len) {
                    if (delimiters && !isWholeWordInBytes(p, len)) return TLineMatch::Refused;
                    ++n;
                    return item.OncePerFile ? TLineMatch::Last : TLineMatch::Taken;
                });
            return n;
        };
        bool failed = false;
        // Only the lines that hold the literal every match holds can hold a match.
        if (const std::string literal = RegexLineLiteral(item.SearchText, options, caseless);
            !literal.empty()) {
            const int n = countInLines(literal, caseless, failed);
            if (!failed) return n;
        }
        if (RegexMatchesBytesAlike(item.SearchText, options)) {
            const int n = count(bytes, true, failed);
            if (!failed) return n;
        }
        const int n = count(AsciiTextOf(file, context.Scratch), false, failed);
        context.EngineFailed = failed;
        if (failed) file.EngineError = engine->LastError();
        return n;
    }

    // ASCII, or case-sensitive in a UTF-8 file (CountableInUtf8): its UTF-8 bytes.
    const std::string pattern = LiteralBytesOf(item);
    const size_t m = pattern.size();
    const bool folded = !item.CaseSensitive;
    // One pass over the bytes; a candidate that is not a whole word is passed over, and
    // the search resumes at its second byte.
    const size_t limit = item.OncePerFile ? 1 : SIZE_MAX;
    auto wholeWord = [&](size_t at) { return isWholeWordInBytes(at, m); };
    const size_t count =
        delimiters ? CountLiteralBytes(bytes, pattern, folded, limit, wholeWord)
                   : CountLiteralBytes(bytes, pattern, folded, limit);
    return static_cast<int>(std::min<size_t>(count, INT_MAX));
}
