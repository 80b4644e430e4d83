#include "engine/QueueThread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "engine/OutputFiles.h"
#include "text/Encoding.h"
#include "text/RepLib.h"
#include "text/SystemVariables.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kAnsiBlock = 32768;
constexpr size_t kReadChunk = 1 << 20;  // cancel checks while reading a large file

PString KeyOf(const TQueueEntry& e) {
    PString key = e.FileName;
    key.push_back(PChar(0));
    key += e.DestDir;
    key.push_back(e.ByFileName ? PChar('Y') : PChar('N'));
    return key;
}

bool HasToken(const PString& text) { return text.find(PL("@sv")) != PString::npos; }

#if PLUREVO_UNICODE
// Appends decoded units to a text with line breaks made CR LF: CR LF, lone LF and lone
// CR each become CR LF. The text grows as needed, so its size stays near the file's.
struct LineWriter {
    PString& text;
    char16_t* out;
    char16_t* limit;
    bool afterCr = false;

    // The text's size only grows (its old content is overwritten): a worker that keeps
    // the text from file to file pays for clearing new memory only when a file is larger.
    LineWriter(PString& t, size_t expected) : text(t) {
        if (text.size() < expected + 64) text.resize(expected + 64);
        out = text.data();
        limit = out + text.size();
    }
    void Grow() {
        size_t used = static_cast<size_t>(out - text.data());
        text.resize(text.size() + text.size() / 2 + 64);
        out = text.data() + used;
        limit = text.data() + text.size();
    }
    void Put(char16_t c) {
        if (limit - out < 2) Grow();
        if (c == u'\r') {
            *out++ = u'\r';
            *out++ = u'\n';
            afterCr = true;
            return;
        }
        if (c == u'\n') {
            if (!afterCr) {
                *out++ = u'\r';
                *out++ = u'\n';
            }
            afterCr = false;
            return;
        }
        afterCr = false;
        *out++ = c;
    }
    // Appends ASCII bytes that hold no line break.
    void PutAscii(const unsigned char* s, size_t n) {
        while (static_cast<size_t>(limit - out) < n + 2) Grow();
        for (size_t i = 0; i < n; ++i) out[i] = s[i];
        out += n;
        afterCr = false;
    }
    // Ends the text (a last line without a break gets CR LF) and returns its length;
    // the units after it are left as they are.
    size_t Finish() {
        size_t len = static_cast<size_t>(out - text.data());
        if (len > 0 && text[len - 1] != u'\n') {
            if (limit - out < 2) Grow();
            *out++ = u'\r';
            *out++ = u'\n';
            len += 2;
        }
        return len;
    }
};

#ifdef __SSE2__
// Decodes a run of plain ASCII without CR, 16 bytes at a time; each LF becomes CR LF
// (or stays the LF of a CR LF when a CR came just before). Returns the bytes taken:
// it stops before a byte of 0x80 or more, a CR, or the last 15 bytes.
size_t DecodeAsciiRun(const unsigned char* s, size_t n, LineWriter& w) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    size_t i = 0;
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const unsigned stops =
            static_cast<unsigned>(_mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        const unsigned plain = stops ? static_cast<unsigned>(__builtin_ctz(stops)) : 16;
        unsigned feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        feeds &= (1u << plain) - 1;
        while (w.limit - w.out < 18) w.Grow();
        // All 16 units are stored; only those before the first LF or stop are kept.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w.out), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w.out + 8), _mm_unpackhi_epi8(v, zero));
        if (feeds == 0) {
            if (plain == 0) break;
            w.out += plain;
            w.afterCr = false;
            i += plain;
            if (plain < 16) break;
            continue;
        }
        const unsigned k = static_cast<unsigned>(__builtin_ctz(feeds));
        if (k > 0) {
            w.out += k;
            w.afterCr = false;
        }
        w.Put(u'\n');
        i += k + 1;
    }
    return i;
}
#endif

