#include "engine/Prefilter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cctype>
#include <string>

#include "engine/CaseFold.h"
#include "engine/FindMatches.h"
#include "engine/LiteralSearch.h"
#include "engine/Vectorscan.h"
#include "text/Encoding.h"

// One string or expression the prefilter looks for, for the item Id.
struct TPrefilterEntry {
    std::string Expression;  // bytes (literal) or a Vectorscan expression
    unsigned Flags = 0;
    unsigned Id = 0;
    bool Literal = true;
};

namespace {

using TEntry = TPrefilterEntry;
using TCharCode = std::make_unsigned_t<PChar>;
constexpr size_t kCharCodes = PLUREVO_UNICODE ? 0x10000 : 0x100;

bool IsSurrogate(TCharCode c) {
#if PLUREVO_UNICODE
    return c >= 0xD800 && c <= 0xDFFF;
#else
    (void)c;
    return false;
#endif
}

// For each ASCII character, the characters the search's case folding makes equal to it.
const std::array<std::vector<PChar>, 128>& AsciiFoldSets() {
    static const std::array<std::vector<PChar>, 128> sets = [] {
        std::array<std::vector<PChar>, 128> s;
        const PChar* upper = FoldUpperTable();
        for (size_t c = 0; c < kCharCodes; ++c) {
            if (IsSurrogate(static_cast<TCharCode>(c))) continue;
            const auto up = static_cast<TCharCode>(upper[c]);
            if (up < 128) s[up].push_back(static_cast<PChar>(c));
        }
        std::array<std::vector<PChar>, 128> byChar;
        for (size_t a = 0; a < 128; ++a) {
            const auto up = static_cast<TCharCode>(FoldUpper(static_cast<PChar>(a)));
            byChar[a] = up < 128 ? s[up] : std::vector<PChar>{static_cast<PChar>(a)};
        }
        return byChar;
    }();
    return sets;
}

#if PLUREVO_UNICODE
// The characters of the 8-bit code page, by byte.
const std::u16string& CodePageChars() {
    static const std::u16string table = [] {
        std::string all(256, '\0');
        for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<char>(i);
        return DecodeCodePage(all);
    }();
    return table;
}
#endif

// Whether the file's text is the bytes themselves or their plain ASCII (printable
// ASCII stays itself in the code page), so that an ASCII expression means the same.
bool AsciiKeepsItself() {
#if PLUREVO_UNICODE
    const std::u16string& cp = CodePageChars();
    for (int c = 0x20; c < 0x7F; ++c)
        if (cp[static_cast<size_t>(c)] != static_cast<char16_t>(c)) return false;
#endif
    return true;
}

// The byte forms of one character of a needle: every way a character the search takes
// as equal to it can be written in a file. Empty: it cannot be looked for in bytes.
std::vector<std::string> ByteForms(PChar ch, bool caseless) {
    const auto u = static_cast<TCharCode>(ch);
    if (IsSurrogate(u)) return {};
    std::vector<PChar> same{ch};
    if (caseless) {
        if (u >= 128) return {};
        same = AsciiFoldSets()[u];
    }
    std::vector<std::string> forms;
    auto add = [&](std::string f) {
        if (std::find(forms.begin(), forms.end(), f) == forms.end()) forms.push_back(std::move(f));
    };
    for (PChar v : same) {
#if PLUREVO_UNICODE
        // Line breaks become CR LF and malformed bytes U+FFFD in the decoded text.
        if (v == u'\r' || v == u'\n' || v == u'\uFFFD') return {};
        add(Utf16ToUtf8(std::u16string_view(&v, 1)));
        const std::u16string& cp = CodePageChars();
        for (size_t b = 0; b < 256; ++b)
            if (cp[b] == v) add(std::string(1, static_cast<char>(b)));
#else
        add(std::string(1, v));
#endif
    }
    return forms;
}

// An expression of bytes that matches every sequence of the forms, letters and digits
// as they are and every other byte escaped.
std::string Escaped(std::string_view bytes) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) && b < 128) {
            out.push_back(c);
        } else {
            out += "\\x";
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 15]);
        }
    }
    return out;
}

bool Compiles(const std::string& expression, unsigned flags) {
    const TVectorscan* vs = Vectorscan();
    if (!vs) return false;
    hs_database_t* db = nullptr;
    hs_compile_error_t* error = nullptr;
    const bool ok =
        vs->Compile(expression.c_str(), flags, HS_MODE_BLOCK, nullptr, &db, &error) == HS_SUCCESS;
    if (db) vs->FreeDatabase(db);
    if (error) vs->FreeCompileError(error);
    return ok;
}

