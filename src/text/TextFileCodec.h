#pragma once
// A text file's bytes as the search reads them, and the way back. One set of decoding
// rules serves the search (the text alone, into storage kept from file to file), the
// views and the replace run (the text with, for every character, the byte offset it
// came from, so that replacements can be put into the original bytes and every other
// byte stays as it was). Pure functions, any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/PString.h"

enum class TFileEncoding {
    CodePage,  // 8-bit text of the code page
    Utf8,      // UTF-8 without a byte-order mark
    Utf8Bom,
    Utf16LE,  // with its byte-order mark
    Utf16BE,
};

// How the search reads bytes: a UTF-16 (either order) or UTF-8 byte-order mark selects
// that encoding; otherwise valid UTF-8 is UTF-8 (the 8-bit program: only when it holds
// a byte above 127); otherwise the code page.
TFileEncoding DetectFileEncoding(std::string_view bytes);
// The encoding a byte-order mark at the start selects; CodePage when there is none.
TFileEncoding BomEncoding(std::string_view bytes);

// The searched text of a file and where each of its characters lies in the bytes.
struct TDecodedText {
    TFileEncoding Encoding = TFileEncoding::CodePage;
    // UTF-16 program: the decoded text with every line break (CR LF, lone LF, lone CR)
    // made CR LF and a last line break added when missing. 8-bit program: the bytes.
    PString Text;
    // Offsets[i]: byte offset of Text[i]; Offsets[Text.size()]: the end of the text's
    // bytes. A CR put before a lone LF has the LF's offset, an LF put after a lone CR
    // and the added last break have the offset after the CR / the end. Empty in the
    // 8-bit program, where the offset of a character is its index.
    std::vector<uint32_t> Offsets;

    size_t ByteOffset(size_t index) const { return Offsets.empty() ? index : Offsets[index]; }
};

// Decodes bytes in the given encoding (DetectFileEncoding gives the search's choice).
// Bytes longer than 4 GiB cannot be mapped: false.
bool DecodeTextFile(std::string_view bytes, TFileEncoding encoding, TDecodedText& out);

#if PLUREVO_UNICODE
// The text of a file's bytes as the search reads it: the encoding DetectFileEncoding
// chooses and the text DecodeTextFile makes, without the offsets, into storage kept from
// file to file: the text is the first units of storage (the returned length); storage
// only grows. notUtf8: raw is known to be no well-formed UTF-8 (ValidUtf8 said so), and
// without a byte-order mark it is decoded in the code page at once.
size_t DecodeFileTextInto(std::string_view raw, PString& storage, bool notUtf8 = false);
// The same into a text of its own.
void DecodeFileText(std::string_view raw, PString& text);
#endif

// Appends text in the file's encoding to out (no byte-order mark). False, with out
// unchanged, when a character cannot be written in it (a character the code page
// lacks, a lone surrogate; in the 8-bit program any text for a UTF-16 file).
bool EncodeForFile(PStringView text, TFileEncoding encoding, std::string& out);

// The line break of the line that holds index in the decoded text: "\r\n", "\n" or
// "\r"; the last line without one takes the file's first break; "" when the file has
// no line break at all.
PString LineBreakAt(const TDecodedText& decoded, size_t index);

// text with each of its line breaks (CR LF, lone LF, lone CR) made lineBreak; text
// itself when lineBreak is empty.
PString WithLineBreaks(PStringView text, PStringView lineBreak);

// A short name of the encoding for messages: "UTF-8", "UTF-16LE", the code page's name.
std::string EncodingName(TFileEncoding encoding);