// True when one of the eight bytes of v equals b.
inline bool HasByte(uint64_t v, unsigned char b) {
    const uint64_t x = v ^ (0x0101010101010101ull * b);
    return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

const char16_t* CodePageTable() {
    static const std::u16string table = [] {
        std::string all(256, '\0');
        for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<char>(i);
        return DecodeCodePage(all);
    }();
    return table.data();
}

// Decodes UTF-8 into w; false at the first malformed sequence unless lenient (then
// the bad byte becomes U+FFFD).
bool DecodeUtf8(const unsigned char* s, size_t n, LineWriter& w, bool lenient) {
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
#ifdef __SSE2__
            if (const size_t run = DecodeAsciiRun(s + i, n - i, w)) {
                i += run;
                continue;
            }
#endif
            // Eight plain ASCII bytes without a line break at a time.
            size_t j = i;
            while (j + 8 <= n) {
                uint64_t v;
                std::memcpy(&v, s + j, 8);
                if (v & 0x8080808080808080ull || HasByte(v, '\r') || HasByte(v, '\n')) break;
                j += 8;
            }
            if (j > i) {
                w.PutAscii(s + i, j - i);
                i = j;
                continue;
            }
            w.Put(c);
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0)
            len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            len = 4, cp = c & 0x07;
        else
            len = 0, cp = 0;
        bool ok = len != 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
                   (len == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            if (!lenient) return false;
            w.Put(u'\uFFFD');
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            w.Put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            w.Put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            w.Put(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return true;
}

// The text of a file's bytes: a byte-order mark (UTF-16 LE/BE, UTF-8) selects the
// encoding, else valid UTF-8, else the code page; line breaks become CR LF and the
// last line gets one too.
}  // namespace

size_t DecodeFileTextInto(std::string_view raw, PString& storage) {
    const auto* s = reinterpret_cast<const unsigned char*>(raw.data());
    const size_t n = raw.size();
    if (n >= 2 && ((s[0] == 0xFF && s[1] == 0xFE) || (s[0] == 0xFE && s[1] == 0xFF))) {
        LineWriter w(storage, n / 2 + n / 32);
        const bool le = s[0] == 0xFF;
        for (size_t i = 2; i + 1 < n; i += 2)
            w.Put(le ? static_cast<char16_t>(s[i] | (s[i + 1] << 8))
                     : static_cast<char16_t>((s[i] << 8) | s[i + 1]));
        return w.Finish();
    }
    if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
        LineWriter w(storage, n + n / 16);
        DecodeUtf8(s + 3, n - 3, w, true);
        return w.Finish();
    }
    {
        LineWriter w(storage, n + n / 16);
        if (DecodeUtf8(s, n, w, false)) return w.Finish();
    }
    LineWriter w(storage, n + n / 16);
    const char16_t* table = CodePageTable();
    for (size_t i = 0; i < n; ++i) w.Put(table[s[i]]);
    return w.Finish();
}

void DecodeFileText(const std::string& raw, PString& text) {
    text.resize(DecodeFileTextInto(raw, text));
}

namespace {
#endif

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
    setup_ = std::move(setup);
    regex_ = std::make_unique<TRegexEngine>(setup_.Regex);
    matchedTexts_.clear();
    matchedLines_.clear();
    readErrors_.clear();
    StopRequested = false;
    BuildGroups();
}

void TQueueThread::BuildGroups() {
    groups_.clear();
    const std::vector<TWordObj>& items = setup_.Items;
    expand_.assign(items.size(), false);
    for (size_t i = 0; i < items.size(); ++i) {
        const TWordObj& it = items[i];
        expand_[i] =
            HasToken(it.SearchText) || HasToken(it.SubMatchText) || HasToken(it.ReplaceText);
        auto g = std::find_if(groups_.begin(), groups_.end(),
                              [&](const Group& x) { return x.GroupNo == it.GroupNo; });
        if (g == groups_.end()) groups_.push_back({it.GroupNo, {}});
    }
    // Per group: items with a requirement first, then starters, then stoppers, then the
    // rest, each in list order.
    for (Group& g : groups_) {
        std::vector<bool> taken(items.size(), false);
        auto take = [&](auto pred) {
            for (size_t i = 0; i < items.size(); ++i)
                if (!taken[i] && items[i].GroupNo == g.GroupNo && pred(items[i])) {
                    taken[i] = true;
                    g.Order.push_back(static_cast<int>(i));
                }
        };
        take([](const TWordObj& w) { return w.MatchRequired || w.NoMatchRequired; });
        take([](const TWordObj& w) { return w.SearchStarter; });
        take([](const TWordObj& w) { return w.SearchStopper; });
        take([](const TWordObj&) { return true; });
    }
}

void TQueueThread::SetActive(bool value) {
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        if (value == active_.load()) return;
        if (value && (!SearchAllowed.load() || Paused.load())) return;
        active_ = value;
        if (!value) {
            ++epoch_;
            cancel_ = true;
        }
    }
    wake_.notify_all();
}

bool TQueueThread::AddToQueue(const TQueueEntry& entry) {
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        if (!keys_.insert(KeyOf(entry)).second) return false;
        queue_.push_back(entry);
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
    std::unique_lock<std::mutex> lock(queueLock_);
    if (!thread_.joinable()) return true;
    return parkedCv_.wait_for(lock, timeout, [this] { return parked_ && !active_.load(); });
}

