#include "engine/FileSearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <set>
#include <utility>

#include "engine/FileSystemKind.h"
#include "engine/FolderHandle.h"
#include "model/WordObj.h"
#include "text/AtomicFile.h"
#include "text/Encoding.h"
#include "text/RepLib.h"

namespace {

constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 as a date-time

TDateTime UnixToDt(double seconds) { return seconds / 86400.0 + kUnixEpochDays; }

double NowUnix() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Local midnight of the day `dayOffset` days from the day of `now`, moved back to
// the month's or year's start when asked, as Unix seconds.
double LocalDayStart(double now, int dayOffset, bool monthStart = false, bool yearStart = false) {
    time_t t = static_cast<time_t>(now);
    struct tm tm {};
    localtime_r(&t, &tm);
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    tm.tm_mday += dayOffset;
    if (monthStart || yearStart) tm.tm_mday = 1;
    if (yearStart) tm.tm_mon = 0;
    tm.tm_isdst = -1;
    return static_cast<double>(mktime(&tm));
}

template <typename S>
S WithSlash(const S& path) {
    using C = typename S::value_type;
    if (!path.empty() && path.back() == C('/')) return path;
    return path + C('/');
}

TDateTime FileDate(const struct stat& st) {
    return UnixToDt(static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9);
}

}  // namespace

PString PayloadText(const TQueueEntry& entry) {
    PString flag = entry.ByFileName ? PL("Y") : PL("N");
    return entry.FileName + PL(";") + entry.DestDir + PL(";") + flag + PL(";") + flag + PL(";");
}

TDateBounds SourceDateBounds(const TSrcFileSelRec& source, double now) {
    TDateBounds b;
    const double oneMs = 1.0 / 86400000.0;
    switch (source.DateChoice) {
        case 1:  // within an hour
            b.After = UnixToDt(now - 3600.0);
            break;
        case 2:  // today
            b.After = UnixToDt(LocalDayStart(now, 0));
            break;
        case 3:  // yesterday
            b.After = UnixToDt(LocalDayStart(now, -1));
            b.Before = UnixToDt(LocalDayStart(now, 0)) - oneMs;
            break;
        case 4: {  // this week, from Monday
            time_t t = static_cast<time_t>(now);
            struct tm tm {};
            localtime_r(&t, &tm);
            b.After = UnixToDt(LocalDayStart(now, -((tm.tm_wday + 6) % 7)));
            break;
        }
        case 5:  // this month
            b.After = UnixToDt(LocalDayStart(now, 0, true));
            break;
        case 6:  // this year
            b.After = UnixToDt(LocalDayStart(now, 0, false, true));
            break;
        default:
            b.After = source.ModifiedAfter;
            b.Before = source.ModifiedBefore;
            break;
    }
    return b;
}

// ---------------------------------------------------------------------------------
// TFileSearchThread

struct TFileSearchThread::SourceWalk {
    explicit SourceWalk(const TSrcFileSelRec& s) : source(s) {}
    const TSrcFileSelRec& source;
    TDateBounds dates;
    bool subDirs = false;
    bool first = true;
    std::vector<Pending> subList;               // filled by one directory walk
    std::set<std::pair<dev_t, ino_t>> visited;  // real directories walked already

    // Whether the filters read the file's size or date.
    bool FiltersNeedStat() const {
        return source.MinSize != 0 || source.MaxSize != 0 || dates.After != 0 || dates.Before != 0;
    }
    bool PassesFilters(const struct stat& st) const {
        const int64_t size = static_cast<int64_t>(st.st_size);
        if (source.MinSize != 0 || source.MaxSize != 0) {
            if (source.MinSize != 0 && size < source.MinSize) return false;
            if (source.MaxSize != 0 && size > source.MaxSize) return false;
        }
        if (dates.After != 0 || dates.Before != 0) {
            TDateTime d = FileDate(st);
            if (d < dates.After) return false;
            if (dates.Before != 0 && d > dates.Before) return false;
        }
        return true;
    }
};

