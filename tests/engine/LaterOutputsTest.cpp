// A file's outputs made when first asked for: each part handed out once and made again
// when asked for again, from the file as it is then.
#include <gtest/gtest.h>

#include <filesystem>

#include "EngineTestSupport.h"
#include "TempDir.h"
#include "engine/LaterOutputs.h"
#include "engine/OutputFiles.h"
#include "text/Encoding.h"

namespace {

TEST(LaterOutputs, EachPartIsHandedOutOnceAndMadeAgainWhenAskedAgain) {
    TempDir dir;
    const std::string path = dir.Write("a.txt", "x y x\nno\nx\n");
    auto maker =
        std::make_shared<const TOutputsMaker>(TFileSearcher({Item("x")}, 0), TRegexOptions());
    const TLaterOutputs later(maker, FromUtf8(path));
    EXPECT_EQ(2, later.LineCount());

    const std::string matches = later.TakeFile(0);
    const std::string records = later.TakeFile(1);
    EXPECT_EQ(3u * 8, records.size());       // three matches of item 1, 8 bytes each
    EXPECT_TRUE(later.TakeFile(2).empty());  // no such item
    EXPECT_EQ(matches, later.TakeFile(0));   // made again
    EXPECT_EQ(records, later.TakeFile(1));
    PString texts, lines;
    later.TakeTexts(texts, lines);
    EXPECT_EQ(PL("x\r\nx\r\nx\r\n"), texts);
    EXPECT_EQ(PL("x y x\r\nx\r\n"), lines);
    texts.clear();
    lines.clear();
    later.TakeTexts(texts, lines);
    EXPECT_EQ(PL("x\r\nx\r\nx\r\n"), texts);

    // The file as it is when made: once gone, what is made of it has nothing to show.
    std::filesystem::remove(path);
    EXPECT_EQ(matches, later.TakeFile(0));  // made before
    EXPECT_TRUE(later.TakeFile(0).empty());
    EXPECT_EQ(0, later.LineCount());
}

}  // namespace
