// The search session without a window: removed files carried from run to run, the
// refusals of a replace, the report of a search followed by its replace, the replace on
// the session's own thread with its progress and cancel, and what the observer is told.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <thread>

#include "EngineTestSupport.h"
#include "TempDir.h"
#include "engine/HeldFiles.h"
#include "engine/OutputWriter.h"
#include "model/AppDefRec.h"
#include "search/SearchReport.h"
#include "search/SearchSession.h"
#include "text/Encoding.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Records what a session tells its observer, from whichever thread.
class SessionRecorder : public TSessionObserver {
public:
    // Names are kept as UTF-8 so the tests can compare them with plain strings. The vectors are
    // read by the tests without the lock, so read them only after the run has ended or the replace
    // has been waited for.
    void FileFound(const TFoundFileResult& r) override {
        Lock lock(mutex_);
        found.push_back(ToUtf8(r.FileName));
    }
    void FileUnreadable(const TReadError& error) override {
        Lock lock(mutex_);
        unreadable.push_back(ToUtf8(ReadErrorText(error)));
    }
    void StatusText(const std::string& text) override {
        Lock lock(mutex_);
        statuses.push_back(text);
    }
    void RunFinished(const TRunSummary& s) override {
        Lock lock(mutex_);
        summaries.push_back(s);
    }
    // Stores "index/total name" with the folder cut off. The index counts from 0, so the first of
    // six files gives "0/6 ...".
    void ReplaceProgress(int index, int total, const PString& file) override {
        Lock lock(mutex_);
        progress.push_back(std::to_string(index) + "/" + std::to_string(total) + " " +
                           fs::path(ToUtf8(file)).filename().string());
        // The callback runs with mutex_ held, and std::mutex is not recursive: a callback that
        // calls back into this recorder, directly or through the session, would deadlock.
        if (onProgress) onProgress(index);
    }
    void ReplaceFinished(const TReplaceResult& result,
                         const std::vector<PString>& lines) override {
        {
            // Result and lines are stored under one lock, so a thread that sees the new count in
            // WaitReplaced also finds the lines that belong to it.
            Lock lock(mutex_);
            replaced.push_back(result);
            replaceLines = lines;
        }
        cv_.notify_all();
    }
    // The count is cumulative over the recorder's life: the second replace of a test is waited for
    // with 2, not 1. The predicate is tested before sleeping, so a replace that ended before the
    // call is not missed. False means that 30 seconds passed.
    bool WaitReplaced(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, 30s, [&] { return replaced.size() >= count; });
    }

    // Assigned without the lock, so set it only while no replace is running.
    std::function<void(int)> onProgress;  // on the replace thread
    std::vector<std::string> found, unreadable, statuses, progress;
    std::vector<TRunSummary> summaries;
    std::vector<TReplaceResult> replaced;
    // Holds the lines of the last replace only, while the other vectors grow with every call.
    std::vector<PString> replaceLines;

private:
    using Lock = std::lock_guard<std::mutex>;
    std::mutex mutex_;
    std::condition_variable cv_;
};

// A session over a temporary tree "src" with a destination "dest"; its temporary files
// go to a folder of the test.
struct SessionFixture {
    // The order of the members matters: they are destroyed in reverse, so the session goes first,
    // while its observer and both folders still exist.
    TempDir tree;
    TempDir temp;
    SessionRecorder observer;
    TSearchSession session{&observer};
    TAppDefRec settings = RunSettings();

