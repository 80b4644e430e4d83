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
constexpr int kMaxWorkers = 64;
// Files searched ahead of their turn keep their outputs under numbers from here on,
// far above any result count, until they are reported.
constexpr int64_t kAheadFileNo = int64_t{1} << 30;
constexpr uint64_t kAheadFileNos = uint64_t{1} << 29;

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
    PString key;
    key.reserve(e.FileName.size() + e.DestDir.size() + 2);
    key += e.FileName;
    key.push_back(PChar(0));
    key += e.DestDir;
    key.push_back(e.ByFileName ? PChar('Y') : PChar('N'));
    return key;
}

// Grows a buffer whose content is not kept to at least size units: the old memory goes
// first and is not copied, and it grows by half at least, so that a run of ever larger
// files costs few new buffers.
template <class S>
void GrowBuffer(S& buffer, size_t size) {
    const size_t grown = std::max(size, buffer.size() + buffer.size() / 2);
    S().swap(buffer);
    buffer.resize(grown);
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


int WorkerCount(int32_t setting) {
    if (setting >= 1) return std::min<int32_t>(setting, kMaxWorkers);
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, kMaxWorkers));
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
    helperCv_.notify_all();
    if (thread_.joinable()) thread_.join();
    for (auto& h : helpers_)
        if (h->Thread.joinable()) h->Thread.join();
}

void TQueueThread::Baslat(TEngineReports* target) {
    if (thread_.joinable()) return;
    target_ = target;
    thread_ = std::thread([this] { Loop(); });
}

void TQueueThread::Configure(TWorkerSetup setup) {
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        assert(parked_ && !active_.load() && helpersBusy_ == 0);
        stopRequested_ = false;  // under the lock: the worker reads it before it first parks
    }
    setup_ = std::move(setup);
    // The searcher keeps the items.
    searcher_ = TFileSearcher(std::move(setup_.Items), setup_.StartTime);
    setup_.Items.clear();
    prefilter_ = std::make_unique<TPrefilter>(searcher_, setup_.Regex, setup_.CollectMatchedTexts);
    asciiCounts_ =
        !setup_.WriteMatchFiles && !setup_.CollectMatchedTexts && searcher_.CountsInAscii();
    slot_.Regex = std::make_unique<TRegexEngine>(setup_.Regex);
    done_ = TFileDone();
    const int helpers = std::max(1, setup_.Workers) - 1;
    while (static_cast<int>(helpers_.size()) < helpers) {
        auto h = std::make_unique<THelper>();
        h->Index = static_cast<int>(helpers_.size());
        THelper* raw = h.get();
        helpers_.push_back(std::move(h));
        raw->Thread = std::thread([this, raw] { HelperLoop(*raw); });
    }
    for (auto& h : helpers_) h->Slot.Regex = std::make_unique<TRegexEngine>(setup_.Regex);
    std::lock_guard<std::mutex> lock(queueLock_);
    helperCount_ = helpers;
    // Results wait in memory: a few files per thread.
    window_ = helpers == 0 ? 1 : static_cast<size_t>(4 * (helpers + 1));
}

void TQueueThread::Activate() {
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        if (active_.load()) return;
        active_ = true;
        cancel_ = false;
    }
    wake_.notify_all();
    helperCv_.notify_all();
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
        if (helperCount_ > 0) helperCv_.notify_one();
    }
    wake_.notify_all();
    return true;
}

void TQueueThread::ClearQueueLocked() {
    frontSeq_ += queue_.size();
    queue_.clear();
    keys_.clear();
    // Searched ahead and never to be reported: their outputs go.
    for (const auto& [seq, c] : results_)
        if (c.Searched || c.Converted) DeleteFileOutputs(c.FileNo);
    results_.clear();
}

