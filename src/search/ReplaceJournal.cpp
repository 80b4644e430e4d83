/*
 * Keeps the old content of files that a replace overwrites, so that the replace can be undone
 * later. BeforeWrite saves a copy and opens an entry, AfterWrite confirms or drops that entry, and
 * Finish writes the confirmed ones to a manifest and deletes the oldest runs beyond the limits.
 * ListJournal and UndoReplace work from what is on disk alone. The hashes of the old and the new
 * content let the undo tell an untouched result from a file changed since.
 */
#include "search/ReplaceJournal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "search/ResultList.h"
#include "text/AtomicFile.h"
#include "text/Encoding.h"
#include "text/RepLib.h"

namespace fs = std::filesystem;

namespace {

const char* const kManifest = "manifest.json";
const char* const kUndone = "undone";

std::string Sha256(std::string_view bytes) {
    return QCryptographicHash::hash(
               QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
               QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

bool ReadBytes(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

QString Base64(const std::string& raw) {
    return QString::fromLatin1(
        QByteArray(raw.data(), static_cast<qsizetype>(raw.size())).toBase64());
}

std::string FromBase64(const QJsonValue& v) {
    return QByteArray::fromBase64(v.toString().toLatin1()).toStdString();
}

int64_t FolderBytes(const fs::path& dir) {
    int64_t total = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file(ec)) total += static_cast<int64_t>(e.file_size(ec));
    return total;
}

// The run folders, oldest first (their names are time stamps).
std::vector<fs::path> RunFolders(const fs::path& folder) {
    std::vector<fs::path> runs;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_directory(ec)) runs.push_back(e.path());
    std::sort(runs.begin(), runs.end());
    return runs;
}

}  // namespace

TJournalLimits JournalLimitsFromSettings() {
    TJournalLimits limits;
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Halvorn"),
                             QStringLiteral("Plurevo"));
    bool ok = false;
    // A missing or malformed value leaves the default. The run limit must be at least 1, while 0
    // megabytes is accepted: BeforeWrite then refuses each existing target that has content.
    const int runs = settings.value(QStringLiteral("JournalMaxRuns")).toString().toInt(&ok);
    if (ok && runs > 0) limits.MaxRuns = runs;
    const qlonglong mb = settings.value(QStringLiteral("JournalMaxMB")).toString().toLongLong(&ok);
    if (ok && mb >= 0) limits.MaxBytes = mb * 1024 * 1024;
    return limits;
}

fs::path DefaultJournalFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    fs::path base;
    // Only an absolute path counts; an empty or relative value falls back to the folder under
    // HOME.
    if (data && *data == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home ? home : "/tmp") / ".local" / "share";
    }
    return base / "Plurevo" / "journal";
}

TReplaceJournal::TReplaceJournal(fs::path folder, TJournalLimits limits)
    : folder_(std::move(folder)), limits_(limits) {}

// Must run before the target is overwritten, as it reads the old content from there. Returns Fail
// with *reason set when that content can not be kept, and Write only after the copy has been
// written.
TReplaceWriter::Action TReplaceJournal::BeforeWrite(const TReplaceFileNote& note,
                                                    const fs::path& target,
                                                    std::string_view original,
                                                    std::string_view replaced, PString* reason) {
    (void)note, (void)original;
    auto refuse = [&](const std::string& why) {
        *reason = PL("its old content can not be kept for undo: ") + FromUtf8(why);
        return Action::Fail;
    };
    TEntry entry;
    entry.Target = target;
    entry.NewSize = static_cast<int64_t>(replaced.size());
    entry.NewHash = Sha256(replaced);
    struct stat st {};
    std::string old;
    if (::stat(target.c_str(), &st) == 0) {
        entry.Existed = true;
        if (!ReadBytes(target, old)) return refuse(std::strerror(errno));
        // keptBytes_ covers this run's copies so far. With a limit of 100 and 80 kept, an old file
        // of 20 bytes still fits and one of 21 is refused.
        if (keptBytes_ + static_cast<int64_t>(old.size()) > limits_.MaxBytes)
            return refuse("the journal's limit of " + std::to_string(limits_.MaxBytes) +
                          " bytes is reached");
        entry.OldSize = static_cast<int64_t>(old.size());
        entry.OldHash = Sha256(old);
        // The mask drops the file type and keeps the permission, set-id and sticky bits, which the
        // undo hands back with the content.
        entry.Mode = st.st_mode & 07777;
        entry.MTimeSec = st.st_mtim.tv_sec;
        entry.MTimeNsec = st.st_mtim.tv_nsec;
    }
    std::error_code ec;
    // The run's folder is made at the first file that gets this far, so a run that has nothing to
    // write leaves none behind.
    if (runName_.empty()) {
        const std::string stamp = QDateTime::currentDateTime()
                                      .toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))
                                      .toStdString();
        fs::create_directories(folder_, ec);
        // create_directory returns false without an error when the folder is already there, and
        // the next name is tried: the stamp, then the stamp with -2, -3 and so on. A real error
        // ends the loop at once.
        for (int n = 1; n < 1000; ++n) {
            const std::string name = n == 1 ? stamp : stamp + "-" + std::to_string(n);
            if (fs::create_directory(folder_ / name, ec)) {
                runName_ = name;
                break;
            }
            if (ec) break;
        }
        if (runName_.empty())
            return refuse("can not create a folder in " + folder_.string() +
                          (ec ? ": " + ec.message() : std::string()));
    }
    if (entry.Existed) {
        entry.Copy = std::to_string(entries_.size() + 1) + ".orig";
        const auto w = WriteFileAtomically(folder_ / runName_ / entry.Copy, old, {0600});
        if (!w) return refuse(w.Reason());
        keptBytes_ += entry.OldSize;
    }
    entries_.push_back(std::move(entry));
    return Action::Write;
}