    SessionFixture() {
        session.Controller().SetTempFolder(temp.Path());
        fs::create_directories(tree.Path() / "dest");
    }
    std::string Src(const std::string& name) const { return tree.File("src/" + name); }
    std::string Dest(const std::string& name) const { return tree.File("dest/" + name); }
    void Write(const std::string& name, const std::string& text) { tree.Write("src/" + name, text); }
    // Sets up one item, replaced by "pin", and one source. The words are cleared first, but the
    // source is added each time, so call it once per test.
    void Project(const std::string& text, int mode = pmMultiReplace) {
        TWordObj item = Item(text);
        item.ReplaceText = FromUtf8("pin");
        session.Words().Clear();
        // A failed ASSERT leaves only this helper: the test goes on, without a source.
        ASSERT_TRUE(session.Words().Add(item, mode));
        TSrcFileSelRec source = DirSource(tree.File("src"));
        source.DestDir = FromUtf8(tree.File("dest") + "/");
        session.Sources().AddOrUpdate(-1, source);
    }
    // Starts a run and takes it to its end on the calling thread. The start is checked with EXPECT
    // because ASSERT can not be used in a function that returns a value, so RunToEnd is called
    // even after a refused start.
    TRunSummary Search(int mode = pmMultiReplace, bool header = true) {
        std::string error;
        EXPECT_TRUE(session.StartSearch(mode, settings, header, &error)) << error;
        return session.RunToEnd(20ms);
    }
    // The names of the listed records, "-name" for a removed one, sorted.
    std::vector<std::string> Listed() {
        std::vector<std::string> names;
        const TResultList& list = session.Results();
        for (int i = 0; i < list.Count(); ++i)
            names.push_back((list[i].Removed ? "-" : "") +
                            fs::path(ToUtf8(list[i].FileName)).filename().string());
        // Sorting makes the result independent of the order in which files were found. '-' comes
        // before letters in ASCII, so removed files lead: "-b.txt" stands before "a.txt".
        std::sort(names.begin(), names.end());
        return names;
    }
    // Marks each record with this file name, whatever its folder. A name that is not listed
    // changes nothing, without an error.
    void Remove(const std::string& name) {
        TResultList& list = session.Results();
        for (int i = 0; i < list.Count(); ++i)
            if (fs::path(ToUtf8(list[i].FileName)).filename() == name) list[i].Removed = true;
    }
    std::vector<std::string> ReportLines() const {
        std::vector<std::string> lines;
        for (const PString& line : session.Report().Lines()) lines.push_back(ToUtf8(line));
        return lines;
    }
};

// Binary mode keeps "\r\n" as it is on disk. A file that can not be opened gives an empty string,
// so a missing output shows up as a difference in the comparison.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Utf8(const std::vector<PString>& names) {
    std::vector<std::string> out;
    for (const PString& n : names) out.push_back(ToUtf8(n));
    return out;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SearchSession, RemovedFilesAreCarriedIntoTheNextRuns) {
    SessionFixture f;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) f.Write(name, "needle\n");
    f.Project("needle", pmMultiSearch);
    // Names read from a project file stand until a run replaces them.
    f.session.SetRemovedFiles({FromUtf8(f.Src("a.txt"))});
    EXPECT_EQ(std::vector<std::string>{f.Src("a.txt")}, Utf8(f.session.RemovedFiles()));

    f.Search(pmMultiSearch);
    EXPECT_EQ((std::vector<std::string>{"-a.txt", "b.txt", "c.txt"}), f.Listed());
    // Marking the record in the list is enough: RemovedFiles names b.txt next without another call
    // of SetRemovedFiles.
    f.Remove("b.txt");
    EXPECT_EQ((std::vector<std::string>{f.Src("a.txt"), f.Src("b.txt")}),
              Sorted(Utf8(f.session.RemovedFiles())));

    // The next run keeps both out; a removed file that no longer matches is forgotten.
    fs::remove(f.Src("a.txt"));
    f.Search(pmMultiSearch);
    EXPECT_EQ((std::vector<std::string>{"-b.txt", "c.txt"}), f.Listed());
    EXPECT_EQ(std::vector<std::string>{f.Src("b.txt")}, Utf8(f.session.RemovedFiles()));
    // Two records are listed and one of them is removed, which leaves one file to replace.
    EXPECT_EQ(1, f.session.ReplaceFileCount());
}