void TQueueThread::ClearQueue() {
    std::lock_guard<std::mutex> lock(queueLock_);
    ClearQueueLocked();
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
    return parkedCv_.wait_for(
        lock, timeout, [this] { return parked_ && !active_.load() && helpersBusy_ == 0; });
}

bool TQueueThread::Interrupted(uint64_t epoch) const {
    return terminate_.load(std::memory_order_relaxed) ||
           !active_.load(std::memory_order_relaxed) ||
           epoch_.load(std::memory_order_relaxed) != epoch;
}

void TQueueThread::Progress(int code, const PString& file) {
    // The report is handled completely before it returns; no yield is needed (on a busy
    // machine a yield per file gave the processor away for whole slices).
    if (target_) target_->WorkerProgress(code, file);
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

bool TQueueThread::FindWork(uint64_t& seq) const {
    const size_t n = std::min(queue_.size(), window_);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t s = frontSeq_ + i;
        if (!inFlight_.count(s) && !results_.count(s)) {
            seq = s;
            return true;
        }
    }
    return false;
}

void TQueueThread::RunAhead(TSlot& slot, uint64_t seq, std::unique_lock<std::mutex>& lock) {
    const TQueueEntry entry = queue_[static_cast<size_t>(seq - frontSeq_)];
    const uint64_t epoch = epoch_.load();
    inFlight_.insert(seq);
    ++helpersBusy_;
    lock.unlock();
    // A number of its own for the file's outputs, far above any result count; the
    // worker gives them the file's number when it reports the file.
    const auto fileNo = static_cast<int32_t>(kAheadFileNo + seq % kAheadFileNos);
    TComputed c;
    const bool done = Compute(slot, entry, fileNo, epoch, c);
    lock.lock();
    inFlight_.erase(seq);
    --helpersBusy_;
    if (done && seq >= frontSeq_) {
        results_.emplace(seq, std::move(c));
    } else if (done) {
        DeleteFileOutputs(fileNo);  // the queue was emptied meanwhile
    }
    wake_.notify_all();
    parkedCv_.notify_all();
}

namespace {
constexpr size_t kKeepBufferBytes = size_t{16} << 20;
}  // namespace

bool TQueueThread::HasLargeBuffers(const TSlot& slot) {
    const TFindScratch& scratch = slot.FindContext.Scratch;
    return slot.RawCapacity > kKeepBufferBytes ||
           slot.Text.capacity() * sizeof(PChar) > kKeepBufferBytes ||
           scratch.FoldCapacity * sizeof(PChar) > kKeepBufferBytes ||
           scratch.AsciiTextCapacity > kKeepBufferBytes ||
           slot.MatchList.capacity() * sizeof(TMatchListRec) > kKeepBufferBytes;
}

void TQueueThread::ReleaseLargeBuffers(TSlot& slot) {
    constexpr size_t kKeep = kKeepBufferBytes;
    if (slot.RawCapacity > kKeep) {
        slot.Raw.reset();
        slot.RawCapacity = 0;
        slot.RawLen = 0;
    }
    if (slot.Text.capacity() * sizeof(PChar) > kKeep) {
        PString().swap(slot.Text);
        slot.TextLen = 0;
    }
    TFindScratch& scratch = slot.FindContext.Scratch;
    if (scratch.FoldCapacity * sizeof(PChar) > kKeep) {
        scratch.Fold.reset();
        scratch.FoldCapacity = 0;
    }
    if (scratch.AsciiTextCapacity > kKeep) {
        scratch.AsciiText.reset();
        scratch.AsciiTextCapacity = 0;
    }
    if (slot.MatchList.capacity() * sizeof(TMatchListRec) > kKeep)
        std::vector<TMatchListRec>().swap(slot.MatchList);
}

