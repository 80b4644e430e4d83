#pragma once
// Saving a report: as plain text or as an RTF document, chosen by the file name.
// Any thread; the file appears whole or not at all.

#include <string>
#include <vector>

#include "text/PString.h"

// The save dialog's filter, in order: 0 "Text File", 1 "Rich Text Formatted File",
// 2 "Any File".
inline constexpr const char* kReportSaveFilter =
    "Text File|*.txt|Rich Text Formatted File|*.rtf|Any File|*.*";

// A name without an extension gets ".txt" with filter 0, ".rtf" with filter 1;
// with any other filter it stays as it is.
PString ReportFileName(PStringView fileName, int filterIndex);

// True when the extension, upper-cased, contains "RTF".
bool IsRtfReportName(PStringView fileName);

// Writes lines as RTF (IsRtfReportName) or as plain text, each line ending with CR LF
// (uniplurevo: UTF-8; ansiplurevo: the 8-bit text as it is). On failure *error says why.
bool SaveReportFile(const std::vector<PString>& lines, PStringView fileName, std::string* error);

// The RTF document of lines (every character outside ASCII as a \u escape).
std::string ReportRtf(const std::vector<PString>& lines);
