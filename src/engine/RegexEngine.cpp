/*
 * Compiles search expressions with PCRE2 and finds the first match in a text, once over the
 * program's own text units and once over raw bytes read as UTF-8. Both engines work in two steps:
 * SetExpression compiles an expression or takes it from a cache, and Exec runs the current one
 * from the start of the subject. They share the option mapping and the resource limits, so that a
 * runaway expression comes back as an error with a message in lastError_. Each engine changes its
 * match data and JIT stack while matching, so one engine must not serve two threads at once.
 */
#include "engine/RegexEngine.h"

#if PLUREVO_UNICODE
// Must be defined before pcre2.h is included: it decides which library the names without a suffix
// stand for. The names ending in _8 are declared with either width.
#define PCRE2_CODE_UNIT_WIDTH 16
#else
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <string>

#include "text/Encoding.h"

#if !PLUREVO_UNICODE
#include <array>
#include <cstring>

#include "engine/CaseFold.h"
#endif

namespace {

// A catastrophic pattern must end with an error, not hang the worker. The match limit
// bounds the backtracking steps of one Exec; the depth and heap limits bound the
// interpreter's memory; the JIT stack bounds the compiled code's recursion.
constexpr uint32_t kMatchLimit = 5'000'000;
constexpr uint32_t kDepthLimit = 1'000'000;
// Counted in KiB, so this is 64 MiB; the JIT stack sizes below are in bytes (32 KiB growing to 16
// MiB).
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 16 * 1024 * 1024;

// The unicode flag follows the build unless the caller sets it: the byte engine passes true, since
// its expressions and texts are UTF-8 in the 8-bit program too.
uint32_t CompileOptions(const TRegexOptions& options, bool caseInsensitive,
                        bool unicode = kUnicodeBuild) {
    // Offset limits let a scoped search stop looking for a match start at the window's
    // end while the match itself still sees the rest of the text.
    uint32_t flags = PCRE2_USE_OFFSET_LIMIT;
    // Text may hold lone surrogates; they simply never match.
    if (unicode) flags |= PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (caseInsensitive) flags |= PCRE2_CASELESS;
    // Swaps the meaning of the quantifiers rather than only shortening them: "a+" then takes as
    // little as it can and "a+?" as much as it can.
    if (!options.Greedy) flags |= PCRE2_UNGREEDY;
    if (options.MultiLine) flags |= PCRE2_MULTILINE;
    // Without it "." stops at a CR as well as at an LF, because of the newline setting in the
    // compile context.
    if (options.SingleLine) flags |= PCRE2_DOTALL;
    if (options.Extended) flags |= PCRE2_EXTENDED;
    return flags;
}

std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    // The size is given in code units, not bytes. A negative result (an unknown code, or a message
    // longer than the buffer) leaves only the number to report.
    int n = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    std::string out;
    if (n < 0) return "regular expression error " + std::to_string(code);
    // The messages are ASCII in either code unit width.
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(buffer[i] & 0x7F));
    return out;
}