TFileSearchThread::TFileSearchThread(int mode, TEngineReports* target)
    : mode_(mode), target_(target) {}

TFileSearchThread::~TFileSearchThread() {
    HoldWalk();
    Terminate();
    Join();
}

void TFileSearchThread::SetSources(std::vector<TSrcFileSelRec> sources) {
    assert(!threadRunning_.load());
    sources_ = std::move(sources);
    haveSources_ = true;
}

void TFileSearchThread::Start(std::function<void()> onEnded) {
    if (threadRunning_.load()) return;
    Join();
    onEnded_ = std::move(onEnded);
    terminate_ = false;
    threadRunning_ = true;
    thread_ = std::thread([this] { Body(); });
}

void TFileSearchThread::Terminate() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        terminate_ = true;
    }
    wake_.notify_all();
}

void TFileSearchThread::Join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

PString TFileSearchThread::CurrentFolder() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return currentFolder_;
}

void TFileSearchThread::SetCurrentFolder(const PString& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    currentFolder_ = folder;
}

bool TFileSearchThread::WaitForEnd(int milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return wake_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                          [this] { return terminate_.load(); });
}

void TFileSearchThread::Body() {
    if (!Terminated()) fileCount_ = 0;
    while (!Terminated()) Pass();
    // The owner learns that the walker ended before the thread counts as ended, so a
    // Resume in between cannot start a second pass.
    std::function<void()> ended = std::move(onEnded_);
    if (ended) ended();
    threadRunning_ = false;
}

void TFileSearchThread::CountFile() {
    const int32_t n = ++fileCount_;
    if (n % 10 == 0) target_->ScanCounter(n);
}

void TFileSearchThread::Pass() {
    if (Stopped() || !haveSources_) {
        WaitForEnd(50);
        return;
    }
    const bool replaceMode = IsReplaceMode(mode_);
    auto qualifies = [&](const TSrcFileSelRec& s) {
        return !s.SourceDir.empty() && !(replaceMode && s.DestDir.empty());
    };
    int qualifying = 0;
    for (const TSrcFileSelRec& s : sources_) {
        if (Stopped()) break;
        if (qualifies(s)) ++qualifying;
    }
    // A pass without a source to walk still ends with "Ready", so that the run
    // learns that the walk is over.
    if (qualifying > 0) {
        const double now = NowUnix();
        for (const TSrcFileSelRec& s : sources_) {
            if (Stopped()) return;
            if (!qualifies(s)) continue;
            WalkSource(s, WithSlash(s.SourceDir), WithSlash(s.DestDir), now);
        }
    }
    if (Stopped()) return;
    target_->WalkReady();
    WaitForEnd(1000);
}

