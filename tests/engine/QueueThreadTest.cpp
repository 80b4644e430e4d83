// The queue worker on its own: its reports, how it waits on an empty queue, activation,
// the queue's duplicates, a stopping item and the 8-bit program's block reading.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <span>
#include <thread>

#include "EngineTestSupport.h"
#include "TempDir.h"
#include "engine/QueueThread.h"
#include "text/Encoding.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct WorkerFixture {
    TempDir temp;
    RecordingReports reports;
    std::atomic<int32_t> resultCount{0};
    TQueueThread worker;

    explicit WorkerFixture(const char* word = "x", int32_t maxMb = 0, bool stopping = false) {
        TWorkerSetup setup;
        setup.Items.push_back(Item(word));
        setup.Items.back().StopAfterFirstFile = stopping;
        setup.RunNo = 7;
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
    f.worker.Activate();
    ASSERT_TRUE(f.reports.WaitFor("QExProc;5;", 30s));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(1, f.reports.Count("QExProc;5;"));

    const std::string file = f.temp.Write("in/a.txt", "x x\n");
    f.worker.AddToQueue(f.Entry(file));
    ASSERT_TRUE(f.reports.WaitFor("QExProc;3;", 30s));
    ASSERT_TRUE(f.reports.WaitForCount("QExProc;5;", 2, 30s));
    std::vector<std::string> codes;  // without the 8-bit program's block reports
    for (const std::string& r : f.reports.All())
        if (r != "QExProc;1;") codes.push_back(r);
    EXPECT_EQ((std::vector<std::string>{"QExProc;5;", "QExProc;0;", "QExProc;3;", "QExProc;5;"}),
              codes);
    EXPECT_EQ(0u, f.worker.QueueLength());

    f.worker.Wake();  // the walk ended: the empty queue is reported again
    ASSERT_TRUE(f.reports.WaitForCount("QExProc;5;", 3, 30s));
    EXPECT_EQ(3, f.reports.Count("QExProc;5;"));
}

TEST(QueueThread, AFileWithMatchesIsReportedAsOneValue) {
    WorkerFixture f;
    const std::string file = f.temp.Write("in/a.txt", "x y x\nno\nx\n");
    f.worker.AddToQueue({FromUtf8(file), PL("/out/"), false});
    f.worker.Activate();
    ASSERT_TRUE(f.reports.WaitFor("QExProc;3;", 30s));
    const std::vector<TFileDone> done = f.reports.Done();
    ASSERT_EQ(1u, done.size());
    const TFileDone& d = done[0];
    EXPECT_EQ(FromUtf8(file), d.FileName);
    EXPECT_EQ(FromUtf8(file), d.TextPath);
    EXPECT_EQ(PL("/out/"), d.DestDir);
    EXPECT_FALSE(d.ByFileName);
    EXPECT_FALSE(d.Converted);
    EXPECT_FALSE(d.StopsRun);
    EXPECT_EQ(0, d.FileNo);
    EXPECT_EQ(7, d.RunNo);
    EXPECT_EQ(3, d.MatchTotal);
    EXPECT_EQ(2, d.MatchesLineCount);  // the two lines that hold a match
    // The files go to the disk on the writer's thread; readers wait for it.
    ASSERT_TRUE(f.worker.Outputs().WaitIdle(30s));
    EXPECT_TRUE(std::filesystem::exists(d.MatchesFile));
    EXPECT_EQ(PL("x\r\nx\r\nx\r\n"), d.MatchedTexts);
    EXPECT_TRUE(f.reports.Failed().empty());
}

