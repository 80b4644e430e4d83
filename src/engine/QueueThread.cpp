#include "engine/QueueThread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

#include "engine/OutputFiles.h"
#include "text/Encoding.h"
#include "text/RepLib.h"
#include "text/TextFileCodec.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kAnsiBlock = 32768;
constexpr size_t kReadChunk = 1 << 20;  // cancel checks while reading a large file
constexpr size_t kBeyondSize = 65536;   // read past the size fstat gave at open
constexpr uint64_t kMaxTextSize = INT32_MAX;

// A quarter of the physical memory: the most one file's bytes may take.
uint64_t MemoryShare() {
    static const uint64_t share = [] {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGE_SIZE);
        if (pages <= 0 || pageSize <= 0) return UINT64_MAX;
        return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 4;
    }();
    return share;
}

PString KeyOf(const TQueueEntry& e) {
    PString key = e.FileName;
    key.push_back(PChar(0));
    key += e.DestDir;
    key.push_back(e.ByFileName ? PChar('Y') : PChar('N'));
    return key;
}

PString ErrnoText(int error) { return FromUtf8(std::strerror(error)); }

}  // namespace

int ConversionCode(PStringView fileName, bool usePdfFiles, bool useOleAutomation) {
    PString ext = SplitFileName(fileName).Ext;
    for (PChar& c : ext)
        if (c >= PChar('A') && c <= PChar('Z')) c = static_cast<PChar>(c + 32);
    auto has = [&](const char* part) { return ext.find(FromAscii(part)) != PString::npos; };
    if (usePdfFiles && has("pdf")) return wcConvertPdf;
    if (useOleAutomation) {
        if (has("xls")) return wcConvertExcel;
        for (const char* p : {"doc", "docx", "dotm", "wpd", "wps", "rtf"})
            if (has(p)) return wcConvertWord;
    }
    return 0;
}

TQueueThread::TQueueThread() = default;

TQueueThread::~TQueueThread() {
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        terminate_ = true;
        active_ = false;
        cancel_ = true;
        ++epoch_;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void TQueueThread::Baslat(TEngineReports* target) {
    if (thread_.joinable()) return;
    target_ = target;
    thread_ = std::thread([this] { Loop(); });
}

void TQueueThread::Configure(TWorkerSetup setup) {
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        assert(parked_ && !active_.load());
        stopRequested_ = false;  // under the lock: the worker reads it before it first parks
    }
    setup_ = std::move(setup);
    regex_ = std::make_unique<TRegexEngine>(setup_.Regex);
    // The searcher keeps the items.
    searcher_ = TFileSearcher(std::move(setup_.Items), setup_.StartTime);
    setup_.Items.clear();
    prefilter_ = std::make_unique<TPrefilter>(searcher_, setup_.Regex, setup_.CollectMatchedTexts);
    done_ = TFileDone();
}

void TQueueThread::Activate() {
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        if (active_.load()) return;
        active_ = true;
    }
    wake_.notify_all();
}

void TQueueThread::Deactivate() {
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        if (!active_.load()) return;
        active_ = false;
        ++epoch_;
        cancel_ = true;
    }
    wake_.notify_all();
}

bool TQueueThread::AddToQueue(const TQueueEntry& entry) {
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        if (!keys_.insert(KeyOf(entry)).second) return false;
        queue_.push_back(entry);
        assert(keys_.size() == queue_.size());
    }
    wake_.notify_all();
    return true;
}

void TQueueThread::ClearQueue() {
    std::lock_guard<std::mutex> lock(queueLock_);
    queue_.clear();
    keys_.clear();
}

size_t TQueueThread::QueueLength() const {
    std::lock_guard<std::mutex> lock(queueLock_);
    return queue_.size();
}

void TQueueThread::Wake() {
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        wakeRequested_ = true;
    }
    wake_.notify_all();
}

bool TQueueThread::WaitParked(std::chrono::milliseconds timeout) {
    assert(!OnWorkerThread());
    std::unique_lock<std::mutex> lock(queueLock_);
    if (!thread_.joinable()) return true;
    return parkedCv_.wait_for(lock, timeout, [this] { return parked_ && !active_.load(); });
}

bool TQueueThread::Interrupted(uint64_t epoch) const {
    return terminate_.load(std::memory_order_relaxed) ||
           !active_.load(std::memory_order_relaxed) ||
           epoch_.load(std::memory_order_relaxed) != epoch;
}

void TQueueThread::Progress(int code) {
    assert(OnWorkerThread());
    // The report is handled completely before it returns; no yield is needed (on a busy
    // machine a yield per file gave the processor away for whole slices).
    if (!target_) return;
    if (code == wcQueueEmpty || code == wcInactive)
        target_->WorkerProgress(code, PString());
    else
        target_->WorkerProgress(code, done_.FileName);
}

void TQueueThread::NoteFileReported() {
    std::lock_guard<std::mutex> lock(queueLock_);
    // A reported file leaves the queue before the next one is taken: no entry is
    // reported twice.
    assert(reportedAt_ != taken_);
    reportedAt_ = taken_;
}

