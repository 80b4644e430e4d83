/*
 * Turns plain data of a search run into the text lines of its log. Block builders make a template
 * with $ placeholders, choose its lines by project mode and source kind, and fill it through
 * ReplacePlaceholder. The Add methods pass the finished blocks to Append, which cuts them at line
 * ends and stores them in lines_. Sections are stored in call order and nothing is sorted later,
 * so the caller has to add start line, header, items and summary in the order they should read.
 */
#include "search/SearchReport.h"

#include "model/Project.h"
#include "text/Encoding.h"

#include <string>

#include "model/AppDefRec.h"
#include "model/SrcFileSelRec.h"
#include "model/WordObj.h"
#include "search/DateTexts.h"
#include "text/Encoding.h"
#include "text/RepLib.h"

namespace {

// Folds the letters A to Z by adding 32, so 65 ('A') becomes 97 ('a'); other characters, accented
// letters included, come back unchanged.
PChar FoldAscii(PChar c) { return c >= PChar('A') && c <= PChar('Z') ? PChar(c + 32) : c; }

bool SameAt(const PString& text, size_t at, PStringView part, bool ignoreCase) {
    // Checked before the loop, so the indexing below cannot run past the end of text.
    if (at + part.size() > text.size()) return false;
    for (size_t i = 0; i < part.size(); ++i) {
        const PChar a = text[at + i], b = part[i];
        if (ignoreCase ? FoldAscii(a) != FoldAscii(b) : a != b) return false;
    }
    return true;
}

PString Decimal(int64_t value) { return FromAscii(std::to_string(value)); }

// Everything up to and including the last path separator.
PString DirectoryPart(PStringView path) {
    // The separator is kept: "/data/docs/a.txt" gives "/data/docs/". A path with no "/" gives an
    // empty string, and one that already ends in "/" comes back whole.
    const size_t slash = path.find_last_of(PChar('/'));
    return slash == PStringView::npos ? PString() : PString(path.substr(0, slash + 1));
}

PString DateChoiceText(const TSrcFileSelRec& source) {
    switch (source.DateChoice) {
        case 1:
            return PL("Within an hour");
        case 2:
            return PL("Today");
        case 3:
            return PL("Yesterday");
        case 4:
            return PL("This week");
        case 5:
            return PL("This month");
        case 6:
            return PL("This Year");
        case 7:
            return DefaultDateTimeText(source.ModifiedAfter) + PL("..") +
                   DefaultDateTimeText(source.ModifiedBefore);
        // Takes in 0 and any value outside 1 to 7, so a source with no date limit still gets a
        // text.
        default:
            return PL("Any Time");
    }
}

PString SourceBlock(int projectMode, const TSrcFileSelRec& source, int number) {
    const bool replace = IsReplaceMode(projectMode);
    PString block = PL("File Source $FileSourceNo\r\n");
    // A file source names one file, so its block ends here without the pattern, size and date
    // lines that a directory source gets.
    if (source.SourceKind == 'F') {
        block += PL("Source File=\"$FileSrc\"");
        if (replace) block += PL("\r\nDestination Directory=\"$DestDir\"");
        ReplacePlaceholder(block, PL("$FileSrc"),
                           DirectoryPart(source.SourceDir) + source.IncludeMask);
        // Outside replace mode the template has no $DestDir line, and this call finds nothing to
        // change.
        ReplacePlaceholder(block, PL("$DestDir"), DirectoryPart(source.DestDir));
        ReplacePlaceholder(block, PL("$FileSourceNo"), Decimal(number));
        return block;
    }
    block += PL("Source Directory=\"$FileSrc\"");
    if (replace) block += PL("\r\nDestination Dir=\"$DestDir\"");
    block +=
        PL("\r\nInculude FilePattern=\"$IncFileptr\"\r\n"
           "Exculude File Pattern=\"$ExcFileptr\"\r\n"
           "Sub Files=\"$SubFiles\"\r\n"
           "Min.File Size=\"$MinSize\",Max.File Size=\"$MaxSize\"\r\n");
    block += replace ? PL("File Modify Dates=\"$Date\"") : PL("File date of Modify=\"$Date\"");
    ReplacePlaceholder(block, PL("$FileSrc"), DirectoryPart(source.SourceDir));
    ReplacePlaceholder(block, PL("$DestDir"), DirectoryPart(source.DestDir));
    ReplacePlaceholder(block, PL("$IncFileptr"), source.IncludeMask);
    ReplacePlaceholder(block, PL("$ExcFileptr"), source.ExcludeMask);
    ReplacePlaceholder(block, PL("$SubFiles"), PString(1, PChar(source.SubDirs)));
    // A size limit of zero or less means no limit: the minimum then reads "0" and the maximum
    // "Unlimited".
    ReplacePlaceholder(block, PL("$MinSize"),
                       source.MinSize > 0 ? SizeText(source.MinSize) : PString(PL("0")));
    ReplacePlaceholder(block, PL("$MaxSize"),
                       source.MaxSize > 0 ? SizeText(source.MaxSize) : PString(PL("Unlimited")));
    ReplacePlaceholder(block, PL("$Date"), DateChoiceText(source));
    ReplacePlaceholder(block, PL("$FileSourceNo"), Decimal(number));
    return block;
}

PString ItemBlock(int projectMode, const TWordObj& item, int number) {
    const bool replace = IsReplaceMode(projectMode);
    PString block = PL("Text Item $TextNo\r\nSearch Text=\"$SearchText\"");
    // The optional lines are added in display order, between the fixed ones. The replacements
    // below run in both modes, because a placeholder that was not added is simply not found.
    if (replace) {
        block += PL("\r\nSub Match Text=\"$SubMatchText\"\r\nReplace Text=\"$ReplaceText\"");
    }
    block += PL("\r\nCase Sensitive=\"$CaseSens\"");
    if (replace) block += PL("\r\nKeep Character Case Sensitive=\"$KeepCaseSens\"");
    block += PL("\r\nRegular Expressions=\"$RegExUse\"");
    ReplacePlaceholder(block, PL("$TextNo"), Decimal(number));
    ReplacePlaceholder(block, PL("$SearchText"), item.SearchText);
    ReplacePlaceholder(block, PL("$SubMatchText"), item.SubMatchText);
    ReplacePlaceholder(block, PL("$ReplaceText"), item.ReplaceText);
    ReplacePlaceholder(block, PL("$CaseSens"), YesNo(item.CaseSensitive));
    ReplacePlaceholder(block, PL("$RegExUse"), YesNo(item.RegularExpression));
    ReplacePlaceholder(block, PL("$KeepCaseSens"), YesNo(item.KeepCase));
    return block;
}

}  // namespace