TEST(QueueThread, AnInactiveWorkerTakesNoFile) {
    WorkerFixture f;
    const std::string file = f.temp.Write("a.txt", "x\n");
    f.worker.AddToQueue(f.Entry(file));
    EXPECT_FALSE(f.worker.Active());
    EXPECT_TRUE(f.worker.WaitParked(5s));
    EXPECT_EQ(0, f.reports.Count("QExProc;0;"));
    f.worker.Activate();
    f.worker.Activate();  // no effect while active
    EXPECT_TRUE(f.worker.Active());
    ASSERT_TRUE(f.reports.WaitFor("QExProc;3;", 30s));
    f.worker.Deactivate();
    EXPECT_FALSE(f.worker.Active());
    EXPECT_TRUE(f.worker.WaitParked(5s));
    EXPECT_EQ(1, f.reports.Count("QExProc;0;"));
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
    f.worker.Activate();
    ASSERT_TRUE(f.reports.WaitForCount("QExProc;3;", 2, 30s));
    EXPECT_EQ(2, f.reports.Count("QExProc;3;"));
    // Once taken, the same entry may be queued again.
    EXPECT_TRUE(f.worker.AddToQueue(f.Entry(file)));
}

// Batches keep their order and drop the entries already waiting, also those repeated
// inside one batch; the table of waiting entries survives growth, entries taken off it
// and a cleared queue.
TEST(QueueThread, BatchesQueueEachWaitingEntryOnceInOrder) {
    WorkerFixture f;
    const std::string folder = f.temp.Path().string() + "/";  // the files do not exist
    auto entry = [&](int i) { return f.Entry(folder + "f" + std::to_string(i)); };
    constexpr int kFiles = 1500;
    std::vector<std::string> order;
    size_t queued = 0;
    for (int start = 0; start < kFiles; start += 100) {
        std::vector<TQueueEntry> batch;
        for (int i = start; i < start + 100; ++i) {
            batch.push_back(entry(i));
            order.push_back(folder + "f" + std::to_string(i));
        }
        batch.push_back(entry(start));                     // repeated in the batch
        if (start > 0) batch.push_back(entry(start - 1));  // waiting from the last one
        queued += f.worker.AddToQueue(batch);
    }
    EXPECT_EQ(static_cast<size_t>(kFiles), queued);
    EXPECT_EQ(static_cast<size_t>(kFiles), f.worker.QueueLength());
    TQueueEntry otherDest = entry(7);
    otherDest.DestDir = PL("/elsewhere/");
    EXPECT_TRUE(f.worker.AddToQueue(otherDest));  // the same path, another destination
    order.push_back(folder + "f7");

    f.worker.Activate();
    ASSERT_TRUE(f.reports.WaitForCount("QExProc;4;", kFiles + 1, 60s));
    std::vector<std::string> failed;
    for (const TReadError& e : f.reports.Failed()) failed.push_back(ToUtf8(e.Path));
    EXPECT_EQ(order, failed);
    f.worker.Deactivate();
    ASSERT_TRUE(f.worker.WaitParked(10s));

    // Taken entries may come again; a cleared queue forgets its entries.
    std::vector<TQueueEntry> again;
    for (int i = 0; i < kFiles; ++i) again.push_back(entry(i));
    EXPECT_EQ(static_cast<size_t>(kFiles), f.worker.AddToQueue(again));
    f.worker.ClearQueue();
    EXPECT_EQ(0u, f.worker.QueueLength());
    EXPECT_TRUE(f.worker.AddToQueue(entry(3)));
    EXPECT_FALSE(f.worker.AddToQueue(entry(3)));
}

