// Throughput of the per-character case mapping on whole texts: ASCII prose and
// mixed Latin-1 text, 64 MB each, after one unmeasured warm-up round.

#include <chrono>
#include <cstdio>
#include <string>

#include "text/Encoding.h"
#include "text/TextCase.h"

namespace {

PString MakeText(const char* utf8Sample, size_t units) {
    const PString sample = FromUtf8(utf8Sample);
    PString text;
    text.reserve(units + sample.size());
    while (text.size() < units) text += sample;
    text.resize(units);
    return text;
}

double MeasureGBps(const char* name, PString text) {
    UpperInPlace(text);  // warm-up: builds the tables and touches the pages
    const int rounds = 5;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
        UpperInPlace(text);
        LowerInPlace(text);
    }
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double bytes = static_cast<double>(text.size() * sizeof(PChar)) * rounds * 2;
    const double gbps = bytes / secs / 1e9;
    std::printf("%-28s %8.2f GB/s  %8.1f M units/s\n", name, gbps,
                text.size() * rounds * 2.0 / secs / 1e6);
    return gbps;
}

}  // namespace

int main() {
    const size_t units = 64u << 20;
    std::printf("case mapping, %s program, %zu M units per pass\n",
                kUnicodeBuild ? "UTF-16" : "8-bit", units >> 20);
    MeasureGBps("ASCII prose",
                MakeText("The quick brown fox jumps over the lazy dog; 0123456789.\r\n", units));
    MeasureGBps("Latin-1 mixed", MakeText("Gr\xC3\xBC\xC3\x9F"
                                          "e aus K\xC3\xB6ln, \xC3\xA9t\xC3\xA9 \xC3\xA0 "
                                          "Z\xC3\xBCrich. ",
                                          units));
    // Per-character calls, as a matcher comparing one unit at a time would make them.
    const PString text = MakeText("Mixed Case Words And \xC3\x84rger. ", units);
    const auto start = std::chrono::steady_clock::now();
    size_t sum = 0;
    for (PChar c : text) sum += static_cast<size_t>(UpperChar(c));
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-28s %8.1f M units/s (checksum %zu)\n", "UpperChar per unit",
                text.size() / secs / 1e6, sum);
    return 0;
}