// The entries of one literal needle; empty when it cannot be looked for in bytes.
std::vector<TEntry> LiteralEntries(const PString& needle, bool caseless, unsigned id) {
    std::vector<std::vector<std::string>> units;
    bool plainCase = true;  // every character has at most its two ASCII cases as forms
    for (PChar ch : needle) {
        std::vector<std::string> forms = ByteForms(ch, caseless);
        if (forms.empty()) return {};
        if (caseless) {
            std::string lower(1, static_cast<char>(std::tolower(static_cast<int>(ch))));
            std::string upper(1, static_cast<char>(std::toupper(static_cast<int>(ch))));
            for (const std::string& f : forms)
                if (f != lower && f != upper) plainCase = false;
        }
        units.push_back(std::move(forms));
    }
    constexpr unsigned kFlags = HS_FLAG_SINGLEMATCH;
    if (caseless) {
        if (plainCase) {
            std::string bytes;
            for (PChar ch : needle) bytes.push_back(static_cast<char>(ch));
            return {{bytes, kFlags | HS_FLAG_CASELESS, id, true}};
        }
        std::string expr;
        for (const std::vector<std::string>& forms : units) {
            expr += "(?:";
            for (size_t k = 0; k < forms.size(); ++k) {
                if (k) expr += '|';
                expr += Escaped(forms[k]);
            }
            expr += ')';
        }
        return {{expr, kFlags, id, false}};
    }
    // Case-sensitive: the whole needle in UTF-8, and in the code page when each of its
    // characters has a byte there (a file is the one or the other).
#if PLUREVO_UNICODE
    std::vector<TEntry> out{{ToUtf8(needle), kFlags, id, true}};
    const std::u16string& cp = CodePageChars();
    std::string cpBytes;
    for (PChar ch : needle) {
        const size_t b = cp.find(static_cast<char16_t>(ch));
        if (b == std::u16string::npos) return out;
        cpBytes.push_back(static_cast<char>(b));
    }
    if (cpBytes != out.front().Expression) out.push_back({cpBytes, kFlags, id, true});
    return out;
#else
    return {{needle, kFlags, id, true}};
#endif
}

std::atomic<uint64_t> gSerial{0};

struct THitContext {
    std::vector<char>* Hits;
    const std::vector<char>* Decisive;
};

// Records the hit; a hit that decides the file alone ends the scan.
int OnHit(unsigned id, unsigned long long, unsigned long long, unsigned, void* context) {
    auto* c = static_cast<THitContext*>(context);
    (*c->Hits)[id] = 1;
    return (*c->Decisive)[id] ? 1 : 0;
}

bool StartsWithMark(std::string_view b) {
    auto at = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF)))
        return true;
    return b.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF;
}

}  // namespace

TPrefilter::TScratch::~TScratch() {
    if (scratch_) Vectorscan()->FreeScratch(scratch_);  // (made only with the library)
}

TPrefilter::TPrefilter(const TFileSearcher& searcher, const TRegexOptions& regex,
                       bool candidatesMatter, size_t literalNeedles)
    : items_(searcher.Items()),
      groups_(searcher.Groups()),
      candidatesMatter_(candidatesMatter),
      serial_(++gSerial) {
    covered_.assign(items_.size(), 0);
    std::vector<TEntry> entries;
    const bool asciiSame = AsciiKeepsItself();
    for (size_t i = 0; i < items_.size(); ++i) {
        const TWordObj& item = items_[i];
        const PString& text = item.SearchText;
        if (text.empty() || text.find(PL("@sv")) != PString::npos) continue;
        const auto id = static_cast<unsigned>(i);
        std::vector<TEntry> mine;
        if (!item.RegularExpression) {
            // Whole words: the literal still has to be there.
            mine = LiteralEntries(text, !item.CaseSensitive, id);
        } else if (asciiSame &&
                   TRegexEngine::Validate(text, !item.CaseSensitive, regex).empty()) {
            // A text every match holds is looked for as a plain string: nothing to compile,
            // and it serves case-insensitive expressions too.
            if (std::string literal = RegexLineLiteral(text, regex, !item.CaseSensitive);
                !literal.empty()) {
                const unsigned flags =
                    HS_FLAG_SINGLEMATCH | (item.CaseSensitive ? 0u : HS_FLAG_CASELESS);
                mine.push_back({std::move(literal), flags, id, true});
            } else if (item.CaseSensitive && RegexMatchesBytesAlike(text, regex)) {
                std::string expr;
                for (PChar c : text) expr.push_back(static_cast<char>(c));
                mine.push_back({expr, HS_FLAG_PREFILTER | HS_FLAG_SINGLEMATCH, id, false});
            }
        }
        if (mine.empty()) continue;
        covered_[i] = 1;
        entries.insert(entries.end(), mine.begin(), mine.end());
    }
    if (Build(entries, literalNeedles)) return;
    // An expression Vectorscan cannot compile is not looked for; the others still are.
    // Told apart only now: each test is a compilation of its own.
    std::vector<TEntry> compiling;
    for (TEntry& e : entries) {
        if (!e.Literal && !Compiles(e.Expression, e.Flags))
            covered_[e.Id] = 0;
        else
            compiling.push_back(std::move(e));
    }
    if (!Build(compiling, literalNeedles)) std::fill(covered_.begin(), covered_.end(), 0);
}

