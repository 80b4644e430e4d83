// Runs whole searches through the run controller over a folder tree and prints the
// throughput and how long the run takes to complete after its last file.
//
//   run_controller_uni [FOLDER [PATTERN]]
// Without FOLDER a private copy of /usr/include is made (once) and searched. One
// unmeasured run warms the file cache; three measured runs follow.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "model/AppDefRec.h"
#include "search/RunController.h"
#include "text/Encoding.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Notes when the run last showed work and when it ended. The mutex covers both times and the
// summary, so callbacks may arrive on other threads than the one reading the results.
class TimingObserver : public TRunObserver {
public:
    void WorkerProgress(int code, const PString&) override {
        // Progress with any other code leaves last_ alone, so it cannot make the tail look shorter
        // than it was.
        if (code == 0) Touch();
    }
    bool FileMatched(TFoundFileResult&&) override {
        Touch();
        return true;
    }
    void RunFinished(const TRunSummary& s) override {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = Clock::now();
        summary_ = s;
    }
    // Meaningful only after RunFinished, since finished_ holds the clock's epoch until then. With
    // the last touch at 12.000 s and the end at 12.004 s the result is 4 ms.
    double TailMs() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::chrono::duration<double, std::milli>(finished_ - last_).count();
    }
    TRunSummary Summary() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return summary_;
    }

private:
    void Touch() {
        std::lock_guard<std::mutex> lock(mutex_);
        last_ = Clock::now();
    }
    mutable std::mutex mutex_;
    Clock::time_point last_{}, finished_{};
    TRunSummary summary_;
};

fs::path DefaultCorpus() {
    fs::path copy = fs::temp_directory_path() / "plurevo-bench-include";
    // A folder already there is used as it stands, so later runs search the same files; delete it
    // to get a fresh copy.
    if (!fs::exists(copy)) {
        std::printf("copying /usr/include to %s ...\n", copy.c_str());
        std::error_code ec;
        // With an error code the copy reports failure instead of throwing, and the benchmark goes
        // on with whatever was copied.
        fs::copy("/usr/include", copy, fs::copy_options::recursive, ec);
        if (ec) std::printf("copy incomplete: %s\n", ec.message().c_str());
    }
    return copy;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path corpus = argc > 1 ? fs::path(argv[1]) : DefaultCorpus();
    const std::string pattern = argc > 2 ? argv[2] : "namespace";
    uint64_t bytes = 0;
    int files = 0;
    std::error_code ec;
    // This walk supplies the file count of the heading and the bytes behind MB/s; files/s uses the
    // run's own ScannedCount. An error ends the walk without an exception.
    for (fs::recursive_directory_iterator it(corpus, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) {
            bytes += it->file_size(ec);
            ++files;
        }

    TWordList items;
    TWordObj item;
    item.SearchText = item.ReplaceText = FromUtf8(pattern);
    item.CaseSensitive = true;
    items.Add(item, pmMultiSearch);
    TSrcFileList sources;
    TSrcFileSelRec src;
    src.SourceDir = FromUtf8(corpus.string() + "/");
    src.IncludeMask = PL("*");
    src.SubDirs = 'Y';
    sources.AddOrUpdate(-1, src);
    TAppDefRec settings = DefaultAppDefRec();
    settings.UsePDFFiles = settings.UseOLEAutomation = false;

    std::printf("corpus %s: %d files, %.1f MB, pattern \"%s\" (%s)\n", corpus.c_str(), files,
                bytes / 1e6, pattern.c_str(), kUnicodeBuild ? "uni" : "ansi");
    for (int round = 0; round < 4; ++round) {
        // A new observer each round keeps times and summary from carrying over. It is declared
        // before the controller, which holds its address, and so is destroyed after it.
        TimingObserver observer;
        TRunController controller(&observer);
        std::string error;
        auto start = Clock::now();
        if (!controller.Start(pmMultiSearch, items, sources, settings, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        controller.WaitFinished(std::chrono::hours(1));
        // Read before WaitIdle, so the time the controller takes to become idle stays out of secs.
        // 500 MB in 2 s prints as 250 MB/s.
        double secs = std::chrono::duration<double>(Clock::now() - start).count();
        controller.WaitIdle(std::chrono::minutes(1));
        // Skipping only after WaitIdle lets the warm-up run settle before the next round starts.
        if (round == 0) continue;  // warm-up
        TRunSummary s = observer.Summary();
        std::printf(
            "run %d: %.3f s, %.0f files/s, %.1f MB/s, %d files matched, %lld matches, "
            "last file to completion %.2f ms\n",
            round, secs, s.Counters.ScannedCount / secs, bytes / 1e6 / secs,
            s.Counters.FilesWithMatches, static_cast<long long>(s.Counters.TotalMatches),
            observer.TailMs());
    }
    return 0;
}