// Freeing the code also frees the machine code that the JIT made for it.
struct CodeDeleter {
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeDeleter>;

struct CompileContextDeleter {
    void operator()(pcre2_compile_context* p) const { pcre2_compile_context_free(p); }
};
using CompileContextPtr = std::unique_ptr<pcre2_compile_context, CompileContextDeleter>;

#if !PLUREVO_UNICODE
// The 8-bit library folds only ASCII by default. These tables add the letter pairs of
// the code page, so that a case-insensitive expression agrees with a plain search.
// Layout of the character tables: lower-case map, case-flip map, class bitmaps, types.
constexpr size_t kLowerMap = 0;
constexpr size_t kFlipMap = 256;
// 256 + 256 for the two maps, 320 for the class bitmaps and 256 for the types.
constexpr size_t kTablesLength = 1088;

// The library keeps the pointer instead of copying the tables, so they must outlive every
// expression compiled with them; a static built at the first call does. Null when the library
// could not make its own tables.
const uint8_t* CodePageTables() {
    static const std::array<uint8_t, kTablesLength> tables = [] {
        std::array<uint8_t, kTablesLength> t{};
        const uint8_t* base = pcre2_maketables(nullptr);
        if (!base) return t;
        std::memcpy(t.data(), base, kTablesLength);
        pcre2_maketables_free(nullptr, base);
        // Only the upper half is changed. If the code page pairs 0xC4 with 0xE4, the lower-case
        // map takes 0xC4 to 0xE4, and the flip map takes each of the two to the other. The class
        // bitmaps and types stay as the library made them.
        for (int c = 128; c < 256; ++c) {
            const auto lower = static_cast<uint8_t>(FoldLower(static_cast<char>(c)));
            const auto upper = static_cast<uint8_t>(FoldUpper(static_cast<char>(c)));
            if (lower != c) {
                t[kLowerMap + c] = lower;
                t[kFlipMap + c] = lower;
            } else if (upper != c) {
                t[kFlipMap + c] = upper;
            }
        }
        return t;
    }();
    // A filled lower-case map takes 1 to 1, so a zero there means that the array was left empty.
    return tables[0] == 0 && tables[1] == 0 ? nullptr : tables.data();
}
#endif

CompileContextPtr MakeCompileContext() {
    CompileContextPtr ctx(pcre2_compile_context_create(nullptr));
    if (!ctx) return ctx;
    // Lines of extracted text end with CR LF: "$" and "." must treat CR as a break too.
    pcre2_set_newline(ctx.get(), PCRE2_NEWLINE_ANYCRLF);
#if !PLUREVO_UNICODE
    if (const uint8_t* tables = CodePageTables()) pcre2_set_character_tables(ctx.get(), tables);
#endif
    return ctx;
}

// Returns null with the message and its offset, counted in code units, in error; on success error
// is emptied, which Validate relies on.
CodePtr Compile(PStringView pattern, bool caseInsensitive, const TRegexOptions& options,
                pcre2_compile_context* ctx, std::string& error) {
    // An empty view may have a null data pointer, which the library can refuse; it gets a real
    // address with length 0 instead.
    static const PChar kEmpty = 0;
    int code = 0;
    PCRE2_SIZE offset = 0;
    auto p = reinterpret_cast<PCRE2_SPTR>(pattern.empty() ? &kEmpty : pattern.data());
    CodePtr compiled(pcre2_compile(p, pattern.size(), CompileOptions(options, caseInsensitive),
                                   &code, &offset, ctx));
    if (!compiled)
        error = ErrorText(code) + " at offset " + std::to_string(offset);
    else
        error.clear();
    return compiled;
}

}  // namespace

struct TRegexEngine::Impl {
    CompileContextPtr compileContext = MakeCompileContext();
    pcre2_match_context* matchContext = nullptr;
    pcre2_jit_stack* jitStack = nullptr;
    pcre2_match_data* matchData = nullptr;
    CodePtr code;
    // Chooses the matching call in Exec; pcre2_jit_match may be called only for code that the JIT
    // has compiled.
    bool jit = false;
    // The cached expression: reused while pattern and case flag stay.
    bool haveCached = false;
    // Failures are cached as well: setting the same faulty pattern again returns its message
    // without compiling.
    bool cachedValid = false;
    PString cachedPattern;
    bool cachedCaseInsensitive = false;
    std::string cachedError;
    // The limit now set in matchContext. It starts at the library's default, so Exec touches the
    // context only when the limit changes.
    size_t offsetLimit = PCRE2_UNSET;

    Impl() {
        matchContext = pcre2_match_context_create(nullptr);
        if (matchContext) {
            pcre2_set_match_limit(matchContext, kMatchLimit);
            pcre2_set_depth_limit(matchContext, kDepthLimit);
            pcre2_set_heap_limit(matchContext, kHeapLimitKiB);
            jitStack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
            // With a null callback the last argument is taken as the stack itself.
            if (jitStack) pcre2_jit_stack_assign(matchContext, nullptr, jitStack);
        }
        // Only the whole match is read; a one-pair vector serves every expression.
        matchData = pcre2_match_data_create(1, nullptr);
    }
    ~Impl() {
        code.reset();
        if (matchData) pcre2_match_data_free(matchData);
        if (jitStack) pcre2_jit_stack_free(jitStack);
        if (matchContext) pcre2_match_context_free(matchContext);
    }
};