// The queue gives the memory of the entries that left it back through the batches it
// takes: a batch whose entries are filled again (shorter paths and destinations after
// longer ones) queues exactly what it holds now, and only its first entries when a span
// names fewer.
TEST(QueueThread, ABatchFilledAgainQueuesExactlyWhatItHolds) {
    WorkerFixture f;
    const std::string longDir = f.temp.Path().string() + "/a-rather-long-folder-name-for-the-test/";
    std::vector<TQueueEntry> batch(3);
    auto fill = [&](size_t i, const std::string& file, const PString& dest) {
        batch[i].FileName = FromUtf8(file);
        batch[i].DestDir = dest;
        batch[i].ByFileName = false;
    };
    auto runBatch = [&](size_t count, size_t expectedTotal) {
        EXPECT_EQ(count, f.worker.AddToQueue(std::span(batch.data(), count), 1));
        f.worker.Activate();
        EXPECT_TRUE(f.reports.WaitForCount("QExProc;3;", static_cast<int>(expectedTotal), 30s));
        f.worker.Deactivate();
        EXPECT_TRUE(f.worker.WaitParked(10s));
    };
    for (int round = 0; round < 2; ++round) {  // the second round takes back round one's memory
        fill(0, f.temp.Write("a-rather-long-folder-name-for-the-test/first-" +
                                 std::to_string(round) + ".txt", "x\n"),
             PL("/a/long/destination/folder/of/round/one/"));
        fill(1, f.temp.Write("a-rather-long-folder-name-for-the-test/second-" +
                                 std::to_string(round) + ".txt", "x\n"),
             PL("/another/long/destination/folder/"));
        runBatch(2, 2 * (round + 1));
    }
    fill(0, f.temp.Write("s/1.txt", "x\n"), PL("/d/"));
    fill(1, f.temp.Write("s/2.txt", "x\n"), PL("/e/"));
    fill(2, f.temp.Write("s/3.txt", "x\n"), PL("/f/"));
    runBatch(2, 6);  // the third entry is not part of the span

    const std::vector<TFileDone> done = f.reports.Done();
    ASSERT_EQ(6u, done.size());
    EXPECT_EQ(longDir + "first-0.txt", ToUtf8(done[0].FileName));
    EXPECT_EQ(longDir + "second-1.txt", ToUtf8(done[3].FileName));
    EXPECT_EQ(PL("/another/long/destination/folder/"), done[3].DestDir);
    EXPECT_EQ(f.temp.Path().string() + "/s/1.txt", ToUtf8(done[4].FileName));
    EXPECT_EQ(PL("/d/"), done[4].DestDir);
    EXPECT_EQ(f.temp.Path().string() + "/s/2.txt", ToUtf8(done[5].FileName));
    EXPECT_EQ(PL("/e/"), done[5].DestDir);
    EXPECT_EQ(0u, f.worker.QueueLength());
}

// Entries of one walk (an origin) are queued without looking them up among each other;
// an entry of another origin, or of none, is still refused while an identical one waits,
// also one queued before the second origin came; once the queue has drained the next
// walk starts afresh.
TEST(QueueThread, EntriesOfOtherOriginsAreLookedUpAmongTheWaitingOnes) {
    WorkerFixture f;
    const std::string folder = f.temp.Path().string() + "/";  // the files do not exist
    auto entry = [&](int i) { return f.Entry(folder + "f" + std::to_string(i)); };
    auto batch = [&](int from, int to) {
        std::vector<TQueueEntry> b;
        for (int i = from; i < to; ++i) b.push_back(entry(i));
        return b;
    };
    auto first = batch(0, 50), second = batch(50, 100);
    EXPECT_EQ(50u, f.worker.AddToQueue(first, 1));
    EXPECT_EQ(50u, f.worker.AddToQueue(second, 1));
    auto overlap = batch(90, 120);  // another source over the same folder
    EXPECT_EQ(20u, f.worker.AddToQueue(overlap, 2));
    auto again = batch(0, 10);
    EXPECT_EQ(0u, f.worker.AddToQueue(again, 1));  // looked up now that two origins wait
    EXPECT_FALSE(f.worker.AddToQueue(entry(5)));
    auto fresh = batch(120, 130);
    EXPECT_EQ(10u, f.worker.AddToQueue(fresh, 3));
    EXPECT_EQ(130u, f.worker.QueueLength());

    f.worker.Activate();
    ASSERT_TRUE(f.reports.WaitForCount("QExProc;4;", 130, 60s));
    std::vector<std::string> failed, expected;
    for (const TReadError& e : f.reports.Failed()) failed.push_back(ToUtf8(e.Path));
    for (int i = 0; i < 130; ++i) expected.push_back(folder + "f" + std::to_string(i));
    EXPECT_EQ(expected, failed);
    f.worker.Deactivate();
    ASSERT_TRUE(f.worker.WaitParked(10s));

    auto next = batch(0, 20);
    EXPECT_EQ(20u, f.worker.AddToQueue(next, 4));
    auto other = batch(10, 30);
    EXPECT_EQ(10u, f.worker.AddToQueue(other, 5));
    EXPECT_FALSE(f.worker.AddToQueue(entry(25)));
    EXPECT_EQ(30u, f.worker.QueueLength());
}
// Files are opened through their folder's descriptor: once the worker has read a file of
// a folder, the folder's other files are read from that folder even after it is renamed;
// a folder renamed before the worker reaches it makes its files unreadable, as by path.
TEST(QueueThread, AFolderRenamedWhileItsFilesAreReadKeepsThem) {
    WorkerFixture f;
    const std::string a1 = f.temp.Write("dirA/a1.txt", "x\n");
    const std::string a2 = f.temp.Write("dirA/a2.txt", "x x\n");
    const std::string b1 = f.temp.Write("dirB/b1.txt", "x\n");
    int taken = 0;
    f.reports.onReport = [&](const std::string& r) {
        if (r == "QExProc;3;") ++f.resultCount;
        if (r == "QExProc;0;" && ++taken == 2) {  // a2 is next to be read
            fs::rename(f.temp.Path() / "dirA", f.temp.Path() / "dirA2");
            fs::rename(f.temp.Path() / "dirB", f.temp.Path() / "dirB2");
        }
    };
    for (const std::string& file : {a1, a2, b1}) f.worker.AddToQueue(f.Entry(file));
    f.worker.Activate();
    ASSERT_TRUE(f.reports.WaitFor("QExProc;4;", 30s));
    f.worker.Deactivate();
    ASSERT_TRUE(f.worker.WaitParked(10s));
    const std::vector<TFileDone> done = f.reports.Done();
    ASSERT_EQ(2u, done.size());
    EXPECT_EQ(FromUtf8(a2), done[1].FileName);
    EXPECT_EQ(2, done[1].MatchTotal);
    const std::vector<TReadError> failed = f.reports.Failed();
    ASSERT_EQ(1u, failed.size());
    EXPECT_EQ(FromUtf8(b1), failed[0].Path);
    EXPECT_EQ(PL("No such file or directory"), failed[0].Reason);
}