void TFileSearchThread::WalkSource(const TSrcFileSelRec& source, const PString& sourceDir,
                                   const PString& dest, double now) {
    if (Stopped()) return;
    target_->SourceStarted();
    SourceWalk walk{source};
    walk.dates = SourceDateBounds(source, now);
    walk.subDirs = source.SubDirs == 'Y';

    PString dir = sourceDir.substr(0, sourceDir.size() - 1);  // one trailing "/" off
    if (IsReplaceMode(mode_)) {
        // The replace run writes into the destination folders: one that lies inside a
        // source is counted as walked already, so its written files are never searched
        // again. A source's own folder is always walked, also when it is a destination.
        struct stat rootSt {};
        const bool haveRoot = ::stat(dir.empty() ? "/" : ToPath(dir).c_str(), &rootSt) == 0;
        for (const TSrcFileSelRec& s : sources_) {
            if (s.DestDir.empty()) continue;
            struct stat st {};
            if (::stat(ToPath(s.DestDir).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
            if (haveRoot && st.st_dev == rootSt.st_dev && st.st_ino == rootSt.st_ino) continue;
            walk.visited.insert({st.st_dev, st.st_ino});
        }
    }

    std::deque<Pending> pending;
    pending.push_back({NativePath(dir), dir, dest});
    while (!pending.empty()) {
        if (Stopped()) return;
        const Pending& entry = pending.front();
        struct stat st {};
        // A folder its parent listed is opened as one without a look first: opening it
        // tells whether it still is one.
        const bool exists =
            entry.listedAsFolder || StatLongPath(entry.native.empty() ? "/" : entry.native, &st);
        if (entry.listedAsFolder || !exists || S_ISDIR(st.st_mode)) {
            if (walk.subDirs || walk.first) WalkDirectory(walk, entry);
            if (Stopped()) return;
            pending.pop_front();
            if (walk.subDirs || walk.first)
                for (Pending& sub : walk.subList) pending.push_back(std::move(sub));
            walk.subList.clear();
        } else {
            if (S_ISREG(st.st_mode)) ConsiderSingleFile(walk, entry);
            if (Stopped() || Terminated()) return;
            pending.pop_front();
        }
        walk.first = false;
    }
}

void TFileSearchThread::WalkDirectory(SourceWalk& walk, const Pending& entry) {
    walk.subList.clear();
    if (Stopped() || Terminated()) return;
    const std::string nativeSlash = WithSlash(entry.native);
    const PString dirSlash = WithSlash(entry.dir);
    const PString destSlash = WithSlash(entry.dest);

    // Opened through its folders when its path is too long for one call, so depth has
    // no limit; entries are then looked at relative to it.
    const int fd = OpenLongPath(nativeSlash, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A folder that is there but cannot be listed (no permission, too deep, an I/O
        // error) is named and counted; one that went away meanwhile is not.
        if (error != ENOENT && error != ENOTDIR)
            target_->FileFailed(TReadError{dirSlash, FromUtf8(std::strerror(error))});
        return;
    }
    // The files found here are searched through this descriptor, which they hold until
    // they are done with (while not too many are held; else it is closed here).
    const std::shared_ptr<const TFolderHandle> folder = TFolderHandle::Adopt(fd);
    struct TCloser {
        int fd;
        ~TCloser() {
            if (fd >= 0) ::close(fd);
        }
    } closer{folder ? -1 : fd};
    struct stat dst {};
    if (::fstat(fd, &dst) != 0 || !walk.visited.insert({dst.st_dev, dst.st_ino}).second)
        return;  // walked already (a link back into the tree)
    // A folder on its parent's device is on the parent's file system, which was looked
    // at already.
    const bool sameDevice = entry.parentKnown && entry.parentDev == dst.st_dev;
    if (!walk.first && !sameDevice && EntersPseudoFileSystem(fd, ToUtf8(walk.source.SourceDir)))
        return;  // /proc, /sys and the like: no user files, some never end
    const TSrcFileSelRec& src = walk.source;
    const bool byName = src.ByFileName;
    bool folderSet = false;
    bool firstEntry = true;
    PString name;
    TQueueEntry found{PString(), destSlash, byName, folder};  // its strings' memory is reused
    // The listing is read straight into a buffer kept for the walk: no stream per folder.
    constexpr size_t kListing = size_t{64} << 10;
    if (!listing_) listing_ = std::make_unique_for_overwrite<char[]>(kListing);
    char* const buf = listing_.get();
    for (;;) {
        const ssize_t got = ::getdents64(fd, buf, kListing);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the end, or a listing that failed part way: what was read counts
        for (ssize_t at = 0; at < got;) {
            const auto* de = reinterpret_cast<const struct dirent64*>(buf + at);
            at += de->d_reclen;
            if (!firstEntry && (Stopped() || Terminated())) {
                target_->FolderDone();
                return;
            }
            firstEntry = false;
            const char* raw = de->d_name;
            if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0))) continue;

            struct stat st {};
            bool haveStat = false;
            unsigned char type = de->d_type;
            if (type == DT_UNKNOWN || type == DT_LNK) {
                if (::fstatat(fd, raw, &st, 0) != 0) continue;  // a broken link
                haveStat = true;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
            }
            if (type == DT_DIR) {
                if (walk.subDirs) {
                    AssignFromPath(raw, name);
                    walk.subList.push_back({nativeSlash + raw, dirSlash + name, destSlash + name,
                                            true, dst.st_dev, !haveStat});
                }
                continue;
            }
            if (type != DT_REG) continue;  // FIFOs, devices and sockets are no files to search
            if (IsAtomicTemporaryName(raw)) continue;  // a file being written, or left by a crash
            AssignFromPath(raw, name);

            if (!folderSet) {
                SetCurrentFolder(dirSlash);
                folderSet = true;
            }
            CountFile();
            if (Terminated()) {
                target_->FolderDone();
                return;
            }
            target_->FileScanned();
            if (!MatchesMaskList(name, src.IncludeMask)) continue;
            if (!src.ExcludeMask.empty() && MatchesMaskList(name, src.ExcludeMask)) continue;
            // The entry's type says it is a regular file; its size and date are read only
            // when a filter asks for them.
            if (haveStat || walk.FiltersNeedStat()) {
                if (!haveStat && ::fstatat(fd, raw, &st, 0) != 0) continue;
                if (!S_ISREG(st.st_mode) || !walk.PassesFilters(st)) continue;
            }

            found.FileName.assign(dirSlash);
            found.FileName += name;
            if (Terminated()) {
                target_->FolderDone();
                return;
            }
            target_->FileFound(found);
        }
    }
    target_->FolderDone();
}

