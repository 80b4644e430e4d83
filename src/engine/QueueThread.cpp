#include "engine/QueueThread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

#include "engine/ByteMatches.h"
#include "engine/HeldFiles.h"
#include "engine/LockSpinning.h"
#include "engine/OutputFiles.h"
#include "text/Encoding.h"
#include "text/RepLib.h"
#include "text/TextFileCodec.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kAnsiBlock = 32768;
constexpr size_t kReadChunk = 1 << 20;  // cancel checks while reading a large file
constexpr size_t kBeyondSize = 65536;   // read past the size fstat gave
// The least a file's first read may take: most files end within it, so that their size
// is never asked for.
constexpr size_t kFirstRead = size_t{256} << 10;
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
    if (!usePdfFiles && !useOleAutomation) return 0;
    // The extension as SplitFileName finds it, looked at in place: this runs for every
    // file. A leading dot starts a hidden name, not an extension.
    const size_t slash = fileName.rfind(PChar('/'));
    const PStringView name = slash == PStringView::npos ? fileName : fileName.substr(slash + 1);
    const size_t firstNonDot = name.find_first_not_of(PChar('.'));
    const size_t dot = name.rfind(PChar('.'));
    if (dot == PStringView::npos || firstNonDot == PStringView::npos || dot <= firstNonDot)
        return 0;
    const PStringView ext = name.substr(dot);
    // Whether the extension holds part (lower-case ASCII), ignoring ASCII case.
    auto has = [&](std::string_view part) {
        for (size_t at = 0; at + part.size() <= ext.size(); ++at) {
            size_t k = 0;
            for (; k < part.size(); ++k) {
                PChar c = ext[at + k];
                if (c >= PChar('A') && c <= PChar('Z')) c = static_cast<PChar>(c + 32);
                if (c != static_cast<PChar>(part[k])) break;
            }
            if (k == part.size()) return true;
        }
        return false;
    };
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
    roomCv_.notify_all();
    if (thread_.joinable()) thread_.join();
    for (auto& h : helpers_)
        if (h->Thread.joinable()) h->Thread.join();
}

namespace {
// Files searched ahead per searching thread, and the part of the window a waiting
// helper is woken for. A run that keeps only counts holds next to nothing per result
// waiting for its turn: its window is wider, so that one slow file at the front (or a
// worker thread the system has put aside for a moment) does not leave the helpers idle.
constexpr size_t kWindowPerThread = 16;
constexpr size_t kCountWindowPerThread = 512;
constexpr size_t kHelperBatchDivisor = 4;
}  // namespace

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
    matchFilesOnDisk_.store(setup_.WriteMatchFiles && !setup_.HoldMatchFiles,
                            std::memory_order_relaxed);
    // The searcher keeps the items.
    searcher_ = TFileSearcher(std::move(setup_.Items), setup_.StartTime);
    setup_.Items.clear();
    prefilter_ = std::make_unique<TPrefilter>(searcher_, setup_.Regex, setup_.CollectMatchedTexts);
    countsOnly_ = !setup_.WriteMatchFiles && !setup_.CollectMatchedTexts;
    // Every candidate an accepted match: a file with candidates is always reported.
    const auto everyCandidateCounts = [this] {
        for (const TWordObj& item : searcher_.Items())
            if (item.WholeWordsOnly || item.ScopeKind != scNormal || item.SearchStarter ||
                item.SearchStopper || item.MatchRequired || item.NoMatchRequired)
                return false;
        return true;
    };
    later_ = setup_.DeferMatchFiles && setup_.WriteMatchFiles && setup_.HoldMatchFiles &&
             setup_.CollectMatchedTexts && everyCandidateCounts();
    outputsMaker_ =
        later_ ? std::make_shared<const TOutputsMaker>(searcher_, setup_.Regex) : nullptr;
    const bool counts = countsOnly_ || later_;
    asciiCounts_ = counts && searcher_.CountsInAscii();
    utf8Counts_ = counts && searcher_.CountsInUtf8();
    bytesCounts_ = counts && searcher_.CountsInAnyBytes();
    asciiBytes_ = searcher_.SearchesInBytes(setup_.Regex, true);
    utf8Bytes_ = searcher_.SearchesInBytes(setup_.Regex, false);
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
    std::unordered_set<TEntryKey, TEntryKeyHash>().swap(runEntries_);
    helperCount_ = helpers;
    // Results wait in memory: a few files per thread.
    const size_t perThread = setup_.WriteMatchFiles || setup_.CollectMatchedTexts
                                 ? kWindowPerThread
                                 : kCountWindowPerThread;
    window_ = helpers == 0 ? 1 : perThread * static_cast<size_t>(helpers + 1);
    results_.Fit(window_);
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
    roomCv_.notify_all();
}

uint64_t TQueueThread::EntryHash(const TQueueEntry& entry) {
    // The path tells entries apart; the rest only takes part in the full comparison.
    const uint64_t h = std::hash<PStringView>{}(entry.FileName);
    return h ^ (entry.ByFileName ? 0x9E3779B97F4A7C15u : 0u) ^ entry.DestDir.size();
}

template <class Same>
bool TQueueThread::TWaitingEntries::Insert(uint64_t hash, uint64_t seq, uint64_t front, Same same) {
    if (hash == 0) hash = 1;
    if ((used_ + 1) * 2 > cells_.size()) Rehash(front);
    const size_t mask = cells_.size() - 1;
    size_t free = SIZE_MAX;
    size_t i = hash & mask;
    for (; cells_[i].Hash != 0; i = (i + 1) & mask) {
        const TCell& c = cells_[i];
        if (c.Seq < front) {  // left the queue
            if (free == SIZE_MAX) free = i;
        } else if (c.Hash == hash && same(c.Seq)) {
            return false;
        }
    }
    if (free == SIZE_MAX) {
        free = i;
        ++used_;
    }
    cells_[free] = {hash, seq};
    return true;
}

void TQueueThread::TWaitingEntries::Shrink() {
    if (cells_.size() > 4096) {
        std::vector<TCell>().swap(cells_);
        used_ = 0;
    }
}

