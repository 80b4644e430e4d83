#include "text/Encoding.h"

#include <QByteArray>
#include <QString>

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

const std::string& CodePageName() {
    static const std::string name = [] {
        const char* env = std::getenv("PLUREVO_CODEPAGE");
        return std::string(env && *env ? env : "windows-1252");
    }();
    return name;
}

namespace {

// A 256-entry table from the code page to UTF-16, built once with iconv.
struct CodePageTable {
    char16_t toUnicode[256];
    bool defined[256];

    CodePageTable() {
        iconv_t cd = iconv_open("UTF-16LE", CodePageName().c_str());
        if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-16LE", "WINDOWS-1252");
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            unsigned char out[8] = {};
            char* ip = &in;
            char* op = reinterpret_cast<char*>(out);
            size_t il = 1, ol = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            bool ok = cd != reinterpret_cast<iconv_t>(-1) &&
                      iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) &&
                      sizeof out - ol == 2;
            defined[b] = ok;
            toUnicode[b] = ok ? static_cast<char16_t>(out[0] | (out[1] << 8))
                              : (b < 0x80 ? static_cast<char16_t>(b) : u'\uFFFD');
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
};

const CodePageTable& Table() {
    static const CodePageTable table;
    return table;
}

}  // namespace

std::u16string DecodeCodePage(std::string_view bytes) {
    const CodePageTable& t = Table();
    std::u16string out(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = t.toUnicode[static_cast<unsigned char>(bytes[i])];
    return out;
}

std::string EncodeCodePage(std::u16string_view text, bool* ok) {
    // Reverse lookup; ASCII is the fast path.
    static const auto reverse = [] {
        std::u16string keys;
        std::string values;
        const CodePageTable& t = Table();
        for (int b = 128; b < 256; ++b)
            if (t.defined[b]) {
                keys.push_back(t.toUnicode[b]);
                values.push_back(static_cast<char>(b));
            }
        return std::make_pair(keys, values);
    }();
    const CodePageTable& t = Table();
    bool allOk = true;
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c < 0x80 && t.toUnicode[c] == c) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        size_t k = reverse.first.find(c);
        if (k != std::u16string::npos) {
            out.push_back(reverse.second[k]);
        } else {
            allOk = false;
            out.push_back('?');
        }
    }
    if (ok) *ok = allOk;
    return out;
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
    QString s = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}

std::string Utf16ToUtf8(std::u16string_view text) {
    QByteArray b = QString::fromRawData(reinterpret_cast<const QChar*>(text.data()),
                                        static_cast<qsizetype>(text.size()))
                       .toUtf8();
    return std::string(b.constData(), b.size());
}

bool ValidUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size(), i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
        else return false;
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

#if PLUREVO_UNICODE
PString FromUtf8(std::string_view bytes) { return Utf8ToUtf16(bytes); }
std::string ToUtf8(PStringView text) { return Utf16ToUtf8(text); }
PString FromUtf16(std::u16string_view text) { return PString(text); }
std::u16string ToUtf16(PStringView text) { return std::u16string(text); }
#else
PString FromUtf8(std::string_view bytes) { return EncodeCodePage(Utf8ToUtf16(bytes)); }
std::string ToUtf8(PStringView text) { return Utf16ToUtf8(DecodeCodePage(text)); }
PString FromUtf16(std::u16string_view text) { return EncodeCodePage(text); }
std::u16string ToUtf16(PStringView text) { return DecodeCodePage(text); }
#endif

PString FromAscii(std::string_view ascii) { return PString(ascii.begin(), ascii.end()); }

std::filesystem::path ToPath(PStringView name) { return std::filesystem::path(ToUtf8(name)); }

PString FromPath(const std::filesystem::path& path) { return FromUtf8(path.string()); }
