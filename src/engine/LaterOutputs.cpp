/*
 * Rebuilds what a search leaves for one file by reading and searching it again on request, then
 * hands the result out in parts. TOutputsMaker does the search and packs the records, while
 * TLaterOutputs keeps the result under its mutex and marks in taken_ which parts have gone. Asking
 * for a part that has gone searches the file again when there is a maker. TLaterRunFile presents a
 * single part as a deferred file, so the held files can store it before its bytes exist.
 */
#include "engine/LaterOutputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "engine/FindMatches.h"
#include "engine/OutputFiles.h"
#include "text/Encoding.h"
#include "text/TextFileCodec.h"

namespace {

// The whole file, or false when it cannot be read.
bool ReadAll(const std::string& path, std::string& bytes) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    bool ok = true;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        // A signal can interrupt a read before any byte arrives; that is retried, not taken as a
        // failure.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        bytes.append(block, static_cast<size_t>(got));
    }
    ::close(fd);
    return ok;
}

// Reading the bytes moves them out of the shared outputs, so a second call makes them again. The
// size is split over the items and the matches file: outputs of 300 bytes with 4 items count as
// 300 / 5 + 16 = 76 for each file.
class TLaterRunFile : public TDeferredFile {
public:
    TLaterRunFile(std::shared_ptr<const TLaterOutputs> outputs, int itemNo)
        : outputs_(std::move(outputs)), itemNo_(itemNo) {}
    std::string Bytes() const override { return outputs_->TakeFile(itemNo_); }
    // The outputs are shared by the file's items: each counts its share once.
    size_t Size() const override { return outputs_->Size() / (outputs_->ItemCount() + 1) + 16; }

private:
    std::shared_ptr<const TLaterOutputs> outputs_;
    int itemNo_;
};

}  // namespace

void AppendRecordFiles(const std::vector<TMatchListRec>& matches, size_t itemCount,
                       std::vector<std::pair<int, std::string>>& files,
                       std::vector<size_t>& counts) {
    // Per item its records; then, for an item with some, its file's place in files
    // (from 1), the file made at its final size at once.
    counts.assign(itemCount, 0);
    const auto valid = [itemCount](const TMatchListRec& m) {
        return m.ItemIndex >= 0 && static_cast<size_t>(m.ItemIndex) < itemCount;
    };
    for (const TMatchListRec& m : matches)
        if (valid(m)) ++counts[static_cast<size_t>(m.ItemIndex)];
    // Here counts changes from record totals to places in files. With files empty, three items and
    // totals 0, 3, 1, it gains item 2 (24 bytes reserved) and item 3 (8 bytes), and counts becomes
    // 0, 1, 2. A 0 is never used as a place, since such an item has no valid match.
    for (size_t i = 0; i < itemCount; ++i) {
        if (counts[i] == 0) continue;
        files.emplace_back(static_cast<int>(i) + 1, std::string());
        files.back().second.reserve(8 * counts[i]);
        counts[i] = files.size();
    }
    for (const TMatchListRec& m : matches) {
        if (!valid(m)) continue;
        std::string& file = files[counts[static_cast<size_t>(m.ItemIndex)] - 1].second;
        char record[8];
        // Both numbers are written lowest byte first whatever the machine's byte order: 258
        // becomes 2, 1, 0, 0. The unsigned cast keeps the shifts free of sign bits.
        for (int b = 0; b < 4; ++b) {
            record[b] = static_cast<char>(static_cast<uint32_t>(m.Position) >> (8 * b));
            record[4 + b] = static_cast<char>(static_cast<uint32_t>(m.Length) >> (8 * b));
        }
        file.append(record, sizeof record);
    }
}

TFileOutputs TOutputsMaker::Make(PStringView fileName) const {
    TFileOutputs out;
    std::string bytes;
    if (!ReadAll(NativePath(fileName), bytes)) return out;
#if PLUREVO_UNICODE
    PString text;
    DecodeFileText(bytes, text);
#else
    PString text = std::move(bytes);
#endif
    // The engine, list and context are local to the call, so this const method keeps no search
    // state in the maker.
    TRegexEngine regex(regex_);
    std::vector<TMatchListRec> matches;
    TFindContext context;
    context.Regex = &regex;
    context.MatchedTexts = &out.MatchedTexts;
    context.MatchedLines = &out.MatchedLines;
    context.MatchList = &matches;
    context.RecordsInListOnly = true;
    // Set: every item keeps its records (in the list).
    const TFileSearcher::TRecordFileName records = [](int) { return std::string(); };
    const TFileOutcome outcome = searcher_.Search(text, fileName, context, records);
    // Without a match, any candidates the search collected are discarded, and the result equals
    // that of an unreadable file.
    if (outcome.MatchTotal == 0) {
        out.MatchedTexts.clear();
        out.MatchedLines.clear();
        return out;
    }
    std::vector<size_t> counts;
    AppendRecordFiles(matches, searcher_.Items().size(), out.RecordFiles, counts);
    PString lines;
    out.LineCount = AppendMatchesLines(text, matches, lines);
    if (out.LineCount > 0) out.MatchesFile = MatchesFileBytes(lines);
    return out;
}

// The caller holds mutex_. A new search replaces all the parts, including those not yet taken, and
// clears every flag. Outputs passed in ready-made start with made_ set and taken_ empty, so the
// first line returns for them each time and they are never rebuilt.
void TLaterOutputs::MakeLocked(size_t part) const {
    if (made_ && (part >= taken_.size() || !taken_[part])) return;
    if (maker_) outputs_ = maker_->Make(fileName_);  // outputs made by the run stay
    made_ = true;
    taken_.assign(ItemCount() + 2, false);
}

std::string TLaterOutputs::TakeFile(int itemNo) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (itemNo < 0 || static_cast<size_t>(itemNo) > ItemCount()) return std::string();
    const size_t part = static_cast<size_t>(itemNo);
    MakeLocked(part);
    // Marked after MakeLocked, which resets the flags when it searches.
    if (part < taken_.size()) taken_[part] = true;
    if (itemNo == 0) return std::exchange(outputs_.MatchesFile, std::string());
    for (auto& [item, bytes] : outputs_.RecordFiles)
        if (item == itemNo) return std::exchange(bytes, std::string());
    // An item without records has no entry, so it gives an empty string.
    return std::string();
}

void TLaterOutputs::TakeTexts(PString& texts, PString& lines) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t part = ItemCount() + 1;
    MakeLocked(part);
    if (part < taken_.size()) taken_[part] = true;
    texts += outputs_.MatchedTexts;
    lines += outputs_.MatchedLines;
    // Swapping with a temporary releases the memory, which clear() need not do.
    PString().swap(outputs_.MatchedTexts);
    PString().swap(outputs_.MatchedLines);
}

int32_t TLaterOutputs::LineCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The count is never handed out, so it stays valid after the matches file is taken; testing
    // made_ alone avoids another search.
    if (!made_) MakeLocked(0);
    return outputs_.LineCount;
}

std::shared_ptr<const TDeferredFile> LaterRunFile(std::shared_ptr<const TLaterOutputs> outputs,
                                                  int itemNo) {
    return std::make_shared<TLaterRunFile>(std::move(outputs), itemNo);
}