void TQueueThread::HelperLoop(THelper& helper) {
    std::unique_lock<std::mutex> lock(queueLock_);
    for (;;) {
        uint64_t seq = 0;
        helperCv_.wait(lock, [&] {
            return terminate_.load() ||
                   (helper.Index < helperCount_ && active_.load() && FindWork(seq)) ||
                   (!active_.load() && HasLargeBuffers(helper.Slot));
        });
        if (terminate_.load()) return;
        if (!active_.load()) {  // the run is over
            ReleaseLargeBuffers(helper.Slot);
            continue;
        }
        RunAhead(helper.Slot, seq, lock);
    }
}

void TQueueThread::Step() {
    std::unique_lock<std::mutex> lock(queueLock_);
    if (stopRequested_) {
        ClearQueueLocked();
        if (active_.exchange(false)) {
            ++epoch_;
            selfStopped_ = true;
        }
    }
    if (active_.load() && !queue_.empty()) {
        const uint64_t seq = frontSeq_;
        const uint64_t epoch = epoch_.load();
        cancel_ = false;
        if (auto it = results_.find(seq); it != results_.end()) {
            TComputed ready = std::move(it->second);
            results_.erase(it);
            const TQueueEntry entry = queue_.front();
            lock.unlock();
            ProcessEntry(entry, seq, epoch, &ready);
            return;
        }
        if (inFlight_.count(seq)) {
            // A helper has the front file: search one further back meanwhile, or wait.
            uint64_t ahead = 0;
            if (FindWork(ahead)) {
                RunAhead(slot_, ahead, lock);
                return;
            }
            wake_.wait(lock, [&] {
                return terminate_.load() || !active_.load() || frontSeq_ != seq ||
                       !inFlight_.count(seq) || stopRequested_;
            });
            return;
        }
        inFlight_.insert(seq);
        const TQueueEntry entry = queue_.front();
        lock.unlock();
        ProcessEntry(entry, seq, epoch, nullptr);
        return;
    }
    if (active_.load()) {
        wakeRequested_ = false;
        lock.unlock();
        Progress(wcQueueEmpty, PString());
        lock.lock();
        wake_.wait(lock, [this] {
            return terminate_.load() || !active_.load() || !queue_.empty() || wakeRequested_;
        });
        return;
    }
    if (selfStopped_) {
        selfStopped_ = false;
        lock.unlock();
        Progress(wcInactive, PString());
        lock.lock();
    }
    ReleaseLargeBuffers(slot_);
    helperCv_.notify_all();  // the helpers give theirs back too
    parked_ = true;
    parkedCv_.notify_all();
    wake_.wait(lock, [this] { return terminate_.load() || active_.load(); });
    parked_ = false;
}

void TQueueThread::ProcessEntry(const TQueueEntry& entry, uint64_t seq, uint64_t epoch,
                                TComputed* ready) {
    // Leaves the entry to be taken again: a result searched ahead waits for its turn.
    auto putBack = [&] {
        std::lock_guard<std::mutex> lock(queueLock_);
        if (ready && seq >= frontSeq_)
            results_.emplace(seq, std::move(*ready));
        else if (ready)
            DeleteFileOutputs(ready->FileNo);
        inFlight_.erase(seq);
        wake_.notify_all();
        helperCv_.notify_all();
    };
    done_.FileName = entry.FileName;
    done_.DestDir = entry.DestDir;
    done_.ByFileName = entry.ByFileName;
    if (Interrupted(epoch)) return putBack();
    Progress(wcTakeFile, done_.FileName);
    if (Interrupted(epoch)) return putBack();
    const int32_t fileNo = setup_.ResultCount ? setup_.ResultCount->load() : 0;
    done_.RunNo = setup_.RunNo;
    TComputed own;
    if (!ready) {
        if (!Compute(slot_, entry, fileNo, epoch, own)) return putBack();
        ready = &own;
    }
    const bool reported = Commit(*ready, fileNo, epoch);
    std::lock_guard<std::mutex> lock(queueLock_);
    inFlight_.erase(seq);
    if (reported) {
        // Done with the file (reported or not): it leaves the queue even when a pause
        // came after its report, so that it is never reported twice. Only the worker
        // takes entries off the queue, and it takes the front: the queue still starts
        // with this entry unless it was cleared meanwhile.
        assert(queue_.empty() || frontSeq_ != seq || queue_.front() == entry);
        if (!queue_.empty() && frontSeq_ == seq) {
            keys_.erase(KeyOf(entry));
            queue_.pop_front();
            ++frontSeq_;
        }
        ++taken_;
    }
    if (helperCount_ > 0) helperCv_.notify_all();
}

