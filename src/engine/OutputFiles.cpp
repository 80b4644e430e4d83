#include "engine/OutputFiles.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "text/RepLib.h"

namespace fs = std::filesystem;

namespace {

// Appends value in decimal, with leading zeros up to digits digits.
void AppendPadded(std::string& out, int value, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d", digits, value);
    out += buf;
}

// The folder followed by one name, as path's operator/ joins them, made in one string:
// the workers build these names for every file with matches.
fs::path Joined(const fs::path& folder, const std::string& name) {
    std::string full = folder.native();
    if (!full.empty() && full.back() != '/') full += '/';
    full += name;
    return fs::path(std::move(full));
}

void AppendDecimal(PString& out, long long value) {
    std::string digits = std::to_string(value);
    out.append(digits.begin(), digits.end());
}

}  // namespace

fs::path MatchRecordFileName(const fs::path& tempDir, int runNo, int fileNo, int itemNo) {
    std::string name = "sf" + std::to_string(runNo) + "_";
    AppendPadded(name, fileNo, 6);
    AppendPadded(name, itemNo, 5);
    name += ".tmp";
    return Joined(tempDir, name);
}

fs::path MatchesFileName(const fs::path& tempDir, int runNo, int fileNo) {
    std::string name = "matches" + std::to_string(runNo) + "_";
    AppendPadded(name, fileNo, 6);
    name += ".tmp";
    return Joined(tempDir, name);
}

fs::path ConvertedTextFileName(const fs::path& tempDir, int runNo, int fileNo) {
    std::string name = "prcs" + std::to_string(runNo) + "_";
    AppendPadded(name, fileNo, 6);
    name += ".txt";
    return Joined(tempDir, name);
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

std::vector<PString> BuildMatchesLines(PStringView text, std::vector<TMatchListRec>& matches) {
    std::vector<PString> lines;
    std::stable_sort(
        matches.begin(), matches.end(),
        [](const TMatchListRec& a, const TMatchListRec& b) { return a.Position < b.Position; });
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
    std::vector<uint8_t> map;

    auto flush = [&]() {
        if (!open) return;
        PString line;
        AppendDecimal(line, curLineNo);
        line.push_back(PChar(';'));
        size_t i = 0, len = curEnd - curStart;
        while (i < len) {
            size_t j = i + 1;
            while (j < len && map[j] == map[i]) ++j;
            AppendDecimal(line, HighlightColor(map[i]));
            line.push_back(PChar(','));
            AppendDecimal(line, kMatchesBackground);
            line.push_back(PChar(';'));
            line += EscapeField(text.substr(curStart + i, j - i));
            line.push_back(PChar(';'));
            i = j;
        }
        line += PL("\r\n");
        lines.push_back(std::move(line));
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
            for (; countedTo < curStart; ++countedTo)
                if (text[countedTo] == PChar('\n')) ++lineNo;
            curLineNo = lineNo;
            curEnd = lineEnd(start);
            map.assign(curEnd - curStart, 0);
            open = true;
        }
        if (end > curEnd) {
            // The match runs past the line: take in the following line(s).
            size_t newEnd = lineEnd(end - 1);
            if (newEnd < end) newEnd = std::min(n, end);
            map.resize(newEnd - curStart, 0);
            curEnd = newEnd;
        }
        uint8_t v = static_cast<uint8_t>((m.ItemIndex < 0 ? 0 : m.ItemIndex % 8) + 1);
        for (size_t k = start; k < end && k < curEnd; ++k) map[k - curStart] = v;
    }
    flush();
    return lines;
}

std::string MatchesFileBytes(const std::vector<PString>& lines) {
#if PLUREVO_UNICODE
    size_t units = 0;
    for (const PString& line : lines) units += line.size();
    std::string bytes;
    bytes.reserve(2 + 2 * units);
    bytes += "\xFF\xFE";
    for (const PString& line : lines) {
        if constexpr (std::endian::native == std::endian::little) {
            // The units in memory are the file's bytes already.
            bytes.append(reinterpret_cast<const char*>(line.data()), 2 * line.size());
            continue;
        }
        for (char16_t c : line) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
    }
#else
    std::string bytes;
    for (const PString& line : lines) bytes += line;
#endif
    return bytes;
}

void DeleteRunFiles(const TRunFiles& files) {
    for (int f = 0; f <= files.FileCount; ++f) {
        // A converted document that matched nothing leaves its text under the number
        // the next file would have had: one past the last.
        if (files.Converted) ::unlink(ConvertedTextFileName(files.Folder, files.RunNo, f).c_str());
        if (f == files.FileCount) break;
        ::unlink(MatchesFileName(files.Folder, files.RunNo, f).c_str());
        for (int i = 1; i <= files.ItemCount; ++i)
            ::unlink(MatchRecordFileName(files.Folder, files.RunNo, f, i).c_str());
    }
}

int WriteMatchesFile(const fs::path& fileName, PStringView text,
                     std::vector<TMatchListRec>& matches) {
    std::vector<PString> lines = BuildMatchesLines(text, matches);
    std::error_code ec;
    if (lines.empty()) {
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
    return static_cast<int>(lines.size());
}
