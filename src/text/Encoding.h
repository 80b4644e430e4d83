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
// The default code page is decoded from a table of its own (no converter module is
// loaded at start-up), any other through iconv.
std::u16string DecodeCodePage(std::string_view bytes);
std::string EncodeCodePage(std::u16string_view text, bool* ok = nullptr);
// DecodeCodePage through iconv, whatever the code page.
std::u16string DecodeCodePageByIconv(std::string_view bytes);

// UTF-8 <-> UTF-16. ValidUtf8 tells whether bytes are well-formed UTF-8.
std::u16string Utf8ToUtf16(std::string_view bytes);
std::string Utf16ToUtf8(std::u16string_view text);
bool ValidUtf8(std::string_view bytes);

// Well-formed UTF-8 read as the UTF-16 text it decodes to. Utf8CodePointAt: the code
// point of the sequence that starts at b[i]. Utf8UnitAt: the first unit of the character
// that starts at b[i] (its high surrogate when it takes two); Utf8UnitBefore: the last
// unit of the character that ends at the boundary i (its low surrogate when it takes
// two). Utf8NextUnitStart: where the unit after the one at p starts in the bytes: after
// the character, or, for a character of two units, inside it (at its second byte, which
// no match starts at).
uint32_t Utf8CodePointAt(std::string_view b, size_t i);
PChar Utf8UnitAt(std::string_view b, size_t i);
PChar Utf8UnitBefore(std::string_view b, size_t i);
size_t Utf8NextUnitStart(std::string_view b, size_t p);
// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp);

// The core's text type <-> the rest.
PString FromUtf8(std::string_view bytes);
std::string ToUtf8(PStringView text);
PString FromUtf16(std::u16string_view text);
std::u16string ToUtf16(PStringView text);
// A literal or other ASCII text in the core's type.
PString FromAscii(std::string_view ascii);

// File names: the core's text <-> a file-system path. A name is any byte string the
// kernel accepts; the pair is lossless, ToPath(FromPath(p)) == p for every p:
// - UTF-16 program: valid UTF-8 decodes as UTF-8 (a leading U+FEFF is kept), every
//   other byte b becomes the lone surrogate U+DC00 + b (U+DC80..U+DCFF) and back.
// - 8-bit program: a UTF-8 character the code page holds becomes its code-page byte;
//   every other byte b of the name (undecodable, or part of a character the code page
//   lacks) becomes kPathByteEscape followed by b.
// Every piece of code that opens, names or stores a file by its path uses this pair.
std::filesystem::path ToPath(PStringView name);
// ToPath's bytes as a plain string (no path object, whose parts are split at once), and
// the same into out, whose memory is reused: for the calls that take a name per file.
std::string NativePath(PStringView name);
void AssignNativePath(PStringView name, std::string& out);
PString FromPath(const std::filesystem::path& path);
// FromPath of a name's bytes into out, whose memory is reused.
void AssignFromPath(std::string_view bytes, PString& out);
// The 8-bit program's lead byte of a raw name byte: a byte the code page leaves
// undefined, so that no decoded character takes it.
char PathByteEscape();
// A name as people read it: every raw byte kept by FromPath shows as "\xNN"
// (lower-case hex). Exports, reports and messages show names through it; ToUtf8
// applies it too.
PString PathDisplayText(PStringView name);
