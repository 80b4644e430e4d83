/*
 * Converts file source records to and from ";"-terminated lines and merges such lines into a
 * project's source list. One writer and one reader serve both text forms, with the escape function
 * passed in as the only difference between them. The import first settles the mode and the number
 * of lines with the user, then decodes each line and uses a map of existing sources to decide
 * between updating and appending.
 */
#include "model/SourceEntries.h"

#include <string>
#include <unordered_map>
#include <utility>

#include "model/FieldCursor.h"
#include "model/UserMessages.h"
#include "model/WordObj.h"
#include "text/Encoding.h"
#include "text/RepLib.h"

namespace {

constexpr std::string_view kDateMask = "GGAAYYYYSADASN";

using TEscape = PString (*)(PStringView);

void Append(PString& line, PStringView field) {
    line.append(field);
    line.push_back(PChar(';'));
}

// DecodeLine reads these fields by position, so both must keep the same order. ByFileName can be
// left out only because it comes last.
PString MakeLine(const TSrcFileSelRec& rec, TEscape escape, bool withByFileName) {
    PString line;
    Append(line, escape(rec.SourceDir));
    Append(line, escape(rec.DestDir));
    Append(line, escape(rec.IncludeMask));
    Append(line, escape(rec.ExcludeMask));
    Append(line, escape(PString(1, PChar(rec.SourceKind))));
    Append(line, escape(PString(1, PChar(rec.SubDirs))));
    Append(line, FromAscii(std::to_string(rec.MinSize)));
    Append(line, FromAscii(std::to_string(rec.MaxSize)));
    Append(line, FromAscii(std::to_string(rec.DateChoice)));
    Append(line, FormatValue(rec.ModifiedAfter, kDateMask));
    Append(line, FormatValue(rec.ModifiedBefore, kDateMask));
    if (withByFileName) Append(line, YesNo(rec.ByFileName));
    return line;
}

// Sizes have always been 32-bit values in these lines: the low 32 bits, with their sign.
int64_t ThirtyTwoBits(PStringView text) {
    // A parsed 4294967295 becomes -1.
    return static_cast<int32_t>(static_cast<uint32_t>(ParseInt(text)));
}

char LetterOf(PStringView text, char first, char second, char otherwise) {
    // Only the first character counts, and case matters: for the source kind "F" stays "F", while
    // "f" or an empty field gives "D".
    if (!text.empty() && (text[0] == PChar(first) || text[0] == PChar(second)))
        return static_cast<char>(text[0]);
    return otherwise;
}

TSrcFileSelRec DecodeLine(PStringView line, TEscape unescape) {
    TFieldCursor fields(line);
    TSrcFileSelRec rec;
    rec.SourceDir = unescape(fields.Next());
    rec.DestDir = unescape(fields.Next());
    rec.IncludeMask = unescape(fields.Next());
    rec.ExcludeMask = unescape(fields.Next());
    rec.SourceKind = LetterOf(unescape(fields.Next()), 'F', 'D', 'D');
    rec.SubDirs = LetterOf(unescape(fields.Next()), 'Y', 'N', 'N');
    rec.MinSize = ThirtyTwoBits(fields.Next());
    rec.MaxSize = ThirtyTwoBits(fields.Next());
    rec.DateChoice = static_cast<int32_t>(ParseInt(fields.Next()));
    // A date that cannot be formed reads as none.
    rec.ModifiedAfter = ParseValue(fields.Next(), kDateMask).value_or(0);
    rec.ModifiedBefore = ParseValue(fields.Next(), kDateMask).value_or(0);
    rec.ByFileName = IsYes(fields.Next());
    return rec;
}

// The standard library has no hash for a pair. Multiplying the first hash by 31 makes the order
// count, so swapped texts normally get different values.
struct TKeyHash {
    size_t operator()(const std::pair<PString, PString>& key) const {
        const std::hash<PString> h;
        return h(key.first) * 31 + h(key.second);
    }
};

}  // namespace

PString MakeFileSourceLine(const TSrcFileSelRec& rec) { return MakeLine(rec, &EscapeField, true); }

TSrcFileSelRec DecodeFileSourceLine(PStringView line) { return DecodeLine(line, &UnescapeField); }

PString MakeSourceEntryLine(const TSrcFileSelRec& rec, bool withByFileName) {
    return MakeLine(rec, &EscapeChars, withByFileName);
}

TSrcFileSelRec DecodeSourceEntryLine(PStringView line) { return DecodeLine(line, &UnescapeChars); }

TSourceImport ImportSourceEntries(const std::vector<PString>& lines, int& projectMode,
                                  TSrcFileList& sources, TUserMessages& messages,
                                  const std::function<void()>& beforeSwitch) {
    TSourceImport result;
    // A separate count lets the answer No limit the import to one line without changing the
    // caller's list.
    size_t count = lines.size();
    if (IsSingleMode(projectMode) && count >= 2) {
        switch (messages.Ask(
            "This operation requires multi search system. Do yow want to continue?", true)) {
            case TUserMessages::Yes:
                if (beforeSwitch) beforeSwitch();
                // Search stays search and replace stays replace: 1 becomes 3 and 2 becomes 4. The
                // callback has to run before this, while the mode is still single.
                projectMode += 2;
                result.SwitchedToMulti = true;
                break;
            case TUserMessages::No:
                count = 1;
                break;
            default:
                result.Cancelled = true;
                return result;
        }
    }
    // A single mode replaces its source, but with no lines at all the present one is kept.
    if (IsSingleMode(projectMode) && count >= 1) sources.Clear();

    // The first source of each (SourceDir, IncludeMask) is the one a line updates; a map
    // keeps large imports linear.
    std::unordered_map<std::pair<PString, PString>, int, TKeyHash> firstIndex;
    firstIndex.reserve(static_cast<size_t>(sources.Count()) + count);
    // try_emplace does not overwrite, so among sources with equal keys the lowest index stays.
    for (int i = 0; i < sources.Count(); ++i)
        firstIndex.try_emplace({sources[i].SourceDir, sources[i].IncludeMask}, i);

    for (size_t i = 0; i < count; ++i) {
        TSrcFileSelRec rec = DecodeSourceEntryLine(lines[i]);
        // A new key enters with -1, for which AddOrUpdate appends; the returned index is then
        // stored, so a later line with the same key updates that row. An update keeps the key, so
        // the map stays valid.
        auto [it, added] = firstIndex.try_emplace({rec.SourceDir, rec.IncludeMask}, -1);
        const int written = sources.AddOrUpdate(it->second, rec);
        if (added) it->second = written;
        result.WrittenRows.push_back(written);
    }
    return result;
}