// A file that grows while it is read is read to its size when the buffer filled plus one
// block, not after the writer. The 8-bit program reports each block, so the file grows
// by a block at every report.
TEST(QueueThread, AFileGrowingWhileReadEndsAtItsSizePlusABlock) {
    if (kUnicodeBuild) GTEST_SKIP() << "the UTF-16 program reports no blocks to grow a file at";
    WorkerFixture f;
    constexpr size_t kStart = 512 * 1024, kBlock = 32768, kBeyond = 65536;
    // Lines of 64 bytes, one match each.
    const std::string line = "x" + std::string(62, ' ') + "\n";
    std::string text;
    for (size_t i = 0; i < kStart / line.size(); ++i) text += line;
    const std::string file = f.temp.Write("growing.txt", text);
    std::string more;
    for (size_t i = 0; i < kBlock / line.size(); ++i) more += line;
    int blocks = 0;
    f.reports.onReport = [&](const std::string& r) {
        if (r == "QExProc;3;") ++f.resultCount;
        if (r == "QExProc;1;" && ++blocks < 10000) {
            std::ofstream(file, std::ios::app | std::ios::binary) << more;
        }
    };
    f.worker.AddToQueue(f.Entry(file));
    f.worker.Activate();
    ASSERT_TRUE(f.reports.WaitFor("QExProc;3;", 60s));
    f.worker.Deactivate();
    ASSERT_TRUE(f.worker.WaitParked(10s));
    const std::vector<TFileDone> done = f.reports.Done();
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(static_cast<int32_t>((kStart + kBeyond) / line.size()), done[0].MatchTotal);
    EXPECT_EQ(static_cast<int>((kStart + kBeyond) / kBlock), blocks);
}