// Edits text in place, so placeholder and value must not be views into text itself. The length is
// read again on each pass because a replacement may lengthen or shorten the text.
void ReplacePlaceholder(PString& text, PStringView placeholder, PStringView value,
                        bool ignoreCase) {
    // An empty placeholder would match at each position and, with an empty value, never move
    // forward.
    if (placeholder.empty()) return;
    for (size_t at = 0; at + placeholder.size() <= text.size();) {
        if (SameAt(text, at, placeholder, ignoreCase)) {
            text.replace(at, placeholder.size(), value);
            // Steps over the inserted value. With placeholder "$a" and value "x$a", the text
            // "$a$a" becomes "x$ax$a" and the loop ends, instead of growing without limit.
            at += value.size();
        } else {
            ++at;
        }
    }
}


PString TSearchReport::Text() const {
    PString text;
    for (const PString& line : lines_) {
        text += line;
        text += PL("\r\n");
    }
    return text;
}

// Collects characters until a line end, then stores the line. "a\r\nb" gives two lines, "\r\na"
// gives an empty line and "a", and an empty text gives one empty line.
void TSearchReport::Append(PStringView text) {
    PString line;
    for (size_t i = 0; i < text.size(); ++i) {
        const PChar c = text[i];
        if (c == PChar('\r') || c == PChar('\n')) {
            lines_.push_back(std::move(line));
            // A moved-from string has no guaranteed content, so it is emptied before it collects
            // the next line.
            line.clear();
            // Skips the LF of a CR LF pair, which would otherwise count as a second line end.
            if (c == PChar('\r') && i + 1 < text.size() && text[i + 1] == PChar('\n')) ++i;
        } else {
            line += c;
        }
    }
    // Stores what follows the last line end, even when that is nothing.
    lines_.push_back(std::move(line));
}