bool TQueueThread::Interrupted(uint64_t epoch) const {
    return terminate_.load(std::memory_order_relaxed) ||
           !active_.load(std::memory_order_relaxed) ||
           epoch_.load(std::memory_order_relaxed) != epoch;
}

void TQueueThread::Report(int code) {
    LastCode = code;
    // The report is handled completely before WorkerCode returns; no yield is needed
    // (on a busy machine a yield per file gave the processor away for whole slices).
    if (target_) target_->WorkerCode(code);
}

void TQueueThread::Loop() {
    while (!terminate_.load()) Step();
}

void TQueueThread::Step() {
    if (StopRequested.load()) {
        std::lock_guard<std::mutex> lock(queueLock_);
        queue_.clear();
        keys_.clear();
        if (active_.exchange(false)) {
            ++epoch_;
            selfStopped_ = true;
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
    WorkerIdle = true;
    if (active_.load()) {
        {
            std::lock_guard<std::mutex> lock(queueLock_);
            wakeRequested_ = false;
        }
        Report(wcQueueEmpty);
        std::unique_lock<std::mutex> lock(queueLock_);
        wake_.wait(lock, [this] {
            return terminate_.load() || !active_.load() || !queue_.empty() || wakeRequested_ ||
                   StopRequested.load();
        });
        return;
    }
    if (selfStopped_) {
        selfStopped_ = false;
        Report(wcInactive);
    }
    std::unique_lock<std::mutex> lock(queueLock_);
    parked_ = true;
    parkedCv_.notify_all();
    wake_.wait(lock, [this] { return terminate_.load() || active_.load(); });
    parked_ = false;
}

void TQueueThread::ProcessEntry(const TQueueEntry& entry, uint64_t epoch) {
    currentFile_ = entry.FileName;
    textFileName_ = entry.FileName;
    currentDest_ = entry.DestDir;
    byFileName_ = entry.ByFileName;
    LastCode = wcTakeFile;
    if (Interrupted(epoch)) return;
    Report(wcTakeFile);
    if (Interrupted(epoch)) return;
    WorkerIdle = false;
    fileNo_ = setup_.ResultCount ? setup_.ResultCount->load() : 0;
    if (ProcessFile(epoch)) {
        // Done with the file (reported or not): it leaves the queue even when a pause
        // came after its report, so that it is never reported twice.
        std::lock_guard<std::mutex> lock(queueLock_);
        if (!queue_.empty() && queue_.front() == entry) {
            keys_.erase(KeyOf(entry));
            queue_.pop_front();
        }
    }
    WorkerIdle = true;
}

void TQueueThread::DeleteFileOutputs() {
    std::error_code ec;
    for (size_t i = 0; i < setup_.Items.size(); ++i)
        fs::remove(
            MatchRecordFileName(setup_.TempDir, setup_.RunNo, fileNo_, static_cast<int>(i) + 1),
            ec);
    fs::remove(MatchesFileName(setup_.TempDir, setup_.RunNo, fileNo_), ec);
    fs::remove(ConvertedTextFileName(setup_.TempDir, setup_.RunNo, fileNo_), ec);
}

TQueueThread::ReadResult TQueueThread::ReadText(uint64_t epoch) {
    if (byFileName_) {
        // "By File Name": the bare name is the text; the file is not opened.
        text_ = SplitFileName(currentFile_).Name;
        textLen_ = text_.size();
        return ReadResult::Ok;
    }
    textLen_ = 0;
    // O_NONBLOCK: a FIFO put in a file's place must not hang the worker.
    int fd = ::open(ToUtf8(textFileName_).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ReadResult::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::Failed;
    }
    const size_t size = static_cast<size_t>(st.st_size);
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
    // Room for the whole file and a little more, so that the read that finds the end
    // (or the growth of a file being written) needs no new memory.
    constexpr size_t kSlack = 4096;
    if (buf.size() < size + kSlack) buf.resize(size + kSlack);
    size_t got = 0;
    ReadResult result = ReadResult::Ok;
    for (;;) {
        if (got == buf.size()) buf.resize(buf.size() * 2);  // the file grew
        const ssize_t r = ::read(fd, buf.data() + got, std::min(step, buf.size() - got));
        if (r < 0) {
            if (errno == EINTR) continue;
            result = ReadResult::Failed;
            break;
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
#if !PLUREVO_UNICODE
        Report(wcBlockRead);
#endif
        if (Interrupted(epoch)) {
            result = ReadResult::Interrupted;
            break;
        }
    }
    ::close(fd);
    if (result != ReadResult::Ok) return result;
#if PLUREVO_UNICODE
    textLen_ = DecodeFileTextInto(std::string_view(raw_.data(), got), text_);
#else
    textLen_ = got;
#endif
    return ReadResult::Ok;
}

bool TQueueThread::ProcessFile(uint64_t epoch) {
    matchList_.clear();
    fileMatchTotal_ = 0;
    matchesLines_ = 0;
    converted_ = false;
    auto abandon = [&] {
        DeleteFileOutputs();
        matchList_.clear();
        return false;
    };

    int code = byFileName_
                   ? 0
                   : ConversionCode(currentFile_, setup_.UsePDFFiles, setup_.UseOLEAutomation);
    if (code != 0) {
        fs::path textFile = ConvertedTextFileName(setup_.TempDir, setup_.RunNo, fileNo_);
        std::error_code ec;
        fs::remove(textFile, ec);
        textFileName_ = FromPath(textFile);
        converted_ = true;
        Report(code);
        if (Interrupted(epoch)) return abandon();
        bool ok = setup_.Convert &&
                  setup_.Convert(code, ToUtf8(currentFile_), textFile.string(), cancel_);
        if (!ok) fs::remove(textFile, ec);
        if (Interrupted(epoch)) return abandon();
    }

    switch (ReadText(epoch)) {
        case ReadResult::Interrupted:
            return abandon();
        case ReadResult::Skipped:
            return true;
        case ReadResult::Failed:
            readErrors_.push_back(PL("Can not reading file \"") + currentFile_ + PL("\"."));
            Report(wcReadError);
            return true;
        case ReadResult::Ok:
            break;
    }

    TFindContext& ctx = findContext_;  // keeps its scratch memory from file to file
    ctx.Regex = regex_.get();
    ctx.MatchedTexts = setup_.CollectMatchedTexts ? &matchedTexts_ : nullptr;
    ctx.MatchedLines = setup_.CollectMatchedTexts ? &matchedLines_ : nullptr;
    ctx.MatchList = &matchList_;
    ctx.LazyMatchFile = true;  // most files have no match: create record files on demand
    const std::vector<TWordObj>& items = setup_.Items;
    TWordObj expanded;
    for (const Group& g : groups_) {
        if (Interrupted(epoch)) return abandon();
        int32_t starterPos = -1, stopperPos = -1;
        for (int idx : g.Order) {
            const TWordObj& stored = items[static_cast<size_t>(idx)];
            std::string matchFile;
            if (!stored.NoMatchRequired && setup_.WriteMatchFiles)
                matchFile =
                    MatchRecordFileName(setup_.TempDir, setup_.RunNo, fileNo_, idx + 1).string();
            if (stored.SearchText.empty()) {
                std::error_code ec;
                if (!matchFile.empty()) fs::remove(matchFile, ec);
                continue;
            }
            const TWordObj* item = &stored;
            if (expand_[static_cast<size_t>(idx)]) {
                expanded = stored;
                expanded.SearchText =
                    ExpandSystemVariables(stored.SearchText, currentFile_, setup_.StartTime);
                expanded.SubMatchText =
                    ExpandSystemVariables(stored.SubMatchText, currentFile_, setup_.StartTime);
                expanded.ReplaceText =
                    ExpandSystemVariables(stored.ReplaceText, currentFile_, setup_.StartTime);
                item = &expanded;
            }
            ctx.EngineFailed = false;
            int n = FindMatches(idx, PStringView(text_.data(), textLen_), *item, matchFile,
                                starterPos, stopperPos, ctx);
            if (Interrupted(epoch)) return abandon();
            if (ctx.EngineFailed && target_)
                target_->EngineFailure(currentFile_, idx, regex_->LastError());
            bool abandonGroup = false;
            if (n > 0) {
                if (stored.StopAfterFirstFile) StopRequested = true;
                if (stored.NoMatchRequired)
                    abandonGroup = true;
                else
                    fileMatchTotal_ += n;
            } else {
                // No match: the record file was never made (it is made with the first).
                if (stored.MatchRequired) abandonGroup = true;
            }
            if (abandonGroup) break;
        }
    }
    if (Interrupted(epoch)) return abandon();
    if (fileMatchTotal_ == 0) {
        // Not reported: its matches file would never be read.
        matchList_.clear();
        return true;
    }
    matchesLines_ = setup_.WriteMatchFiles
                        ? WriteMatchesFile(MatchesFileName(setup_.TempDir, setup_.RunNo, fileNo_),
                                           PStringView(text_.data(), textLen_), matchList_)
                        : 0;
    matchList_.clear();
    if (Interrupted(epoch)) return abandon();
    Report(wcFileMatched);
    return true;
}