void TQueueThread::TWaitingEntries::Rehash(uint64_t front) {
    size_t live = 0;
    for (const TCell& c : cells_) live += (c.Hash != 0 && c.Seq >= front) ? 1 : 0;
    std::vector<TCell> old(std::max<size_t>(16, std::bit_ceil(live * 4 + 4)));
    old.swap(cells_);
    const size_t mask = cells_.size() - 1;
    for (const TCell& c : old) {
        if (c.Hash == 0 || c.Seq < front) continue;
        size_t i = c.Hash & mask;
        while (cells_[i].Hash != 0) i = (i + 1) & mask;
        cells_[i] = c;
    }
    used_ = live;
}

TQueueThread::TEntryKey TQueueThread::EntryKey(const TQueueEntry& entry, bool withDestination) {
    const PStringView dest = withDestination ? PStringView(entry.DestDir) : PStringView();
    TEntryKey key;
    key.A = std::hash<PStringView>{}(entry.FileName) ^
            (std::hash<PStringView>{}(dest)*0x9E3779B97F4A7C15u) ^ (entry.ByFileName ? 1u : 0u);
    // FNV-1a over the units of both strings, a separator between them, and the flag.
    uint64_t h = 0xCBF29CE484222325u;
    const auto add = [&h](uint64_t unit) { h = (h ^ unit) * 0x100000001B3u; };
    for (PChar c : entry.FileName) add(static_cast<uint64_t>(c));
    add(0x10000);
    for (PChar c : dest) add(static_cast<uint64_t>(c));
    add(entry.ByFileName ? 0x10001 : 0x10002);
    key.B = h;
    return key;
}

bool TQueueThread::AddLocked(TQueueEntry& entry, uint64_t origin) {
    // Several walks: an entry found before in the run, searched already or waiting, is
    // not queued again.
    if (setup_.ManyWalks && !runEntries_.insert(EntryKey(entry, setup_.DestinationsMatter)).second)
        return false;
    const uint64_t seq = frontSeq_ + queue_.size();
    const auto append = [&] {
        TQueueEntry& slot = queue_.push_back();
        slot.FileName.swap(entry.FileName);
        slot.DestDir.swap(entry.DestDir);
        slot.ByFileName = entry.ByFileName;
        slot.Folder = std::move(entry.Folder);
    };
    if (!indexed_) {
        if (queue_.empty()) plainOrigin_ = origin;
        if (origin != 0 && origin == plainOrigin_) {
            append();
            return true;
        }
        // Another producer: from now on every waiting entry is looked up. Those queued so
        // far differ from one another; cells of entries that left are free.
        for (size_t i = 0; i < queue_.size(); ++i)
            waiting_.Insert(EntryHash(queue_[i]), frontSeq_ + i, frontSeq_,
                            [](uint64_t) { return false; });
        indexed_ = true;
    }
    const bool added = waiting_.Insert(EntryHash(entry), seq, frontSeq_, [&](uint64_t other) {
        assert(other >= frontSeq_ && other < seq);
        return queue_[static_cast<size_t>(other - frontSeq_)] == entry;
    });
    if (added) append();
    return added;
}

bool TQueueThread::AddToQueue(const TQueueEntry& entry) {
    bool wakeHelpers = false;
    {
        TQueueEntry copy = entry;
        LockSpinning(queueLock_);
        std::lock_guard<std::mutex> lock(queueLock_, std::adopt_lock);
        if (!AddLocked(copy, 0)) return false;
        wakeHelpers = WakesHelper();
    }
    if (wakeHelpers) helperCv_.notify_all();
    wake_.notify_all();
    return true;
}

size_t TQueueThread::AddToQueue(std::span<TQueueEntry> batch, uint64_t origin) {
    size_t added = 0;
    bool wakeHelpers = false;
    {
        LockSpinning(queueLock_);
        std::lock_guard<std::mutex> lock(queueLock_, std::adopt_lock);
        for (TQueueEntry& e : batch) added += AddLocked(e, origin) ? 1 : 0;
        wakeHelpers = added > 0 && WakesHelper();
    }
    if (wakeHelpers) helperCv_.notify_all();
    if (added > 0) wake_.notify_all();
    return added;
}

void TQueueThread::ClearQueueLocked() {
    for (size_t i = 0; i < queue_.size(); ++i) queue_[i].Folder.reset();
    frontSeq_ += queue_.size();
    queue_.clear();  // its entries' cells are below the front now
    if (roomWaiters_ > 0) roomCv_.notify_all();
    indexed_ = false;
    waiting_.Shrink();
    ReleaseLongQueue();
    // Searched ahead and never to be reported: their outputs go.
    results_.Drain([this](const TComputed& c) { DeleteFileOutputs(c); });
}

void TQueueThread::ReleaseLongQueue() {
    // A long queue's memory goes once it is empty; a usual one's is kept for the next run.
    constexpr size_t kKeepEntries = 4096;
    if (queue_.empty() && queue_.Capacity() > kKeepEntries) queue_.Release();
}

void TQueueThread::ClearQueue() {
    std::lock_guard<std::mutex> lock(queueLock_);
    ClearQueueLocked();
}

size_t TQueueThread::QueueLength() const {
    std::lock_guard<std::mutex> lock(queueLock_);
    return queue_.size();
}

size_t TQueueThread::RoomWaiters() const {
    std::lock_guard<std::mutex> lock(queueLock_);
    return roomWaiters_;
}

size_t TQueueThread::QueueRoom() const {
    std::lock_guard<std::mutex> lock(queueLock_);
    return RoomLocked();
}

size_t TQueueThread::RoomLocked() const {
    // Half of it is what the searching threads still have when the producer is woken: a
    // few milliseconds of files that hold no match, time enough for the producer to be
    // given a processor again while the window's thread wants one too.
    constexpr size_t kLeast = 4096;
    return std::max(kLeast, 2 * window_);
}

