#include "engine/OutputWriter.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

TOutputWriter::TOutputWriter(size_t maxPendingBytes) : maxPendingBytes_(maxPendingBytes) {}

TOutputWriter::~TOutputWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();  // the thread leaves no job undone
}

void TOutputWriter::Write(std::filesystem::path name, std::string bytes) {
    TJob job;
    job.What = TJob::Kind::Write;
    job.Name = std::move(name);
    job.Bytes = std::move(bytes);
    Post(std::move(job));
}

void TOutputWriter::Rename(std::filesystem::path from, std::filesystem::path to) {
    TJob job;
    job.What = TJob::Kind::Rename;
    job.Name = std::move(from);
    job.To = std::move(to);
    Post(std::move(job));
}

void TOutputWriter::Remove(std::filesystem::path name) {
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
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Memory stays bounded: a writer that falls behind slows the searchers down. Only
        // content waits: a removal or rename (a stop clearing the queue) never does.
        if (!job.Bytes.empty())
            cv_.wait(lock, [this] { return pendingBytes_ < maxPendingBytes_ || jobs_.empty(); });
        pendingBytes_ += job.Bytes.size();
        jobs_.push_back(std::move(job));
        if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    }
    cv_.notify_all();
}

bool TOutputWriter::WaitIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, timeout, [this] { return jobs_.empty() && !busy_; });
}

void TOutputWriter::Loop() {
    // The files are read only after the run: the writer takes the processor only where
    // the searching threads and the window leave it free (on a busy machine it catches
    // up after the run; memory stays bounded by the backlog's limit).
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // quit_ with nothing left to do
        TJob job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        Do(job);
        lock.lock();
        pendingBytes_ -= job.Bytes.size();
        busy_ = false;
        cv_.notify_all();
    }
}

void TOutputWriter::Do(const TJob& job) {
    switch (job.What) {
        case TJob::Kind::Write: {
            // Written in place: no reader looks before the writer is idle.
            const int fd = ::open(job.Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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
            if (!ok) ::unlink(job.Name.c_str());  // whole or absent
            return;
        }
        case TJob::Kind::Rename:
            ::rename(job.Name.c_str(), job.To.c_str());
            return;
        case TJob::Kind::Remove:
            ::unlink(job.Name.c_str());
            return;
        case TJob::Kind::Call:
            if (job.Job) job.Job();
            return;
    }
}
