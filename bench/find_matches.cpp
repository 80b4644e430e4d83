// Throughput of FindMatches on a large text, side by side with what a bare search of
// the same kind achieves on the same buffer: std::basic_string_view::find (UTF-16) or a
// memchr scan (8-bit) for literals, a bare PCRE2 JIT loop for the expression.
//
//   find_matches_uni [MEGABYTES] [REPEATS] [QUERY]
//   (default 100 MB of text, 5 repeats, every query; QUERY: a part of a query's name)
//
// The text is made of the files under /usr/include, read at run time and repeated
// when they hold less than asked for.

#if PLUREVO_UNICODE
#define PCRE2_CODE_UNIT_WIDTH 16
#else
// pcre2.h maps generic names such as pcre2_compile to the functions of this width, so the macro
// has to be set before the include and agree with the size of PChar.
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/FindMatches.h"
#include "engine/RegexEngine.h"

namespace {

namespace fs = std::filesystem;

// Returns exactly wantedChars characters: the files one after another in path order, cut off where
// the length is reached, or repeated until it is. An error in the walk ends it, and the files
// found so far are used.
PString BuildText(size_t wantedChars) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(
             "/usr/include", fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    // The walk's order is unspecified; sorting gives the same text on each run over the same
    // headers, which keeps timings comparable.
    std::sort(files.begin(), files.end());
    PString text;
    text.reserve(wantedChars);
    std::string bytes;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Bytes widen one to one: positions stay comparable between the variants.
        for (char b : bytes) {
            if (text.size() >= wantedChars) return text;
            text.push_back(static_cast<PChar>(static_cast<unsigned char>(b)));
        }
    }
    // The loop below copies the text onto itself and would never end with an empty one.
    if (text.empty()) text = PL("no headers found\n");
    // Doubles the text until the last, shorter piece: 17 characters grow to 40 by way of 34, the
    // final step adding only 6.
    while (text.size() < wantedChars)
        text.append(text, 0, std::min(text.size(), wantedChars - text.size()));
    return text;
}

// Converts char by char without decoding, which suits ASCII patterns like those in the table of
// queries.
PString Widen(const char* s) { return PString(s, s + std::strlen(s)); }

// Needs at least one value. For an even count it takes the upper of the two middle values, such as
// the third of four.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Timing {
    double ours = 0;  // median seconds
    double bare = 0;
    long count = 0;  // FindMatches' count
};

// Runs both once unmeasured, then alternately, so that both see the same state of the
// machine (other processes, the file cache); the medians of each.
Timing Measure(int repeats, const std::function<long()>& ours, const std::function<long()>& bare) {
    Timing t;
    t.count = ours();
    bare();
    std::vector<double> a, b;
    // Times one call; out may be null where the count is of no interest, as for the bare search.
    auto seconds = [](const std::function<long()>& fn, long* out) {
        auto t0 = std::chrono::steady_clock::now();
        long n = fn();
        if (out) *out = n;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (int i = 0; i < repeats; ++i) {
        a.push_back(seconds(ours, &t.count));
        b.push_back(seconds(bare, nullptr));
    }
    t.ours = Median(a);
    t.bare = Median(b);
    return t;
}

// The bare literal scan: every occurrence, resuming after each one.
long BareLiteral(PStringView text, PStringView needle) {
    // Occurrences don't overlap: "aa" is counted twice in "aaaa". The needle must not be empty,
    // since the search moves on by its length.
    long n = 0;
#if PLUREVO_UNICODE
    for (size_t at = text.find(needle); at != PStringView::npos;
         at = text.find(needle, at + needle.size()))
        ++n;
#else
    const char* p = text.data();
    const char* end = p + text.size();
    const size_t m = needle.size();
    // At least m bytes remain here, so the length given to memchr can't wrap. It covers only
    // positions where the whole needle still fits: with 10 bytes left and a needle of 7, the first
    // 4. That also keeps memcmp inside the text.
    while (static_cast<size_t>(end - p) >= m) {
        const void* hit = std::memchr(p, needle[0], static_cast<size_t>(end - p) - m + 1);
        if (!hit) break;
        const char* h = static_cast<const char*>(hit);
        if (std::memcmp(h, needle.data(), m) == 0) {
            ++n;
            p = h + m;
        } else {
            // Only the first byte matched, so the needle may still begin at the very next one.
            p = h + 1;
        }
    }
#endif
    return n;
}

// The bare PCRE2 JIT loop with the engine's compile options, counting non-empty matches.
long BarePcre2(PStringView text, PStringView pattern, bool caseless) {
    uint32_t options = caseless ? PCRE2_CASELESS : 0;
#if PLUREVO_UNICODE
    // \w and \b follow Unicode properties, and invalid UTF-16 in the text can't upset the match,
    // which matters because pcre2_jit_match does no validity check of its own.
    options |= PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
#endif
    int err = 0;
    PCRE2_SIZE errOffset = 0;
    pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(cc, PCRE2_NEWLINE_ANYCRLF);
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     options, &err, &errOffset, cc);
    if (!code) return -1;
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    // One pair of offsets is enough for the whole match. A pattern with groups then returns 0
    // instead of a count, which the loop's >= 0 still accepts.
    pcre2_match_data* md = pcre2_match_data_create(1, nullptr);
    pcre2_jit_stack* stack = pcre2_jit_stack_create(32 * 1024, 16 * 1024 * 1024, nullptr);
    pcre2_match_context* mc = pcre2_match_context_create(nullptr);
    pcre2_jit_stack_assign(mc, nullptr, stack);
    long n = 0;
    PCRE2_SIZE start = 0;
    const auto s = reinterpret_cast<PCRE2_SPTR>(text.data());
    while (start <= text.size() && pcre2_jit_match(code, s, text.size(), start, 0, md, mc) >= 0) {
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        if (ov[1] > ov[0]) ++n;
        // Resumes at the end of a match, but one unit further after an empty one, which would
        // otherwise be found again forever: 5 to 9 resumes at 9, 5 to 5 at 6.
        start = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
    }
    pcre2_match_context_free(mc);
    pcre2_jit_stack_free(stack);
    pcre2_match_data_free(md);
    pcre2_code_free(code);
    pcre2_compile_context_free(cc);
    return n;
}