bool TQueueThread::WaitForRoom(std::chrono::milliseconds timeout, size_t adding) {
    assert(!OnWorkerThread());
    std::unique_lock<std::mutex> lock(queueLock_);
    const size_t room = RoomLocked();
    const auto free = [&](size_t size) {
        return queue_.size() + adding <= size || !active_.load() || terminate_.load() ||
               stopRequested_;
    };
    if (free(room)) return true;
    const size_t wanted = room / 2 > adding ? room / 2 - adding : 0;
    if (roomWaiters_++ == 0 || wanted > roomAt_) roomAt_ = wanted;
    const bool got = roomCv_.wait_for(lock, timeout, [&] { return free(room / 2); });
    --roomWaiters_;
    return got;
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
    // A reported file leaves the queue before the next one is taken: no entry is
    // reported twice. Only the worker thread writes taken_, so it reads it unlocked.
    assert(OnWorkerThread());
    assert(reportedAt_ != taken_);
    reportedAt_ = taken_;
}

void TQueueThread::Loop() {
    // The lock is held between files: a file's end (its leaving the queue) and the next
    // file's start take it once together.
    std::unique_lock<std::mutex> lock(queueLock_);
    while (!terminate_.load()) Step(lock);
}

void TQueueThread::TAheadResults::Fit(size_t window) {
    const size_t size = std::bit_ceil(std::max<size_t>(window, 1));
    if (size <= cells_.size()) return;
    std::vector<TCell> old(size);
    old.swap(cells_);
    for (TCell& c : old)
        if (c.Seq != UINT64_MAX) Put(c.Seq, std::move(c.Result));
}

void TQueueThread::TAheadResults::Put(uint64_t seq, TComputed&& c) {
    TCell& cell = cells_[seq & (cells_.size() - 1)];
    assert(cell.Seq == UINT64_MAX);
    cell.Seq = seq;
    cell.Result = std::move(c);
}

TQueueThread::TComputed TQueueThread::TAheadResults::Take(uint64_t seq) {
    TCell& cell = cells_[seq & (cells_.size() - 1)];
    assert(cell.Seq == seq);
    cell.Seq = UINT64_MAX;
    return std::move(cell.Result);
}

template <class F>
void TQueueThread::TAheadResults::Drain(F f) {
    for (TCell& c : cells_) {
        if (c.Seq == UINT64_MAX) continue;
        f(c.Result);
        c.Seq = UINT64_MAX;
        c.Result = TComputed();
    }
}

bool TQueueThread::IsOpen(uint64_t seq) const {
    return !inFlight_.Has(seq) && !results_.Has(seq);
}

bool TQueueThread::FindWork(uint64_t& seq) const {
    const uint64_t end = frontSeq_ + std::min(queue_.size(), window_);
    uint64_t s = std::max(openFrom_, frontSeq_);
    while (s < end && !IsOpen(s)) ++s;
    openFrom_ = s;  // the entries before it are taken, searched or gone
    if (s == end) return false;
    seq = s;
    return true;
}

bool TQueueThread::FindHelperWork(THelper& helper, uint64_t& seq) const {
    const uint64_t end = frontSeq_ + std::min(queue_.size(), window_);
    const uint64_t part =
        window_ * static_cast<uint64_t>(helper.Index + 1) / static_cast<uint64_t>(helperCount_ + 1);
    uint64_t s = std::max(helper.From, frontSeq_ + part);
    while (s < end && !IsOpen(s)) ++s;
    helper.From = s;
    if (s >= end) return FindWork(seq);  // its part is done, or lies past a short queue
    seq = s;
    return true;
}

bool TQueueThread::HelperWork(uint64_t& seq) const {
    if (!FindWork(seq)) return false;
    if (queue_.size() <= window_) return true;
    const size_t batch = std::max<size_t>(1, window_ / kHelperBatchDivisor);
    size_t open = 0;
    for (uint64_t s = seq, end = frontSeq_ + window_; s < end && open < batch; ++s)
        if (IsOpen(s)) ++open;
    return open >= batch;
}

void TQueueThread::Reopened(uint64_t seq) {
    if (seq >= frontSeq_) openFrom_ = std::min(openFrom_, seq);
}

bool TQueueThread::WakesHelper() const {
    uint64_t seq = 0;
    return helpersWaiting_ > 0 && active_.load() && HelperWork(seq);
}

void TQueueThread::RunAhead(TSlot& slot, uint64_t seq, std::unique_lock<std::mutex>& lock) {
    slot.Entry = queue_[static_cast<size_t>(seq - frontSeq_)];  // reuses the strings' memory
    const TQueueEntry& entry = slot.Entry;
    const uint64_t epoch = epoch_.load();
    inFlight_.Add(seq);
    ++helpersBusy_;
    lock.unlock();
    // A number of its own for the file's outputs, far above any result count; the
    // worker gives them the file's number when it reports the file.
    const auto fileNo = static_cast<int32_t>(kAheadFileNo + seq % kAheadFileNos);
    TComputed c;
    const bool done = Compute(slot, entry, fileNo, epoch, c);
    slot.Entry.Folder.reset();
    LockSpinning(lock);
    inFlight_.Remove(seq);
    --helpersBusy_;
    if (done && seq >= frontSeq_) {
        results_.Put(seq, std::move(c));
    } else if (done) {
        DeleteFileOutputs(c);  // the queue was emptied meanwhile
    } else {
        Reopened(seq);  // cut short: to be searched again
    }
    wake_.notify_all();
    parkedCv_.notify_all();
}

namespace {
constexpr size_t kKeepBufferBytes = size_t{16} << 20;
}  // namespace

bool TQueueThread::HoldsIdleResources(const TSlot& slot) {
    const TFindScratch& scratch = slot.FindContext.Scratch;
    return slot.Folder.Fd >= 0 || slot.Raw.Capacity() > kKeepBufferBytes ||
           slot.Text.capacity() * sizeof(PChar) > kKeepBufferBytes ||
           scratch.FoldCapacity * sizeof(PChar) > kKeepBufferBytes ||
           scratch.AsciiTextCapacity > kKeepBufferBytes ||
           slot.MatchList.capacity() * sizeof(TMatchListRec) > kKeepBufferBytes ||
           slot.MatchesText.capacity() * sizeof(PChar) > kKeepBufferBytes;
}

