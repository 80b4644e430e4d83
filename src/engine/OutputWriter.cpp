#include "engine/OutputWriter.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/TempFolder.h"

namespace {
// The writer wakes when this many jobs wait, or after kBatchWait: most jobs are files
// of a few hundred bytes, and a wake-up per file would cost more than its write.
constexpr size_t kBatchJobs = 64;
constexpr auto kBatchWait = std::chrono::milliseconds(20);
}  // namespace

TOutputWriter::TOutputWriter(size_t maxPendingBytes) : maxPendingBytes_(maxPendingBytes) {}

TOutputWriter::~TOutputWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    work_.notify_all();
    if (thread_.joinable()) thread_.join();  // the thread leaves no job undone
}

void TOutputWriter::Write(std::string name, std::string bytes) {
    TJob job;
    job.What = TJob::Kind::Write;
    job.Name = std::move(name);
    job.Bytes = std::move(bytes);
    Post(std::move(job));
}

void TOutputWriter::Rename(std::string from, std::string to) {
    TJob job;
    job.What = TJob::Kind::Rename;
    job.Name = std::move(from);
    job.To = std::move(to);
    Post(std::move(job));
}

void TOutputWriter::Remove(std::string name) {
    TJob job;
    job.What = TJob::Kind::Remove;
    job.Name = std::move(name);
    Post(std::move(job));
}

void TOutputWriter::Call(std::function<void()> call) {
    TJob job;
    job.Job = std::move(call);
    Post(std::move(job));
}

void TOutputWriter::Post(TJob job) {
    bool wake = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Memory stays bounded: a writer that falls behind slows the searchers down. Only
        // content waits: a removal or rename (a stop clearing the queue) never does.
        if (!job.Bytes.empty() && !(pendingBytes_ < maxPendingBytes_ || jobs_.empty())) {
            ++boundWaiters_;
            flush_ = true;  // the writer may be waiting for a fuller batch
            if (writerWaiting_) work_.notify_one();
            done_.wait(lock, [this] { return pendingBytes_ < maxPendingBytes_ || jobs_.empty(); });
            --boundWaiters_;
        }
        pendingBytes_ += job.Bytes.size();
        // Anything but a file's content is rare (a stop, a run's end): it goes at once.
        const bool urgent = job.What != TJob::Kind::Write;
        jobs_.push_back(std::move(job));
        if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
        wake = writerWaiting_ && (urgent || jobs_.size() >= kBatchJobs);
    }
    if (wake) work_.notify_one();
}

bool TOutputWriter::WaitIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    if (jobs_.empty() && !busy_) return true;
    flush_ = true;
    if (writerWaiting_) work_.notify_one();
    ++idleWaiters_;
    const bool idle = done_.wait_for(lock, timeout, [this] { return jobs_.empty() && !busy_; });
    --idleWaiters_;
    return idle;
}

void TOutputWriter::Loop() {
    // The files are read only after the run: the writer takes the processor only where
    // the searching threads and the window leave it free (on a busy machine it catches
    // up after the run; memory stays bounded by the backlog's limit).
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    TFolder folder;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        writerWaiting_ = true;
        work_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
        // A few jobs only: more may come soon, unless a reader waits for them.
        if (!quit_ && !flush_ && jobs_.size() < kBatchJobs)
            work_.wait_for(lock, kBatchWait,
                           [this] { return quit_ || flush_ || jobs_.size() >= kBatchJobs; });
        writerWaiting_ = false;
        if (jobs_.empty()) {
            if (quit_) return;
            continue;
        }
        while (!jobs_.empty()) {
            TJob job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            lock.unlock();
            Do(job, folder);
            const size_t bytes = job.Bytes.size();
            job = TJob();  // its memory goes outside the lock
            lock.lock();
            pendingBytes_ -= bytes;
            busy_ = false;
            // Told only when what they wait for has come: a reader woken per file would
            // take the processor from the writer it waits for.
            if ((idleWaiters_ > 0 && jobs_.empty()) ||
                (boundWaiters_ > 0 && (pendingBytes_ < maxPendingBytes_ || jobs_.empty())))
                done_.notify_all();
        }
        flush_ = false;
        // The folder's descriptor serves one batch: a folder removed and made again
        // between batches is found by its path.
        lock.unlock();
        folder.Close();
        lock.lock();
    }
}

TOutputWriter::TFolder::~TFolder() { Close(); }

void TOutputWriter::TFolder::Close() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
    Path.clear();
}

int TOutputWriter::TFolder::Of(const std::string& path, const char** name) {
    const size_t cut = path.rfind('/');
    if (cut == std::string::npos) {
        *name = path.c_str();
        return AT_FDCWD;
    }
    *name = path.c_str() + cut + 1;
    if (Fd >= 0 && Path.size() == cut + 1 && std::memcmp(Path.data(), path.data(), cut + 1) == 0)
        return Fd;
    Close();
    Path.assign(path, 0, cut + 1);
    Fd = ::open(Path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0) Path.clear();
    return Fd;
}

void TOutputWriter::Do(const TJob& job, TFolder& folder) {
    const char* name = nullptr;
    switch (job.What) {
        case TJob::Kind::Write: {
            const int dir = folder.Of(job.Name, &name);
            if (dir == -1) return;
            // Written in place: no reader looks before the writer is idle. O_TRUNC costs
            // nothing for a file that O_CREAT has just made.
            const int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0) return;
            size_t done = 0;
            bool ok = true;
            while (ok && done < job.Bytes.size()) {
                const ssize_t n = ::write(fd, job.Bytes.data() + done, job.Bytes.size() - done);
                if (n > 0)
                    done += static_cast<size_t>(n);
                else if (n < 0 && errno == EINTR)
                    continue;
                else
                    ok = false;
            }
            if (::close(fd) != 0) ok = false;
            if (!ok) ::unlinkat(dir, name, 0);  // whole or absent
            return;
        }
        case TJob::Kind::Rename:
            ::rename(job.Name.c_str(), job.To.c_str());
            return;
        case TJob::Kind::Remove: {
            const int dir = folder.Of(job.Name, &name);
            if (dir != -1) ::unlinkat(dir, name, 0);
            return;
        }
        case TJob::Kind::Call:
            if (job.Job) job.Job();
            return;
    }
}

TOutputWriter& BackgroundFiles() {
    // Made after the temporary folder, so it ends (its jobs done) before the folder goes.
    (void)TempDirPath();
    static TOutputWriter writer;
    return writer;
}
