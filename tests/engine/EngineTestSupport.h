#pragma once
// Helpers of the engine tests: a report receiver that records the engine's reports as
// their texts, and builders for file sources and search items.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/EngineReports.h"
#include "model/AppDefRec.h"
#include "model/SrcFileSelRec.h"
#include "model/WordObj.h"
#include "text/Encoding.h"

// Records every report as its text ("FileFound;/a/b.txt;/out/;N;N;", "Ready;;", the
// worker's reports as "QExProc;code;"), converted to UTF-8, and keeps the values of the
// worker's file reports. onReport runs (on the reporting thread) after recording.
class RecordingReports : public TEngineReports {
public:
    std::function<void(const std::string&)> onReport;

    void FileFound(const TQueueEntry& e) override { Add("FileFound;" + ToUtf8(PayloadText(e))); }
    void FileScanned() override { Add("FileScanned;;"); }
    void ScanCounter(int32_t n) override { Add("scCounter;" + std::to_string(n) + ";"); }
    void WalkReady() override { Add("Ready;;"); }
    void WorkerProgress(int code, const PString&) override {
        Add("QExProc;" + std::to_string(code) + ";");
    }
    void FileDone(const TFileDone& done) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.push_back(done);
        }
        Add("QExProc;3;");
    }
    void FileFailed(const TReadError& error) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            failed_.push_back(error);
        }
        Add("QExProc;4;");
    }
    std::vector<TFileDone> Done() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return done_;
    }
    std::vector<TReadError> Failed() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return failed_;
    }

    std::vector<std::string> All() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return reports_;
    }
    // The paths of the found files, in report order.
    std::vector<std::string> FoundPaths() const {
        std::vector<std::string> out;
        for (const std::string& r : All())
            if (r.rfind("FileFound;", 0) == 0) out.push_back(r.substr(10, r.find(';', 10) - 10));
        return out;
    }
    int Count(const std::string& text) const {
        auto all = All();
        return static_cast<int>(std::count(all.begin(), all.end(), text));
    }
    // Waits until a report equal to text has arrived.
    bool WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
        return WaitForCount(text, 1, timeout);
    }
    // Waits until at least count reports equal to text have arrived.
    bool WaitForCount(const std::string& text, int count, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] {
            return std::count(reports_.begin(), reports_.end(), text) >= count;
        });
    }

private:
    void Add(std::string text) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            reports_.push_back(text);
        }
        cv_.notify_all();
        if (onReport) onReport(text);
    }
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> reports_;
    std::vector<TFileDone> done_;
    std::vector<TReadError> failed_;
};

