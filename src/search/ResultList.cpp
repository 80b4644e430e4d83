/*
 * Keeps the found files as heap records, completes each one as it is appended, and turns the list
 * into export text. Both AddFoundFile forms end in Append, which numbers a record by its position;
 * those numbers later select the temporary files to delete, so a removed record is only marked and
 * stays in place. A user's removals survive a new run when CollectRemovedNames is called before
 * Clear and ApplyRemovedNames after the new records are in. The type names are cached for the
 * whole process, under a mutex.
 */
#include "search/ResultList.h"

#include <sys/stat.h>

#include <QMimeDatabase>
#include <QMimeType>
#include <cerrno>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "engine/OutputFiles.h"
#include "engine/OutputWriter.h"
#include "search/DateTexts.h"
#include "search/RunController.h"
#include "text/AtomicFile.h"
#include "text/Encoding.h"
#include "text/QtText.h"
#include "text/RepLib.h"

namespace fs = std::filesystem;

namespace {

PString NamePart(PStringView path) {
    const size_t slash = path.find_last_of(PChar('/'));
    return PString(slash == PStringView::npos ? path : path.substr(slash + 1));
}

PString ExtensionOf(PStringView path) {
    const size_t slash = path.find_last_of(PChar('/'));
    const PStringView name = slash == PStringView::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(PChar('.'));
    return dot == PStringView::npos ? PString() : PString(name.substr(dot));
}

// The size and modify time of a file the search has just read, in one call: it could
// be opened for reading, so the time needs no second look.
void SizeAndTimeOfRead(PStringView fullPath, int64_t& size, TDateTime& modified) {
    const std::string path = NativePath(fullPath);
    struct stat st {};
    // A path too long for the plain call gets a second try through StatLongPath. When that fails
    // too, or on any other error, size and modified keep the values the caller gave them, which
    // are the record's zeros in Append.
    if (::stat(path.c_str(), &st) != 0 && (errno != ENAMETOOLONG || !StatLongPath(path, &st)))
        return;
    size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
    modified = ModifyTimeOf(st);
}

PString Decimal(int64_t value) { return FromAscii(std::to_string(value)); }

// A CSV field as it is, unless it holds the separator, a quote or a line break:
// then it is quoted with inner quotes doubled, so that one record stays one row.
PString CsvField(const PString& field) {
    if (field.find_first_of(PL(";\"\r\n")) == PString::npos) return field;
    PString quoted = PL("\"");
    // For example a;b"c becomes "a;b""c".
    for (PChar c : field) {
        if (c == PChar('"')) quoted += PChar('"');
        quoted += c;
    }
    quoted += PChar('"');
    return quoted;
}

PString DetailedHeader() {
    const PChar space = PChar(' ');
    return PadText(PL("File Name"), space, 60, true) + PL(" ") +
           PadText(PL("File Type"), space, 20, true) + PL(" ") +
           PadText(PL("Size"), space, 10, true) + PL(" ") +
           PadText(PL("Modify Date"), space, 14, true) + PL(" ") +
           PadText(PL("Match Count"), space, 12, false);
}

// The count takes 10 columns plus two trailing spaces, which fills the 12 columns of its heading.
// As long as no text exceeds its column, header and rows are both 120 characters wide; a width
// changed here has to change in DetailedHeader as well.
PString DetailedLine(const TFoundFileRec& rec) {
    const PChar space = PChar(' ');
    return PadText(rec.FileName, space, 60, true) + PL(" ") +
           PadText(rec.FileType, space, 20, true) + PL(" ") +
           PadText(SizeText(rec.FileSize), space, 10, false) + PL(" ") +
           PadText(ShortDateText(rec.ModifyDate), space, 14, true) + PL(" ") +
           PadText(Decimal(rec.MatchCount), space, 10, false) + PL("  ");
}

}  // namespace

TResultList::TResultList() : lastViewUpdate_(Clock::now()) {}

int32_t MatchesLineCount(const TFoundFileRec& record) {
    // A negative count means the match files are made on first read, so the number has to come
    // from Later; without Later it is 0.
    if (record.LineCount >= 0) return record.LineCount;
    return record.Later ? record.Later->LineCount() : 0;
}

bool TResultList::AddFoundFile(PStringView fullPath, PStringView textPath, bool matchedByName,
                               PStringView destDir, int32_t lineCount, int32_t matchCount,
                               const TFileSizeAndTime* known) {
    if (fullPath.empty()) return false;
    auto rec = std::make_unique<TFoundFileRec>();
    rec->FileName = PString(fullPath);
    rec->TextPath = PString(textPath);
    rec->TargetDir = PString(destDir);
    rec->MatchCount = matchCount;
    rec->LineCount = lineCount;
    rec->MatchedByName = matchedByName;
    Append(std::move(rec), known);
    return true;
}

