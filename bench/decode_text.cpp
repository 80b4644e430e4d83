// Times the decoding of a file's bytes into the searched text: the search's way (text
// only, into storage kept from file to file) and the replace run's way (with byte
// offsets), over generated text in four encodings.
//
//   decode_text_uni [MEGABYTES [REPEATS]]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/TextFileCodec.h"

#if PLUREVO_UNICODE
namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double BestSeconds(int repeats, F&& run) {
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

std::string Utf16Le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 100.0;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const auto size = static_cast<size_t>(megabytes * 1048576.0);
    std::string ascii;
    for (int i = 0; ascii.size() < size; ++i)
        ascii += "    int value_" + std::to_string(i) + " = compute(namespace_name); // note\n";
    std::string utf8 = ascii;  // an accented letter every 97 bytes
    for (size_t i = 50; i + 1 < utf8.size(); i += 97) utf8[i] = '\xC3', utf8[i + 1] = '\xA9';
    std::string codePage = ascii;  // not UTF-8: read with the code page
    for (size_t i = 50; i < codePage.size(); i += 97) codePage[i] = '\xE9';
    const std::string utf16 = Utf16Le(ascii.substr(0, size / 2));

    std::printf("decoding, best of %d, MB/s of input bytes\n\n", repeats);
    std::printf("%-12s %10s %14s\n", "bytes", "search", "with offsets");
    PString storage;
    TDecodedText decoded;
    for (const auto& [name, bytes] : {std::pair<const char*, const std::string*>{"ASCII", &ascii},
                                      {"UTF-8", &utf8},
                                      {"code page", &codePage},
                                      {"UTF-16LE", &utf16}}) {
        const double fast =
            BestSeconds(repeats, [&] { (void)DecodeFileTextInto(*bytes, storage); });
        const double mapped = BestSeconds(
            repeats, [&] { DecodeTextFile(*bytes, DetectFileEncoding(*bytes), decoded); });
        std::printf("%-12s %10.0f %14.0f\n", name, bytes->size() / fast / 1e6,
                    bytes->size() / mapped / 1e6);
    }
    return 0;
}
#else
int main() {
    std::printf("The 8-bit program searches a file's bytes as they are: nothing to decode.\n");
    return 0;
}
#endif