void TQueueThread::Loop() {
    while (!terminate_.load()) Step();
}

void TQueueThread::Step() {
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        if (stopRequested_) {
            queue_.clear();
            keys_.clear();
            if (active_.exchange(false)) {
                ++epoch_;
                selfStopped_ = true;
            }
        }
    }
    TQueueEntry entry;
    bool have = false;
    uint64_t epoch = 0;
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        if (active_.load() && !queue_.empty()) {
            entry = queue_.front();
            epoch = epoch_.load();
            cancel_ = false;
            have = true;
        }
    }
    if (have) {
        ProcessEntry(entry, epoch);
        return;
    }
    if (active_.load()) {
        {
            std::lock_guard<std::mutex> lock(queueLock_);
            wakeRequested_ = false;
        }
        Progress(wcQueueEmpty);
        std::unique_lock<std::mutex> lock(queueLock_);
        wake_.wait(lock, [this] {
            return terminate_.load() || !active_.load() || !queue_.empty() || wakeRequested_;
        });
        return;
    }
    if (selfStopped_) {
        selfStopped_ = false;
        Progress(wcInactive);
    }
    std::unique_lock<std::mutex> lock(queueLock_);
    parked_ = true;
    parkedCv_.notify_all();
    wake_.wait(lock, [this] { return terminate_.load() || active_.load(); });
    parked_ = false;
}

void TQueueThread::ProcessEntry(const TQueueEntry& entry, uint64_t epoch) {
    done_.FileName = entry.FileName;
    done_.TextPath = entry.FileName;
    done_.DestDir = entry.DestDir;
    done_.ByFileName = entry.ByFileName;
    if (Interrupted(epoch)) return;
    Progress(wcTakeFile);
    if (Interrupted(epoch)) return;
    done_.FileNo = setup_.ResultCount ? setup_.ResultCount->load() : 0;
    done_.RunNo = setup_.RunNo;
    if (ProcessFile(epoch)) {
        // Done with the file (reported or not): it leaves the queue even when a pause
        // came after its report, so that it is never reported twice.
        std::lock_guard<std::mutex> lock(queueLock_);
        // Only the worker takes entries off the queue, and it takes the front: the
        // queue still starts with this entry unless it was cleared meanwhile.
        assert(queue_.empty() || queue_.front() == entry);
        if (!queue_.empty() && queue_.front() == entry) {
            keys_.erase(KeyOf(entry));
            queue_.pop_front();
        }
        ++taken_;
    }
}

void TQueueThread::DeleteFileOutputs() {
    std::error_code ec;
    const int32_t fileNo = done_.FileNo;
    for (size_t i = 0; i < searcher_.Items().size(); ++i)
        fs::remove(
            MatchRecordFileName(setup_.TempDir, setup_.RunNo, fileNo, static_cast<int>(i) + 1),
            ec);
    fs::remove(MatchesFileName(setup_.TempDir, setup_.RunNo, fileNo), ec);
    fs::remove(ConvertedTextFileName(setup_.TempDir, setup_.RunNo, fileNo), ec);
}