void TReplaceJournal::AfterWrite(const fs::path& target, bool written) {
    // Looks at the last entry only, so the call must follow BeforeWrite for the same target before
    // another file is begun.
    if (entries_.empty() || entries_.back().Target != target) return;
    if (written) {
        entries_.back().Written = true;
        return;
    }
    // Not written: nothing of it to undo.
    std::error_code ec;
    if (!entries_.back().Copy.empty()) fs::remove(folder_ / runName_ / entries_.back().Copy, ec);
    // Gives the room back to the limit. Popping the entry frees its number too, so the next copy
    // reuses the name removed above.
    keptBytes_ -= entries_.back().OldSize;
    entries_.pop_back();
}

bool TReplaceJournal::Finish(std::string* error) {
    if (runName_.empty()) return true;
    const fs::path run = folder_ / runName_;
    QJsonArray list;
    for (const TEntry& e : entries_) {
        if (!e.Written) continue;
        // A Linux path is bytes and need not be UTF-8, so the exact name is stored in base64.
        // UndoReplace reads target_raw; target is the readable form.
        const std::string raw = e.Target.native();
        QJsonObject o{{"target", QString::fromStdString(ToUtf8(FromPath(e.Target)))},
                      {"target_raw", Base64(raw)},
                      {"existed", e.Existed},
                      {"written", QJsonObject{{"size", static_cast<qint64>(e.NewSize)},
                                              {"sha256", QString::fromStdString(e.NewHash)}}}};
        if (e.Existed)
            o["original"] = QJsonObject{{"file", QString::fromStdString(e.Copy)},
                                        {"size", static_cast<qint64>(e.OldSize)},
                                        {"sha256", QString::fromStdString(e.OldHash)},
                                        {"mode", static_cast<qint64>(e.Mode)},
                                        {"mtime_sec", static_cast<qint64>(e.MTimeSec)},
                                        {"mtime_nsec", static_cast<qint64>(e.MTimeNsec)}};
        list.append(o);
    }
    std::error_code ec;
    if (list.isEmpty()) {
        fs::remove_all(run, ec);
        return true;
    }
    const QByteArray json =
        QJsonDocument(QJsonObject{{"run", QString::fromStdString(runName_)}, {"entries", list}})
            .toJson();
    // The manifest makes the run visible: ListJournal skips a folder without one and UndoReplace
    // reports no such replace.
    const auto w = WriteFileAtomically(run / kManifest, std::string_view(json.data(), json.size()));
    if (!w) {
        if (error) *error = "cannot write the undo journal: " + w.Reason();
        return false;
    }
    // The oldest runs go first, the one just written stays.
    std::vector<fs::path> runs = RunFolders(folder_);
    int64_t total = 0;
    for (const fs::path& r : runs) total += FolderBytes(r);
    // Deletes from the oldest until both limits hold: with five runs and MaxRuns 3, the rounds for
    // i = 0 and 1 delete, and i = 2 stops if the bytes fit too. The loop ends at the new run even
    // when that alone exceeds MaxBytes.
    for (size_t i = 0; i < runs.size() && runs[i] != run; ++i) {
        if (static_cast<int>(runs.size() - i) <= limits_.MaxRuns && total <= limits_.MaxBytes)
            break;
        total -= FolderBytes(runs[i]);
        fs::remove_all(runs[i], ec);
    }
    return true;
}

// Adds up the present sizes of the targets that the list's records would overwrite, leaving out
// removed records and those with a reason not to be replaced. A target that does not exist adds
// nothing, as BeforeWrite makes no copy for it.
int64_t JournalBytesNeeded(const TResultList& list) {
    int64_t total = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TFoundFileRec& rec = list[i];
        if (rec.Removed || !NotReplacedReason(rec).empty()) continue;
        struct stat st {};
        const fs::path target = ToPath(AddBackslash(rec.TargetDir)) / ToPath(rec.ShortName);
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += st.st_size;
    }
    return total;
}

