#include "engine/OutputFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/HeldFiles.h"
#include "text/RepLib.h"

namespace fs = std::filesystem;

namespace {

// The folder's path with its closing '/', with room for a name after it (one
// allocation per name).
std::string FolderPrefix(const fs::path& folder) {
    std::string full;
    full.reserve(folder.native().size() + 32);
    full = folder.native();
    if (!full.empty() && full.back() != '/') full += '/';
    return full;
}

// Deletes name in the folder dir (a descriptor, or AT_FDCWD for a name that is a path).
void UnlinkIn(int dir, const std::string& name) { ::unlinkat(dir, name.c_str(), 0); }

// Calls remove(name) for the match files a file may have left: its matches file and its
// record files of items 1..itemCount.
template <typename Remove>
void ForMatchFiles(int runNo, int fileNo, int itemCount, std::string& name, const Remove& remove) {
    name.clear();
    AppendMatchesName(name, runNo, fileNo);
    remove(name);
    for (int i = 1; i <= itemCount; ++i) {
        name.clear();
        AppendMatchRecordName(name, runNo, fileNo, i);
        remove(name);
    }
}

// A descriptor of folder for deleting names in it; AT_FDCWD with the names made whole
// paths when it cannot be opened.
class FolderHandle {
public:
    explicit FolderHandle(const fs::path& folder)
        : fd_(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) prefix_ = FolderPrefix(folder);
    }
    ~FolderHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    void Unlink(const std::string& name) {
        if (fd_ >= 0) return UnlinkIn(fd_, name);
        UnlinkIn(AT_FDCWD, prefix_ + name);
    }

private:
    int fd_;
    std::string prefix_;
};

void AppendDecimal(PString& out, long long value) { AppendZeroPadded(out, value, 1); }

// prefix + run + "_" + file (6 digits), then the item (5 digits) when itemNo >= 0, then
// the extension.
void AppendRunFileName(std::string& out, const char* prefix, int runNo, int fileNo, int itemNo,
                       const char* extension) {
    out += prefix;
    AppendZeroPadded(out, runNo, 1);
    out += '_';
    AppendZeroPadded(out, fileNo, 6);
    if (itemNo >= 0) AppendZeroPadded(out, itemNo, 5);
    out += extension;
}

}  // namespace

void AppendMatchRecordName(std::string& out, int runNo, int fileNo, int itemNo) {
    AppendRunFileName(out, "sf", runNo, fileNo, itemNo, ".tmp");
}

void AppendMatchesName(std::string& out, int runNo, int fileNo) {
    AppendRunFileName(out, "matches", runNo, fileNo, -1, ".tmp");
}

void AppendConvertedTextName(std::string& out, int runNo, int fileNo) {
    AppendRunFileName(out, "prcs", runNo, fileNo, -1, ".txt");
}

std::string MatchRecordFilePath(const fs::path& tempDir, int runNo, int fileNo, int itemNo) {
    std::string path = FolderPrefix(tempDir);
    AppendMatchRecordName(path, runNo, fileNo, itemNo);
    return path;
}

std::string MatchesFilePath(const fs::path& tempDir, int runNo, int fileNo) {
    std::string path = FolderPrefix(tempDir);
    AppendMatchesName(path, runNo, fileNo);
    return path;
}

fs::path MatchRecordFileName(const fs::path& tempDir, int runNo, int fileNo, int itemNo) {
    return MatchRecordFilePath(tempDir, runNo, fileNo, itemNo);
}

fs::path MatchesFileName(const fs::path& tempDir, int runNo, int fileNo) {
    return MatchesFilePath(tempDir, runNo, fileNo);
}

fs::path ConvertedTextFileName(const fs::path& tempDir, int runNo, int fileNo) {
    std::string path = FolderPrefix(tempDir);
    AppendConvertedTextName(path, runNo, fileNo);
    return path;
}

int32_t HighlightColor(int style) {
    struct Rgb {
        int r, g, b;
    };
    static constexpr Rgb kStyles[9] = {{0, 0, 0},     {0, 128, 0},   {0, 0, 255},
                                       {128, 0, 128}, {255, 0, 0},   {0, 128, 128},
                                       {0, 0, 128},   {38, 86, 174}, {255, 0, 255}};
    if (style < 0 || style > 8) style = 0;
    const Rgb& c = kStyles[style];
    return c.r + c.g * 256 + c.b * 65536;
}

int AppendMatchesLines(PStringView text, std::vector<TMatchListRec>& matches, PString& out,
                       const std::vector<int64_t>* lineNumbers) {
    std::stable_sort(
        matches.begin(), matches.end(),
        [](const TMatchListRec& a, const TMatchListRec& b) { return a.Position < b.Position; });
    return AppendSortedMatchesLines(text, matches, &out, lineNumbers);
}

