#pragma once
// The preview of a replace run (a dry run): a replace writer that writes nothing and
// keeps, for every file the run would write, its unified diff and its number of
// changes. Used on the thread that runs the replace; read after the run.

#include <string>
#include <string_view>
#include <vector>

#include "search/ReplaceRun.h"
#include "text/PString.h"

class TReplacePreview : public TReplaceWriter {
public:
    // One file the run would write.
    struct TFile {
        PString FileName;  // the listed file
        PString Target;    // the file that would be written
        int Changes = 0;   // replaced stretches
        std::string Diff;  // its part of Diff()
    };

    Action BeforeWrite(const TReplaceFileNote& note, const std::filesystem::path& target,
                       std::string_view original, std::string_view replaced,
                       PString* reason) override;
    bool WritesNothing() const override { return true; }

    // The diffs of every file, in the run's order.
    const std::string& Diff() const { return diff_; }
    const std::vector<TFile>& Files() const { return files_; }

private:
    std::string diff_;
    std::vector<TFile> files_;
};

// What a diff shows of a file's bytes. A UTF-8 file (with or without a byte-order mark)
// is shown as its bytes, line breaks and mark included, so that patch gives back exactly
// the bytes the replace writes. Any other file is shown as the text the search reads,
// converted to UTF-8 with LF line breaks, and *note names its encoding (for reading;
// patch does not give back its bytes). *note is "" for UTF-8.
std::string DiffTextOf(std::string_view bytes, std::string* note);

// The report lines of a dry run: those of a replace with "would write" in place of
// "written".
std::vector<PString> PreviewReportLines(const TReplaceResult& result);
