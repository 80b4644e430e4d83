#include "search/ReplaceRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "search/DateTexts.h"
#include "search/ResultList.h"
#include "text/AtomicFile.h"
#include "text/Encoding.h"
#include "text/RepLib.h"
#include "text/StopSignals.h"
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
    // One byte more than the size given, so that a file of that size ends without the
    // storage growing (and doubling) to find its end.
    out.resize(sizeHint + 1);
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
// is renamed over it; target ends up with mode's permission bits (unset: its own). On failure
// target is untouched and *reason says why.
bool WriteReplacing(const fs::path& target, std::string_view bytes, std::optional<mode_t> mode,
                    PString* reason) {
    const TAtomicWriteResult written = WriteFileAtomically(target, bytes, {mode});
    if (written) return true;
    *reason = written.Step == TAtomicWriteStep::Create
                  ? PL("can not create a file in ") + Quoted(written.Where.parent_path())
                  : PL("can not write ") + Quoted(written.Where);
    *reason += PL(": ") + ErrnoText(written.Error);
    return false;
}

// True when the existing file path (whose status is st) holds exactly bytes.
bool HoldsBytes(const fs::path& path, const struct stat& st, std::string_view bytes) {
    if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) != bytes.size()) return false;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    std::string content;
    int error = 0;
    return fd.Get() >= 0 && ReadAll(fd.Get(), bytes.size(), content, error) && content == bytes;
}

// True when the user has made the existing file path read-only: no write permission in
// its mode for anyone (which binds the superuser too, who may write anything), or none
// for this process.
bool IsReadOnly(const fs::path& path, const struct stat& st) {
    if ((st.st_mode & 0222) == 0) return true;
    if (::geteuid() == 0) return false;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EPERM);
}

// True for the character at index of the decoded text when the file has no byte for it:
// the CR put before a lone LF, the LF put after a lone CR, the added last line break.
bool IsAddedBreak(const TDecodedText& decoded, size_t index) {
    if constexpr (!kUnicodeBuild) return false;
    const PChar c = decoded.Text[index];
    return (c == PChar('\r') || c == PChar('\n')) &&
           decoded.ByteOffset(index) == decoded.ByteOffset(index + 1);
}

// Narrows the match [first, end) of the decoded text to the characters the file has bytes
// for, so that a replace changes exactly the bytes of what it matched. Where the match
// begins or ends with added line-break characters and the replacement begins or ends
// with the same characters, those are taken off the replacement too: they stand for
// the added ones and must not become new bytes. False when the whole match is added
// characters: it maps to no bytes and replaces nothing.
bool TrimAddedBreaks(const TDecodedText& decoded, size_t& first, size_t& end,
                     PStringView& replacement) {
    if (first == end) return true;  // an empty match inserts at its place
    const size_t matchFirst = first;
    while (first < end && IsAddedBreak(decoded, first)) ++first;
    if (first == end) return false;
    const PStringView text = decoded.Text;
    if (const PStringView added = text.substr(matchFirst, first - matchFirst);
        !added.empty() && replacement.starts_with(added))
        replacement.remove_prefix(added.size());
    const size_t matchEnd = end;
    while (end > first && IsAddedBreak(decoded, end - 1)) --end;
    if (const PStringView added = text.substr(end, matchEnd - end);
        !added.empty() && replacement.ends_with(added))
        replacement.remove_suffix(added.size());
    return true;
}

// What a file is for comparing targets: its device and inode when it exists (links
// followed), else its absolute path with the links of its existing part resolved.
std::string FileIdentity(fs::path path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return "i" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    ResolveSymbolicLinks(path);
    std::error_code ec;
    fs::path full = fs::weakly_canonical(path, ec);
    if (ec) full = fs::absolute(path, ec).lexically_normal();
    return "p" + full.string();
}