int AppendSortedMatchesLines(PStringView text, const std::vector<TMatchListRec>& matches,
                             PString* out, const std::vector<int64_t>* lineNumbers) {
    int count = 0;
    const size_t n = text.size();
    // Start of the line holding the 0-based offset pos: after the previous LF.
    auto lineStart = [&](size_t pos) {
        if (pos == 0) return size_t(0);
        size_t p = text.rfind(PChar('\n'), pos - 1);
        return p == PStringView::npos ? size_t(0) : p + 1;
    };
    // End (exclusive) of the line holding pos, without its line break.
    auto lineEnd = [&](size_t pos) {
        size_t lf = text.find(PChar('\n'), pos);
        if (lf == PStringView::npos) return n;
        return lf > 0 && text[lf - 1] == PChar('\r') ? lf - 1 : lf;
    };
    // Line numbers count the line feeds before a line's start; counted incrementally.
    size_t countedTo = 0;
    long long lineNo = 1;

    bool open = false;
    size_t curStart = 0, curEnd = 0;  // the current line [curStart, curEnd)
    long long curLineNo = 0;
    // The item style of each unit of the current line; kept by the thread from call to
    // call (it is set whole for each line).
    static thread_local std::vector<uint8_t> map;

    auto flush = [&]() {
        if (!open) return;
        if (!out) {  // counted only
            ++count;
            open = false;
            return;
        }
        PString& line = *out;
        if (lineNumbers) {
            assert(curLineNo >= 1 && static_cast<size_t>(curLineNo) <= lineNumbers->size());
            AppendDecimal(line, (*lineNumbers)[static_cast<size_t>(curLineNo) - 1]);
        } else {
            AppendDecimal(line, curLineNo);
        }
        line.push_back(PChar(';'));
        size_t i = 0, len = curEnd - curStart;
        while (i < len) {
            size_t j = i + 1;
            while (j < len && map[j] == map[i]) ++j;
            AppendDecimal(line, HighlightColor(map[i]));
            line.push_back(PChar(','));
            AppendDecimal(line, kMatchesBackground);
            line.push_back(PChar(';'));
            AppendEscapedField(line, text.substr(curStart + i, j - i));
            line.push_back(PChar(';'));
            i = j;
        }
        line.push_back(PChar('\r'));
        line.push_back(PChar('\n'));
        ++count;
        open = false;
    };

    int32_t lastPos = -1;
    for (const TMatchListRec& m : matches) {
        if (m.Position == lastPos) continue;  // the first record of a position wins
        lastPos = m.Position;
        if (m.Position < 1 || m.Length < 1 || static_cast<size_t>(m.Position) > n) continue;
        size_t start = static_cast<size_t>(m.Position) - 1;
        size_t end = std::min(n, start + static_cast<size_t>(m.Length));
        // Within the current line (its break included): extend, else start a new line.
        size_t curBreakEnd = open ? curEnd : 0;
        if (open) {
            while (curBreakEnd < n && (text[curBreakEnd] == PChar('\r'))) ++curBreakEnd;
            if (curBreakEnd < n && text[curBreakEnd] == PChar('\n')) ++curBreakEnd;
        }
        if (!open || start >= curBreakEnd) {
            flush();
            curStart = lineStart(start);
            if (out && countedTo < curStart) {
                lineNo += std::count(text.begin() + static_cast<std::ptrdiff_t>(countedTo),
                                     text.begin() + static_cast<std::ptrdiff_t>(curStart),
                                     PChar('\n'));
                countedTo = curStart;
            }
            curLineNo = lineNo;
            curEnd = lineEnd(start);
            if (out) map.assign(curEnd - curStart, 0);
            open = true;
        }
        if (end > curEnd) {
            // The match runs past the line: take in the following line(s).
            size_t newEnd = lineEnd(end - 1);
            if (newEnd < end) newEnd = std::min(n, end);
            if (out) map.resize(newEnd - curStart, 0);
            curEnd = newEnd;
        }
        if (!out) continue;
        uint8_t v = static_cast<uint8_t>((m.ItemIndex < 0 ? 0 : m.ItemIndex % 8) + 1);
        for (size_t k = start; k < end && k < curEnd; ++k) map[k - curStart] = v;
    }
    flush();
    // A line of very great length does not leave its size of memory behind.
    if (map.capacity() > (size_t{1} << 20)) std::vector<uint8_t>().swap(map);
    return count;
}

std::vector<PString> BuildMatchesLines(PStringView text, std::vector<TMatchListRec>& matches) {
    PString all;
    AppendMatchesLines(text, matches, all);
    return SplitMatchesLines(all);
}

std::vector<PString> SplitMatchesLines(PStringView all) {
    // Every CR and LF of a line's text is escaped: CR LF ends a line.
    std::vector<PString> lines;
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find(PL("\r\n"), start) + 2;
        lines.emplace_back(all.substr(start, end - start));
        start = end;
    }
    return lines;
}