void TQueueThread::TOpenFolder::Close() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
    Name.clear();
}

void TQueueThread::ReleaseIdleSlot(TSlot& slot) {
    slot.Folder.Close();
    constexpr size_t kKeep = kKeepBufferBytes;
    if (slot.Raw.Capacity() > kKeep) {
        slot.Raw.Release();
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
    if (slot.MatchesText.capacity() * sizeof(PChar) > kKeep) PString().swap(slot.MatchesText);
}

void TQueueThread::HelperLoop(THelper& helper) {
    std::unique_lock<std::mutex> lock(queueLock_);
    auto inRun = [&] { return helper.Index < helperCount_ && active_.load(); };
    bool working = false;  // a helper at work goes on with any open entry
    for (;;) {
        uint64_t seq = 0;
        if (!(working && !terminate_.load() && inRun() && FindHelperWork(helper, seq))) {
            ++helpersWaiting_;
            helperCv_.wait(lock, [&] {
                return terminate_.load() || (inRun() && HelperWork(seq)) ||
                       (!active_.load() && HoldsIdleResources(helper.Slot));
            });
            --helpersWaiting_;
            if (terminate_.load()) return;
            if (!active_.load()) {  // the run is over
                working = false;
                ReleaseIdleSlot(helper.Slot);
                continue;
            }
        }
        RunAhead(helper.Slot, seq, lock);
        working = true;
    }
}

void TQueueThread::Step(std::unique_lock<std::mutex>& lock) {
    // Parked until active: also a worker activated before it first parked (the thread
    // started late) is no longer parked once it goes to work.
    if (active_.load()) parked_ = false;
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
        if (results_.Has(seq)) {
            TComputed ready = results_.Take(seq);
            inFlight_.Add(seq);  // no helper takes it up meanwhile
            current_ = queue_.front();  // reuses the strings' memory
            ProcessEntry(current_, seq, epoch, &ready, lock);
            LetGoOfFolder(current_, lock);
            return;
        }
        if (inFlight_.Has(seq)) {
            // A helper has the front file: search one further back meanwhile, or wait.
            uint64_t ahead = 0;
            if (std::exchange(helperWakeDue_, false)) helperCv_.notify_all();
            if (FindWork(ahead)) {
                RunAhead(slot_, ahead, lock);
                return;
            }
            wake_.wait(lock, [&] {
                return terminate_.load() || !active_.load() || frontSeq_ != seq ||
                       !inFlight_.Has(seq) || stopRequested_;
            });
            return;
        }
        inFlight_.Add(seq);
        current_ = queue_.front();
        ProcessEntry(current_, seq, epoch, nullptr, lock);
        LetGoOfFolder(current_, lock);
        return;
    }
    if (std::exchange(helperWakeDue_, false)) helperCv_.notify_all();
    if (active_.load()) {
        wakeRequested_ = false;
        lock.unlock();
        Progress(wcQueueEmpty, PString());
        LockSpinning(lock);
        wake_.wait(lock, [this] {
            return terminate_.load() || !active_.load() || !queue_.empty() || wakeRequested_;
        });
        return;
    }
    if (selfStopped_) {
        selfStopped_ = false;
        lock.unlock();
        Progress(wcInactive, PString());
        LockSpinning(lock);
    }
    ReleaseIdleSlot(slot_);
    ReleaseLongQueue();
    helperCv_.notify_all();  // the helpers give theirs back too
    parked_ = true;
    parkedCv_.notify_all();
    wake_.wait(lock, [this] { return terminate_.load() || active_.load(); });
    parked_ = false;
}

void TQueueThread::LetGoOfFolder(TQueueEntry& entry, std::unique_lock<std::mutex>& lock) {
    if (entry.Folder.use_count() == 1) {
        // The last holder: the folder is closed outside the lock.
        lock.unlock();
        entry.Folder.reset();
        LockSpinning(lock);
    } else {
        entry.Folder.reset();
    }
}