TQueueThread::ReadResult TQueueThread::ReadText(uint64_t epoch, PString& reason) {
    if (done_.ByFileName) {
        // "By File Name": the bare name is the text; the file is not opened.
        text_ = SplitFileName(done_.FileName).Name;
        textLen_ = text_.size();
        return ReadResult::Ok;
    }
    textLen_ = 0;
    // O_NONBLOCK: a FIFO put in a file's place must not hang the worker.
    int fd = ::open(ToUtf8(done_.TextPath).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        reason = ErrnoText(errno);
        return ReadResult::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = st.st_mode == 0 ? ErrnoText(errno) : PString(PL("not a regular file"));
        ::close(fd);
        return ReadResult::Failed;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
#if PLUREVO_UNICODE
    std::string& buf = raw_;
    const size_t step = kReadChunk;
#else
    if (setup_.GenMaxFileSize >= 1 &&
        static_cast<int64_t>(size) > static_cast<int64_t>(setup_.GenMaxFileSize) * 1048576) {
        ::close(fd);
        return ReadResult::Skipped;
    }
    std::string& buf = text_;  // 8-bit text is the raw bytes
    const size_t step = kAnsiBlock;
#endif
    // A text longer than a 32-bit position can count, or a file that would take a good
    // part of the memory, is never read in.
    if (size > kMaxTextSize || size > MemoryShare()) {
        ::close(fd);
        reason = PL("it is too large to search (") + FromAscii(std::to_string(size)) +
                 PL(" bytes)");
        return ReadResult::Failed;
    }
    // The size at open plus one block: a file that grows meanwhile, or one that says
    // it is empty and never ends (those of /proc), is read no further. The buffer only
    // grows, so that its memory is touched once and reused from file to file.
    const size_t limit = static_cast<size_t>(size) + kBeyondSize;
    if (buf.size() < limit) buf.resize(limit);
    size_t got = 0;
    ReadResult result = ReadResult::Ok;
    while (got < limit) {
        const ssize_t r = ::read(fd, buf.data() + got, std::min(step, limit - got));
        if (r < 0) {
            if (errno == EINTR) continue;
            reason = ErrnoText(errno);
            result = ReadResult::Failed;
            break;
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
#if !PLUREVO_UNICODE
        Progress(wcBlockRead);
#endif
        if (Interrupted(epoch)) {
            result = ReadResult::Interrupted;
            break;
        }
    }
    ::close(fd);
    if (result != ReadResult::Ok) return result;
    // Most files hold no match: the bytes tell, before any decoding.
    if (prefilter_ && !prefilter_->MayMatch(std::string_view(buf.data(), got), prefilterScratch_))
        return ReadResult::NoMatch;
#if PLUREVO_UNICODE
    textLen_ = DecodeFileTextInto(std::string_view(raw_.data(), got), text_);
    if (textLen_ > kMaxTextSize) {  // every lone line feed became two characters
        textLen_ = 0;
        reason = PL("its text is too long to search");
        return ReadResult::Failed;
    }
#else
    textLen_ = got;
#endif
    return ReadResult::Ok;
}

bool TQueueThread::ProcessFile(uint64_t epoch) {
    assert(OnWorkerThread());
    matchList_.clear();
    done_.MatchTotal = 0;
    done_.MatchesLineCount = 0;
    done_.MatchesFile.clear();
    done_.Converted = false;
    done_.StopsRun = false;
    auto abandon = [&] {
        DeleteFileOutputs();
        matchList_.clear();
        return false;
    };

    const int code = done_.ByFileName ? 0
                                      : ConversionCode(done_.FileName, setup_.UsePDFFiles,
                                                       setup_.UseOLEAutomation);
    bool convertedOk = true;
    if (code != 0) {
        fs::path textFile = ConvertedTextFileName(setup_.TempDir, setup_.RunNo, done_.FileNo);
        std::error_code ec;
        fs::remove(textFile, ec);
        done_.TextPath = FromPath(textFile);
        done_.Converted = true;
        Progress(code);
        if (Interrupted(epoch)) return abandon();
        convertedOk = setup_.Convert &&
                      setup_.Convert(code, ToUtf8(done_.FileName), textFile.string(), cancel_);
        if (!convertedOk) fs::remove(textFile, ec);
        if (Interrupted(epoch)) return abandon();
    }

    PString reason;
    switch (ReadText(epoch, reason)) {
        case ReadResult::Interrupted:
            return abandon();
        case ReadResult::Skipped:
            return true;
        case ReadResult::NoMatch:
            matchList_.clear();
            return true;
        case ReadResult::Failed:
            if (!convertedOk) reason = PL("it could not be converted to text");
            NoteFileReported();
            if (target_) target_->FileFailed(TReadError{done_.FileName, reason});
            return true;
        case ReadResult::Ok:
            break;
    }

    TFindContext& ctx = findContext_;  // keeps its scratch memory from file to file
    ctx.Regex = regex_.get();
    ctx.MatchedTexts = setup_.CollectMatchedTexts ? &done_.MatchedTexts : nullptr;
    ctx.MatchedLines = setup_.CollectMatchedTexts ? &done_.MatchedLines : nullptr;
    ctx.MatchList = &matchList_;
    ctx.LazyMatchFile = true;  // most files have no match: create record files on demand
    const PStringView text(text_.data(), textLen_);
    TFileSearcher::TRecordFileName recordFile;
    if (setup_.WriteMatchFiles)
        recordFile = [this](int idx) {
            return MatchRecordFileName(setup_.TempDir, setup_.RunNo, done_.FileNo, idx + 1)
                .string();
        };
    const TFileOutcome outcome = searcher_.Search(text, done_.FileName, ctx, recordFile,
                                                  [&] { return Interrupted(epoch); });
    if (outcome.Interrupted) return abandon();
    if (target_)
        for (const TFileOutcome::TEngineFailure& f : outcome.EngineFailures)
            target_->EngineFailure(done_.FileName, f.ItemIndex, f.Message);
    // A stopping item stops the worker whether or not the file counts.
    if (outcome.StopRun) {
        std::lock_guard<std::mutex> lock(queueLock_);
        stopRequested_ = true;
    }
    done_.StopsRun = outcome.StopRun;
    done_.MatchTotal = outcome.MatchTotal;
    if (Interrupted(epoch)) return abandon();
    if (done_.MatchTotal == 0) {
        // Not reported: its matches file would never be read.
        matchList_.clear();
        return true;
    }
    if (setup_.WriteMatchFiles) {
        done_.MatchesFile = MatchesFileName(setup_.TempDir, setup_.RunNo, done_.FileNo);
        done_.MatchesLineCount = WriteMatchesFile(done_.MatchesFile, text, matchList_);
    }
    matchList_.clear();
    if (Interrupted(epoch)) return abandon();
    NoteFileReported();
    if (target_) target_->FileDone(done_);
    done_.MatchedTexts.clear();
    done_.MatchedLines.clear();
    return true;
}
