// The replace run's byte mapping: replacing a text by itself must leave every byte of
// every file as it was, whatever the file's encoding and line breaks.
// Input: one byte of options, one byte giving the search text's length, the search
// text (UTF-8), then the file's bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "search/ReplaceRun.h"
#include "text/Encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const size_t length = data[1] % 16;
    if (size < 2 + length) return 0;
    const std::string_view search(reinterpret_cast<const char*>(data + 2), length);
    const std::string_view file(reinterpret_cast<const char*>(data + 2 + length),
                                size - 2 - length);
    if (search.empty() || !ValidUtf8(search)) return 0;
    // PLUREVO_FUZZ_SKIP_LINE_BREAKS=1 leaves out search texts with CR or LF, to look
    // for other faults while one of line-break mapping is known and open.
    static const bool skipBreaks = [] {
        const char* v = std::getenv("PLUREVO_FUZZ_SKIP_LINE_BREAKS");
        return v && *v == '1';
    }();
    if (skipBreaks && search.find_first_of("\r\n") != std::string_view::npos) return 0;

    TWordObj item;
    item.SearchText = FromUtf8(search);
    if (item.SearchText.empty() || item.SearchText.find(PChar('@')) != PString::npos) return 0;
    item.ReplaceText = item.SearchText;
    item.CaseSensitive = true;  // any other case would write the matched text's own
    item.WholeWordsOnly = (flags & 1) != 0;
    TReplaceSetup setup;
    setup.Items.push_back(item);
    TReplaceRun run(std::move(setup));
    std::string out;
    int count = 0;
    PString reason;
    if (!run.ReplaceBytes(file, PL("/fuzz/file.txt"), out, count, &reason)) return 0;
    if (out != file) {
        std::fprintf(stderr, "identity replace changed the bytes (%d stretches)\n", count);
        std::abort();
    }
    return 0;
}