void TSearchReport::AddStartLine(TDateTime startTime) {
    PString line = PL("Search operation is started at $Tarih.");
    ReplacePlaceholder(line, PL("$Tarih"), DefaultDateTimeText(startTime), true);
    Append(line);
}

void TSearchReport::AddRunHeader(int projectMode, const TSrcFileList& sources) {
    // A mode outside 1 to 4 is titled as mode 1, while the source blocks below still get the mode
    // as passed.
    Append(FromAscii(OperationTypeName(projectMode >= 1 && projectMode <= 4 ? projectMode : 1)));
    Append(PL("Searching Properties"));
    Append(PL("File Sources"));
    // Sources are numbered from 1 in the report, although the list counts from 0.
    for (int i = 0; i < sources.Count(); ++i) Append(SourceBlock(projectMode, sources[i], i + 1));
}

void TSearchReport::AddSearchItems(int projectMode, const TWordList& items,
                                   const TAppDefRec& settings) {
    Append(PL("\r\nSearch and Replace Informations"));
    bool anyRegex = false;
    for (int i = 0; i < items.Count(); ++i) {
        Append(ItemBlock(projectMode, items[i], i + 1));
        anyRegex = anyRegex || items[i].RegularExpression;
    }
    // The expression options apply to the whole run, so they are written once after the items, and
    // left out when no item is a regular expression.
    if (!anyRegex) return;
    PString block =
        PL("\r\nRegular Expressions Properties\r\n"
           "Greedy=\"$RegExGreedy\",Multi Line=\"$RegExMultiLine\",Single Line=\"$RegExSingleLine\""
           ",Extended=\"$RegExExtended\"\r\n");
    ReplacePlaceholder(block, PL("$RegExGreedy"), YesNo(settings.RegExGreedyChk));
    ReplacePlaceholder(block, PL("$RegExMultiLine"), YesNo(settings.RegExMultiLineChk));
    ReplacePlaceholder(block, PL("$RegExSingleLine"), YesNo(settings.RegExSingleLineChk));
    ReplacePlaceholder(block, PL("$RegExExtended"), YesNo(settings.RegExExtendedChk));
    Append(block);
}

void TSearchReport::AddSummary(const TSearchCounters& counters, TDateTime startTime,
                               TDateTime now) {
    // Puts one number into its line and appends it, so each counter becomes a report line of its
    // own.
    auto counted = [this](const PChar* line, int64_t count) {
        PString text = line;
        ReplacePlaceholder(text, PL("$count"), Decimal(count), true);
        Append(text);
    };
    counted(PL("$count files are scanned"), counters.ScannedCount);
    counted(PL("$count files are matched the file patterns"), counters.PatternMatchCount);
    counted(PL("$count files are selected with matches"), counters.FilesWithMatches);
    counted(PL("$count matched as a result of search operations."), counters.TotalMatches);
    // A run that read everything gets no line about unreadable files, while the four counters
    // above are written even when zero.
    if (counters.UnreadableCount > 0)
        counted(PL("$count files could not read."), counters.UnreadableCount);
    PString end = PL("Search operation is Completed at $Tarih.");
    ReplacePlaceholder(end, PL("$Tarih"), DefaultDateTimeText(now), true);
    Append(end);
    PString took = PL("Search time is $Time totaly.");
    // The duration uses the same now as the end line above, so the two lines agree.
    ReplacePlaceholder(took, PL("$Time"), TimeOfDayText(now - startTime), true);
    Append(took);
}

// The path is tested for being empty first, because back() needs at least one character; an empty
// path takes the file wording.
PString ReadErrorText(const TReadError& error) {
    // The walker names a folder it cannot list with its trailing "/".
    if (!error.Path.empty() && error.Path.back() == PChar('/'))
        return PL("Can not read folder \"") + error.Path + PL("\" (") + error.Reason + PL(").");
    return PL("Can not reading file \"") + error.Path + PL("\".");
}