bool TResultList::AddFoundFile(TFoundFileResult&& found) {
    // Checked before anything is moved, so a refused result still holds its texts.
    if (found.FileName.empty()) return false;
    auto rec = std::make_unique<TFoundFileRec>();
    rec->FileName = std::move(found.FileName);
    rec->TextPath = std::move(found.TextPath);
    rec->TargetDir = std::move(found.DestDir);
    rec->MatchCount = found.MatchCount;
    rec->LineCount = found.LineCount;
    rec->Later = std::move(found.Later);
    rec->MatchedByName = found.MatchedByName;
    // A local is enough, because Append copies both values and does not keep the pointer.
    const TFileSizeAndTime known{found.FileSize, found.ModifyDate};
    Append(std::move(rec), found.HasSizeAndTime ? &known : nullptr);
    return true;
}

void TResultList::Append(std::unique_ptr<TFoundFileRec> rec, const TFileSizeAndTime* known) {
    // A view into the record's own string. It stays valid through the lookups because the record
    // sits on the heap and its FileName is not changed here.
    const PStringView fullPath = rec->FileName;
    rec->ShortName = NamePart(fullPath);
    if (known) {
        rec->FileSize = known->Size;
        rec->ModifyDate = known->Modified;
    } else if (rec->MatchedByName) {
        // Matched by its name alone: the file was not opened; an unreadable one has no time.
        rec->FileSize = FileSizeOf(fullPath);
        rec->ModifyDate = FileModifyTime(fullPath).value_or(0);
    } else {
        SizeAndTimeOfRead(fullPath, rec->FileSize, rec->ModifyDate);
    }
    rec->FileType = FileTypeName(fullPath);
    // Taken before the push, so the first record gets 0 and FileNo equals the record's index.
    // Erasing or reordering items_ would break that match.
    rec->FileNo = Count();
    items_.push_back(std::move(rec));
}

void TResultList::Clear() {
    // A long list's records are freed on the background thread: the next run, which
    // clears the list before it starts, does not wait for thousands of frees.
    constexpr size_t kFreedInBackground = 1000;
    if (items_.size() >= kFreedInBackground) {
        // The records move into a shared vector that the queued call keeps alive, so the list can
        // be refilled at once while the old records are being freed.
        auto old = std::make_shared<decltype(items_)>(std::move(items_));
        BackgroundFiles().Call([old] { old->clear(); });
    }
    items_.clear();
    // Has to go back to 0 together with the records: with 1500 still noted as shown, 3 new records
    // would give 3 - 1500, and no view update would come due until the list had outgrown the old
    // count.
    shown_ = 0;
    lastViewUpdate_ = Clock::now();
}

void TResultList::CollectRemovedNames(std::vector<PString>& names) const {
    std::unordered_set<PString> have(names.begin(), names.end());
    for (const auto& rec : items_) {
        // The set only answers whether a name is known; names itself keeps its order and gets new
        // ones at the end. Two removed records with the same path add one name.
        if (rec->Removed && have.insert(rec->FileName).second) names.push_back(rec->FileName);
    }
}

int TResultList::ApplyRemovedNames(const std::vector<PString>& names) {
    const std::unordered_set<PString> removed(names.begin(), names.end());
    int marked = 0;
    for (auto& rec : items_) {
        // Records already removed are not counted again, while several records with the same path
        // are each marked and counted.
        if (!rec->Removed && removed.count(rec->FileName)) {
            rec->Removed = true;
            ++marked;
        }
    }
    return marked;
}

bool TResultList::ViewUpdateDue(Clock::time_point now) const {
    // With 8 of 10 records shown, an update is due once more than 5 s have passed, not at exactly
    // 5 s. A single waiting record is never due, however long it waits, so showing the last row
    // needs a comparison of RecordsShown with Count.
    return Count() - shown_ >= 2 && now - lastViewUpdate_ > std::chrono::seconds(5);
}

void TResultList::NoteViewUpdated(Clock::time_point now) {
    shown_ = Count();
    lastViewUpdate_ = now;
}