TRegexEngine::TRegexEngine(const TRegexOptions& options)
    : options_(options), impl_(std::make_unique<Impl>()) {}

TRegexEngine::~TRegexEngine() = default;

bool TRegexEngine::SetExpression(PStringView pattern, bool caseInsensitive) {
    Impl& d = *impl_;
    // The options are not compared: the key is only the pattern and the case flag.
    if (d.haveCached && d.cachedCaseInsensitive == caseInsensitive &&
        PStringView(d.cachedPattern) == pattern) {
        lastError_ = d.cachedError;
        return d.cachedValid;
    }
    // The old code goes first, so that after a failed compile Exec returns an error instead of
    // matching with the previous expression.
    d.code.reset();
    d.jit = false;
    d.haveCached = true;
    d.cachedPattern.assign(pattern);
    d.cachedCaseInsensitive = caseInsensitive;
    d.code = Compile(pattern, caseInsensitive, options_, d.compileContext.get(), d.cachedError);
    d.cachedValid = d.code != nullptr;
    // A failure here is no error: where the JIT is unavailable or cannot take the pattern, Exec
    // uses the interpreter.
    if (d.code) d.jit = pcre2_jit_compile(d.code.get(), PCRE2_JIT_COMPLETE) == 0;
    lastError_ = d.cachedError;
    return d.cachedValid;
}

TRegexEngine::Result TRegexEngine::Exec(PStringView subject, size_t& position, size_t& length) {
    return Exec(subject, kNoLimit, position, length);
}

// A match may start at maxStart at the latest but may end beyond it. For "ab" in "xxab", a
// maxStart of 1 gives NoMatch, while 2 gives position 2 and length 2. Position and length are
// written only on a match.
TRegexEngine::Result TRegexEngine::Exec(PStringView subject, size_t maxStart, size_t& position,
                                        size_t& length) {
    Impl& d = *impl_;
    if (!d.code || !d.matchData || !d.matchContext) {
        // After a failed SetExpression its message is still here and is kept for the caller.
        if (lastError_.empty()) lastError_ = "no valid regular expression";
        return Result::Error;
    }
    lastError_.clear();
    // A limit other than PCRE2_UNSET is accepted only for code compiled with
    // PCRE2_USE_OFFSET_LIMIT, which CompileOptions sets for that reason.
    size_t limit = maxStart == kNoLimit ? PCRE2_UNSET : maxStart;
    if (limit != d.offsetLimit) {
        pcre2_set_offset_limit(d.matchContext, limit);
        d.offsetLimit = limit;
    }
    static const PChar kEmpty = 0;
    auto s = reinterpret_cast<PCRE2_SPTR>(subject.empty() ? &kEmpty : subject.data());
    // The direct JIT call skips the checks of pcre2_match, the one for well-formed UTF among them.
    // PCRE2_MATCH_INVALID_UTF is what allows ill-formed text here in the Unicode build.
    int rc =
        d.jit ? pcre2_jit_match(d.code.get(), s, subject.size(), 0, 0, d.matchData, d.matchContext)
              : pcre2_match(d.code.get(), s, subject.size(), 0, 0, d.matchData, d.matchContext);
    if (rc == PCRE2_ERROR_NOMATCH) return Result::NoMatch;
    // Reaching one of the limits also ends here, so an error does not mean that the text holds no
    // match.
    if (rc < 0) {
        lastError_ = ErrorText(rc);
        return Result::Error;
    }
    // rc == 0 only says that the one-pair vector could not hold the groups.
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(d.matchData);
    position = ov[0];
    // Where the library allows \K in a lookahead, a match can start after its end: (?=ab\K) on
    // "ab" gives start 2 and end 0. The unsigned difference would wrap round, so the length is 0.
    length = ov[1] > ov[0] ? ov[1] - ov[0] : 0;
    return Result::Match;
}

