// The decoding of a text file's bytes.

#include <gtest/gtest.h>

#include <string>

#include "text/Encoding.h"
#include "text/TextFileCodec.h"

namespace {

#if PLUREVO_UNICODE
// The text of a file's bytes: line breaks made CR LF, the encoding found from the bytes.
// The search's decoder takes plain ASCII runs 16 bytes at a time, so the cases put
// breaks, CRs and other bytes around those block edges. Every case runs through both
// ways of decoding: the search's (text only, into kept storage) and the one with byte
// offsets that the replace run and the diff view use.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string text;
};

std::string Rep(char c, size_t n) { return std::string(n, c); }
std::u16string Wide(const std::string& utf8) { return Utf8ToUtf16(utf8); }

class DecodeText : public ::testing::TestWithParam<DecodeCase> {};

// Every byte decodes to what the system's converter makes of it, whichever code page
// the environment names (the default one comes from a table of the program's own).
TEST(CodePage, EveryByteDecodesAsTheConverterHasIt) {
    std::string all(256, '\0');
    for (int b = 0; b < 256; ++b) all[static_cast<size_t>(b)] = static_cast<char>(b);
    EXPECT_EQ(DecodeCodePageByIconv(all), DecodeCodePage(all));
    if (CodePageName() == "windows-1252") {
        EXPECT_EQ(u"\u20AC\uFFFD\u201A", DecodeCodePage("\x80\x81\x82"));
    }
}

TEST_P(DecodeText, LineBreaksBecomeCrLfAndTheEncodingIsKept) {
    const DecodeCase& c = GetParam();
    PString text;
    DecodeFileText(c.bytes, text);
    EXPECT_EQ(c.text, text);
    // Into storage that held a longer text before: the text is its first units.
    PString storage(c.text.size() + 100, u'#');
    const size_t len = DecodeFileTextInto(c.bytes, storage);
    ASSERT_LE(len, storage.size());
    EXPECT_EQ(c.text, storage.substr(0, len));
    // Told that the bytes are no UTF-8, as the worker tells after its own check.
    if (!ValidUtf8(c.bytes)) {
        PString known;
        EXPECT_EQ(c.text, known.substr(0, DecodeFileTextInto(c.bytes, known, true)));
    }
    // The offsets way: the same text, and every offset inside the bytes, in order.
    TDecodedText decoded;
    ASSERT_TRUE(DecodeTextFile(c.bytes, DetectFileEncoding(c.bytes), decoded));
    EXPECT_EQ(c.text, decoded.Text);
    ASSERT_EQ(decoded.Text.size() + 1, decoded.Offsets.size());
    for (size_t i = 0; i + 1 < decoded.Offsets.size(); ++i)
        EXPECT_LE(decoded.Offsets[i], decoded.Offsets[i + 1]) << "at " << i;
    EXPECT_LE(decoded.Offsets.back(), c.bytes.size());
}

const std::string kLine = "the quick brown fox jumps over";

INSTANTIATE_TEST_SUITE_P(
    TextFileCodec, DecodeText,
    ::testing::Values(
        DecodeCase{"LongLinesWithLf", kLine + "\n" + kLine + "\n\n" + kLine,
                   Wide(kLine + "\r\n" + kLine + "\r\n\r\n" + kLine + "\r\n")},
        DecodeCase{"CrLfAcrossABlockEdge", Rep('a', 15) + "\r\n" + Rep('b', 20) + "\r\n",
                   Wide(Rep('a', 15) + "\r\n" + Rep('b', 20) + "\r\n")},
        DecodeCase{"LfAfterCrAtABlockStart", Rep('a', 16) + "\r\n" + Rep('b', 20),
                   Wide(Rep('a', 16) + "\r\n" + Rep('b', 20) + "\r\n")},
        DecodeCase{"LoneCrInALongLine", Rep('a', 20) + "\r" + Rep('b', 20) + "\n",
                   Wide(Rep('a', 20) + "\r\n" + Rep('b', 20) + "\r\n")},
        DecodeCase{"CrCrLf", Rep('a', 20) + "\r\r\n" + Rep('b', 17),
                   Wide(Rep('a', 20) + "\r\n\r\n" + Rep('b', 17) + "\r\n")},
        DecodeCase{"RunsOfLf", "\n\n\n" + Rep('a', 20) + "\n\n" + Rep('c', 16) + "\n",
                   Wide("\r\n\r\n\r\n" + Rep('a', 20) + "\r\n\r\n" + Rep('c', 16) + "\r\n")},
        DecodeCase{
            "Utf8InsideLongAscii",
            Rep('a', 17) + "\xC3\xA9" + Rep('b', 17) + "\xE2\x82\xAC\xF0\x9F\x98\x80\n",
            Wide(Rep('a', 17) + "\xC3\xA9" + Rep('b', 17) + "\xE2\x82\xAC\xF0\x9F\x98\x80\r\n")},
        DecodeCase{"Utf8BomAndLongLines", "\xEF\xBB\xBF" + kLine + "\n" + kLine,
                   Wide(kLine + "\r\n" + kLine + "\r\n")},
        DecodeCase{"CodePageAfterLongAscii", Rep('a', 40) + "\n\xE9\n",
                   Wide(Rep('a', 40) + "\r\n") + DecodeCodePage("\xE9") + u"\r\n"},
        DecodeCase{"CodePageLongRunsAndEveryBreak",
                   Rep('a', 20) + "\r\n" + Rep('b', 17) + "\r" + Rep('c', 16) + "\n\n\xE9" +
                       Rep('d', 18) + "\xFF\r\r\n" + Rep('e', 33),
                   Wide(Rep('a', 20) + "\r\n" + Rep('b', 17) + "\r\n" + Rep('c', 16) + "\r\n\r\n") +
                       DecodeCodePage("\xE9") + Wide(Rep('d', 18)) + DecodeCodePage("\xFF") +
                       Wide("\r\n\r\n" + Rep('e', 33) + "\r\n")},
        DecodeCase{"Utf16LeWithBom",
                   std::string("\xFF\xFE"
                               "a\0\n\0\xAC\x20",
                               8),
                   u"a\r\n\u20AC\r\n"},
        DecodeCase{"Utf16BeOddLastByte", std::string("\xFE\xFF\0a\0\rb", 7), u"a\r\n"},
        DecodeCase{"MalformedUtf8AfterBomBecomesReplacement",
                   "\xEF\xBB\xBF"
                   "a\xFFz",
                   u"a\uFFFDz\r\n"},
        DecodeCase{"EmptyFile", "", u""}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