// The regex flag also selects the bare search and the form of the ratio; aim is only printed, not
// checked.
struct Query {
    const char* name;
    const char* pattern;
    bool caseSensitive;
    bool wholeWords;
    bool regex;
    const char* aim;  // what the ratio should reach
};

}  // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 100.0;
    // At least one measured round, because Median can't take an empty list.
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string only = argc > 3 ? argv[3] : "";
    // The argument counts millions of characters, so 100 makes 200 MB in memory with 16-bit
    // characters. The speeds below are based on the size in memory.
    const size_t chars = static_cast<size_t>(megabytes * 1e6);
    const PString text = BuildText(chars);
    const double mb = static_cast<double>(text.size() * sizeof(PChar)) / 1e6;
    std::printf("FindMatches, %s text: %.1f M characters (%.1f MB in memory), median of %d\n\n",
                kUnicodeBuild ? "UTF-16" : "8-bit", static_cast<double>(text.size()) / 1e6, mb,
                repeats);

    const Query queries[] = {
        {"rare literal", "posix_memalign", true, false, false, ">= 50% of bare"},
        {"common literal", "include", true, false, false, ""},
        {"case-insensitive literal", "POSIX_MEMALIGN", false, false, false, ">= 30% of bare"},
        {"whole-word literal", "int", true, true, false, ""},
        {"regular expression", "struct\\s+\\w+_t\\b", true, false, true, "bare within 1.5x"},
        {"expression, many matches", "0x[0-9A-Fa-f]+", true, false, true, "bare within 1.5x"},
    };

    // The process id keeps benchmarks running at the same time out of each other's record files.
    const fs::path dir = fs::temp_directory_path() / ("plurevo-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    TRegexEngine engine;
    TFindContext ctx;
    PString texts, lines;
    std::vector<TMatchListRec> list;
    ctx.Regex = &engine;
    ctx.MatchedTexts = &texts;
    ctx.MatchedLines = &lines;
    ctx.MatchList = &list;

    std::printf("%-26s %10s %12s %10s %10s %8s  %s\n", "query", "matches", "FindMatches",
                "matches/s", "bare", "ratio", "aim");
    std::printf("%-26s %10s %12s %10s %10s %8s\n", "", "", "MB/s", "", "MB/s", "");
    // Runs on across queries, so no file name comes twice: six queries with 5 repeats and the
    // unmeasured round use sf1 to sf36.
    int fileNo = 0;
    for (const Query& q : queries) {
        if (!only.empty() && std::string(q.name).find(only) == std::string::npos) continue;
        TWordObj item;
        item.SearchText = Widen(q.pattern);
        item.CaseSensitive = q.caseSensitive;
        item.WholeWordsOnly = q.wholeWords;
        item.RegularExpression = q.regex;
        // Copied outside the timed calls; the bare search reads text itself.
        PString work = text;
        const PString bareNeedle = Widen(q.pattern);
        const Timing t = Measure(
            repeats,
            [&]() -> long {
                // Cleared inside the timed call, so one round's results don't pile up on those of
                // the round before.
                texts.clear();
                lines.clear();
                list.clear();
                int32_t starter = -1, stopper = -1;
                // A new match record file each time, as in a run (removed at the end).
                const std::string file =
                    (dir / ("sf" + std::to_string(++fileNo) + ".tmp")).string();
                const long n = FindMatches(0, work, item, file, false, starter, stopper, ctx);
                return n;
            },
            [&]() -> long {
                // Case matters to the bare literal scan whatever the query says, so the
                // case-insensitive literal is measured against an exact scan for its capitals.
                return q.regex ? BarePcre2(text, bareNeedle, !q.caseSensitive)
                               : BareLiteral(text, bareNeedle);
            });
        const double ours = t.ours;
        const double bare = t.bare;
        const long count = t.count;
        const double oursMbs = mb / ours;
        const double bareMbs = mb / bare;
        char ratio[32];
        // The two forms run in opposite directions: 0.3 s against a bare 0.2 s gives "1.50x" for
        // an expression, where lower is better, while 0.2 s against 0.1 s gives "50%" for a
        // literal, where higher is better.
        if (q.regex)
            std::snprintf(ratio, sizeof ratio, "%.2fx", ours / bare);
        else
            std::snprintf(ratio, sizeof ratio, "%.0f%%", 100.0 * bare / ours);
        std::printf("%-26s %10ld %12.0f %10.3g %10.0f %8s  %s%s\n", q.name, count, oursMbs,
                    static_cast<double>(count) / ours, bareMbs, ratio, q.aim,
                    q.wholeWords ? " (bare: every occurrence)" : "");
    }
    std::printf(
        "\nratio: literals = FindMatches speed as a share of the bare scan; "
        "expression = FindMatches time / bare PCRE2 time\n");
    // With an error code a failed removal doesn't throw, and the results already printed still end
    // in exit code 0.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