namespace {

bool ReadManifest(const fs::path& run, QJsonArray& entries) {
    std::string bytes;
    if (!ReadBytes(run / kManifest, bytes)) return false;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(bytes));
    if (!doc.isObject()) return false;
    entries = doc.object()["entries"].toArray();
    return true;
}

}  // namespace

std::vector<TJournalRun> ListJournal(const fs::path& folder) {
    std::vector<TJournalRun> runs;
    for (const fs::path& r : RunFolders(folder)) {
        QJsonArray entries;
        if (!ReadManifest(r, entries)) continue;
        TJournalRun run;
        run.Name = r.filename().string();
        run.Files = static_cast<int>(entries.size());
        for (const QJsonValue v : entries)
            run.Bytes += v.toObject()["original"].toObject()["size"].toInteger();
        std::error_code ec;
        run.Undone = fs::exists(r / kUndone, ec);
        runs.push_back(std::move(run));
    }
    return runs;
}

// Checks each entry against the disk and puts back or deletes a file only while its content is
// what the replace left. A refused file does not stop the others; each entry ends in Restored,
// Removed or Refused.
TUndoResult UndoReplace(const fs::path& folder, const std::string& name) {
    TUndoResult result;
    std::string chosen = name;
    if (chosen.empty()) {
        // The runs come oldest first, so the last assignment leaves the newest one not undone.
        for (const TJournalRun& r : ListJournal(folder))
            if (!r.Undone) chosen = r.Name;
        if (chosen.empty()) {
            result.Error = "the undo journal holds no replace to undo";
            return result;
        }
    }
    const fs::path run = folder / chosen;
    QJsonArray entries;
    if (chosen.find('/') != std::string::npos || !ReadManifest(run, entries)) {
        result.Error = "no replace \"" + chosen + "\" in the undo journal";
        return result;
    }
    result.Run = chosen;
    // Later files first, so that a target written twice ends as it was at first.
    for (auto it = entries.end(); it != entries.begin();) {
        // For a target changed from A to B and then to C, the last entry finds C and puts back B,
        // and the one before finds B and puts back A. In forward order the first would find C
        // instead of B and be refused.
        const QJsonObject e = (*--it).toObject();
        const fs::path target(FromBase64(e["target_raw"]));
        const std::string shown = target.native();
        const QJsonObject original = e["original"].toObject();
        const std::string wroteHash = e["written"].toObject()["sha256"].toString().toStdString();
        const std::string oldHash = original["sha256"].toString().toStdString();
        std::string now;
        const bool exists = ReadBytes(target, now);
        const std::string nowHash = exists ? Sha256(now) : std::string();
        // The replace created this file, so undoing it means deleting it, but only while it still
        // holds what was written.
        if (!e["existed"].toBool()) {
            if (!exists) {
                result.Removed.push_back(shown);  // already gone
            } else if (nowHash != wroteHash) {
                result.Refused.push_back({shown, "changed since the replace"});
            } else {
                std::error_code ec;
                if (fs::remove(target, ec) || !ec)
                    result.Removed.push_back(shown);
                else
                    result.Refused.push_back({shown, "can not be removed: " + ec.message()});
            }
            continue;
        }
        // Already put back (an earlier undo that refused other files).
        const bool restored = exists && nowHash == oldHash;
        if (!restored && (!exists || nowHash != wroteHash)) {
            result.Refused.push_back(
                {shown, exists ? "changed since the replace" : "no longer exists"});
            continue;
        }
        if (!restored) {
            // The copy is checked against its recorded hash before the target is touched, so a
            // damaged copy leaves the target as it is.
            std::string old;
            if (!ReadBytes(run / original["file"].toString().toStdString(), old) ||
                Sha256(old) != oldHash) {
                result.Refused.push_back({shown, "its copy in the undo journal is damaged"});
                continue;
            }
            const auto mode = static_cast<mode_t>(original["mode"].toInteger());
            const auto w = WriteFileAtomically(target, old, {mode});
            if (!w) {
                result.Refused.push_back({shown, w.Reason()});
                continue;
            }
        }
        struct timespec times[2] = {};
        // The access time is left alone and the modification time put back, also for a file
        // restored earlier. The content counts as restored even if setting the time fails.
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(original["mtime_sec"].toInteger());
        times[1].tv_nsec = static_cast<long>(original["mtime_nsec"].toInteger());
        ::utimensat(AT_FDCWD, target.c_str(), times, 0);
        result.Restored.push_back(shown);
    }
    // The run is marked only when nothing was refused. Otherwise it still counts as one to undo,
    // and another try accepts the files already put back.
    if (result.Refused.empty()) {
        const auto w = WriteFileAtomically(run / kUndone, "", {0600});
        (void)w;
    }
    return result;
}
