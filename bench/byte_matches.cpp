// The search of a file as the window's run makes it (match records in the list, matched
// texts and lines, the matches file's lines) over the decoded text against the same over
// the file's bytes (TByteMatches), for every file of a corpus that is ASCII or UTF-8,
// read into memory first: the time of the search alone, without reading or writing.
//
//   byte_matches_uni [CORPUS_DIR] [RUNS] [TEXT]
//
// Defaults: /tmp/plurevo-corpus, 5 runs, "include" (case-sensitive).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "engine/ByteMatches.h"
#include "engine/FileSearcher.h"
#include "engine/FindMatches.h"
#include "engine/OutputFiles.h"
#include "text/Encoding.h"
#include "text/TextFileCodec.h"

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
#if PLUREVO_UNICODE
    const std::string corpus = argc > 1 ? argv[1] : "/tmp/plurevo-corpus";
    const int runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
    TWordObj item;
    item.SearchText = FromUtf8(argc > 3 ? argv[3] : "include");
    item.CaseSensitive = true;
    const TFileSearcher searcher({item}, 0);
    size_t bytes = 0;
    const std::vector<std::string> files =
        ReadCorpusFiles(corpus, bytes, [](const std::string& b) { return IsUtf8Text(b); });
    std::printf("%s: %zu files of ASCII or UTF-8, %.1f MB, \"%s\", %d runs (median ms)\n",
                corpus.c_str(), files.size(), bytes / 1e6, ToUtf8(item.SearchText).c_str(), runs);
    auto recordFile = [](int idx) { return "/nonexistent/sf" + std::to_string(idx); };
    PString text;
    long long lines[2] = {0, 0};
    auto searchAll = [&](bool fromBytes, long long& lineCount) {
        lineCount = 0;
        const auto start = std::chrono::steady_clock::now();
        TRegexEngine engine;
        TFindContext context;
        std::vector<TMatchListRec> list;
        PString texts, matchedLines;
        context.Regex = &engine;
        context.MatchList = &list;
        context.MatchedTexts = &texts;
        context.MatchedLines = &matchedLines;
        context.RecordsInListOnly = true;
        for (const std::string& f : files) {
            list.clear();
            texts.clear();
            matchedLines.clear();
            TFileOutcome outcome;
            if (fromBytes) {
                if (!searcher.SearchBytes(f, context, recordFile, {}, outcome)) std::abort();
                if (outcome.MatchTotal > 0)
                    lineCount += static_cast<long long>(TByteMatches(f).MatchesLines(list).size());
            } else {
                DecodeFileText(f, text);
                outcome = searcher.Search(text, PL("/f"), context, recordFile);
                if (outcome.MatchTotal > 0)
                    lineCount += static_cast<long long>(BuildMatchesLines(text, list).size());
            }
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    std::vector<double> decoded, inBytes;
    for (int i = 0; i <= runs; ++i) {  // the first round unmeasured
        const double d = searchAll(false, lines[0]);
        const double b = searchAll(true, lines[1]);
        if (i > 0) decoded.push_back(d), inBytes.push_back(b);
    }
    std::printf(
        "decoded %8.0f   bytes %8.0f   bytes / decoded %5.2f   matches file lines %lld %lld\n",
        Median(decoded), Median(inBytes), Median(inBytes) / Median(decoded), lines[0], lines[1]);
    return lines[0] == lines[1] ? 0 : 1;
#else
    (void)argc;
    (void)argv;
    std::printf("the 8-bit program's text is its bytes: nothing to compare\n");
    return 0;
#endif
}