void TQueueThread::ProcessEntry(const TQueueEntry& entry, uint64_t seq, uint64_t epoch,
                                TComputed* ready, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    if (std::exchange(helperWakeDue_, false)) helperCv_.notify_all();
    // Leaves the entry to be taken again: a result searched ahead waits for its turn.
    auto putBack = [&] {
        LockSpinning(lock);
        if (ready && seq >= frontSeq_)
            results_.Put(seq, std::move(*ready));
        else if (ready)
            DeleteFileOutputs(*ready);
        inFlight_.Remove(seq);
        if (!ready) Reopened(seq);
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
    LockSpinning(lock);
    inFlight_.Remove(seq);
    if (reported) {
        // Done with the file (reported or not): it leaves the queue even when a pause
        // came after its report, so that it is never reported twice. Only the worker
        // takes entries off the queue, and it takes the front: the queue still starts
        // with this entry unless it was cleared meanwhile.
        assert(queue_.empty() || frontSeq_ != seq || queue_.front() == entry);
        if (!queue_.empty() && frontSeq_ == seq) {
            queue_.front().Folder.reset();  // (the worker's copy still holds it)
            queue_.pop_front();  // its cell of waiting_ is below the front now
            ++frontSeq_;
            if (queue_.empty()) indexed_ = false;
            // A producer waiting for room goes on once half the queue is done.
            if (roomWaiters_ > 0 && queue_.size() <= roomAt_) roomCv_.notify_all();
        }
        ++taken_;
    } else {
        Reopened(seq);  // its outputs are gone: searched again after the pause
    }
    // Told once the lock is free (at the next file's start, or before the worker waits):
    // a helper woken now would only wait for the lock.
    helperWakeDue_ = helperWakeDue_ || WakesHelper();
}

void TQueueThread::DeleteFileOutputs(int32_t fileNo) {
    const auto remove = [&](std::string path, int itemNo) {
        if (setup_.HoldMatchFiles) HeldRunFiles().Drop(setup_.TempDir, setup_.RunNo, fileNo, itemNo);
        outputs_.Remove(std::move(path));
    };
    for (size_t i = 0; i < searcher_.Items().size(); ++i)
        remove(MatchRecordFilePath(setup_.TempDir, setup_.RunNo, fileNo, static_cast<int>(i) + 1),
               static_cast<int>(i) + 1);
    remove(MatchesFilePath(setup_.TempDir, setup_.RunNo, fileNo), 0);
    ::unlink(ConvertedTextFileName(setup_.TempDir, setup_.RunNo, fileNo).c_str());
}

void TQueueThread::DeleteFileOutputs(const TComputed& c) {
    // Its match files are still in c: only a converted text is on disk.
    if (c.Converted)
        ::unlink(ConvertedTextFileName(setup_.TempDir, setup_.RunNo, c.FileNo).c_str());
}

void TQueueThread::MoveFileOutputs(const TComputed& c, int32_t to) {
    // The converted text was written by the conversion itself, on this thread; the
    // match files are written under to from the start (WriteOutputs).
    if (c.Converted)
        ::rename(ConvertedTextFileName(setup_.TempDir, setup_.RunNo, c.FileNo).c_str(),
                 ConvertedTextFileName(setup_.TempDir, setup_.RunNo, to).c_str());
}

int TQueueThread::OpenInFolder(TSlot& slot, const TQueueEntry& entry, int flags) {
    const PStringView path = entry.FileName;
    const size_t cut = path.rfind(PChar('/'));
    if (cut == PStringView::npos) return OpenLongPath(NativePath(path), flags);
    if (entry.Folder) {  // the folder as the walk opened it
        AssignNativePath(path.substr(cut + 1), slot.NativeName);
        return ::openat(entry.Folder->Fd(), slot.NativeName.c_str(), flags);
    }
    const PStringView folder = path.substr(0, cut + 1);
    if (slot.Folder.Fd < 0 || PStringView(slot.Folder.Name) != folder) {
        slot.Folder.Close();
        // Opened through its folders when its path is too long for one call.
        const int fd = OpenLongPath(NativePath(folder), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // The file's own path then says why it cannot be opened.
        if (fd < 0) return OpenLongPath(NativePath(path), flags);
        slot.Folder.Fd = fd;
        slot.Folder.Name.assign(folder);
    }
    AssignNativePath(path.substr(cut + 1), slot.NativeName);
    return ::openat(slot.Folder.Fd, slot.NativeName.c_str(), flags);
}

TQueueThread::ReadResult TQueueThread::ReadText(TSlot& slot, const TQueueEntry& entry,
                                                const PString& convertedPath, uint64_t epoch,
                                                PString& reason) {
    if (entry.ByFileName) {
        // "By File Name": the bare name is the text; the file is not opened.
        slot.Text = SplitFileName(entry.FileName).Name;
        slot.TextLen = slot.Text.size();
        return ReadResult::Ok;
    }
    slot.TextLen = 0;
    slot.RawLen = 0;
    slot.StatDone = false;
    // O_NONBLOCK: a FIFO put in a file's place must not hang the worker.
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    const int fd = convertedPath.empty() ? OpenInFolder(slot, entry, kFlags)
                                         : OpenLongPath(NativePath(convertedPath), kFlags);
    if (fd < 0) {
        reason = ErrnoText(errno);
        return ReadResult::Failed;
    }
    struct TCloser {
        int fd;
        ~TCloser() { ::close(fd); }
    } closer{fd};
    // A text longer than a 32-bit position can count, or a file that would take a good
    // part of the memory, is never read in; nor, in the 8-bit program, a file over the
    // size setting. A file that ends below all of these is read without asking its size.
    uint64_t sizeBound = std::min<uint64_t>(setup_.MaxTextUnits, MemoryShare());
#if PLUREVO_UNICODE
    const size_t step = kReadChunk;
#else
    const uint64_t settingBytes = static_cast<uint64_t>(setup_.GenMaxFileSize) * 1048576;
    if (setup_.GenMaxFileSize >= 1) sizeBound = std::min(sizeBound, settingBytes);
    const size_t step = kAnsiBlock;
#endif
    // The buffer only grows, so that its memory is touched once and reused from file to
    // file; growing keeps the bytes read so far.
    auto grow = [&slot](size_t least, size_t keep) {
#if PLUREVO_UNICODE
        (void)keep;  // the pages move to the larger buffer as they are
        if (slot.Raw.Capacity() >= least) return;
        slot.Raw.Reserve(std::max(least, slot.Raw.Capacity() + slot.Raw.Capacity() / 2));
#else
        if (slot.Text.size() >= least) return;
        if (keep == 0) {
            GrowBuffer(slot.Text, least);  // 8-bit text is the raw bytes
        } else {
            slot.Text.resize(std::max(least, slot.Text.size() + slot.Text.size() / 2));
        }
#endif
    };
    auto buffer = [&slot] {
#if PLUREVO_UNICODE
        return std::pair<char*, size_t>(slot.Raw.Data(), slot.Raw.Capacity());
#else
        return std::pair<char*, size_t>(slot.Text.data(), slot.Text.size());
#endif
    };
    grow(kFirstRead, 0);
    char* buf = nullptr;
    size_t capacity = 0;
    std::tie(buf, capacity) = buffer();
    // Until the bytes fill the buffer (or reach a bound) the size is not needed; then it
    // is asked once, and the size plus one block is the end: a file that grows
    // meanwhile, or one that says it is empty and never ends (those of /proc), is read
    // no further.
    size_t limit = static_cast<size_t>(std::min<uint64_t>(capacity, sizeBound));
    bool sized = false;
    // The result list shows a found file's size and time: where they are wanted, they are
    // asked first, on the open descriptor, and the read ends at the size they give (no
    // further read to see the end; a file that grows meanwhile is read up to that size).
    const bool statFirst = setup_.ReportSizeAndTime && convertedPath.empty();
    size_t statSize = 0;
    // Whether the descriptor is a regular file (false with errno set when it cannot tell).
    auto regular = [fd](struct stat& st) { return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode); };
    auto notRegular = [&](const struct stat& st) {
        reason = st.st_mode == 0 ? ErrnoText(errno) : PString(PL("not a regular file"));
        return ReadResult::Failed;
    };
    size_t got = 0;
    // A file that does not fit the buffer is looked at in parts through it first (once),
    // where the prefilter can: the buffer grows only for a file that may match.
    bool partsLooked = false;
    size_t readBefore = 0;  // read again from the start: the bytes read before
    // The blocks read before the file is known to be searched are reported once it is:
    // a file skipped for its size reports none (8-bit program).
    int unreportedBlocks = 0;
    auto reportBlocks = [&] {
        for (; unreportedBlocks > 0; --unreportedBlocks) Progress(wcBlockRead, entry.FileName);
    };
    // Asks the file's size: refuses a file over a bound, else sets the end of the read.
    auto takeSize = [&]() -> std::optional<ReadResult> {
        struct stat own {};
        struct stat& st = statFirst ? slot.Stat : own;
        if (!regular(st)) return notRegular(st);
        slot.StatDone = statFirst;
        const auto size = static_cast<uint64_t>(st.st_size);
#if !PLUREVO_UNICODE
        if (setup_.GenMaxFileSize >= 1 && size > settingBytes) return ReadResult::Skipped;
#endif
        if (size > setup_.MaxTextUnits || size > MemoryShare()) {
            reason =
                PL("it is too large to search (") + FromAscii(std::to_string(size)) + PL(" bytes)");
            return ReadResult::Failed;
        }
        sized = true;
        statSize = static_cast<size_t>(size);
        limit = static_cast<size_t>(size) + kBeyondSize;
        reportBlocks();
        if (limit > capacity && !partsLooked && TakesParts(capacity)) {
            partsLooked = true;
            const size_t end = statFirst && statSize > 0 ? statSize : limit;
            size_t readOn = 0;
            switch (LookInParts(slot, entry, fd, buf, got, end, epoch, readOn, reason)) {
                case TPartsOutcome::NoMatch:
                    return ReadResult::NoMatch;
                case TPartsOutcome::Interrupted:
                    return ReadResult::Interrupted;
                case TPartsOutcome::Failed:
                    return ReadResult::Failed;
                case TPartsOutcome::MayMatch:
                    if (readOn == 0) break;  // in the bytes read already: read on
                    // Read whole, from the start.
                    if (::lseek(fd, 0, SEEK_SET) != 0) {
                        reason = ErrnoText(errno);
                        return ReadResult::Failed;
                    }
                    readBefore = got + readOn;
                    got = 0;
                    break;
            }
        }
        if (limit > got) {
            grow(limit, got);
            std::tie(buf, capacity) = buffer();
        }
        return std::nullopt;
    };
    if (statFirst)
        if (auto outcome = takeSize()) return *outcome;
    for (;;) {
        if (got >= limit) {
            if (sized) {
                got = limit;  // a file that gives more than it says
                break;
            }
            if (auto outcome = takeSize()) return *outcome;
            continue;
        }
        const ssize_t r = ::read(fd, buf + got, std::min(step, limit - got));
        if (r < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            struct stat st {};
            // A FIFO or the like in the file's place is named as such.
            if (!sized && !regular(st) && st.st_mode != 0) return notRegular(st);
            reportBlocks();
            reason = ErrnoText(error);
            return ReadResult::Failed;
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
        // (A file that says it is empty, as those of /proc do, is read to its end.)
        if (statFirst && statSize > 0 && got >= statSize) break;
#if !PLUREVO_UNICODE
        if (!sized)
            ++unreportedBlocks;
        else if (got > readBefore)  // (a block read again was reported)
            Progress(wcBlockRead, entry.FileName);
#endif
        if (Interrupted(epoch)) return ReadResult::Interrupted;
    }
    if (got == 0 && !sized) {
        // Nothing to read: an empty file, or a FIFO or device put in its place.
        struct stat st {};
        if (!regular(st)) return notRegular(st);
    }
    reportBlocks();
    // Most files hold no match: the bytes tell, before any decoding (a file looked at in
    // parts was told already).
    if (prefilter_ && !partsLooked &&
        !prefilter_->MayMatch(std::string_view(buf, got), slot.PrefilterScratch))
        return ReadResult::NoMatch;
    slot.RawLen = got;
    // Each look at the bytes is made once; the decoder is told what the last one found.
    const std::string_view bytes(buf, got);
    std::optional<bool> ascii, utf8;
    const auto isAscii = [&] { return ascii ? *ascii : *(ascii = IsAsciiText(bytes)); };
    const auto isUtf8 = [&] { return utf8 ? *utf8 : *(utf8 = IsUtf8Text(bytes)); };
    // Counted or searched in the bytes only while no text they decode to can pass the
    // bound (every byte at most two units: a lone line feed becomes CR LF); a larger
    // file's decoding tells, as it does for every other file.
    // A converted document's outputs are made now: its text goes with the run's files.
    const bool counted = countsOnly_ || convertedPath.empty();
    if (got < setup_.MaxTextUnits / 2) {
        if (counted && bytesCounts_ && BomEncoding(bytes) == TFileEncoding::CodePage)
            return ReadResult::Ascii;
        if (counted && asciiCounts_ && isAscii()) return ReadResult::Ascii;
        if (counted && utf8Counts_ && isUtf8()) return ReadResult::Ascii;
        if (asciiBytes_ && isAscii()) return ReadResult::Bytes;
        if (utf8Bytes_ && isUtf8()) return ReadResult::Bytes;
    }
    return DecodeText(slot, reason, utf8.has_value() && !*utf8);
}

bool TQueueThread::TakesParts(size_t capacity) const {
    // Each part has room for more than what it carries over from the one before.
    return prefilter_ && prefilter_->TakesParts() && capacity >= kFirstRead &&
           prefilter_->PartOverlap() < kFirstRead / 4;
}

TQueueThread::TPartsOutcome TQueueThread::LookInParts(TSlot& slot, const TQueueEntry& entry, int fd,
                                                      char* buf, size_t got, size_t end,
                                                      uint64_t epoch, size_t& readOn,
                                                      PString& reason) {
#if PLUREVO_UNICODE
    (void)entry;
    const size_t step = kReadChunk;
#else
    const size_t step = kAnsiBlock;
#endif
    readOn = 0;
    const TPrefilter& prefilter = *prefilter_;
    const size_t overlap = prefilter.PartOverlap();
    // The parts are read into the buffer's start, memory touched by every file.
    const size_t room = kFirstRead;
    prefilter.BeginParts(slot.PrefilterScratch);
    size_t len = std::min(got, room);  // the bytes of the part in the buffer
    if (prefilter.MayMatchPart(std::string_view(buf, len), true, slot.PrefilterScratch))
        return TPartsOutcome::MayMatch;
    if (got > room) {  // (a buffer filled past the room: its bytes, part by part)
        for (size_t at = room - overlap; at < got; at += room - overlap) {
            const size_t n = std::min(room, got - at);
            if (prefilter.MayMatchPart(std::string_view(buf + at, n), false, slot.PrefilterScratch))
                return TPartsOutcome::MayMatch;
        }
        std::memmove(buf, buf + got - std::min(overlap, got), std::min(overlap, got));
        len = std::min(overlap, got);
    }
    size_t total = got;  // the bytes of the file read
    bool ended = total >= end;
    while (!ended) {
        // The part before leaves its last bytes in front of the next.
        const size_t carried = std::min(overlap, len);
        std::memmove(buf, buf + len - carried, carried);
        len = carried;
        while (len < room) {
            const ssize_t r = ::read(fd, buf + len, std::min({step, room - len, end - total}));
            if (r < 0) {
                if (errno == EINTR) continue;
                reason = ErrnoText(errno);
                return TPartsOutcome::Failed;
            }
            if (r == 0) {
                ended = true;
                break;
            }
            len += static_cast<size_t>(r);
            total += static_cast<size_t>(r);
            readOn = total - got;
#if !PLUREVO_UNICODE
            Progress(wcBlockRead, entry.FileName);
#endif
            if (Interrupted(epoch)) return TPartsOutcome::Interrupted;
            if (total >= end) {
                ended = true;
                break;
            }
        }
        if (len > carried &&
            prefilter.MayMatchPart(std::string_view(buf, len), false, slot.PrefilterScratch))
            return TPartsOutcome::MayMatch;
    }
    return TPartsOutcome::NoMatch;
}

TQueueThread::ReadResult TQueueThread::DecodeText(TSlot& slot, PString& reason, bool notUtf8) {
    const size_t got = slot.RawLen;
    const char* buf = slot.Raw.Data();
#if PLUREVO_UNICODE
    // The decoder's room for a file without a byte-order mark, given here so that it
    // need not copy what the buffer held.
    if (const size_t room = got + got / 16 + 64; slot.Text.size() < room) GrowBuffer(slot.Text, room);
    slot.TextLen = DecodeFileTextInto(std::string_view(buf, got), slot.Text, notUtf8);
    if (slot.TextLen > setup_.MaxTextUnits) {  // every lone line feed became two characters
        slot.TextLen = 0;
        reason = PL("its text is too long to search");
        return ReadResult::Failed;
    }
#else
    (void)buf;
    (void)reason;
    (void)notUtf8;
    slot.TextLen = got;
#endif
    return ReadResult::Ok;
}

bool TQueueThread::Compute(TSlot& slot, const TQueueEntry& entry, int32_t fileNo, uint64_t epoch,
                           TComputed& out) {
    out = TComputed();
    out.FileNo = fileNo;
    slot.MatchList.clear();
    slot.StatDone = false;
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
                      setup_.Convert(code, NativePath(entry.FileName), textFile.string(), cancel_);
        if (!convertedOk) fs::remove(textFile, ec);
        if (Interrupted(epoch)) return abandon();
    }

    PString reason;
    bool ascii = false;
    bool bytes = false;
    switch (ReadText(slot, entry, out.TextPath, epoch, reason)) {  // TextPath: converted only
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
        case ReadResult::Bytes:
            bytes = true;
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
    // The records stay in the match list; the writer makes the files from it below.
    ctx.RecordsInListOnly = setup_.WriteMatchFiles;
    TFileSearcher::TRecordFileName recordFile;
    if (setup_.WriteMatchFiles)
        recordFile = [this, fileNo](int idx) {
            return MatchRecordFilePath(setup_.TempDir, setup_.RunNo, fileNo, idx + 1);
        };
    const auto interrupted = [&] { return Interrupted(epoch); };
    out.Searched = setup_.WriteMatchFiles;
    const std::string_view raw(slot.Raw.Data(), slot.RawLen);
    TFileOutcome outcome;
    if (bytes && !searcher_.SearchBytes(raw, ctx, recordFile, interrupted, outcome)) {
        bytes = false;  // the bytes cannot tell: the decoded text is searched
        if (DecodeText(slot, reason) != ReadResult::Ok) {
            out.What = TComputed::Kind::Failed;
            out.Reason = std::move(reason);
            return true;
        }
    }
    const PStringView text(slot.Text.data(), slot.TextLen);
    if (ascii)
        outcome = searcher_.SearchAscii(raw, ctx, interrupted);
    else if (!bytes)
        outcome = searcher_.Search(text, entry.FileName, ctx, recordFile, interrupted);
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
    if (slot.StatDone) {
        // As a stat of its path gives them to the result list.
        out.HasSizeAndTime = true;
        out.FileSize = S_ISREG(slot.Stat.st_mode) ? static_cast<int64_t>(slot.Stat.st_size) : 0;
        out.ModifyDate = ModifyTimeOf(slot.Stat);
    }
    if (later_ && ascii) {
        // Counted only: the outputs are made when first read.
        out.OutputsLater = true;
        out.Later = std::make_shared<const TLaterOutputs>(outputsMaker_, entry.FileName);
    } else if (setup_.WriteMatchFiles) {
        BuildOutputs(slot, text, bytes ? raw : std::string_view(), out);
    }
    if (later_ && !out.Later) {
        // The candidates go with the file's report, in list order with the others'.
        TFileOutputs made;
        made.MatchedTexts = std::move(out.MatchedTexts);
        made.MatchedLines = std::move(out.MatchedLines);
        out.MatchedTexts.clear();
        out.MatchedLines.clear();
        out.Later = std::make_shared<const TLaterOutputs>(std::move(made));
    }
    slot.MatchList.clear();
    out.What = TComputed::Kind::Matched;
    return true;
}

void TQueueThread::BuildOutputs(TSlot& slot, PStringView text, std::string_view bytes,
                                TComputed& out) {
    // Each accepted match of an item is in the list, in the order its record file holds
    // them (by position): one record file per item with matches.
    out.RecordFiles.clear();
    AppendRecordFiles(slot.MatchList, searcher_.Items().size(), out.RecordFiles, slot.RecordPlaces);
    if (!bytes.empty() && setup_.HoldMatchFiles) {
        // Held in memory: the matched lines are taken out of the file's bytes now, and the
        // matches file is made of them only when a view reads it.
        TMatchedLinesText lines;
        TByteMatches(bytes).CollectMatchedLines(slot.MatchList, lines);
        const int count = lines.LineCount();
        if (count == 0) return;
        out.MatchesLineCount = static_cast<int32_t>(count);
        out.DeferredMatches = DeferredMatchesFile(std::move(lines));
        return;
    }
    slot.MatchesText.clear();
    const int lines =
        bytes.empty() ? AppendMatchesLines(text, slot.MatchList, slot.MatchesText)
                      : TByteMatches(bytes).AppendMatchesText(slot.MatchList, slot.MatchesText);
    if (lines == 0) return;
    out.MatchesFile = MatchesFileBytes(slot.MatchesText);
    out.MatchesLineCount = static_cast<int32_t>(lines);
}

void TQueueThread::WriteOutputs(TComputed& c, int32_t fileNo) {
    // Held in memory when asked and there is room, else written by the writer thread.
    const auto write = [&](int itemNo, std::string& bytes) {
        if (setup_.HoldMatchFiles &&
            HeldRunFiles().Put(setup_.TempDir, setup_.RunNo, fileNo, itemNo, bytes))
            return;
        matchFilesOnDisk_.store(true, std::memory_order_relaxed);
        outputs_.Write(itemNo == 0 ? MatchesFilePath(setup_.TempDir, setup_.RunNo, fileNo)
                                   : MatchRecordFilePath(setup_.TempDir, setup_.RunNo, fileNo, itemNo),
                       std::move(bytes));
    };
    if (c.OutputsLater) {
        // Every file the views may ask for is held as what it is made from; one that does
        // not fit is made now.
        for (int itemNo = 0; itemNo <= static_cast<int>(searcher_.Items().size()); ++itemNo) {
            std::shared_ptr<const TDeferredFile> file = LaterRunFile(c.Later, itemNo);
            if (HeldRunFiles().Put(setup_.TempDir, setup_.RunNo, fileNo, itemNo, file)) continue;
            std::string bytes = c.Later->TakeFile(itemNo);
            if (!bytes.empty()) write(itemNo, bytes);
        }
    }
    for (auto& [item, bytes] : c.RecordFiles) write(item, bytes);
    c.RecordFiles.clear();
    if (c.DeferredMatches &&
        !HeldRunFiles().Put(setup_.TempDir, setup_.RunNo, fileNo, 0, c.DeferredMatches))
        c.MatchesFile = c.DeferredMatches->Bytes();  // no room: made now, for the disk
    c.DeferredMatches.reset();
    if (!c.MatchesFile.empty()) write(0, c.MatchesFile);
    c.MatchesFile.clear();
}

bool TQueueThread::Commit(TComputed& c, int32_t fileNo, uint64_t epoch) {
    assert(OnWorkerThread());
    const bool ahead = c.FileNo != fileNo;
    done_.TextPath = c.Converted ? c.TextPath : done_.FileName;
    done_.Converted = c.Converted;
    done_.FileNo = fileNo;
    done_.MatchTotal = 0;
    done_.MatchesLineCount = 0;
    done_.MatchesFile.clear();
    done_.StopsRun = false;
    done_.HasSizeAndTime = c.HasSizeAndTime;
    done_.FileSize = c.FileSize;
    done_.ModifyDate = c.ModifyDate;
    // A file that is not reported leaves no match files (a converted text left under the
    // number the next file takes goes with the run's files).
    auto drop = [&] {
        if (ahead) DeleteFileOutputs(c);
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
        DeleteFileOutputs(c);
        return false;
    }
    // The candidates of a file without a counted match go on to the next one with one.
    // Mostly there are none: the file's own are taken over without a copy.
    const auto carry = [](PString& to, PString& from) {
        if (to.empty())
            to.swap(from);
        else
            to += from;
    };
    carry(done_.MatchedTexts, c.MatchedTexts);
    carry(done_.MatchedLines, c.MatchedLines);
    if (c.What == TComputed::Kind::NoMatch) {
        drop();
        return true;
    }
    if (ahead) {
        MoveFileOutputs(c, fileNo);
        if (c.Converted)
            done_.TextPath = FromPath(ConvertedTextFileName(setup_.TempDir, setup_.RunNo, fileNo));
    }
    if (setup_.WriteMatchFiles) {
        WriteOutputs(c, fileNo);  // before the report: its readers wait for the writer
        done_.MatchesFile = MatchesFileName(setup_.TempDir, setup_.RunNo, fileNo);
        done_.MatchesLineCount = c.OutputsLater ? -1 : c.MatchesLineCount;
    }
    done_.Later = std::move(c.Later);
    NoteFileReported();
    if (target_) target_->FileDone(done_);
    done_.MatchedTexts.clear();
    done_.MatchedLines.clear();
    done_.Later.reset();
    return true;
}