void TFileSearchThread::ConsiderSingleFile(SourceWalk& walk, const Pending& entry) {
    CountFile();
    if (Terminated()) return;
    target_->FileScanned();
    TSplitFileName parts = SplitFileName(entry.dir);
    SetCurrentFolder(WithSlash(parts.Dir));
    const TSrcFileSelRec& src = walk.source;
    // The include patterns see the whole path here, the exclude patterns the name.
    if (!MatchesMaskList(entry.dir, src.IncludeMask)) return;
    if (!src.ExcludeMask.empty() && MatchesMaskList(parts.Name, src.ExcludeMask)) return;
    struct stat st {};
    if (!StatLongPath(entry.native, &st) || !walk.PassesFilters(st)) return;
    TQueueEntry found{entry.dir, WithSlash(entry.dest), src.ByFileName};
    if (Stopped() || Terminated()) return;
    target_->FileFound(found);
    target_->FolderDone();
}

// ---------------------------------------------------------------------------------
// TMainFileSearch

TMainFileSearch::~TMainFileSearch() {
    if (walker_) {
        walker_->HoldWalk();
        walker_->Terminate();
    }
    walker_.reset();
}

void TMainFileSearch::Prepare(int mode) {
    if (walker_) {
        walker_->HoldWalk();
        walker_->Terminate();
        walker_.reset();  // joins its thread
    }
    running_ = false;
    paused_ = false;
    walker_ = std::make_unique<TFileSearchThread>(mode, target_);
    running_ = true;
}

void TMainFileSearch::Run(const std::vector<TSrcFileSelRec>& sources) {
    if (!running_ || !walker_) return;
    walker_->HoldWalk();
    if (!walker_->ThreadRunning()) walker_->SetSources(sources);
    paused_ = false;
    walker_->AllowWalk();
    Resume();
}

void TMainFileSearch::Resume() {
    if (!running_ || !walker_) return;
    paused_ = false;
    walker_->Start([this] { OnEnded(); });
}

void TMainFileSearch::Pause() {
    if (!running_ || paused_ || !walker_) return;
    paused_ = true;
    walker_->Terminate();
}

void TMainFileSearch::Stop() {
    if (!walker_) return;
    walker_->HoldWalk();
    walker_->Terminate();
}

void TMainFileSearch::Wait() {
    if (walker_) walker_->Join();
}

PString TMainFileSearch::CurrentFolder() const {
    return running_ && walker_ ? walker_->CurrentFolder() : PString();
}

void TMainFileSearch::OnEnded() {
    running_ = false;
    paused_ = false;
}
