#pragma once
// The two text forms of a file source and the take-over of source entry lines.
//
// A file list line (project file) escapes its first six fields with EscapeField; a
// source entry line (handed from the file source dialogs, or made from the file list
// of a project being read, to a project window) escapes them with EscapeChars. The
// other fields are the same in both: sizes and the date choice in decimal, the dates
// with the mask "GGAAYYYYSADASN", then "Y"/"N" for ByFileName. Every field is followed
// by ";". In uniplurevo the lines keep full Unicode. Pure functions, any thread.

#include <functional>
#include <vector>

#include "model/SrcFileSelRec.h"
#include "text/PString.h"

class TUserMessages;

// A file list line of a project file: twelve fields.
PString MakeFileSourceLine(const TSrcFileSelRec& rec);
TSrcFileSelRec DecodeFileSourceLine(PStringView line);

// A source entry line: twelve fields, or eleven without ByFileName (the import dialog's
// lines), which reads back as false.
PString MakeSourceEntryLine(const TSrcFileSelRec& rec, bool withByFileName = true);
TSrcFileSelRec DecodeSourceEntryLine(PStringView line);

struct TSourceImport {
    bool Cancelled = false;        // the user cancelled: nothing was taken over
    bool SwitchedToMulti = false;  // the project went from a single to a multi mode
    std::vector<int> WrittenRows;  // the index of every source added or updated, in order
};

// Takes lines over into sources (ImportSourceEntries without its window part).
// In a single mode with two or more lines the user is asked whether to switch to the
// multi mode: Yes calls beforeSwitch (the window stores its single page), then adds 2
// to projectMode; No keeps the first line only; Cancel takes nothing. A single mode
// then keeps exactly one source. Each line updates the first source with the same
// SourceDir and IncludeMask in place, or is appended. User-interface thread.
TSourceImport ImportSourceEntries(const std::vector<PString>& lines, int& projectMode,
                                  TSrcFileList& sources, TUserMessages& messages,
                                  const std::function<void()>& beforeSwitch = {});
