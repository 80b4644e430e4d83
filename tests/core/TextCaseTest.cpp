#include <gtest/gtest.h>

#include "text/Encoding.h"
#include "text/TextCase.h"

namespace {

TEST(TextCase, AsciiLetters) {
    for (int c = 0; c < 128; ++c) {
        const PChar ch = static_cast<PChar>(c);
        const PChar up = (c >= 'a' && c <= 'z') ? static_cast<PChar>(c - 32) : ch;
        const PChar lo = (c >= 'A' && c <= 'Z') ? static_cast<PChar>(c + 32) : ch;
        EXPECT_EQ(UpperChar(ch), up) << c;
        EXPECT_EQ(LowerChar(ch), lo) << c;
    }
}

TEST(TextCase, NonAsciiLettersOfTheCodePage) {
    // Latin-1 letters exist in both programs (the default code page holds them).
    const PString lower = FromUtf8("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA9\xC3\xB8");  // äöüéø
    const PString upper = FromUtf8("\xC3\x84\xC3\x96\xC3\x9C\xC3\x89\xC3\x98");  // ÄÖÜÉØ
    EXPECT_EQ(UpperCopy(lower), upper);
    EXPECT_EQ(LowerCopy(upper), lower);
    // ß has no single upper-case letter here; ÷ and × are no letters.
    const PString same = FromUtf8("\xC3\x9F\xC3\xB7\xC3\x97");
    EXPECT_EQ(UpperCopy(same), same);
    EXPECT_EQ(LowerCopy(same), same);
    // ÿ becomes Ÿ, which windows-1252 holds at 0x9F.
    EXPECT_EQ(UpperCopy(FromUtf8("\xC3\xBF")), FromUtf8("\xC5\xB8"));
}

TEST(TextCase, LengthNeverChanges) {
    PString all;
    for (unsigned u = 0; u < (kUnicodeBuild ? 0x10000u : 0x100u); ++u)
        all.push_back(static_cast<PChar>(u));
    PString up = all;
    UpperInPlace(up);
    EXPECT_EQ(up.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(up[i], UpperChar(all[i])) << i;
    EXPECT_EQ(LowerCopy(all).size(), all.size());
}

#if PLUREVO_UNICODE
TEST(TextCase, UnicodeOnlyLetters) {
    EXPECT_EQ(UpperCopy(u"\u03B1\u03B2\u0436\u0131"), u"\u0391\u0392\u0416I");
    EXPECT_EQ(LowerCopy(u"\u0391\u0392\u0416"), u"\u03B1\u03B2\u0436");
    // Surrogate halves are left alone: the string keeps its units.
    const PString emoji = u"x\U0001F600y";
    EXPECT_EQ(UpperCopy(emoji), u"X\U0001F600Y");
}
#endif

}  // namespace