// The file a record is written to.
fs::path TargetOf(const TFoundFileRec& rec) {
    return ToPath(AddBackslash(rec.TargetDir)) / ToPath(SplitFileName(rec.FileName).Name);
}

// Why a file of the run must not be written though its content could be replaced.
struct TTargetRefusal {
    PString Reason;     // empty: it may be written
    bool Skip = false;  // the same file listed again for the same target: skipped, not failed
};

// For each of files, its TTargetRefusal: its target is also another file's target, or
// it is another file of the run that is still to be read. Found before anything is
// written, so that no file's output overwrites another file's text or output.
std::vector<TTargetRefusal> TargetConflicts(const std::vector<const TFoundFileRec*>& files) {
    const size_t n = files.size();
    std::vector<TTargetRefusal> refusals(n);
    std::vector<std::string> targets(n), sources(n);
    std::map<std::string, std::vector<size_t>> byTarget;
    for (size_t i = 0; i < n; ++i) {
        if (!NotReplacedReason(*files[i]).empty()) continue;  // neither read nor written
        targets[i] = FileIdentity(TargetOf(*files[i]));
        sources[i] = FileIdentity(ToPath(files[i]->FileName));
        byTarget[targets[i]].push_back(i);
    }
    for (const auto& [key, shared] : byTarget) {
        if (shared.size() < 2) continue;
        bool oneSource = true;
        for (size_t i : shared) oneSource = oneSource && sources[i] == sources[shared[0]];
        for (size_t i : shared) {
            if (oneSource) {
                // Listed twice (overlapping sources): the first record does the work.
                if (i != shared[0]) refusals[i] = {PL("listed more than once"), true};
                continue;
            }
            const size_t other = shared[i == shared[0] ? 1 : 0];
            refusals[i].Reason = PL("its target ") + Quoted(TargetOf(*files[i])) +
                                 PL(" is also the target of ") + files[other]->FileName;
        }
    }
    // The files the run will read: those replaced and not refused above.
    std::map<std::string, std::vector<size_t>> bySource;
    for (size_t i = 0; i < n; ++i)
        if (!targets[i].empty() && refusals[i].Reason.empty()) bySource[sources[i]].push_back(i);
    for (size_t i = 0; i < n; ++i) {
        if (targets[i].empty() || !refusals[i].Reason.empty()) continue;
        const auto read = bySource.find(targets[i]);
        if (read == bySource.end()) continue;
        for (size_t j : read->second) {
            if (j <= i) continue;  // itself (in place), or read already
            refusals[i].Reason = PL("its target ") + Quoted(TargetOf(*files[i])) +
                                 PL(" is the listed file ") + files[j]->FileName +
                                 PL(", which is still to be read");
            break;
        }
    }
    return refusals;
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
    // The bytes as the items before this one left them: the original until one changes
    // something, then a text of their own.
    std::string bytes;
    std::string_view current = original;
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
        context_.ReplacementsOnly = true;  // decoded.Text stays as it is: no copy of it
        context_.EngineFailed = false;
        FindMatches(idx, decoded.Text, item, std::string(), true, starterPos, stopperPos, context_);
        context_.Replacements = nullptr;
        context_.ReplacementsOnly = false;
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
        next.reserve(current.size() + current.size() / 8);
        size_t copied = 0;
        int changed = 0;
        for (const TReplacedMatch& r : replaced) {
            size_t first = static_cast<size_t>(r.Position - 1);
            size_t end = first + static_cast<size_t>(r.Length);
            // A replacement equal to its match changes nothing: the bytes stay as they
            // are, whatever their line breaks or encoding.
            if (PStringView(decoded.Text).substr(first, end - first) == r.Replacement) continue;
            PStringView replacement = r.Replacement;
            if (!TrimAddedBreaks(decoded, first, end, replacement)) continue;
            const size_t from = decoded.ByteOffset(first);
            const size_t to = decoded.ByteOffset(end);
            next.append(current.substr(copied, from - copied));
            const bool hasBreak = replacement.find_first_of(PL("\r\n")) != PString::npos;
            const PString piece = hasBreak
                                      ? WithLineBreaks(replacement, LineBreakAt(decoded, first))
                                      : PString(replacement);
            if (!EncodeForFile(piece, encoding, next)) {
                if (reason)
                    *reason = PL("the replacement of item ") + FromAscii(std::to_string(idx + 1)) +
                              PL(" can not be written in the file's encoding (") +
                              FromAscii(EncodingName(encoding)) + PL(")");
                return false;
            }
            copied = to;
            ++changed;
        }
        if (changed == 0) continue;
        next.append(current.substr(copied));
        count += changed;
        bytes.swap(next);
        next = std::string();
        current = bytes;
        // The next item sees the text as the search would read the new bytes.
        DecodeTextFile(bytes, encoding, decoded);
    }
    if (current.data() == original.data())
        out.assign(original);
    else
        out = std::move(bytes);
    return true;
}