TEST(SearchSession, RecordsOfRemovedFilesAreMarkedWhileTheRunIsTaken) {
    // A window takes found files during the run; each is marked before it is shown.
    SessionFixture f;
    f.Write("a.txt", "needle\n");
    f.Write("b.txt", "needle\n");
    f.Project("needle", pmMultiSearch);
    f.session.SetRemovedFiles({FromUtf8(f.Src("b.txt"))});
    // The run is taken in steps here instead of through Search(), to look at the list between
    // taking the found files and finishing the run.
    ASSERT_TRUE(f.session.StartSearch(pmMultiSearch, f.settings, false));
    ASSERT_TRUE(f.session.Controller().WaitFinished(20s));
    // The removed file counts among the taken ones: its record is in the list, only marked.
    EXPECT_EQ(2, f.session.TakeFoundFiles());
    EXPECT_EQ((std::vector<std::string>{"-b.txt", "a.txt"}), f.Listed());
    EXPECT_FALSE(f.session.HasResults());  // not completed until FinishRun
    // The observer has its summary before FinishRun is called; the check also guards the index
    // used next.
    ASSERT_EQ(1u, f.observer.summaries.size());
    f.session.FinishRun(f.observer.summaries[0]);
    EXPECT_TRUE(f.session.HasResults());
    EXPECT_EQ((std::vector<std::string>{"-b.txt", "a.txt"}), f.Listed());
    EXPECT_EQ(std::vector<std::string>{f.Src("b.txt")}, Utf8(f.session.RemovedFiles()));
    // The observer hears of b.txt too: being removed marks a file in the list but does not keep it
    // from being reported as found.
    std::vector<std::string> found = f.observer.found;
    std::sort(found.begin(), found.end());
    EXPECT_EQ((std::vector<std::string>{f.Src("a.txt"), f.Src("b.txt")}), found);
}

TEST(SearchSession, ReplaceRefusals) {
    SessionFixture f;
    f.Write("a.txt", "needle\n");
    f.Project("needle");
    const std::string noSearch =
        "Replace operation can not start. Because there is no finished search.";
    EXPECT_EQ(noSearch, f.session.ReplaceRefusal());
    std::string refusal;
    EXPECT_FALSE(f.session.StartReplace(&refusal));
    EXPECT_EQ(noSearch, refusal);

    // While a search runs: its conversion is held until the test lets it go.
    f.settings.UsePDFFiles = true;
    f.Write("doc.pdf", "binary");
    TestSignal release, entered;
    f.session.Controller().SetConvertHook(
        [&](int, const std::string&, const std::string&, const std::atomic<bool>& cancel) {
            entered.Set();
            // Held until released; a stop (the test failing early) cancels it too.
            while (!release.Wait(50ms) && !cancel.load()) {
            }
            // False means that the conversion failed, so doc.pdf gets no record and a.txt stays
            // the only one. Removing a.txt further down therefore leaves nothing to replace.
            return false;
        });
    ASSERT_TRUE(f.session.StartSearch(pmMultiReplace, f.settings, false));
    // Once the hook has been entered the search is certain to be running, so the refusals below do
    // not depend on timing.
    ASSERT_TRUE(entered.Wait(60s));
    EXPECT_EQ("Replace operation can not start while the search operation is running.",
              f.session.ReplaceRefusal());
    TReplaceResult result;
    EXPECT_FALSE(f.session.RunReplace(result, &refusal));
    EXPECT_EQ("Replace operation can not start while the search operation is running.", refusal);
    // Nor does a second search start meanwhile.
    EXPECT_FALSE(f.session.StartSearch(pmMultiReplace, f.settings, false));
    // Must come before RunToEnd, which would otherwise wait for the held conversion.
    release.Set();
    f.session.RunToEnd(20ms);
    EXPECT_EQ("", f.session.ReplaceRefusal());

    // Every listed file removed: nothing to replace.
    f.Remove("a.txt");
    EXPECT_EQ("Replace operation can not start. Because the file list has no file to replace.",
              f.session.ReplaceRefusal());
    EXPECT_FALSE(f.session.StartReplace(&refusal));
    EXPECT_EQ("Replace operation can not start. Because the file list has no file to replace.",
              refusal);
    // On the caller's thread an empty list still gives a replace and its report lines.
    ASSERT_TRUE(f.session.RunReplace(result));
    EXPECT_TRUE(result.Written.empty());
    // The replace adds five lines here, so its first line is at size - 5. With fewer than five
    // lines the subtraction wraps round to a huge index, and at() throws instead of reading
    // outside the vector.
    EXPECT_EQ("Replace operation is completed.", f.ReportLines().at(f.ReportLines().size() - 5));
}

