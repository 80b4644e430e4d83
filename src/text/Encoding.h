#pragma once
// Conversions between the core's text type and the encodings around it:
// UTF-8 (file names, terminal), UTF-16 and the 8-bit code page (QString: text/QtText.h).
// All functions are pure and may run on any thread.

#include <filesystem>
#include <string>
#include <string_view>

#include "text/PString.h"

// The name of the 8-bit code page (environment PLUREVO_CODEPAGE, default "windows-1252").
const std::string& CodePageName();

// 8-bit code page <-> UTF-16. Decoding never fails (bytes the code page does not
// define map to U+FFFD). Encoding sets *ok to false when a character has no code.
std::u16string DecodeCodePage(std::string_view bytes);
std::string EncodeCodePage(std::u16string_view text, bool* ok = nullptr);

// UTF-8 <-> UTF-16. ValidUtf8 tells whether bytes are well-formed UTF-8.
std::u16string Utf8ToUtf16(std::string_view bytes);
std::string Utf16ToUtf8(std::u16string_view text);
bool ValidUtf8(std::string_view bytes);

// The core's text type <-> the rest.
PString FromUtf8(std::string_view bytes);
std::string ToUtf8(PStringView text);
PString FromUtf16(std::u16string_view text);
std::u16string ToUtf16(PStringView text);
// A literal or other ASCII text in the core's type.
PString FromAscii(std::string_view ascii);

// File names: the core's text <-> a file-system path (UTF-8 on disk).
std::filesystem::path ToPath(PStringView name);
PString FromPath(const std::filesystem::path& path);