TEST(QueueThread, StoppingItemEmptiesTheQueueAndReportsInactive) {
    WorkerFixture f("x", 0, true);
    const std::string first = f.temp.Write("a.txt", "x\n");
    const std::string second = f.temp.Write("b.txt", "x\n");
    f.worker.AddToQueue(f.Entry(first));
    f.worker.AddToQueue(f.Entry(second));
    f.worker.Activate();
    ASSERT_TRUE(f.reports.WaitFor("QExProc;6;", 30s));
    EXPECT_FALSE(f.worker.Active());
    EXPECT_EQ(0u, f.worker.QueueLength());
    EXPECT_EQ(1, f.reports.Count("QExProc;0;"));  // the second file is never taken
    const std::vector<TFileDone> done = f.reports.Done();
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(FromUtf8(first), done[0].FileName);
    EXPECT_TRUE(done[0].StopsRun);
}

TEST(QueueThread, MissingFileIsAReadError) {
    WorkerFixture f;
    f.worker.AddToQueue(f.Entry(f.temp.File("gone.txt")));
    f.worker.Activate();
    ASSERT_TRUE(f.reports.WaitFor("QExProc;4;", 30s));
    f.worker.Deactivate();
    ASSERT_TRUE(f.worker.WaitParked(5s));
    const std::vector<TReadError> failed = f.reports.Failed();
    ASSERT_EQ(1u, failed.size());
    EXPECT_EQ(FromUtf8(f.temp.File("gone.txt")), failed[0].Path);
    EXPECT_EQ(PL("No such file or directory"), failed[0].Reason);
}

