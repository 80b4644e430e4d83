/*
 * Writes a file source as one line of fields in a fixed order, which a reader must follow because
 * the fields carry no names.
 */
#include "app/SourceEntryLine.h"

#include <string>

#include "text/Encoding.h"
#include "text/RepLib.h"

namespace {

// The semicolon closes a field rather than separating two, so an empty field still keeps its
// place.
void Add(PString& line, PStringView field) {
    line += field;
    line += PChar(';');
}

PString Number(int64_t value) { return FromAscii(std::to_string(value)); }

}  // namespace

PString MakeSourceEntryLine(const TSrcFileSelRec& source, bool withByFileName) {
    PString line;
    Add(line, EscapeChars(source.SourceDir));
    Add(line, EscapeChars(source.DestDir));
    Add(line, EscapeChars(source.IncludeMask));
    Add(line, EscapeChars(source.ExcludeMask));
    Add(line, EscapeChars(PString(1, PChar(source.SourceKind))));
    Add(line, PString(1, PChar(source.SubDirs)));
    Add(line, Number(source.MinSize));
    Add(line, Number(source.MaxSize));
    Add(line, Number(source.DateChoice));
    Add(line, FormatValue(source.ModifiedAfter, "GGAAYYYYSADASN"));
    Add(line, FormatValue(source.ModifiedBefore, "GGAAYYYYSADASN"));
    // Comes last, so leaving it out does not shift the other fields.
    if (withByFileName) Add(line, YesNo(source.ByFileName));
    return line;
}
