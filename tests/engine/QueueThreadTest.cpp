// The queue worker on its own: its reports, how it waits on an empty queue, the rules
// of SetActive, the queue's duplicates and the 8-bit program's block reading.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "EngineTestSupport.h"
#include "TempDir.h"
#include "engine/QueueThread.h"
#include "text/Encoding.h"

using namespace std::chrono_literals;

namespace {

struct WorkerFixture {
    TempDir temp;
    RecordingReports reports;
    std::atomic<int32_t> resultCount{0};
    TQueueThread worker;

    explicit WorkerFixture(const char* word = "x", int32_t maxMb = 0) {
        TWorkerSetup setup;
        setup.Items.push_back(Item(word));
        setup.TempDir = temp.Path();
        setup.ResultCount = &resultCount;
        setup.GenMaxFileSize = maxMb;
        // Acknowledges every matched file as the controller does.
        reports.onReport = [this](const std::string& r) {
            if (r == "QExProc;3;") ++resultCount;
        };
        worker.Baslat(&reports);
        worker.Configure(std::move(setup));
    }
    TQueueEntry Entry(const std::string& path) { return {FromUtf8(path), PL("/"), false}; }
};

TEST(QueueThread, EmptyQueueIsReportedOnceThenTheWorkerWaits) {
    WorkerFixture f;
    f.worker.SetActive(true);
    ASSERT_TRUE(f.reports.WaitFor("QExProc;5;", 5s));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(1, f.reports.Count("QExProc;5;"));

    const std::string file = f.temp.Write("in/a.txt", "x x\n");
    f.worker.AddToQueue(f.Entry(file));
    ASSERT_TRUE(f.reports.WaitFor("QExProc;3;", 5s));
    for (int i = 0; i < 500 && f.reports.Count("QExProc;5;") < 2; ++i)
        std::this_thread::sleep_for(1ms);
    std::vector<std::string> codes;  // without the 8-bit program's block reports
    for (const std::string& r : f.reports.All())
        if (r != "QExProc;1;") codes.push_back(r);
    EXPECT_EQ((std::vector<std::string>{"QExProc;5;", "QExProc;0;", "QExProc;3;", "QExProc;5;"}),
              codes);
    EXPECT_EQ(0u, f.worker.QueueLength());

    f.worker.Wake();  // the walk ended: the empty queue is reported again
    for (int i = 0; i < 500 && f.reports.Count("QExProc;5;") < 3; ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(3, f.reports.Count("QExProc;5;"));
}

TEST(QueueThread, SetActiveRules) {
    WorkerFixture f;
    f.worker.Paused = true;
    f.worker.SetActive(true);
    EXPECT_FALSE(f.worker.Active());
    f.worker.Paused = false;
    f.worker.SearchAllowed = false;
    f.worker.SetActive(true);
    EXPECT_FALSE(f.worker.Active());
    f.worker.SearchAllowed = true;
    f.worker.SetActive(true);
    EXPECT_TRUE(f.worker.Active());
    f.worker.SetActive(false);
    EXPECT_FALSE(f.worker.Active());
    EXPECT_TRUE(f.worker.WaitParked(5s));
}

TEST(QueueThread, AnEntryAlreadyWaitingIsNotQueuedAgain) {
    WorkerFixture f;
    const std::string file = f.temp.Write("a.txt", "x\n");
    EXPECT_TRUE(f.worker.AddToQueue(f.Entry(file)));
    EXPECT_FALSE(f.worker.AddToQueue(f.Entry(file)));
    TQueueEntry otherDest = f.Entry(file);
    otherDest.DestDir = PL("/elsewhere/");
    EXPECT_TRUE(f.worker.AddToQueue(otherDest));
    EXPECT_EQ(2u, f.worker.QueueLength());
    f.worker.SetActive(true);
    for (int i = 0; i < 2000 && f.reports.Count("QExProc;3;") < 2; ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(2, f.reports.Count("QExProc;3;"));
    // Once taken, the same entry may be queued again.
    EXPECT_TRUE(f.worker.AddToQueue(f.Entry(file)));
}

TEST(QueueThread, StoppingItemEmptiesTheQueueAndReportsInactive) {
    WorkerFixture f;
    f.worker.StopRequested = true;
    const std::string file = f.temp.Write("a.txt", "nothing\n");
    f.worker.AddToQueue(f.Entry(file));
    f.worker.SetActive(true);
    ASSERT_TRUE(f.reports.WaitFor("QExProc;6;", 5s));
    EXPECT_FALSE(f.worker.Active());
    EXPECT_EQ(0u, f.worker.QueueLength());
    EXPECT_EQ(0, f.reports.Count("QExProc;0;"));
}

TEST(QueueThread, MissingFileIsAReadError) {
    WorkerFixture f;
    f.worker.AddToQueue(f.Entry(f.temp.File("gone.txt")));
    f.worker.SetActive(true);
    ASSERT_TRUE(f.reports.WaitFor("QExProc;4;", 5s));
    f.worker.SetActive(false);
    ASSERT_TRUE(f.worker.WaitParked(5s));
    ASSERT_EQ(1u, f.worker.ReadErrors().size());
    EXPECT_EQ(PL("Can not reading file \"") + FromUtf8(f.temp.File("gone.txt")) + PL("\"."),
              f.worker.ReadErrors()[0]);
}

TEST(QueueThread, EightBitProgramReadsInBlocksAndHonoursTheSizeLimit) {
    WorkerFixture f("x", 1);
    const std::string small = f.temp.Write("small.txt", std::string(100000, 'x'));
    const std::string big = f.temp.Write("big.txt", std::string((1 << 20) + 1, 'x'));
    f.worker.AddToQueue(f.Entry(small));
    f.worker.AddToQueue(f.Entry(big));
    f.worker.SetActive(true);
    for (int i = 0; i < 5000 && f.reports.Count("QExProc;0;") < 2; ++i)
        std::this_thread::sleep_for(1ms);
    for (int i = 0; i < 5000 && f.worker.QueueLength() > 0; ++i) std::this_thread::sleep_for(1ms);
    f.worker.SetActive(false);
    ASSERT_TRUE(f.worker.WaitParked(10s));
    if (kUnicodeBuild) {
        // The UTF-16 program reads whole files and has no size limit.
        EXPECT_EQ(0, f.reports.Count("QExProc;1;"));
        EXPECT_EQ(2, f.reports.Count("QExProc;3;"));
    } else {
        EXPECT_EQ(4, f.reports.Count("QExProc;1;"));  // 100000 bytes in 32768-byte blocks
        EXPECT_EQ(1, f.reports.Count("QExProc;3;"));  // the big file is skipped silently
        EXPECT_EQ(0, f.reports.Count("QExProc;4;"));
    }
}

#if PLUREVO_UNICODE
// The text of a file's bytes: line breaks made CR LF, the encoding found from the bytes.
// The plain ASCII runs go 16 bytes at a time, so the cases put breaks, CRs and other
// bytes around those block edges.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string text;
};

std::string Rep(char c, size_t n) { return std::string(n, c); }
std::u16string Wide(const std::string& utf8) { return Utf8ToUtf16(utf8); }

class DecodeText : public ::testing::TestWithParam<DecodeCase> {};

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
}

const std::string kLine = "the quick brown fox jumps over";

INSTANTIATE_TEST_SUITE_P(
    QueueThread, DecodeText,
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
        DecodeCase{"EmptyFile", "", u""}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