TEST(SearchSession, ReportHoldsTheSearchThenTheReplace) {
    SessionFixture f;
    f.Write("a.txt", "one needle\r\n");
    f.Write("b.txt", "needle needle\r\n");
    f.Project("needle");
    const TRunSummary summary = f.Search(pmMultiReplace, true);
    EXPECT_EQ(2, summary.Counters.FilesWithMatches);
    std::vector<std::string> lines = f.ReportLines();
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 can match only at the very start, so 0 means "begins with" and
    // everything else gives npos.
    EXPECT_EQ(0u, lines[0].rfind("Search operation is started at ", 0)) << lines[0];
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Operation Type:Multi Replace"));
    // The replace appends to the same report, so this count is the index of its first line.
    const size_t searchLines = lines.size();

    TReplaceResult result;
    ASSERT_TRUE(f.session.RunReplace(result));
    ASSERT_EQ(2u, result.Written.size());
    EXPECT_EQ("one pin\r\n", ReadBytes(f.Dest("a.txt")));
    EXPECT_EQ("pin pin\r\n", ReadBytes(f.Dest("b.txt")));
    lines = f.ReportLines();
    const std::vector<std::string> tail(lines.begin() + static_cast<long>(searchLines),
                                        lines.end());
    // The same lines must come out in three places: at the end of the report, at the observer, and
    // from ReplaceReportLines for the result. A replace on the caller's thread tells the observer
    // too.
    ASSERT_EQ(tail.size(), f.observer.replaceLines.size());
    EXPECT_EQ(tail, Utf8(f.observer.replaceLines));
    EXPECT_EQ(Utf8(ReplaceReportLines(result)), tail);
    EXPECT_EQ("Replace operation is completed.", tail.front());
    EXPECT_EQ("2 files are written", tail[1]);

    // A search started from the list pages has no run header.
    f.Search(pmMultiReplace, false);
    lines = f.ReportLines();
    EXPECT_EQ(lines.end(), std::find(lines.begin(), lines.end(), "Operation Type:Multi Replace"));
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Search and Replace Informations"));
}

TEST(SearchSession, ReplaceOnItsOwnThreadReportsProgressAndCanBeCancelled) {
    SessionFixture f;
    for (int i = 0; i < 6; ++i) f.Write("f" + std::to_string(i) + ".txt", "needle\n");
    f.Project("needle");
    f.Search();
    ASSERT_EQ(6, f.session.ReplaceFileCount());

    // The first run goes through; the report gets its lines only when it is completed.
    ASSERT_TRUE(f.session.StartReplace());
    // Six tiny files may already be written by now. The check relies on the replace counting as
    // running until CompleteReplace is called, not just until its thread is done.
    EXPECT_TRUE(f.session.ReplaceRunning());
    std::string refusal = "unchanged";
    EXPECT_FALSE(f.session.StartReplace(&refusal));  // one at a time, silently
    EXPECT_EQ("unchanged", refusal);
    ASSERT_TRUE(f.observer.WaitReplaced(1));
    // Taken after the thread has finished but before CompleteReplace, so the growth measured below
    // comes from that call alone.
    const size_t before = f.ReportLines().size();
    const TReplaceResult all = f.session.CompleteReplace();
    EXPECT_FALSE(f.session.ReplaceRunning());
    EXPECT_EQ(6u, all.Written.size());
    EXPECT_EQ(before + ReplaceReportLines(all).size(), f.ReportLines().size());
    EXPECT_EQ(6u, f.observer.progress.size());
    // Only the index, the total and the first letter are checked, which leaves open which file
    // comes first.
    EXPECT_EQ(0u, f.observer.progress.front().rfind("0/6 f", 0)) << f.observer.progress.front();

    // A cancel during the third file leaves the rest untouched.
    for (int i = 0; i < 6; ++i) fs::remove(f.Dest("f" + std::to_string(i) + ".txt"));
    // Progress is told before a file is written: a cancel at index 2 leaves files 0 and 1 written,
    // and the third counts as not reached, so 2 written + 4 not reached = 6.
    f.observer.onProgress = [&](int index) {
        if (index == 2) f.session.CancelReplace();
    };
    ASSERT_TRUE(f.session.StartReplace());
    ASSERT_TRUE(f.observer.WaitReplaced(2));
    const TReplaceResult cancelled = f.session.CompleteReplace();
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_EQ(2u, cancelled.Written.size());
    EXPECT_EQ(4, cancelled.NotReached);
    int written = 0;
    for (int i = 0; i < 6; ++i) written += fs::exists(f.Dest("f" + std::to_string(i) + ".txt"));
    EXPECT_EQ(2, written);
    EXPECT_EQ("Replace operation is cancelled.", Utf8(f.observer.replaceLines).front());
}

