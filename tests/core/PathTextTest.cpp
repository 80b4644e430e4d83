// File names as the kernel holds them (any bytes but "/" and NUL) through the core's
// text and back: every byte string comes back unchanged, two names never share a text,
// and raw bytes show as "\xNN".

#include <gtest/gtest.h>

#include <QFile>
#include <QUrl>
#include <map>
#include <string>

#include "TempDir.h"
#include "text/Encoding.h"
#include "text/QtText.h"

namespace {

struct NameCase {
    const char* label;
    std::string bytes;
};

const NameCase kNames[] = {
    {"Ascii", "name.txt"},
    {"Utf8Letters", "\xC3\xA9t\xC3\xA9.txt"},                 // été
    {"Cyrillic", "\xD0\xB4\xD0\xB0.txt"},                       // да
    {"FourByteCharacter", "\xF0\x9F\x98\x80.txt"},              // an emoji
    {"LeadingByteOrderMark", "\xEF\xBB\xBFname.txt"},
    {"InvalidLeadBytes", "\xFF\xFE" "bad.txt"},
    {"LoneContinuation", "a\x80z"},
    {"OverlongSlash", "\xC0\xAF"},
    {"EncodedSurrogate", "\xED\xA0\x80x"},
    {"TruncatedSequence", "x\xE2\x82"},
    {"Latin1Byte", "caf\xE9"},
    {"EscapeLikeText", "\\xff"},
    {"AllHighBytes", std::string("\x80\x81\x8D\x8F\x90\x9D\xA0\xC2\xE9\xFF")},
};

TEST(PathText, EveryNameComesBackByteForByte) {
    std::map<PString, std::string> seen;
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.label);
        const PString text = FromPath(c.bytes);
        EXPECT_EQ(c.bytes, ToPath(text).native());
        // Two names never meet in one text (the walker would read one twice).
        const auto [at, added] = seen.emplace(text, c.bytes);
        EXPECT_TRUE(added) << "same text as " << at->second;
        // A whole path converts like its parts joined.
        EXPECT_EQ(FromPath("/d/" + c.bytes + "/e"), PL("/d/") + text + PL("/e"));
    }
}

TEST(PathText, ReadableNamesStayReadable) {
    EXPECT_EQ(FromUtf8("\xC3\xA9t\xC3\xA9.txt"), FromPath("\xC3\xA9t\xC3\xA9.txt"));
    if constexpr (kUnicodeBuild) {
        EXPECT_EQ(u"\uFEFFname.txt", FromPath("\xEF\xBB\xBFname.txt"));
        EXPECT_EQ(u"\xDCFF\xDCFE" u"bad", FromPath("\xFF\xFE" "bad"));
    }
}

TEST(PathText, RawBytesShowAsHexEscapes) {
    EXPECT_EQ("\\xff\\xfebad.txt", ToUtf8(PathDisplayText(FromPath("\xFF\xFE" "bad.txt"))));
    EXPECT_EQ("\\xff\\xfebad.txt", ToUtf8(FromPath("\xFF\xFE" "bad.txt")));
    EXPECT_EQ("a\\x80z", ToUtf8(FromPath("a\x80z")));
    EXPECT_EQ("\xC3\xA9t\xC3\xA9", ToUtf8(FromPath("\xC3\xA9t\xC3\xA9")));
}

// Qt's file classes get such names byte for byte: a URL for the desktop, a file opened
// for reading.
TEST(PathText, QtFileClassesGetTheExactBytes) {
    const PString name = FromPath(std::string("/t/\xFF\xFE b\xEF\xBB\xBF.txt"));
    EXPECT_EQ("file:///t/%FF%FE%20b%EF%BB%BF.txt", FileUrl(name).toEncoded().toStdString());

    TempDir dir;
    const std::string raw = dir.Write("\xFF\xFE" "bad.txt", "raw");
    dir.Write("\xEF\xBF\xBD\xEF\xBF\xBD" "bad.txt", "replacement characters");
    QFile file;
    ASSERT_TRUE(OpenFileByName(file, FromPath(raw)));
    EXPECT_EQ("raw", file.readAll().toStdString());
    QFile missing;
    EXPECT_FALSE(OpenFileByName(missing, FromPath(dir.File("missing.txt"))));
}

}  // namespace