void TQueueThread::DeleteFileOutputs(int32_t fileNo) {
    std::error_code ec;
    for (size_t i = 0; i < searcher_.Items().size(); ++i)
        fs::remove(
            MatchRecordFileName(setup_.TempDir, setup_.RunNo, fileNo, static_cast<int>(i) + 1),
            ec);
    fs::remove(MatchesFileName(setup_.TempDir, setup_.RunNo, fileNo), ec);
    fs::remove(ConvertedTextFileName(setup_.TempDir, setup_.RunNo, fileNo), ec);
}

void TQueueThread::MoveFileOutputs(int32_t from, int32_t to) {
    auto move = [](const fs::path& a, const fs::path& b) {
        std::error_code ec;
        fs::rename(a, b, ec);
        if (ec) fs::remove(b, ec);  // none was written: nothing stale may stand in its place
    };
    for (size_t i = 0; i < searcher_.Items().size(); ++i) {
        const int item = static_cast<int>(i) + 1;
        move(MatchRecordFileName(setup_.TempDir, setup_.RunNo, from, item),
             MatchRecordFileName(setup_.TempDir, setup_.RunNo, to, item));
    }
    move(MatchesFileName(setup_.TempDir, setup_.RunNo, from),
         MatchesFileName(setup_.TempDir, setup_.RunNo, to));
    move(ConvertedTextFileName(setup_.TempDir, setup_.RunNo, from),
         ConvertedTextFileName(setup_.TempDir, setup_.RunNo, to));
}

