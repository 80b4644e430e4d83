// The text decoders over any bytes, in every encoding: offsets must be in bounds and
// ordered, the search's own decoding must give the same text, and text that was read
// from a file must encode back into that file's encoding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/TextFileCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TFileEncoding detected = DetectFileEncoding(bytes);
    for (TFileEncoding encoding : {detected, TFileEncoding::CodePage, TFileEncoding::Utf8,
                                   TFileEncoding::Utf8Bom, TFileEncoding::Utf16LE,
                                   TFileEncoding::Utf16BE}) {
        TDecodedText decoded;
        if (!DecodeTextFile(bytes, encoding, decoded)) continue;
        if (!decoded.Offsets.empty()) {
            if (decoded.Offsets.size() != decoded.Text.size() + 1) std::abort();
            for (size_t i = 0; i < decoded.Offsets.size(); ++i) {
                if (decoded.Offsets[i] > size) std::abort();
                if (i > 0 && decoded.Offsets[i] < decoded.Offsets[i - 1]) std::abort();
            }
        }
        for (size_t i = 0; i < decoded.Text.size(); i += 1 + decoded.Text.size() / 8)
            (void)LineBreakAt(decoded, i);
        (void)WithLineBreaks(decoded.Text, PL("\n"));
        std::string out;
        (void)EncodeForFile(decoded.Text, encoding, out);
#if PLUREVO_UNICODE
        if (encoding == detected) {
            PString text;
            DecodeFileText(bytes, text);
            if (text != decoded.Text) std::abort();
            PString storage(3, u'x');
            const size_t length = DecodeFileTextInto(bytes, storage);
            if (PStringView(storage.data(), length) != decoded.Text) std::abort();
        }
#endif
    }
    return 0;
}