// A one-way flag that a hook on an engine thread sets and the test waits for.
class TestSignal {
public:
    void Set() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            set_ = true;
        }
        cv_.notify_all();
    }
    bool IsSet() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return set_;
    }
    // True once set; false when it still is not after timeout.
    bool Wait(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, timeout, [this] { return set_; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool set_ = false;
};

// A directory source over a folder given as UTF-8.
inline TSrcFileSelRec DirSource(const std::string& dir, const std::string& include = "*",
                                bool subDirs = true, const std::string& exclude = "") {
    TSrcFileSelRec s;
    s.SourceDir = FromUtf8(dir);
    if (s.SourceDir.empty() || s.SourceDir.back() != PChar('/')) s.SourceDir += PChar('/');
    s.IncludeMask = FromUtf8(include);
    s.ExcludeMask = FromUtf8(exclude);
    s.SourceKind = 'D';
    s.SubDirs = subDirs ? 'Y' : 'N';
    return s;
}

// A plain search item.
inline TWordObj Item(const std::string& text, int group = 0) {
    TWordObj w;
    w.SearchText = FromUtf8(text);
    w.ReplaceText = w.SearchText;
    w.CaseSensitive = true;
    w.GroupNo = group;
    return w;
}

// Unix seconds as a date-time.
inline TDateTime UnixDate(double seconds) { return seconds / 86400.0 + 25569.0; }

// The settings of the tests' runs: the factory ones without document conversions and
// without the 8-bit program's file size limit.
inline TAppDefRec RunSettings() {
    TAppDefRec s = DefaultAppDefRec();
    s.UsePDFFiles = false;
    s.UseOLEAutomation = false;
    s.GenMaxFileSize = 0;
    return s;
}

#include "search/RunController.h"
#include "search/SearchReport.h"

// Records what a run controller tells its observer.
class RecordingObserver : public TRunObserver {
public:
    using Clock = std::chrono::steady_clock;
    std::function<void(const TFoundFileResult&)> onMatched;
    std::function<void(int, const PString&)> onProgress;

    bool FileMatched(TFoundFileResult&& r) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            results.push_back(r);
            lastMatched = Clock::now();
        }
        if (onMatched) onMatched(r);
        return true;
    }
    void FileUnreadable(const TReadError& error) override {
        std::lock_guard<std::mutex> lock(mutex_);
        unreadable.push_back(ToUtf8(ReadErrorText(error)));
    }
    void StatusText(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        statuses.push_back(text);
    }
    void WorkerProgress(int code, const PString& file) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            codes.push_back(code);
        }
        if (onProgress) onProgress(code, file);
    }
    void WalkEnded() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            walkEnded = true;
        }
        walkEndedSignal.Set();
    }
    void EngineFailure(const PString&, int item, const std::string& message) override {
        std::lock_guard<std::mutex> lock(mutex_);
        failures.push_back(std::to_string(item) + ": " + message);
    }
    void RunFinished(const TRunSummary& s) override {
        std::lock_guard<std::mutex> lock(mutex_);
        summary = s;
        finished = Clock::now();
        ++finishCount;
    }

    // Copies, taken under the lock.
    std::vector<TFoundFileResult> Results() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return results;
    }
    TRunSummary Summary() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return summary;
    }
    std::vector<std::string> Unreadable() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return unreadable;
    }
    std::vector<std::string> Statuses() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return statuses;
    }
    std::vector<std::string> Failures() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return failures;
    }
    int FinishCount() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return finishCount;
    }
    Clock::time_point LastMatched() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastMatched;
    }
    Clock::time_point Finished() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return finished;
    }

    TestSignal walkEndedSignal;  // set once the walk has ended

private:
    mutable std::mutex mutex_;
    std::vector<TFoundFileResult> results;
    std::vector<std::string> unreadable, statuses, failures;
    std::vector<int> codes;
    bool walkEnded = false;
    TRunSummary summary;
    Clock::time_point lastMatched{}, finished{};
    int finishCount = 0;
};

// Runs words over the folder tree (its sub-folders too) with the controller, set up by
// the caller, to the run's end: the regular-expression options and the workers given.
inline void RunTreeToEnd(TRunController& controller, const std::filesystem::path& tree,
                         const std::vector<TWordObj>& words, const TRegexOptions& options,
                         int workers) {
    TWordList items;
    for (const TWordObj& w : words) EXPECT_TRUE(items.Add(w, pmMultiSearch));
    TSrcFileList sources;
    sources.AddOrUpdate(-1, DirSource(tree.string()));
    TAppDefRec settings = RunSettings();
    settings.RegExGreedyChk = options.Greedy;
    settings.RegExMultiLineChk = options.MultiLine;
    settings.RegExSingleLineChk = options.SingleLine;
    settings.RegExExtendedChk = options.Extended;
    settings.SearchWorkers = workers;
    std::string error;
    EXPECT_TRUE(controller.Start(pmMultiSearch, items, sources, settings, &error)) << error;
    EXPECT_TRUE(controller.WaitFinished(std::chrono::seconds(60)));
    EXPECT_TRUE(controller.WaitIdle(std::chrono::seconds(60)));
}