TQueueThread::ReadResult TQueueThread::ReadText(TSlot& slot, const TQueueEntry& entry,
                                                const PString& textPath, uint64_t epoch,
                                                PString& reason) {
    if (entry.ByFileName) {
        // "By File Name": the bare name is the text; the file is not opened.
        slot.Text = SplitFileName(entry.FileName).Name;
        slot.TextLen = slot.Text.size();
        return ReadResult::Ok;
    }
    slot.TextLen = 0;
    slot.RawLen = 0;
    // O_NONBLOCK: a FIFO put in a file's place must not hang the worker.
    int fd = OpenLongPath(ToPath(textPath).native(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
    const size_t step = kReadChunk;
#else
    if (setup_.GenMaxFileSize >= 1 &&
        static_cast<int64_t>(size) > static_cast<int64_t>(setup_.GenMaxFileSize) * 1048576) {
        ::close(fd);
        return ReadResult::Skipped;
    }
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
#if PLUREVO_UNICODE
    if (slot.RawCapacity < limit) {
        // The bytes are read over: the memory is not cleared first.
        const size_t grown = std::max(limit, slot.RawCapacity + slot.RawCapacity / 2);
        slot.Raw.reset();
        slot.Raw = std::make_unique_for_overwrite<char[]>(grown);
        slot.RawCapacity = grown;
    }
    char* const buf = slot.Raw.get();
#else
    if (slot.Text.size() < limit) GrowBuffer(slot.Text, limit);
    char* const buf = slot.Text.data();  // 8-bit text is the raw bytes
#endif
    size_t got = 0;
    ReadResult result = ReadResult::Ok;
    while (got < limit) {
        const ssize_t r = ::read(fd, buf + got, std::min(step, limit - got));
        if (r < 0) {
            if (errno == EINTR) continue;
            reason = ErrnoText(errno);
            result = ReadResult::Failed;
            break;
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
#if !PLUREVO_UNICODE
        Progress(wcBlockRead, entry.FileName);
#endif
        if (Interrupted(epoch)) {
            result = ReadResult::Interrupted;
            break;
        }
    }
    ::close(fd);
    if (result != ReadResult::Ok) return result;
    // Most files hold no match: the bytes tell, before any decoding.
    if (prefilter_ && !prefilter_->MayMatch(std::string_view(buf, got), slot.PrefilterScratch))
        return ReadResult::NoMatch;
    slot.RawLen = got;
    if (asciiCounts_ && IsAsciiText(std::string_view(buf, got))) return ReadResult::Ascii;
#if PLUREVO_UNICODE
    // The decoder's room for a file without a byte-order mark, given here so that it
    // need not copy what the buffer held.
    if (const size_t room = got + got / 16 + 64; slot.Text.size() < room) GrowBuffer(slot.Text, room);
    slot.TextLen = DecodeFileTextInto(std::string_view(buf, got), slot.Text);
    if (slot.TextLen > kMaxTextSize) {  // every lone line feed became two characters
        slot.TextLen = 0;
        reason = PL("its text is too long to search");
        return ReadResult::Failed;
    }
#else
    slot.TextLen = got;
#endif
    return ReadResult::Ok;
}

bool TQueueThread::Compute(TSlot& slot, const TQueueEntry& entry, int32_t fileNo, uint64_t epoch,
                           TComputed& out) {
    out = TComputed();
    out.FileNo = fileNo;
    out.TextPath = entry.FileName;
    slot.MatchList.clear();
    auto abandon = [&] {
        DeleteFileOutputs(fileNo);
        slot.MatchList.clear();
        return false;
    };

    const int code = entry.ByFileName ? 0
                                      : ConversionCode(entry.FileName, setup_.UsePDFFiles,
                                                       setup_.UseOLEAutomation);
    bool convertedOk = true;
    if (code != 0) {
        fs::path textFile = ConvertedTextFileName(setup_.TempDir, setup_.RunNo, fileNo);
        std::error_code ec;
        fs::remove(textFile, ec);
        out.TextPath = FromPath(textFile);
        out.Converted = true;
        Progress(code, entry.FileName);
        if (Interrupted(epoch)) return abandon();
        convertedOk = setup_.Convert &&
                      setup_.Convert(code, ToPath(entry.FileName).native(), textFile.string(), cancel_);
        if (!convertedOk) fs::remove(textFile, ec);
        if (Interrupted(epoch)) return abandon();
    }

    PString reason;
    bool ascii = false;
    switch (ReadText(slot, entry, out.TextPath, epoch, reason)) {
        case ReadResult::Interrupted:
            return abandon();
        case ReadResult::Skipped:
            out.What = TComputed::Kind::Skipped;
            return true;
        case ReadResult::NoMatch:
            out.What = TComputed::Kind::NoMatch;
            return true;
        case ReadResult::Failed:
            if (!convertedOk) reason = PL("it could not be converted to text");
            out.What = TComputed::Kind::Failed;
            out.Reason = std::move(reason);
            return true;
        case ReadResult::Ascii:
            ascii = true;
            break;
        case ReadResult::Ok:
            break;
    }

    TFindContext& ctx = slot.FindContext;  // keeps its scratch memory from file to file
    ctx.Regex = slot.Regex.get();
    ctx.MatchedTexts = setup_.CollectMatchedTexts ? &out.MatchedTexts : nullptr;
    ctx.MatchedLines = setup_.CollectMatchedTexts ? &out.MatchedLines : nullptr;
    ctx.MatchList = &slot.MatchList;
    ctx.LazyMatchFile = true;  // most files have no match: create record files on demand
    const PStringView text(slot.Text.data(), slot.TextLen);
    TFileSearcher::TRecordFileName recordFile;
    if (setup_.WriteMatchFiles)
        recordFile = [this, fileNo](int idx) {
            return MatchRecordFileName(setup_.TempDir, setup_.RunNo, fileNo, idx + 1).string();
        };
    const auto interrupted = [&] { return Interrupted(epoch); };
    out.Searched = setup_.WriteMatchFiles;
    const TFileOutcome outcome =
        ascii ? searcher_.SearchAscii(std::string_view(slot.Raw.get(), slot.RawLen), ctx,
                                      interrupted)
              : searcher_.Search(text, entry.FileName, ctx, recordFile, interrupted);
    if (outcome.Interrupted) return abandon();
    out.EngineFailures = outcome.EngineFailures;
    out.StopRun = outcome.StopRun;
    out.MatchTotal = outcome.MatchTotal;
    if (out.MatchTotal == 0) {
        // Not reported: its matches file would never be read.
        slot.MatchList.clear();
        out.What = TComputed::Kind::NoMatch;
        return true;
    }
    if (setup_.WriteMatchFiles)
        out.MatchesLineCount = WriteMatchesFile(
            MatchesFileName(setup_.TempDir, setup_.RunNo, fileNo), text, slot.MatchList);
    slot.MatchList.clear();
    out.What = TComputed::Kind::Matched;
    return true;
}

bool TQueueThread::Commit(TComputed& c, int32_t fileNo, uint64_t epoch) {
    assert(OnWorkerThread());
    const bool ahead = c.FileNo != fileNo;
    const bool hasOutputs = c.Searched || c.Converted;
    done_.TextPath = c.TextPath;
    done_.Converted = c.Converted;
    done_.FileNo = fileNo;
    done_.MatchTotal = 0;
    done_.MatchesLineCount = 0;
    done_.MatchesFile.clear();
    done_.StopsRun = false;
    auto drop = [&] {
        if (ahead && hasOutputs) DeleteFileOutputs(c.FileNo);
    };
    switch (c.What) {
        case TComputed::Kind::Skipped:
            drop();
            return true;
        case TComputed::Kind::Failed:
            drop();
            NoteFileReported();
            if (target_) target_->FileFailed(TReadError{done_.FileName, c.Reason});
            return true;
        case TComputed::Kind::NoMatch:
        case TComputed::Kind::Matched:
            break;
    }
    if (target_)
        for (const TFileOutcome::TEngineFailure& f : c.EngineFailures)
            target_->EngineFailure(done_.FileName, f.ItemIndex, f.Message);
    c.EngineFailures.clear();  // reported once, should the file be taken again
    // A stopping item stops the worker whether or not the file counts.
    if (c.StopRun) {
        std::lock_guard<std::mutex> lock(queueLock_);
        stopRequested_ = true;
    }
    done_.StopsRun = c.StopRun;
    done_.MatchTotal = c.MatchTotal;
    if (Interrupted(epoch)) {
        DeleteFileOutputs(c.FileNo);
        return false;
    }
    // The candidates of a file without a counted match go on to the next one with one.
    done_.MatchedTexts += c.MatchedTexts;
    done_.MatchedLines += c.MatchedLines;
    if (c.What == TComputed::Kind::NoMatch) {
        drop();
        return true;
    }
    if (ahead && hasOutputs) {
        MoveFileOutputs(c.FileNo, fileNo);
        if (c.Converted)
            done_.TextPath = FromPath(ConvertedTextFileName(setup_.TempDir, setup_.RunNo, fileNo));
    }
    if (setup_.WriteMatchFiles) {
        done_.MatchesFile = MatchesFileName(setup_.TempDir, setup_.RunNo, fileNo);
        done_.MatchesLineCount = c.MatchesLineCount;
    }
    NoteFileReported();
    if (target_) target_->FileDone(done_);
    done_.MatchedTexts.clear();
    done_.MatchedLines.clear();
    return true;
}