// An empty result means that the expression compiles. The code is dropped at once, so no JIT work
// is spent on it.
std::string TRegexEngine::Validate(PStringView pattern, bool caseInsensitive,
                                   const TRegexOptions& options) {
    CompileContextPtr ctx = MakeCompileContext();
    std::string error;
    Compile(pattern, caseInsensitive, options, ctx.get(), error);
    return error;
}

// The 8-bit library's names are spelt out: the generic ones above are those of the
// program's text width.
namespace {

std::string ErrorText8(int code) {
    PCRE2_UCHAR8 buffer[256];
    const int n = pcre2_get_error_message_8(code, buffer, sizeof buffer);
    if (n < 0) return "regular expression error " + std::to_string(code);
    std::string out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(buffer[i] & 0x7F));
    return out;
}

// The UTF-8 form of a pattern; false at a lone surrogate.
bool PatternUtf8(PStringView pattern, std::string& out) {
    out.clear();
    if constexpr (!kUnicodeBuild) {
        out = ToUtf8(pattern);
        return true;
    } else {
        for (size_t i = 0; i < pattern.size(); ++i) {
            uint32_t cp = static_cast<char16_t>(pattern[i]);
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < pattern.size() &&
                static_cast<char16_t>(pattern[i + 1]) >= 0xDC00 &&
                static_cast<char16_t>(pattern[i + 1]) <= 0xDFFF) {
                // Joins the two halves and steps over the second. For D83D DE00: 0x3D shifted by
                // 10 is 0xF400, plus 0x10000 is 0x1F400, plus 0x200 is 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) +
                     (static_cast<char16_t>(pattern[++i]) - 0xDC00u);
            } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                // UTF-8 has no form for half a pair. Out then holds only the part before it and
                // must not be used.
                return false;
            }
            AppendUtf8(out, cp);
        }
        return true;
    }
}

}  // namespace

struct TByteRegexEngine::Impl {
    struct Compiled {
        PString Pattern;
        bool CaseInsensitive = false;
        // Owned by the Impl, not by this struct: the vector may move its elements, and a local
        // copy may go away, without freeing the code. Whoever drops an element must free it first.
        pcre2_code_8* Code = nullptr;  // null: invalid
        bool Jit = false;
        std::string Error;
    };
    pcre2_compile_context_8* compileContext = nullptr;
    pcre2_match_context_8* matchContext = nullptr;
    pcre2_jit_stack_8* jitStack = nullptr;
    pcre2_match_data_8* matchData = nullptr;
    std::vector<Compiled> compiled;
    // Points into compiled, so it has to be set again after anything that adds to the vector or
    // empties it.
    const Compiled* current = nullptr;
    bool tight = false;

    Impl() {
        compileContext = pcre2_compile_context_create_8(nullptr);
        if (compileContext) pcre2_set_newline_8(compileContext, PCRE2_NEWLINE_ANYCRLF);
        matchContext = pcre2_match_context_create_8(nullptr);
        if (matchContext) {
            SetLimits(false);
            jitStack = pcre2_jit_stack_create_8(kJitStackStart, kJitStackMax, nullptr);
            if (jitStack) pcre2_jit_stack_assign_8(matchContext, nullptr, jitStack);
        }
        matchData = pcre2_match_data_create_8(1, nullptr);
    }
    ~Impl() {
        for (Compiled& c : compiled)
            if (c.Code) pcre2_code_free_8(c.Code);
        if (matchData) pcre2_match_data_free_8(matchData);
        if (jitStack) pcre2_jit_stack_free_8(jitStack);
        if (matchContext) pcre2_match_context_free_8(matchContext);
        if (compileContext) pcre2_compile_context_free_8(compileContext);
    }
    // Tight limits are half the normal ones: 2,500,000 match steps, a depth of 500,000 and 32 MiB
    // of heap. JIT code heeds only the match limit of the three. Needs a matchContext, which both
    // callers check.
    void SetLimits(bool tightLimits) {
        const uint32_t share = tightLimits ? 2 : 1;
        pcre2_set_match_limit_8(matchContext, kMatchLimit / share);
        pcre2_set_depth_limit_8(matchContext, kDepthLimit / share);
        pcre2_set_heap_limit_8(matchContext, kHeapLimitKiB / share);
        tight = tightLimits;
    }
};

