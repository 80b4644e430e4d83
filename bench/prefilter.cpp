// The look at a file's bytes before decoding, for every file of a corpus read into memory
// first: the time to build the prefilter of one item and to ask it of every file, with
// the literal search and with Vectorscan, per needle given.
//
//   prefilter_uni [CORPUS_DIR] [RUNS] [TEXT...]
//
// Defaults: /tmp/plurevo-corpus, 5 runs, a rare and a common text (case-sensitive).
#include "engine/Prefilter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "engine/FileSearcher.h"
#include "text/Encoding.h"

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string corpus = argc > 1 ? argv[1] : "/tmp/plurevo-corpus";
    const int runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
    std::vector<std::string> texts;
    for (int i = 3; i < argc; ++i) texts.emplace_back(argv[i]);
    if (texts.empty()) texts = {"ZZYZX_NEVER_SEEN_QQ", "include"};
    size_t bytes = 0;
    const std::vector<std::string> files = ReadCorpusFiles(corpus, bytes);
    std::printf("%s: %zu files, %.1f MB, %d runs (median ms)\n", corpus.c_str(), files.size(),
                bytes / 1e6, runs);
    std::printf("%-24s %-12s %8s %8s %8s\n", "text", "by", "build", "scan", "passed");
    for (const std::string& t : texts) {
        TWordObj item;
        item.SearchText = FromUtf8(t);
        item.CaseSensitive = true;
        const TFileSearcher searcher({item}, 0);
        for (const size_t literalNeedles : {size_t{0}, TPrefilter::kLiteralNeedles}) {
            std::vector<double> build, scan;
            size_t passed = 0;
            for (int r = 0; r < runs; ++r) {
                auto start = std::chrono::steady_clock::now();
                const TPrefilter prefilter(searcher, TRegexOptions{}, false, literalNeedles);
                build.push_back(MsSince(start));
                TPrefilter::TScratch scratch;
                passed = 0;
                start = std::chrono::steady_clock::now();
                for (const std::string& f : files) passed += prefilter.MayMatch(f, scratch);
                scan.push_back(MsSince(start));
            }
            std::printf("%-24s %-12s %8.2f %8.1f %8zu\n", t.c_str(),
                        literalNeedles ? "literal" : "Vectorscan", Median(build), Median(scan),
                        passed);
        }
    }
    return 0;
}