PString FileTypeName(PStringView fileName) {
    // The extension is the key as written, so ".TXT" and ".txt" get separate entries.
    const PString ext = ExtensionOf(fileName);
    if (ext.empty()) return {};
    // A result list of thousands of files has few extensions: each is looked up once.
    static std::mutex mutex;
    static std::unordered_map<PString, PString> names;  // guarded by mutex
    // Held through the database lookup as well, so a second thread asking for the same extension
    // waits and then finds the entry.
    std::lock_guard<std::mutex> lock(mutex);
    if (const auto known = names.find(ext); known != names.end()) return known->second;
    // The MIME database may be used from any thread.
    static const QMimeDatabase database;
    // Looks up a made-up name such as "file.txt"; with MatchExtension the name alone decides and
    // no file is opened.
    const QMimeType type = database.mimeTypeForFile(QStringLiteral("file") + ToQString(ext),
                                                    QMimeDatabase::MatchExtension);
    PString name;
    // An unknown extension leaves the name empty, and that is cached too, so it is not looked up
    // again.
    if (type.isValid() && !type.isDefault()) name = FromQString(type.comment());
    // The returned string is copied out before the lock is released, so no caller holds a
    // reference into the shared map.
    return names.emplace(ext, std::move(name)).first->second;
}

void DeleteResultTempFiles(const TResultList& list, const fs::path& tempDir, int runNo,
                           int itemCount, bool onDisk) {
    DeleteMatchFiles(tempDir, runNo, ResultFileNumbers(list), itemCount, onDisk);
}

std::vector<int32_t> ResultFileNumbers(const TResultList& list) {
    std::vector<int32_t> numbers;
    numbers.reserve(static_cast<size_t>(list.Count()));
    // Removed records are included, since their temporary files have to be deleted as well.
    for (int i = 0; i < list.Count(); ++i) numbers.push_back(list[i].FileNo);
    return numbers;
}

PString ExportCaption(TExportKind kind) {
    switch (kind) {
        case TExportKind::NamesOnly:
            return PL("Text File (Only file names with out file paths)");
        case TExportKind::FullNames:
            return PL("Text File (Only file names with file paths)");
        case TExportKind::DetailedText:
            return PL("Text File (Detailed list)");
        case TExportKind::DetailedCsv:
            return PL("CSV File (Detailed list)");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

PString ExportFilter(TExportKind kind) {
    return kind == TExportKind::DetailedCsv ? PL("CSV Files|*.csv|Text Files|*.txt|Any File|*.*")
                                            : PL("Text Files|*.txt|Any File|*.*");
}

PString ExportFileName(PStringView fileName, TExportKind kind) {
    PString name(fileName);
    // An empty name stays empty instead of becoming a bare ".txt". A name like "list.v2" counts as
    // having an extension and is kept.
    if (!name.empty() && ExtensionOf(name).empty())
        name += kind == TExportKind::DetailedCsv ? PL(".csv") : PL(".txt");
    return name;
}

std::vector<PString> ExportLines(const TResultList& list, TExportKind kind) {
    std::vector<PString> lines;
    if (kind == TExportKind::DetailedText) lines.push_back(DetailedHeader());
    if (kind == TExportKind::DetailedCsv)
        lines.push_back(PL("File Name;File Type;Size;Modify Date;Match Count;"));
    for (int i = 0; i < list.Count(); ++i) {
        const TFoundFileRec& rec = list[i];
        if (rec.Removed) continue;
        switch (kind) {
            case TExportKind::NamesOnly:
                lines.push_back(NamePart(rec.FileName));
                break;
            case TExportKind::FullNames:
                lines.push_back(rec.FileName);
                break;
            case TExportKind::DetailedText:
                lines.push_back(DetailedLine(rec));
                break;
            case TExportKind::DetailedCsv:
                // Each row ends with a semicolon after its fifth field, as the heading row does,
                // so both split into the same number of columns.
                lines.push_back(CsvField(rec.FileName) + PL(";") + CsvField(rec.FileType) +
                                PL(";") + SizeText(rec.FileSize) + PL(";") +
                                ShortDateText(rec.ModifyDate) + PL(";") + Decimal(rec.MatchCount) +
                                PL(";"));
                break;
        }
    }
    // A name's raw bytes (not valid UTF-8) show as "\xNN".
    for (PString& line : lines) line = PathDisplayText(line);
    return lines;
}

bool WriteExport(const TResultList& list, TExportKind kind, PStringView fileName,
                 std::string* error) {
    // The byte-order mark U+FEFF, low byte first like the text that follows.
    std::string bytes = "\xFF\xFE";
    for (const PString& line : ExportLines(list, kind)) {
        // Each UTF-16 unit goes out low byte first: 'A' as 41 00, U+20AC as AC 20. Surrogate pairs
        // need no special care, as their two units are written in order.
        for (char16_t c : ToUtf16(line) + u"\r\n") {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
    }
    const TAtomicWriteResult written = WriteFileAtomically(ToPath(fileName), bytes);
    // error may be null, and on success *error is left as it was.
    if (!written && error) *error = written.Reason();
    return static_cast<bool>(written);
}
