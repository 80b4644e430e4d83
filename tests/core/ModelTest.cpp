/*
 * Checks the search model's data types on their own: the word list, the word flags and their index
 * forms, default settings, the source file list and the loading of binary match records. Each test
 * builds its own objects and shares no state with the others. Most work in memory; the match
 * record test writes a real file into a temporary directory and reads it back.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "model/AppDefRec.h"
#include "model/MatchRec.h"
#include "model/SrcFileSelRec.h"
#include "model/WordObj.h"

TEST(WordList, EmptySearchTextIsRejected) {
    TWordList list;
    TWordObj item;
    EXPECT_FALSE(list.Add(item, pmMultiSearch));
    EXPECT_EQ(list.Count(), 0);
}

TEST(WordList, SingleModesHoldOneItem) {
    // In both single modes a second Add succeeds but replaces the held item, so the count stays 1.
    for (int mode : {pmSingleSearch, pmSingleReplace}) {
        TWordList list;
        TWordObj a, b;
        a.SearchText = PL("first");
        b.SearchText = PL("second");
        ASSERT_TRUE(list.Add(a, mode));
        ASSERT_TRUE(list.Add(b, mode));
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list[0].SearchText, PL("second"));
    }
    TWordList multi;
    TWordObj a;
    a.SearchText = PL("x");
    // Multi modes do not filter duplicates: the same item added twice counts as two.
    multi.Add(a, pmMultiReplace);
    multi.Add(a, pmMultiReplace);
    EXPECT_EQ(multi.Count(), 2);
}

TEST(WordList, RemoveShiftsLaterItemsDown) {
    TWordList list;
    for (const PChar* t : {PL("a"), PL("b"), PL("c")}) {
        TWordObj w;
        w.SearchText = t;
        list.Add(w, pmMultiSearch);
    }
    list.Remove(1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1].SearchText, PL("c"));
    // After the removal the list is a, c, so moving index 1 to 0 puts c first.
    list.Move(1, 0);
    EXPECT_EQ(list[0].SearchText, PL("c"));
}

struct OnMatchedCase {
    const char* name;
    bool once, stopAfter, starter, stopper;
    int expected;
};

class OnMatchedReadBack : public ::testing::TestWithParam<OnMatchedCase> {};

// Several flags can be set at once, but the index is a single value, so the table fixes which
// combination wins. Once with starter gives 1, and starter with stopper gives 4.
TEST_P(OnMatchedReadBack, Precedence) {
    const auto& c = GetParam();
    TWordObj w;
    w.OncePerFile = c.once;
    w.StopAfterFirstFile = c.stopAfter;
    w.SearchStarter = c.starter;
    w.SearchStopper = c.stopper;
    EXPECT_EQ(OnMatchedIndex(w), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, OnMatchedReadBack,
    ::testing::Values(OnMatchedCase{"None", false, false, false, false, 0},
                      OnMatchedCase{"Once", true, false, false, false, 1},
                      OnMatchedCase{"StopAfter", false, true, false, false, 2},
                      OnMatchedCase{"OnceAndStop", true, true, false, false, 3},
                      OnMatchedCase{"StarterAndStopper", false, false, true, true, 4},
                      OnMatchedCase{"Stopper", false, false, false, true, 5},
                      OnMatchedCase{"OnceBeatsStarter", true, false, true, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Setting an index and reading it back must agree for all six match actions and all three
// requirement choices, so neither mapping can change alone.
TEST(OnMatched, SetThenReadBackRoundTrips) {
    for (int i = 0; i < 6; ++i) {
        TWordObj w;
        SetOnMatchedIndex(w, i);
        EXPECT_EQ(OnMatchedIndex(w), i);
    }
    for (int i = 0; i < 3; ++i) {
        TWordObj w;
        SetRequirementIndex(w, i);
        EXPECT_EQ(RequirementIndex(w), i);
    }
    TWordObj both;
    // Conflicting flags still resolve to one index, 1.
    both.MatchRequired = both.NoMatchRequired = true;
    EXPECT_EQ(RequirementIndex(both), 1);
}

TEST(WordDefaults, TakeCaseKeepCaseAndRegexFromSettings) {
    TAppDefRec d = DefaultAppDefRec();
    d.CaseSensChk = true;
    d.KeepCaseDefault = true;
    d.RegExUseChk = true;
    TWordObj w = NewWordDefaults(d);
    EXPECT_TRUE(w.CaseSensitive);
    EXPECT_TRUE(w.KeepCase);
    EXPECT_TRUE(w.RegularExpression);
    // The OR is false only if all four flags are off.
    EXPECT_FALSE(w.WholeWordsOnly || w.OncePerFile || w.SearchStarter || w.MatchRequired);
    EXPECT_EQ(w.CsvSeparator, PL(";"));
    EXPECT_EQ(w.ScopeKind, scNormal);
}

TEST(AppDefaults, WordDelimitersAreTheFixed36) {
    PString d = DefaultWordDelimiters();
    ASSERT_EQ(d.size(), 36u);
    EXPECT_EQ(d.front(), PChar(' '));
    // PChar may be a signed type, so it goes through its unsigned counterpart first; widening a
    // negative value directly would sign-extend and not equal 0xB4.
    EXPECT_EQ(static_cast<unsigned>(static_cast<std::make_unsigned_t<PChar>>(d[31])), 0xB4u);
    EXPECT_EQ(d.substr(34), PL("\r\n"));
    EXPECT_EQ(d.find(PChar('\t')), PString::npos);
}

TEST(SrcFileList, NegativeOrOutOfRangeIndexAppends) {
    TSrcFileList list;
    TSrcFileSelRec r;
    r.SourceDir = PL("/a/");
    EXPECT_EQ(list.AddOrUpdate(-1, r), 0);
    // Index 7 is past the end of a one-item list, so the record is appended and its actual index,
    // 1, is returned. Index 0 below exists and is overwritten, leaving the count at 2.
    EXPECT_EQ(list.AddOrUpdate(7, r), 1);
    r.SourceDir = PL("/b/");
    EXPECT_EQ(list.AddOrUpdate(0, r), 0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0].SourceDir, PL("/b/"));
}

TEST(MatchRecords, TwentyFourBytesLoadAsThreeMatches) {
    TempDir dir;
    std::string name = dir.File("sf.tmp");
    {
        std::ofstream f(name, std::ios::binary);
        // Three records of two little-endian 32-bit integers, 8 bytes each. The bytes 0, 1, 0, 0
        // in the last one read as 256, which exposes a wrong byte order. The inner scope closes
        // the stream, flushing the data before it is loaded.
        const unsigned char bytes[24] = {1, 0, 0, 0, 3, 0, 0, 0, 10, 0, 0, 0,
                                         1, 0, 0, 0, 0, 1, 0, 0, 2,  0, 0, 0};
        f.write(reinterpret_cast<const char*>(bytes), 24);
    }
    auto recs = LoadMatchRecords(name);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0], (TMatchRec{1, 3}));
    EXPECT_EQ(recs[2], (TMatchRec{256, 2}));
    // A file that does not exist yields an empty list.
    EXPECT_TRUE(LoadMatchRecords(dir.File("missing.tmp")).empty());
}