bool TReplaceRun::CancelledNow() {
    if (!cancelledInFile_ &&
        ((observer_ && observer_->ReplaceCancelled()) || StopSignalReceived() != 0))
        cancelledInFile_ = true;
    return cancelledInFile_;
}

PString NotReplacedReason(const TFoundFileRec& rec) {
    if (rec.MatchedByName) return PL("matched by its name; its content is not replaced");
    if (rec.TextPath != rec.FileName)
        return PL("searched through a converted text; documents are not written");
    if (rec.TargetDir.empty()) return PL("no destination folder");
    return {};
}

void TReplaceRun::ReplaceFile(const TFoundFileRec& rec, PStringView refusal, bool skipIt,
                              TReplaceResult& result) {
    TReplaceFileNote note;
    note.FileName = rec.FileName;
    fs::path target = TargetOf(rec);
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
    if (!refusal.empty()) return skipIt ? skip(refusal) : fail(refusal);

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
    // Temporaries left beside the targets by a killed run go before this run writes.
    if (cleanedFolders_.insert(target.parent_path()).second)
        RemoveOrphanedTemporaries(target.parent_path());
    struct stat dstSt {};
    // A new target gets the source's permission bits; an existing one keeps its own.
    std::optional<mode_t> mode = srcSt.st_mode;
    if (::stat(target.c_str(), &dstSt) == 0) {
        if (S_ISDIR(dstSt.st_mode)) return fail(Quoted(target) + PL(" is a folder"));
        const bool sameFile = dstSt.st_dev == srcSt.st_dev && dstSt.st_ino == srcSt.st_ino;
        if (sameFile && note.Replacements == 0) return skip(PL("nothing to replace"));
        // A target that already holds the result is left alone: no new file, no new time.
        if (sameFile ? replaced == original : HoldsBytes(target, dstSt, replaced))
            return skip(PL("unchanged: the target already holds the replaced text"));
        if (IsReadOnly(target, dstSt)) return fail(PL("read-only"));
        if (!sameFile) mode.reset();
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
    const bool written = WriteReplacing(target, replaced, mode, &reason);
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
    const std::vector<TTargetRefusal> refusals = TargetConflicts(files);
    for (int i = 0; i < total; ++i) {
        // Cancelling takes effect between files and between the steps of a file, before
        // anything of it is written: every file is old or new.
        if ((observer && observer->ReplaceCancelled()) || StopSignalReceived() != 0) {
            result.Cancelled = true;
            result.NotReached = total - i;
            break;
        }
        if (observer) observer->ReplaceProgress(i, total, files[static_cast<size_t>(i)]->FileName);
        observer_ = observer;
        cancelledInFile_ = false;
        const TTargetRefusal& refusal = refusals[static_cast<size_t>(i)];
        ReplaceFile(*files[static_cast<size_t>(i)], refusal.Reason, refusal.Skip, result);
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