TEST(QueueThread, EightBitProgramReadsInBlocksAndHonoursTheSizeLimit) {
    WorkerFixture f("x", 1);
    const std::string small = f.temp.Write("small.txt", std::string(100000, 'x'));
    const std::string big = f.temp.Write("big.txt", std::string((1 << 20) + 1, 'x'));
    f.worker.AddToQueue(f.Entry(small));
    f.worker.AddToQueue(f.Entry(big));
    f.worker.Activate();
    // The worker reports its empty queue once both files are behind it.
    ASSERT_TRUE(f.reports.WaitFor("QExProc;5;", 60s));
    EXPECT_EQ(2, f.reports.Count("QExProc;0;"));
    f.worker.Deactivate();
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

// A file too large to hold is named as unreadable without being read (a sparse file of
// 3 GiB costs no disk); a file of /proc, which says it is empty, is read to its end.
TEST(QueueThread, TooLargeFileIsUnreadableAndProcFilesEnd) {
    WorkerFixture f("x");
    const std::string huge = f.temp.Write("huge.txt", "x");
    {
        const int fd = ::open(huge.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(0, ::ftruncate(fd, off_t{3} << 30));
        ::close(fd);
    }
    const std::string small = f.temp.Write("small.txt", "x\n");
    f.worker.AddToQueue(f.Entry(huge));
    f.worker.AddToQueue(f.Entry("/proc/self/status"));
    f.worker.AddToQueue(f.Entry(small));
    f.worker.Activate();
    ASSERT_TRUE(f.reports.WaitFor("QExProc;5;", 60s));
    f.worker.Deactivate();
    ASSERT_TRUE(f.worker.WaitParked(10s));
    const std::vector<TReadError> failed = f.reports.Failed();
    ASSERT_EQ(1u, failed.size());
    EXPECT_EQ(FromUtf8(huge), failed[0].Path);
    EXPECT_NE(PString::npos, failed[0].Reason.find(PL("too large")));
    // small.txt and /proc/self/status (its "ctxt" lines).
    EXPECT_EQ(2, f.reports.Count("QExProc;3;"));
    EXPECT_EQ(3, f.reports.Count("QExProc;0;"));
}

}  // namespace

namespace {

struct ConversionCase {
    const char* name;
    const char* file;
    bool pdf, ole;
    int code;
};

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, CodeFollowsTheExtensionAndTheSettings) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(c.code, ConversionCode(FromUtf8(c.file), c.pdf, c.ole));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Conversion,
    ::testing::Values(ConversionCase{"Pdf", "/d/a.PDF", true, false, wcConvertPdf},
                      ConversionCase{"PdfOff", "/d/a.pdf", false, true, 0},
                      ConversionCase{"Excel", "/d/Book.xlsx", false, true, wcConvertExcel},
                      ConversionCase{"Word", "/d/a.DocX", false, true, wcConvertWord},
                      ConversionCase{"LastExtensionOnly", "/d/a.rtf.txt", true, true, 0},
                      ConversionCase{"HiddenNameHasNoExtension", "/d/.pdf", true, true, 0},
                      ConversionCase{"FolderDotIsNoExtension", "/d.pdf/readme", true, true, 0},
                      ConversionCase{"NoPath", "x.wps", true, true, wcConvertWord},
                      ConversionCase{"BothOff", "/d/a.pdf", false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Files ever larger than the one before make the reading buffer grow while a file is
// read; the bytes read before the growth, and a smaller file read after a large one,
// keep their exact counts.
TEST(QueueThread, FilesOfGrowingSizeKeepEveryByteAcrossTheBuffersGrowth) {
    WorkerFixture f("x");
    struct TCase {
        size_t size;
        std::vector<size_t> marks;  // where an "x" stands
    };
    const std::vector<TCase> cases = {
        {100000, {0, 99999}},
        {(256 << 10) + 10, {0, (256 << 10) - 1, 256 << 10, (256 << 10) + 9}},
        {700000, {0, 262143, 262144, 393215, 393216, 699999}},
        {(3 << 20) + 5, {0, 1 << 20, (2 << 20) + 7, (3 << 20) + 4}},
        {5000, {1, 4998}},
    };
    std::vector<std::string> paths;
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string text(cases[i].size, 'a');
        for (size_t at = 80; at < text.size(); at += 81) text[at] = '\n';
        for (size_t at : cases[i].marks) text[at] = 'x';
        paths.push_back(f.temp.Write("grow" + std::to_string(i) + ".txt", text));
        f.worker.AddToQueue(f.Entry(paths.back()));
    }
    f.worker.Activate();
    ASSERT_TRUE(f.reports.WaitForCount("QExProc;3;", static_cast<int>(cases.size()), 60s));
    f.worker.Deactivate();
    ASSERT_TRUE(f.worker.WaitParked(10s));
    const std::vector<TFileDone> done = f.reports.Done();
    ASSERT_EQ(cases.size(), done.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(FromUtf8(paths[i]), done[i].FileName);
        EXPECT_EQ(static_cast<int32_t>(cases[i].marks.size()), done[i].MatchTotal) << paths[i];
    }
}

// A text may not grow past the bound on its length when its lone line feeds become CR LF:
// whether the run keeps only counts (searched in the bytes) or everything the views need
// (decoded), a file whose text would pass it is refused, and one that stays within it is
// counted, also when its bytes are more than half the bound. The 8-bit program keeps
// the bytes as its text.
// A worker's run over the files of paths, in that order, with setup (its outputs in a
// folder of its own): the match counts of the files reported, and the files that failed.
struct TFilesRun {
    std::map<PString, int32_t> Counts;
    std::vector<TReadError> Failed;
};
TFilesRun SearchFiles(TWorkerSetup setup, const std::vector<std::string>& paths) {
    TempDir outputs;
    RecordingReports reports;
    std::atomic<int32_t> resultCount{0};
    reports.onReport = [&](const std::string& r) {
        if (r == "QExProc;3;") ++resultCount;
    };
    TQueueThread worker;
    setup.TempDir = outputs.Path();
    setup.ResultCount = &resultCount;
    worker.Baslat(&reports);
    worker.Configure(std::move(setup));
    for (const std::string& path : paths) worker.AddToQueue({FromUtf8(path), PL("/"), false});
    worker.Activate();
    EXPECT_TRUE(reports.WaitFor("QExProc;5;", 60s));
    worker.Deactivate();
    EXPECT_TRUE(worker.WaitParked(10s));
    TFilesRun run;
    for (const TFileDone& d : reports.Done()) run.Counts[d.FileName] = d.MatchTotal;
    run.Failed = reports.Failed();
    return run;
}

// A file larger than the read buffer is looked at in parts before the buffer grows for
// it: a match anywhere in it, across the seams of the parts too, has it searched whole.
// In a counting run and a full one, with sizes asked first or not, one worker (the files
// in a set order: the buffer grows for the first large file, and a larger one follows)
// and two; the literal in its case and caseless.
TEST(QueueThread, ALargeFileIsFoundWhereverItsMatchLies) {
    constexpr size_t kPart = size_t{256} << 10;  // the buffer's first part
    const std::string needle = "Needle_Xyz";     // 10 bytes: the parts overlap by 9
    const size_t seam1 = kPart;                  // part 0 ends; part 1 starts 9 before
    const size_t seam2 = 2 * kPart - 9;          // part 1 ends
    struct TBigFile {
        const char* name;
        size_t size;
        std::vector<size_t> at;  // where the needle starts
    };
    const TBigFile files[] = {
        {"start.txt", 600000, {0}},
        {"twice.txt", 3000000, {10, 2999990}},
        {"across-seam1.txt", 600000, {seam1 - 5}},
        {"ends-at-seam1.txt", 600000, {seam1 - 10}},
        {"after-seam1.txt", 600000, {seam1 - 9}},
        {"across-seam2.txt", 900000, {seam2 - 4}},
        {"end.txt", 700001, {700001 - 10}},
        {"larger-end.txt", 4000000, {4000000 - 10}},
        {"none.txt", 2000000, {}},
        {"small.txt", 1000, {500}},
    };
    TempDir temp;
    std::vector<std::string> paths;
    std::map<PString, int32_t> expected;
    for (const TBigFile& f : files) {
        std::string text(f.size, 'a');
        for (size_t i = 79; i < text.size(); i += 80) text[i] = '\n';
        for (size_t at : f.at) text.replace(at, needle.size(), needle);
        paths.push_back(temp.Write(f.name, text));
        if (!f.at.empty()) expected[FromUtf8(paths.back())] = static_cast<int32_t>(f.at.size());
    }
    for (const bool caseless : {false, true})
        for (const bool countsOnly : {true, false})
            for (const bool sizeFirst : {false, true})
                for (const int workers : {1, 2}) {
                    SCOPED_TRACE(std::string(caseless ? "caseless" : "in its case") +
                                 (countsOnly ? ", counts only" : ", with match files") +
                                 (sizeFirst ? ", size first" : "") + ", workers " +
                                 std::to_string(workers));
                    TWorkerSetup setup;
                    TWordObj item = Item(caseless ? "NEEDLE_XYZ" : needle);
                    item.CaseSensitive = !caseless;
                    setup.Items.push_back(item);
                    setup.WriteMatchFiles = !countsOnly;
                    setup.CollectMatchedTexts = !countsOnly;
                    setup.ReportSizeAndTime = sizeFirst;
                    setup.Workers = workers;
                    const TFilesRun run = SearchFiles(std::move(setup), paths);
                    EXPECT_TRUE(run.Failed.empty());
                    EXPECT_EQ(expected, run.Counts);
                }
}

TEST(QueueThread, TheBoundOnATextsLengthHoldsInEveryWayOfSearching) {
    for (const bool countsOnly : {true, false}) {
        SCOPED_TRACE(countsOnly ? "counts only" : "with match files");
        TempDir temp;
        TWorkerSetup setup;
        setup.Items.push_back(Item("x"));
        setup.WriteMatchFiles = !countsOnly;
        setup.CollectMatchedTexts = !countsOnly;
        setup.MaxTextUnits = 100;
        // 60 bytes: 119 units; 60 bytes: 60 units; 20 bytes: 30 units.
        const std::string longer = temp.Write("lone-lf.txt", "x" + std::string(59, '\n'));
        const std::string within = temp.Write("crlf.txt", [] {
            std::string s;
            for (int i = 0; i < 20; ++i) s += "x\r\n";
            return s;
        }());
        const std::string small = temp.Write("small.txt", [] {
            std::string s;
            for (int i = 0; i < 10; ++i) s += "x\n";
            return s;
        }());
        const TFilesRun run = SearchFiles(std::move(setup), {longer, within, small});
        const std::map<PString, int32_t>& counts = run.Counts;
        const std::vector<TReadError>& failed = run.Failed;
        if (kUnicodeBuild) {
            ASSERT_EQ(1u, failed.size());
            EXPECT_EQ(FromUtf8(longer), failed[0].Path);
            EXPECT_NE(PString::npos, failed[0].Reason.find(PL("too long")));
            EXPECT_EQ((std::map<PString, int32_t>{{FromUtf8(within), 20}, {FromUtf8(small), 10}}),
                      counts);
        } else {
            EXPECT_TRUE(failed.empty());
            EXPECT_EQ((std::map<PString, int32_t>{
                          {FromUtf8(longer), 1}, {FromUtf8(within), 20}, {FromUtf8(small), 10}}),
                      counts);
        }
    }
}

// A producer that must not run far ahead waits while the queue is long and the worker
// takes no entry (here: it hangs in a document conversion), goes on once half the queue
// is done, and never waits for a worker that takes no entries at all.
TEST(QueueThread, AProducerWaitsForRoomOnlyWhileTheWorkerTakesEntries) {
    TempDir temp;
    RecordingReports reports;
    std::mutex gate;
    std::condition_variable opened;
    bool open = false, converting = false;
    TQueueThread worker;
    TWorkerSetup setup;
    setup.Items.push_back(Item("x"));
    setup.TempDir = temp.Path();
    setup.UsePDFFiles = true;
    setup.Convert = [&](int, const std::string&, const std::string&, const std::atomic<bool>&) {
        std::unique_lock<std::mutex> lock(gate);
        converting = true;
        opened.notify_all();
        opened.wait(lock, [&] { return open; });
        return false;
    };
    worker.Baslat(&reports);
    worker.Configure(std::move(setup));
    EXPECT_TRUE(worker.WaitForRoom(0ms));  // an empty queue has room
    const size_t room = worker.QueueRoom();
    worker.AddToQueue({FromUtf8(temp.Write("a.pdf", "x")), PL("/"), false});
    for (size_t i = 0; i < room + 10; ++i)
        worker.AddToQueue(
            {FromUtf8((temp.Path() / ("missing" + std::to_string(i))).string()), PL("/"), false});
    EXPECT_TRUE(worker.WaitForRoom(0ms));  // inactive: nothing to wait for
    worker.Activate();
    {
        std::unique_lock<std::mutex> lock(gate);
        ASSERT_TRUE(opened.wait_for(lock, 30s, [&] { return converting; }));
    }
    EXPECT_FALSE(worker.WaitForRoom(200ms));  // the worker is stuck in the first file
    {
        std::lock_guard<std::mutex> lock(gate);
        open = true;
    }
    opened.notify_all();
    ASSERT_TRUE(worker.WaitForRoom(60s));
    EXPECT_LT(worker.QueueLength(), room);

    // A worker deactivated while a producer waits lets it go on.
    {
        std::lock_guard<std::mutex> lock(gate);
        open = false;
        converting = false;
    }
    ASSERT_TRUE(reports.WaitFor("QExProc;5;", 60s));
    worker.AddToQueue({FromUtf8(temp.Write("b.pdf", "x")), PL("/"), false});
    for (size_t i = 0; i < room + 10; ++i)
        worker.AddToQueue(
            {FromUtf8((temp.Path() / ("gone" + std::to_string(i))).string()), PL("/"), false});
    {
        std::unique_lock<std::mutex> lock(gate);
        ASSERT_TRUE(opened.wait_for(lock, 30s, [&] { return converting; }));
    }
    std::atomic<bool> waited{false};
    const auto start = std::chrono::steady_clock::now();
    std::thread producer([&] { waited = worker.WaitForRoom(120s); });
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (worker.RoomWaiters() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(1u, worker.RoomWaiters());  // waiting for room, not let through
    worker.Deactivate();
    producer.join();
    EXPECT_TRUE(waited.load());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    {
        std::lock_guard<std::mutex> lock(gate);
        open = true;
    }
    opened.notify_all();
    EXPECT_TRUE(worker.WaitParked(30s));
}