TEST(SearchSession, CheckSearchNamesWhatIsMissing) {
    SessionFixture f;
    // The fixture has neither words nor sources here, yet the message is about the words: they are
    // checked before a missing source would be named.
    EXPECT_EQ(" this operation Can not start. Because \"Search Text\" is empty.",
              f.session.CheckSearch(pmSingleSearch, f.settings));
    EXPECT_EQ("This operation Can not start. Because word list is empty.",
              f.session.CheckSearch(pmMultiSearch, f.settings));
    TWordObj bad = Item("(unclosed");
    bad.RegularExpression = true;
    // The list accepts a broken expression; it is CheckSearch that finds it. Items are numbered
    // from 1 in the message, and the text after the prefix is left open.
    ASSERT_TRUE(f.session.Words().Add(bad, pmMultiSearch));
    EXPECT_EQ(0u, f.session.CheckSearch(pmMultiSearch, f.settings).rfind("Search item 1: ", 0));
    std::string error;
    // StartSearch refuses with the very text CheckSearch gives, and no run is left behind.
    EXPECT_FALSE(f.session.StartSearch(pmMultiSearch, f.settings, false, &error));
    EXPECT_EQ(f.session.CheckSearch(pmMultiSearch, f.settings), error);
    EXPECT_FALSE(f.session.Running());
}

TEST(SearchSession, ObserverHearsTheRun) {
    SessionFixture f;
    f.Write("a.txt", "needle\n");
    f.Write("b.txt", "nothing\n");
    f.settings.UsePDFFiles = true;
    f.Write("doc.pdf", "binary");  // no converter succeeds: unreadable
    f.session.Controller().SetConvertHook(
        [](int, const std::string&, const std::string&, const std::atomic<bool>&) {
            return false;
        });
    f.Project("needle", pmMultiSearch);
    const TRunSummary summary = f.Search(pmMultiSearch);
    EXPECT_EQ(1, summary.Counters.FilesWithMatches);
    EXPECT_EQ(1, summary.Counters.UnreadableCount);
    // Neither b.txt, which has no match, nor the unreadable doc.pdf is told as found.
    EXPECT_EQ(std::vector<std::string>{f.Src("a.txt")}, f.observer.found);
    EXPECT_EQ(std::vector<std::string>{"Can not reading file \"" + f.Src("doc.pdf") + "\"."},
              f.observer.unreadable);
    ASSERT_EQ(1u, f.observer.summaries.size());
    // The status may stand anywhere among those told; its position is not checked.
    EXPECT_NE(f.observer.statuses.end(), std::find(f.observer.statuses.begin(),
                                                   f.observer.statuses.end(),
                                                   "Search operation is Completed."));
    const std::vector<std::string> lines = f.ReportLines();
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "1 files are selected with matches"));
}