namespace {

class TDeferredMatches final : public TDeferredFile {
public:
    explicit TDeferredMatches(TMatchedLinesText&& lines) : lines_(std::move(lines)) {}
    std::string Bytes() const override {
        PString text;
        // About what the colours and numbers add to the lines.
        text.reserve(lines_.Lines.size() + 24 * lines_.Matches.size() +
                     16 * lines_.LineNumbers.size());
        lines_.AppendTo(text);
        return MatchesFileBytes(text);
    }
    size_t Size() const override {
        return sizeof(*this) + lines_.Lines.capacity() * sizeof(PChar) +
               lines_.LineNumbers.capacity() * sizeof(int64_t) +
               lines_.Matches.capacity() * sizeof(TMatchListRec);
    }

private:
    const TMatchedLinesText lines_;
};

}  // namespace

std::shared_ptr<const TDeferredFile> DeferredMatchesFile(TMatchedLinesText&& lines) {
    return std::make_shared<const TDeferredMatches>(std::move(lines));
}

std::string MatchesFileBytes(PStringView units) {
#if PLUREVO_UNICODE
    std::string bytes;
    bytes.reserve(2 + 2 * units.size());
    bytes += "\xFF\xFE";
    if constexpr (std::endian::native == std::endian::little) {
        // The units in memory are the file's bytes already.
        bytes.append(reinterpret_cast<const char*>(units.data()), 2 * units.size());
    } else {
        for (char16_t c : units) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
    }
    return bytes;
#else
    return std::string(units);
#endif
}

namespace {
fs::path RunFileName(const fs::path& tempDir, int runNo, int fileNo, int itemNo) {
    return itemNo == 0 ? MatchesFileName(tempDir, runNo, fileNo)
                       : MatchRecordFileName(tempDir, runNo, fileNo, itemNo);
}
}  // namespace

bool ReadRunFile(const fs::path& tempDir, int runNo, int fileNo, int itemNo, std::string& bytes) {
    if (auto held = HeldRunFiles().Find(tempDir, runNo, fileNo, itemNo)) {
        bytes = std::move(*held);
        return true;
    }
    bytes.clear();
    std::ifstream in(RunFileName(tempDir, runNo, fileNo, itemNo), std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool RunFileExists(const fs::path& tempDir, int runNo, int fileNo, int itemNo) {
    if (HeldRunFiles().Contains(tempDir, runNo, fileNo, itemNo)) return true;
    std::error_code ec;
    return fs::exists(RunFileName(tempDir, runNo, fileNo, itemNo), ec);
}

std::vector<TMatchRec> ReadMatchRecords(const fs::path& tempDir, int runNo, int fileNo,
                                        int itemNo) {
    std::string bytes;
    if (!ReadRunFile(tempDir, runNo, fileNo, itemNo, bytes)) return {};
    return ParseMatchRecords(bytes);
}

void DeleteRunFiles(const TRunFiles& files) {
    HeldRunFiles().DropRun(files.Folder, files.RunNo);
    FolderHandle folder(files.Folder);
    std::string name;
    const auto remove = [&](const std::string& n) { folder.Unlink(n); };
    for (int f = 0; f < files.FileCount; ++f) {
        if (files.Converted) {
            name.clear();
            AppendConvertedTextName(name, files.RunNo, f);
            remove(name);
        }
        // A run that held all its match files left none of them on disk.
        if (files.MatchFilesOnDisk) ForMatchFiles(files.RunNo, f, files.ItemCount, name, remove);
    }
    // A converted document that matched nothing leaves its text under the number the
    // next file would have had: one past the last.
    if (files.Converted) {
        name.clear();
        AppendConvertedTextName(name, files.RunNo, files.FileCount);
        remove(name);
    }
}

void DeleteMatchFiles(const fs::path& folder, int runNo, const std::vector<int32_t>& fileNos,
                      int itemCount, bool onDisk) {
    if (HeldRunFiles().Count() > 0)
        for (const int32_t f : fileNos)
            for (int i = 0; i <= itemCount; ++i) HeldRunFiles().Drop(folder, runNo, f, i);
    if (!onDisk) return;
    FolderHandle handle(folder);
    std::string name;
    const auto remove = [&](const std::string& n) { handle.Unlink(n); };
    for (const int32_t f : fileNos) ForMatchFiles(runNo, f, itemCount, name, remove);
}

int WriteMatchesFile(const fs::path& fileName, PStringView text,
                     std::vector<TMatchListRec>& matches) {
    PString lines;
    const int count = AppendMatchesLines(text, matches, lines);
    std::error_code ec;
    if (count == 0) {
        fs::remove(fileName, ec);
        return 0;
    }
    {
        const std::string bytes = MatchesFileBytes(lines);
        // A scratch file of this process, read only after its file has been reported:
        // written in place, since a temporary and a rename in the run's crowded folder
        // cost more than the write. One that fails is removed: whole or absent.
        std::FILE* file = std::fopen(fileName.c_str(), "wb");
        bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file && std::fclose(file) != 0) written = false;
        if (!written) {
            fs::remove(fileName, ec);
            return 0;
        }
    }
    return count;
}