TByteRegexEngine::TByteRegexEngine(const TRegexOptions& options)
    : options_(options), impl_(std::make_unique<Impl>()) {}

TByteRegexEngine::~TByteRegexEngine() = default;

bool TByteRegexEngine::SetExpression(PStringView pattern, bool caseInsensitive) {
    Impl& d = *impl_;
    // A linear search, kept short by the bound of 64 entries below. Entries that failed to compile
    // are found too and give their message again.
    for (const Impl::Compiled& c : d.compiled)
        if (c.CaseInsensitive == caseInsensitive && PStringView(c.Pattern) == pattern) {
            d.current = &c;
            lastError_ = c.Error;
            return c.Code != nullptr;
        }
    Impl::Compiled c;
    c.Pattern.assign(pattern);
    c.CaseInsensitive = caseInsensitive;
    std::string utf8;
    if (!PatternUtf8(pattern, utf8)) {
        c.Error = "the expression holds a lone surrogate";
    } else {
        static const char kEmpty = 0;
        int code = 0;
        PCRE2_SIZE offset = 0;
        auto p = reinterpret_cast<PCRE2_SPTR8>(utf8.empty() ? &kEmpty : utf8.data());
        // The offset in a message counts bytes of the UTF-8 form here, so it can be larger than
        // the one Validate gives for the same pattern. No character tables are needed, as case is
        // folded by Unicode rules.
        c.Code = pcre2_compile_8(p, utf8.size(), CompileOptions(options_, caseInsensitive, true),
                                 &code, &offset, d.compileContext);
        if (!c.Code)
            c.Error = ErrorText8(code) + " at offset " + std::to_string(offset);
        else
            c.Jit = pcre2_jit_compile_8(c.Code, PCRE2_JIT_COMPLETE) == 0;
    }
    // Texts expanded per file would otherwise pile up.
    if (d.compiled.size() >= 64) {
        for (Impl::Compiled& old : d.compiled)
            if (old.Code) pcre2_code_free_8(old.Code);
        d.compiled.clear();
    }
    d.compiled.push_back(std::move(c));
    d.current = &d.compiled.back();  // the vector may have moved the others
    lastError_ = d.current->Error;
    return d.current->Code != nullptr;
}

// Position and length count bytes of the subject, and there is no limit on where a match may
// start.
TByteRegexEngine::Result TByteRegexEngine::Exec(std::string_view subject, size_t& position,
                                                size_t& length, bool tightLimits) {
    Impl& d = *impl_;
    if (!d.current || !d.current->Code || !d.matchData || !d.matchContext) {
        if (lastError_.empty()) lastError_ = "no valid regular expression";
        return Result::Error;
    }
    lastError_.clear();
    // The limits stay in the context between calls, so they are set again only when the flag
    // differs from that of the last call.
    if (tightLimits != d.tight) d.SetLimits(tightLimits);
    static const char kEmpty = 0;
    auto s = reinterpret_cast<PCRE2_SPTR8>(subject.empty() ? &kEmpty : subject.data());
    const int rc = d.current->Jit ? pcre2_jit_match_8(d.current->Code, s, subject.size(), 0, 0,
                                                      d.matchData, d.matchContext)
                                  : pcre2_match_8(d.current->Code, s, subject.size(), 0, 0,
                                                  d.matchData, d.matchContext);
    if (rc == PCRE2_ERROR_NOMATCH) return Result::NoMatch;
    if (rc < 0) {
        lastError_ = ErrorText8(rc);
        return Result::Error;
    }
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_8(d.matchData);
    position = ov[0];
    length = ov[1] > ov[0] ? ov[1] - ov[0] : 0;
    return Result::Match;
}