TEST(SearchSession, WithoutKeptResultsTheListStaysEmpty) {
    SessionFixture f;
    f.Write("a.txt", "needle\n");
    f.Project("needle", pmMultiSearch);
    // Only the list is affected: the match is still counted and the observer still hears of the
    // file.
    f.session.SetKeepResults(false);
    EXPECT_EQ(1, f.Search(pmMultiSearch).Counters.FilesWithMatches);
    EXPECT_EQ(0, f.session.Results().Count());
    EXPECT_EQ(std::vector<std::string>{f.Src("a.txt")}, f.observer.found);
}

// A session that holds its match files but keeps no result list still frees them.
TEST(SearchSession, HeldMatchFilesGoWithTheSessionWithoutAResultList) {
    // The held files are counted for the whole process, so the test compares with the count at its
    // start and not with zero.
    const size_t before = HeldRunFiles().Count();
    {
        SessionFixture f;
        f.Write("a.txt", "needle\n");
        f.Project("needle", pmMultiSearch);
        f.session.SetKeepResults(false);
        f.session.Controller().SetHoldMatchFiles(true);
        EXPECT_EQ(1, f.Search(pmMultiSearch).Counters.FilesWithMatches);
        EXPECT_LT(before, HeldRunFiles().Count());
        ASSERT_TRUE(f.session.Close(10s));
        EXPECT_EQ(before, HeldRunFiles().Count());
    }
    EXPECT_EQ(before, HeldRunFiles().Count());
}

TEST(SearchSession, CloseEndsTheRunAndDeletesTheTemporaryFiles) {
    SessionFixture f;
    f.Write("a.txt", "needle\n");
    f.Project("needle", pmMultiSearch);
    f.Search(pmMultiSearch);
    // A finished run leaves its temporary files in place; without this check the emptiness after
    // Close would prove nothing.
    ASSERT_FALSE(fs::is_empty(f.temp.Path()));
    ASSERT_TRUE(f.session.Close(10s));
    EXPECT_TRUE(f.session.Closed());
    EXPECT_FALSE(f.session.Running());
    EXPECT_TRUE(fs::is_empty(f.temp.Path()));
    EXPECT_FALSE(f.session.StartSearch(pmMultiSearch, f.settings, false));
    EXPECT_FALSE(f.session.StartReplace());
}

TEST(SearchSession, CloseInBackgroundReturnsBeforeTheFilesGoAndTheyAllGo) {
    SessionFixture f;
    for (int i = 0; i < 30; ++i) f.Write("f" + std::to_string(i) + ".txt", "needle\n");
    f.Project("needle", pmMultiSearch);
    f.Search(pmMultiSearch);
    f.Search(pmMultiSearch);  // the first run's files are deleted after this one
    ASSERT_FALSE(fs::is_empty(f.temp.Path()));
    // The background writer is held up: closing must not wait for it.
    static std::mutex gate;  // outlives the job also when the test fails early
    // Locked before the job is queued, or the job could pass through at once. Being declared after
    // the fixture, the lock is also released before the session is destroyed if the test fails
    // early.
    std::unique_lock<std::mutex> hold(gate);
    // The job blocks on the gate, so the deletions that closing hands to the background wait
    // behind it. This is why the folder is still filled after CloseInBackground has returned.
    BackgroundFiles().Call([] { std::lock_guard<std::mutex> wait(gate); });
    ASSERT_TRUE(f.session.CloseInBackground(10s));
    EXPECT_TRUE(f.session.Closed());
    EXPECT_FALSE(fs::is_empty(f.temp.Path()));
    const size_t statuses = f.observer.statuses.size();
    // Must precede WaitIdle, which would otherwise wait in vain for the blocked job until its time
    // is up.
    hold.unlock();
    ASSERT_TRUE(BackgroundFiles().WaitIdle(60s));
    EXPECT_TRUE(fs::is_empty(f.temp.Path()));
    EXPECT_EQ(statuses, f.observer.statuses.size());  // the freed engine reports nothing
    EXPECT_FALSE(f.session.StartSearch(pmMultiSearch, f.settings, false));
}

}  // namespace
