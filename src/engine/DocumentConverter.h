#pragma once
// Turns a document (PDF, Word-type, Excel-type) into a text file with an outside
// program: pdftotext for PDF, LibreOffice headless for the office kinds. Every
// conversion runs in its own process group under a time limit and can be cancelled;
// the whole group is killed when either ends it, and so is every process the
// conversion started that left the group: the program is a child subreaper, so such
// orphans come back to it and are ended and reaped with the conversion. May be called
// from any thread.

#include <atomic>
#include <chrono>
#include <string>

#include "text/PString.h"

struct TAppDefRec;

enum class TDocKind { None, Pdf, Word, Excel };

// The conversion a file needs, by its lower-cased extension and the settings:
// "pdf" in it with UsePDFFiles; with UseOLEAutomation "xls" gives Excel, and
// "doc", "docx", "dotm", "wpd", "wps" or "rtf" give Word. Otherwise None.
TDocKind DocumentKindOf(PStringView fileName, const TAppDefRec& settings);

struct TConvertOptions {
    // Folder searched first for "pdftotext"; "" means the running program's folder.
    std::string ProgramDir;
    // The LibreOffice program, a name looked up in PATH or a full path.
    std::string OfficeProgram = "soffice";
    // After this the converter and everything it started are killed.
    std::chrono::milliseconds Timeout{30000};
};

// Converts source into outputTxt (both UTF-8 file names). An existing outputTxt is
// deleted first. Succeeds only when the converter exits with status 0 within the time
// limit and wrote a text file; on failure no outputTxt is left and *error (if given)
// says why. A set *cancel ends the conversion within about 50 ms.
bool ConvertDocument(TDocKind kind, const std::string& source, const std::string& outputTxt,
                     const std::atomic<bool>* cancel, std::string* error,
                     const TConvertOptions& options = {});

// The folder of the running program (from /proc/self/exe); "" when unknown.
std::string RunningProgramDir();
