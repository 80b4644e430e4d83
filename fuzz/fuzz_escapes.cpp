// The escape and value parsers over any text: the record-field escapes and the path
// conversion must round-trip; the character escapes, the value, number and hex parsers
// and the file masks must never crash or hang.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/Encoding.h"
#include "text/RepLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The path conversion is lossless for every byte string.
    if (ToPath(FromPath(bytes)).native() != bytes) std::abort();
    (void)PathDisplayText(FromPath(bytes));

    // The same bytes as text: UTF-16 units in the UTF-16 program, bytes in the other.
    PString text;
#if PLUREVO_UNICODE
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
#else
    text = bytes;
#endif
    // The stored format has no escape for a literal "$+35" (it reads back as "#"), so
    // only texts without it must come back as they were.
    const bool representable = PStringView(text).find(PL("$+35")) == PStringView::npos;
    if (representable && UnescapeField(EscapeField(text)) != text) std::abort();
    (void)UnescapeField(text);
    (void)UnescapeChars(text);
    (void)UnescapeChars(EscapeChars(text));
    PString fields = text;
    for (int i = 0; i < 64 && !fields.empty(); ++i) (void)TakeField(fields);
    (void)FieldAt(text, 3);
    for (const char* mask : {"N", "R", "S", "I", "C", "NNN", "GGAAYYYY", "GGAAYYYYSADASN",
                             "SADASN", "AAYY"}) {
        const auto value = ParseValue(text, mask);
        if (value) (void)FormatValue(*value, mask);
    }
    (void)ParseInt(text);
    (void)HexToBytes(bytes);
    // A mask list from the first half, a name from the second.
    const size_t half = text.size() / 2;
    (void)MatchesMaskList(PStringView(text).substr(half), PStringView(text).substr(0, half));
    return 0;
}
