#include "search/ReplaceRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "search/DateTexts.h"
#include "search/ResultList.h"
#include "text/AtomicFile.h"
#include "text/Encoding.h"
#include "text/RepLib.h"
#include "text/TextFileCodec.h"

namespace fs = std::filesystem;

TReplaceSetup MakeReplaceSetup(const TWordList& items, TDateTime startTime,
                               const TRegexOptions& regex) {
    TReplaceSetup setup;
    for (int i = 0; i < items.Count(); ++i) setup.Items.push_back(items[i]);
    setup.StartTime = startTime;
    setup.Regex = regex;
    return setup;
}

namespace {

PString ErrnoText(int error) { return FromUtf8(std::strerror(error)); }

PString Quoted(const fs::path& path) { return PL("\"") + FromPath(path) + PL("\""); }

// An open file descriptor, closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    int Close() {
        int r = 0;
        if (fd_ >= 0) r = ::close(fd_);
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

// The same conversion of a modification time that the result list used for ModifyDate,
// so that an unchanged file compares equal exactly.
TDateTime ModifyDateOf(const struct stat& st) {
    return UnixToDateTime(static_cast<double>(st.st_mtim.tv_sec) +
                          static_cast<double>(st.st_mtim.tv_nsec) / 1e9);
}

bool ReadAll(int fd, size_t sizeHint, std::string& out, int& error) {
    out.clear();
    out.resize(sizeHint);
    size_t got = 0;
    for (;;) {
        if (got == out.size()) out.resize(out.size() + 65536);
        const ssize_t r = ::read(fd, out.data() + got, out.size() - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    out.resize(got);
    return true;
}

// Writes bytes to target (links followed) through a temporary file in its folder that
// is renamed over it; target ends up with mode's permission bits. On failure target is
// untouched and *reason says why.
bool WriteReplacing(const fs::path& target, std::string_view bytes, mode_t mode, PString* reason) {
    const TAtomicWriteResult written = WriteFileAtomically(target, bytes, {mode});
    if (written) return true;
    *reason = written.Step == TAtomicWriteStep::Create
                  ? PL("can not create a file in ") + Quoted(written.Where.parent_path())
                  : PL("can not write ") + Quoted(written.Where);
    *reason += PL(": ") + ErrnoText(written.Error);
    return false;
}

}  // namespace

TReplaceRun::TReplaceRun(TReplaceSetup setup)
    : setup_(std::move(setup)),
      searcher_(std::move(setup_.Items), setup_.StartTime),
      regex_(std::make_unique<TRegexEngine>(setup_.Regex)) {
    context_.Regex = regex_.get();
}

TReplaceRun::~TReplaceRun() = default;

bool TReplaceRun::ReplaceBytes(std::string_view original, PStringView fileName, std::string& out,
                               int& count, PString* reason) {
    count = 0;
    const TFileEncoding encoding = DetectFileEncoding(original);
    TDecodedText decoded;
    if (!DecodeTextFile(original, encoding, decoded)) {
        if (reason) *reason = PL("the file is too large to replace");
        return false;
    }
    std::string bytes(original);
    std::vector<TReplacedMatch> replaced;
    TWordObj scratch;
    const int itemCount = static_cast<int>(searcher_.Items().size());
    for (int idx = 0; idx < itemCount; ++idx) {
        if (CancelledNow()) {
            if (reason) *reason = PL("cancelled");
            return false;
        }
        const TWordObj& stored = searcher_.Items()[static_cast<size_t>(idx)];
        // Search-only items and requirements select files; they replace nothing.
        if (stored.SearchOnly || stored.NoMatchRequired || stored.SearchText.empty()) continue;
        const TWordObj& item = searcher_.ItemFor(idx, fileName, scratch);
        int32_t starterPos = -1, stopperPos = -1;
        // Bounds are taken on the text as it is now, after the items before this one.
        context_.Replacements = nullptr;
        searcher_.Bounds(idx, decoded.Text, fileName, context_, starterPos, stopperPos);
        replaced.clear();
        context_.Replacements = &replaced;
        context_.EngineFailed = false;
        PString text = decoded.Text;
        FindMatches(idx, text, item, std::string(), true, starterPos, stopperPos, context_);
        context_.Replacements = nullptr;
        if (context_.EngineFailed) {
            if (reason)
                *reason = PL("the regular expression of item ") +
                          FromAscii(std::to_string(idx + 1)) + PL(" failed: ") +
                          FromUtf8(regex_->LastError());
            return false;
        }
        if (replaced.empty()) continue;
        // Put each replacement into the bytes in place of its match; every other byte
        // is copied as it is.
        std::string next;
        next.reserve(bytes.size() + bytes.size() / 8);
        size_t copied = 0;
        for (const TReplacedMatch& r : replaced) {
            const size_t first = static_cast<size_t>(r.Position - 1);
            const size_t from = decoded.ByteOffset(first);
            const size_t to = decoded.ByteOffset(first + static_cast<size_t>(r.Length));
            next.append(bytes, copied, from - copied);
            const bool hasBreak = r.Replacement.find_first_of(PL("\r\n")) != PString::npos;
            const PString piece = hasBreak
                                      ? WithLineBreaks(r.Replacement, LineBreakAt(decoded, first))
                                      : r.Replacement;
            if (!EncodeForFile(piece, encoding, next)) {
                if (reason)
                    *reason = PL("the replacement of item ") + FromAscii(std::to_string(idx + 1)) +
                              PL(" can not be written in the file's encoding (") +
                              FromAscii(EncodingName(encoding)) + PL(")");
                return false;
            }
            copied = to;
        }
        next.append(bytes, copied, std::string::npos);
        count += static_cast<int>(replaced.size());
        bytes.swap(next);
        // The next item sees the text as the search would read the new bytes.
        DecodeTextFile(bytes, encoding, decoded);
    }
    out = std::move(bytes);
    return true;
}

bool TReplaceRun::CancelledNow() {
    if (!cancelledInFile_ && observer_ && observer_->ReplaceCancelled()) cancelledInFile_ = true;
    return cancelledInFile_;
}

PString NotReplacedReason(const TFoundFileRec& rec) {
    if (rec.MatchedByName) return PL("matched by its name; its content is not replaced");
    if (rec.TextPath != rec.FileName)
        return PL("searched through a converted text; documents are not written");
    if (rec.TargetDir.empty()) return PL("no destination folder");
    return {};
}

void TReplaceRun::ReplaceFile(const TFoundFileRec& rec, TReplaceResult& result) {
    TReplaceFileNote note;
    note.FileName = rec.FileName;
    const PString name = SplitFileName(rec.FileName).Name;
    fs::path target = ToPath(AddBackslash(rec.TargetDir)) / ToPath(name);
    note.Target = FromPath(target);
    auto skip = [&](PStringView reason) {
        note.Reason = PString(reason);
        result.Skipped.push_back(std::move(note));
    };
    auto fail = [&](PStringView reason) {
        note.Reason = PString(reason);
        result.Failed.push_back(std::move(note));
    };

    if (const PString why = NotReplacedReason(rec); !why.empty()) return skip(why);

    Fd in(::open(ToPath(rec.FileName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.Get() < 0) return fail(PL("can not be read: ") + ErrnoText(errno));
    struct stat srcSt {};
    if (::fstat(in.Get(), &srcSt) != 0) return fail(PL("can not be read: ") + ErrnoText(errno));
    if (!S_ISREG(srcSt.st_mode)) return skip(PL("is no regular file"));
    if (static_cast<int64_t>(srcSt.st_size) != rec.FileSize ||
        ModifyDateOf(srcSt) != rec.ModifyDate)
        return skip(PL("changed on disk since the search"));
    std::string original;
    int error = 0;
    if (!ReadAll(in.Get(), static_cast<size_t>(srcSt.st_size), original, error))
        return fail(PL("can not be read: ") + ErrnoText(error));
    in.Close();

    std::string replaced;
    PString reason;
    const bool done = ReplaceBytes(original, rec.FileName, replaced, note.Replacements, &reason);
    // A cancel inside the file leaves it as it is: not reached.
    if (cancelledInFile_ || CancelledNow()) return;
    if (!done) return fail(reason);

    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec)
        return fail(PL("can not create the folder ") + Quoted(target.parent_path()) + PL(": ") +
                    FromUtf8(ec.message()));
    if (!ResolveSymbolicLinks(target)) return fail(PL("too many levels of symbolic links"));
    struct stat dstSt {};
    if (::stat(target.c_str(), &dstSt) == 0) {
        if (S_ISDIR(dstSt.st_mode)) return fail(Quoted(target) + PL(" is a folder"));
        const bool sameFile = dstSt.st_dev == srcSt.st_dev && dstSt.st_ino == srcSt.st_ino;
        if (sameFile && note.Replacements == 0) return skip(PL("nothing to replace"));
    }
    if (TReplaceWriter* writer = setup_.Writer) {
        const auto action = writer->BeforeWrite(note, target, original, replaced, &reason);
        if (action == TReplaceWriter::Action::Fail) return fail(reason);
        if (action == TReplaceWriter::Action::Skip) return skip(reason);
        if (action == TReplaceWriter::Action::Taken) {
            result.Written.push_back(std::move(note));
            return;
        }
    }
    const bool written = WriteReplacing(target, replaced, srcSt.st_mode, &reason);
    if (setup_.Writer) setup_.Writer->AfterWrite(target, written);
    if (!written) return fail(reason);
    result.Written.push_back(std::move(note));
}

TReplaceResult TReplaceRun::Run(const TResultList& list, TReplaceObserver* observer) {
    const auto start = std::chrono::steady_clock::now();
    TReplaceResult result;
    std::vector<const TFoundFileRec*> files;
    for (int i = 0; i < list.Count(); ++i)
        if (!list[i].Removed) files.push_back(&list[i]);
    const int total = static_cast<int>(files.size());
    for (int i = 0; i < total; ++i) {
        // Cancelling takes effect between files and between the steps of a file, before
        // anything of it is written: every file is old or new.
        if (observer && observer->ReplaceCancelled()) {
            result.Cancelled = true;
            result.NotReached = total - i;
            break;
        }
        if (observer) observer->ReplaceProgress(i, total, files[static_cast<size_t>(i)]->FileName);
        observer_ = observer;
        cancelledInFile_ = false;
        ReplaceFile(*files[static_cast<size_t>(i)], result);
        observer_ = nullptr;
        if (cancelledInFile_) {
            result.Cancelled = true;
            result.NotReached = total - i;
            break;
        }
    }
    result.Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

std::vector<PString> ReplaceReportLines(const TReplaceResult& result) {
    auto number = [](int64_t n) { return FromAscii(std::to_string(n)); };
    std::vector<PString> lines;
    lines.push_back(result.Cancelled ? PL("Replace operation is cancelled.")
                                     : PL("Replace operation is completed."));
    lines.push_back(number(static_cast<int64_t>(result.Written.size())) + PL(" files are written"));
    for (const TReplaceFileNote& n : result.Written)
        lines.push_back(PL("  ") + n.Target + PL(" (") + number(n.Replacements) +
                        PL(" replacements)"));
    lines.push_back(number(static_cast<int64_t>(result.Skipped.size())) + PL(" files are skipped"));
    for (const TReplaceFileNote& n : result.Skipped)
        lines.push_back(PL("  ") + n.FileName + PL(": ") + n.Reason);
    lines.push_back(number(static_cast<int64_t>(result.Failed.size())) + PL(" files failed"));
    for (const TReplaceFileNote& n : result.Failed)
        lines.push_back(PL("  ") + n.FileName + PL(": ") + n.Reason);
    if (result.Cancelled) lines.push_back(number(result.NotReached) + PL(" files are not reached"));
    const auto ms = static_cast<int64_t>(result.Seconds * 1000.0 + 0.5);
    lines.push_back(PL("Replace time is ") + TimeOfDayText(result.Seconds / 86400.0) + PL(" (") +
                    number(ms) + PL(" ms)."));
    return lines;
}
