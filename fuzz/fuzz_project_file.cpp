// The project-file reader over any bytes: it must never crash, read out of bounds or
// loop; whatever it accepts must give the same lines again when its lines are read.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/UserMessages.h"
#include "text/AtomicFile.h"
#include "text/Encoding.h"

namespace {

class QuietMessages : public TUserMessages {
public:
    void ShowError(const std::string&) override {}
    void ShowInfo(const std::string&) override {}
    Answer Ask(const std::string&, bool) override { return No; }
};

// One scratch file per process, in a private folder.
const std::string& ScratchFile() {
    static const std::string name = [] {
        std::string dir = "/tmp/plurevo-fuzz-XXXXXX";
        if (!mkdtemp(dir.data())) std::abort();
        return dir + "/input." + ProjectFileExtension();
    }();
    return name;
}

TAtomicWriteOptions Scratch() {
    TAtomicWriteOptions options;
    options.Durable = false;
    return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!WriteFileAtomically(ScratchFile(), bytes, Scratch())) std::abort();
    QuietMessages messages;
    TProject project;
    std::vector<PString> entries;
    TProjectReadOptions options;
    options.SourceEntries = &entries;
    if (!ReadProjectFile(project, FromPath(ScratchFile()), messages, options)) return 0;

    // What was read writes back to lines that read to the same lines again. The lines
    // are written as the writer writes them, without its flush to disk (too slow here).
    const std::vector<PString> lines = ProjectFileLines(project);
    std::string file;
#if PLUREVO_UNICODE
    file = "\xFF\xFE";
    for (const PString& line : lines)
        for (char16_t c : line + u"\r\n") {
            file += static_cast<char>(c & 0xFF);
            file += static_cast<char>(c >> 8);
        }
#else
    for (const PString& line : lines) file += line + "\r\n";
#endif
    if (!WriteFileAtomically(ScratchFile(), file, Scratch())) std::abort();
    TProject again;
    std::vector<PString> entriesAgain;
    options.SourceEntries = &entriesAgain;
    if (!ReadProjectFile(again, FromPath(ScratchFile()), messages, options)) std::abort();
    if (ProjectFileLines(again) != lines) std::abort();
    return 0;
}