bool TPrefilter::Build(const std::vector<TPrefilterEntry>& entries, size_t literalNeedles) {
    needles_.clear();
    partOverlap_ = 0;
    decisive_.clear();
    // Worth a pass over the bytes only when a file without any hit is ruled out.
    if (entries.empty() || Decide(std::vector<char>(items_.size(), 0))) return true;
    // More hits never rule out more files: a hit that has the file searched on its own
    // needs no further scanning.
    decisive_.assign(items_.size(), 0);
    for (size_t i = 0; i < items_.size(); ++i) {
        std::vector<char> one(items_.size(), 0);
        one[i] = 1;
        decisive_[i] = covered_[i] && Decide(one);
    }

    const bool allLiteral =
        std::all_of(entries.begin(), entries.end(), [](const TEntry& e) { return e.Literal; });
    if (allLiteral && entries.size() <= literalNeedles) {
        for (const TEntry& e : entries) {
            TNeedle n{e.Expression, (e.Flags & HS_FLAG_CASELESS) != 0, e.Id};
            if (n.Folded)
                for (char& c : n.Bytes)
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            partOverlap_ = std::max(partOverlap_, n.Bytes.empty() ? 0 : n.Bytes.size() - 1);
            needles_.push_back(std::move(n));
        }
        return true;
    }
    std::vector<const char*> exprs;
    std::vector<unsigned> flags, ids;
    std::vector<size_t> lens;
    std::vector<std::string> escaped;
    escaped.reserve(entries.size());
    for (const TEntry& e : entries) {
        escaped.push_back(allLiteral || !e.Literal ? e.Expression : Escaped(e.Expression));
        flags.push_back(e.Flags);
        ids.push_back(e.Id);
    }
    for (const std::string& s : escaped) {
        exprs.push_back(s.c_str());
        lens.push_back(s.size());
    }
    const TVectorscan* vs = Vectorscan();
    if (!vs) {  // nothing is looked for without the library
        decisive_.clear();
        return false;
    }
    hs_database_t* db = nullptr;
    hs_compile_error_t* error = nullptr;
    const auto n = static_cast<unsigned>(entries.size());
    const hs_error_t rc =
        allLiteral ? vs->CompileLitMulti(exprs.data(), flags.data(), ids.data(), lens.data(), n,
                                         HS_MODE_BLOCK, nullptr, &db, &error)
                   : vs->CompileMulti(exprs.data(), flags.data(), ids.data(), n, HS_MODE_BLOCK,
                                      nullptr, &db, &error);
    if (error) vs->FreeCompileError(error);
    if (rc != HS_SUCCESS) {
        if (db) vs->FreeDatabase(db);
        decisive_.clear();
        return false;
    }
    db_ = db;
    return true;
}

TPrefilter::~TPrefilter() {
    if (db_) Vectorscan()->FreeDatabase(db_);  // (made only with the library)
}

bool TPrefilter::Decide(const std::vector<char>& hits) const {
    for (const TSearchGroup& g : groups_) {
        for (int idx : g.Order) {
            const auto i = static_cast<size_t>(idx);
            const TWordObj& item = items_[i];
            if (item.SearchText.empty()) continue;  // the search skips it
            if (covered_[i] && !hits[i]) {
                // No match: a required one abandons the rest of its group.
                if (item.MatchRequired) break;
                continue;
            }
            // It may match: its candidates, a stop of the run or its count may follow.
            if (candidatesMatter_ || item.StopAfterFirstFile || !item.NoMatchRequired) return true;
        }
    }
    return false;
}

void TPrefilter::BeginParts(TScratch& scratch) const { scratch.hits_.assign(items_.size(), 0); }

bool TPrefilter::MayMatchPart(std::string_view part, bool first, TScratch& scratch) const {
    assert(TakesParts());
    if (first && StartsWithMark(part)) return true;
    for (const TNeedle& n : needles_) {
        if (scratch.hits_[n.Id]) continue;
        const size_t at =
            n.Folded ? FindLiteralBytesFolded(part, n.Bytes) : FindLiteralBytes(part, n.Bytes);
        if (at == std::string_view::npos) continue;
        if (decisive_[n.Id]) return true;
        scratch.hits_[n.Id] = 1;
    }
    return Decide(scratch.hits_);  // (true holds whatever the later parts hold)
}

bool TPrefilter::MayMatch(std::string_view raw, TScratch& scratch) const {
    if (!Active() || StartsWithMark(raw)) return true;
    if (TakesParts()) {
        BeginParts(scratch);
        return MayMatchPart(raw, false, scratch);
    }
    if (raw.size() > UINT32_MAX) return true;
    if (scratch.prefilter_ != serial_) {
        if (Vectorscan()->AllocScratch(db_, &scratch.scratch_) != HS_SUCCESS) return true;
        scratch.prefilter_ = serial_;
    }
    scratch.hits_.assign(items_.size(), 0);
    THitContext context{&scratch.hits_, &decisive_};
    const hs_error_t rc = Vectorscan()->Scan(db_, raw.data(), static_cast<unsigned>(raw.size()), 0,
                                             scratch.scratch_, OnHit, &context);
    if (rc != HS_SUCCESS) return true;  // also HS_SCAN_TERMINATED: a decisive hit
    return Decide(scratch.hits_);
}
