/*
 * Converts a project to the lines and bytes of its file and back. Saving builds the lines from the
 * lists, encodes them for the build's character type and replaces the file in one step. Reading
 * empties the lists, loads the bytes under a size limit, decodes them by their byte-order mark,
 * checks the five leading lines and then passes the remaining lines to the section that is open.
 * Source lines are only collected on the way; ImportSourceEntries takes them over at the end,
 * where it may ask the user and change the mode. Writer and reader must agree on field order.
 */
#include "model/ProjectFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <string>
#include <string_view>

#include "model/FieldCursor.h"
#include "model/SourceEntries.h"
#include "model/UserMessages.h"
#include "text/AtomicFile.h"
#include "text/Encoding.h"
#include "text/RepLib.h"

namespace {

const char* const kVersionLine = "FileVer 1.0";
const char* const kTypePrefix = "Type=";
const char* const kDestPrefix = "destination directory=";
const char* const kFileListHeader = "[File List]";
const char* const kWordListHeader = "[Word List]";
const char* const kRemovedHeader = "[Removed Files]";

void Append(PString& line, PStringView field) {
    line.append(field);
    line.push_back(PChar(';'));
}

PString Decimal(int64_t value) { return FromAscii(std::to_string(value)); }

PString MakeWordLine(const TWordObj& w, bool replaceMode) {
    PString line;
    Append(line, EscapeField(w.SearchText));
    if (replaceMode) {
        Append(line, EscapeField(w.SubMatchText));
        Append(line, EscapeField(w.ReplaceText));
    }
    for (bool flag : {w.CaseSensitive, w.RegularExpression, w.WholeWordsOnly, w.MatchRequired,
                      w.NoMatchRequired, w.SearchOnly, w.OncePerFile, w.StopAfterFirstFile})
        Append(line, YesNo(flag));
    // ScopeValue3 stands before ScopeValue2 in the line; the reader's list has the same order, and
    // sorting only one of them would swap the two values.
    for (int32_t value : {w.ScopeKind, w.ScopeValue1, w.ScopeValue3, w.ScopeValue2, w.ScopeValue4})
        Append(line, Decimal(value));
    Append(line, EscapeField(w.CsvSeparator));
    Append(line, YesNo(w.KeepCase));
    Append(line, Decimal(w.GroupNo));
    Append(line, YesNo(w.SearchStarter));
    Append(line, YesNo(w.SearchStopper));
    return line;
}

// Keeps the low 32 bits of the parsed number with their sign, so a parsed 4294967295 becomes -1.
int32_t Int32Field(TFieldCursor& fields) {
    return static_cast<int32_t>(static_cast<uint32_t>(ParseInt(fields.Next())));
}

// Nothing in the line tells which layout it has, so replaceMode must be that of the file's own
// mode; a wrong one shifts the fields after the search text by two. A line that ends early is
// still accepted, since the cursor gives empty fields from there on.
TWordObj DecodeWordLine(PStringView line, bool replaceMode) {
    TFieldCursor fields(line);
    TWordObj w;
    w.SearchText = UnescapeField(fields.Next());
    if (replaceMode) {
        w.SubMatchText = UnescapeField(fields.Next());
        w.ReplaceText = UnescapeField(fields.Next());
    } else {
        // A search item replaces nothing: its replace text is its search text.
        w.ReplaceText = w.SearchText;
    }
    for (bool* flag : {&w.CaseSensitive, &w.RegularExpression, &w.WholeWordsOnly, &w.MatchRequired,
                       &w.NoMatchRequired, &w.SearchOnly, &w.OncePerFile, &w.StopAfterFirstFile})
        *flag = IsYes(fields.Next());
    for (int32_t* value :
         {&w.ScopeKind, &w.ScopeValue1, &w.ScopeValue3, &w.ScopeValue2, &w.ScopeValue4})
        *value = Int32Field(fields);
    w.CsvSeparator = UnescapeField(fields.Next());
    w.KeepCase = IsYes(fields.Next());
    w.GroupNo = Int32Field(fields);
    w.SearchStarter = IsYes(fields.Next());
    w.SearchStopper = IsYes(fields.Next());
    return w;
}


// Only the first placeholder is replaced, and the inserted value is not searched again, so a file
// name that contains "$filename" does no harm.
std::string Replace(std::string text, std::string_view placeholder, const std::string& value) {
    const size_t at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
    return text;
}

// UTF-16 code units from bytes in the given order (an odd last byte is dropped).
std::u16string Utf16FromBytes(std::string_view bytes, bool bigEndian) {
    std::u16string text;
    text.resize(bytes.size() / 2);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char16_t* out = text.data();
    const size_t count = text.size();
    // Index of the high byte within each pair. The bytes 41 00 in little-endian order have hi = 1
    // and give 0x0041, "A"; big-endian input has hi = 0.
    const int hi = bigEndian ? 0 : 1;
    for (size_t i = 0; i < count; ++i, in += 2)
        out[i] = static_cast<char16_t>(in[hi] << 8 | in[1 - hi]);
    return text;
}

// The file's bytes as text of the core's type, by its byte-order mark.
PString DecodeProjectText(std::string_view bytes) {
    // substr stops at the end of bytes, so a file shorter than the mark simply does not match.
    auto starts = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
    std::u16string wide;
    if (starts("\xFF\xFE")) {
        wide = Utf16FromBytes(bytes.substr(2), false);
    } else if (starts("\xFE\xFF")) {
        wide = Utf16FromBytes(bytes.substr(2), true);
    } else if (starts("\xEF\xBB\xBF")) {
        wide = Utf8ToUtf16(bytes.substr(3));
    } else {
#if PLUREVO_UNICODE
        return DecodeCodePage(bytes);
#else
        return PString(bytes);
#endif
    }
#if PLUREVO_UNICODE
    return wide;
#else
    // The 8-bit build turns marked Unicode text into its code page, so that the parser below works
    // on one character type whatever the file's encoding was.
    return EncodeCodePage(wide);
#endif
}

// Splits text at CR LF, lone LF and lone CR; a line end at the very end opens no line.
class TLineSplitter {
public:
    // Holds pointers into the text and returns views of it, so the text must stay alive and
    // unchanged as long as the splitter or one of its lines is in use.
    explicit TLineSplitter(PStringView text) : pos_(text.data()), end_(pos_ + text.size()) {}
    bool Next(PStringView& line) {
        if (pos_ == end_) return false;
        const PChar* stop = pos_;
        while (stop != end_ && *stop != PChar('\r') && *stop != PChar('\n')) ++stop;
        line = PStringView(pos_, static_cast<size_t>(stop - pos_));
        if (stop != end_) {
            // The end is tested before stop[1] is read, because a lone CR can be the last
            // character. CR LF counts as one line end: "a", CR LF, CR LF gives "a" and one empty
            // line.
            const bool crlf = *stop == PChar('\r') && stop + 1 != end_ && stop[1] == PChar('\n');
            stop += crlf ? 2 : 1;
        }
        pos_ = stop;
        return true;
    }

private:
    const PChar* pos_;
    const PChar* end_;
};

enum class TReadBytes { Ok, Unreadable, TooLarge };

TReadBytes ReadBytes(PStringView fileName, std::string& bytes) {
    // Opened by its bytes: a QString name would lose the bytes of a name that is not
    // valid UTF-8.
    const int fd = ::open(ToPath(fileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return TReadBytes::Unreadable;
    QFile file;
    // With AutoCloseHandle the QFile takes over the descriptor, so the later returns need no close
    // of their own; when open fails it is closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return TReadBytes::Unreadable;
    }
    // Refuses a large file before memory is reserved for it; a file of exactly
    // kMaxProjectFileBytes is still read.
    const qint64 size = file.size();
    if (size > kMaxProjectFileBytes) return TReadBytes::TooLarge;
    bytes.clear();
    bytes.reserve(static_cast<size_t>(size));
    char buffer[1 << 16];
    for (;;) {
        const qint64 got = file.read(buffer, sizeof buffer);
        if (got < 0) return TReadBytes::Unreadable;
        if (got == 0) break;
        // Files that do not report their size (pipes, special files) are capped too.
        if (static_cast<int64_t>(bytes.size()) + got > kMaxProjectFileBytes)
            return TReadBytes::TooLarge;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    return TReadBytes::Ok;
}

// Folds only the ASCII letters A to Z of text. The prefix is compared as it stands, so it must be
// given in lower case or it can never match.
bool StartsWithLower(PStringView text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) return false;
    for (size_t i = 0; i < lowerPrefix.size(); ++i) {
        PChar c = text[i];
        if (c >= PChar('A') && c <= PChar('Z')) c = static_cast<PChar>(c - 'A' + 'a');
        if (c != PChar(lowerPrefix[i])) return false;
    }
    return true;
}

}  // namespace

const char* ProjectFileExtension() { return kUnicodeBuild ? "upvf" : "pvf"; }

PString ProjectFileHeader() {
    return FromAscii(kUnicodeBuild ? "Unicode Plurevo File" : "Plurevo File");
}

PString WithProjectExtension(PStringView fileName) {
    // Only the part after the last slash is searched for a dot, so that a dot in a folder name
    // does not count: "/a.b/list" gets the extension, "/a.b/list.txt" stays as it is.
    const size_t slash = fileName.rfind(PChar('/'));
    const PStringView name = slash == PStringView::npos ? fileName : fileName.substr(slash + 1);
    PString result(fileName);
    if (name.find(PChar('.')) == PStringView::npos)
        result += FromAscii(std::string(".") + ProjectFileExtension());
    return result;
}

bool IsProjectFileName(PStringView fileName) {
    const std::string ext = std::string(".") + ProjectFileExtension();
    if (fileName.size() < ext.size()) return false;
    return StartsWithLower(fileName.substr(fileName.size() - ext.size()), ext);
}

// The first lines have fixed places that the reader relies on. An empty search project gives
// exactly five lines, the fewest ReadProjectFile accepts, so both section headers are written even
// when their lists are empty.
std::vector<PString> ProjectFileLines(const TProject& project) {
    const bool replaceMode = IsReplaceMode(project.ProjectMode);
    std::vector<PString> lines;
    lines.reserve(static_cast<size_t>(6 + project.Sources.Count() + project.Words.Count()) +
                  project.RemovedFiles.size());
    lines.push_back(ProjectFileHeader());
    lines.push_back(FromAscii(kVersionLine));
    lines.push_back(FromAscii(std::string(kTypePrefix) + ModeName(project.ProjectMode)));
    if (replaceMode) lines.push_back(FromAscii(kDestPrefix) + project.DefaultDest);
    lines.push_back(FromAscii(kFileListHeader));
    for (int i = 0; i < project.Sources.Count(); ++i)
        lines.push_back(MakeFileSourceLine(project.Sources[i]));
    lines.push_back(FromAscii(kWordListHeader));
    for (int i = 0; i < project.Words.Count(); ++i) {
        if (!project.Words[i].SearchText.empty())
            lines.push_back(MakeWordLine(project.Words[i], replaceMode));
    }
    if (!project.RemovedFiles.empty()) {
        lines.push_back(FromAscii(kRemovedHeader));
        for (const PString& name : project.RemovedFiles) lines.push_back(name);
    }
    return lines;
}

bool SaveProjectFile(TProject& project, PStringView fileName, TUserMessages& messages) {
    // Set before the write, so the project carries the new name, extension included, even when
    // saving fails.
    project.ProjectFileName = WithProjectExtension(fileName);
    std::string bytes;
#if PLUREVO_UNICODE
    bytes = "\xFF\xFE";
    // Writes the low byte first, whatever the host's byte order, to match the FF FE mark: CR
    // becomes 0D 00.
    auto put = [&](char16_t c) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    };
    for (const PString& line : ProjectFileLines(project)) {
        for (char16_t c : line) put(c);
        put(u'\r');
        put(u'\n');
    }
#else
    for (const PString& line : ProjectFileLines(project)) {
        bytes += line;
        bytes += "\r\n";
    }
#endif
    const TAtomicWriteResult written = WriteFileAtomically(ToPath(project.ProjectFileName), bytes);
    if (!written) {
        messages.ShowError("The project can not be saved (" + ToUtf8(project.ProjectFileName) +
                           "): " + written.ErrorText());
        project.ProjectChanged = true;
        return false;
    }
    project.ProjectChanged = false;
    return true;
}

// The failure returns all come before ProjectMode is assigned, so a file that is refused leaves
// the project's mode as it was, though its lists are already emptied.
bool ReadProjectFile(TProject& project, PStringView fileName, TUserMessages& messages,
                     const TProjectReadOptions& options) {
    std::vector<PString> ownEntries;
    // With no list from the caller a local one is used, so the code below needs no null test. The
    // finish step refers to it, so it has to be declared first.
    std::vector<PString>& entries = options.SourceEntries ? *options.SourceEntries : ownEntries;
    entries.clear();
    project.RemovedFiles.clear();
    project.Words.Clear();
    project.Sources.Clear();

    // The end of every read, also after a failure (with no source entries).
    auto finish = [&](bool result) {
        // ProjectChanged is cleared only after the import, so that neither the import nor the
        // callback it may run can leave a freshly read project marked as changed.
        ImportSourceEntries(entries, project.ProjectMode, project.Sources, messages,
                            options.BeforeSwitchToMulti);
        project.ProjectChanged = false;
        project.ProjectFileName = PString(fileName);
        return result;
    };
    // Completes the project before the message is shown, so the user sees the error when the state
    // is already final.
    auto failFormat = [&] {
        entries.clear();
        finish(false);
        messages.ShowError("Bad file format !");
        return false;
    };

    PString text;
    {
        std::string bytes;
        switch (ReadBytes(fileName, bytes)) {
            case TReadBytes::Unreadable:
                messages.ShowError(Replace("The file can not be reading ($filename).", "$filename",
                                           ToUtf8(fileName)));
                return finish(false);
            case TReadBytes::TooLarge:
                messages.ShowError("The file is too large to be a project (" + ToUtf8(fileName) +
                                   "): more than " + std::to_string(kMaxProjectFileBytes >> 20) +
                                   " MB.");
                return finish(false);
            case TReadBytes::Ok:
                break;
        }
        text = DecodeProjectText(bytes);
    }

    TLineSplitter lines(text);
    // Views into text, like the lines read later; text must not be changed until the last of them
    // has been taken.
    PStringView head[5];
    int headCount = 0;
    while (headCount < 5 && lines.Next(head[headCount])) ++headCount;
    // A project has more than four lines.
    if (headCount < 5 || head[0] != ProjectFileHeader()) return failFormat();
    // Another version is no format error: the user may go on, and any answer but Yes ends the read
    // without a further message.
    if (head[1] != FromAscii(kVersionLine) &&
        messages.Ask("File version error. Do you want to continue?", true) != TUserMessages::Yes)
        return finish(false);
    if (head[2].find(FromAscii(kTypePrefix)) == PStringView::npos) return failFormat();

    int fileMode = 0;
    // The whole line has to match, while the check above only looks for "Type=". An unknown mode
    // name is therefore accepted and leaves fileMode at 0.
    for (int mode = 1; mode <= 4; ++mode) {
        if (head[2] == FromAscii(std::string(kTypePrefix) + ModeName(mode))) fileMode = mode;
    }
    // A mode already chosen wins over the file's. The layout of the word lines still follows
    // fileMode: a "Multi Replace" file read into a project of mode 3 has 21 fields per line and
    // must be decoded that way.
    if (project.ProjectMode == 0) project.ProjectMode = fileMode;
    const bool replaceLayout = IsReplaceMode(fileMode);

    // The sections begin after the destination line when there is one.
    int firstSectionLine = 3;
    // Recognised by its text and not by the mode, in upper or lower case. Without it the fourth
    // line already belongs to the sections.
    if (StartsWithLower(head[3], kDestPrefix)) {
        PStringView dest = head[3].substr(head[3].find(PChar('=')) + 1);
        dest = dest.substr(0, dest.find(PChar('=')));
        project.DefaultDest = PString(dest);
        firstSectionLine = 4;
    } else {
        project.DefaultDest = options.SettingsDestDir;
    }

    enum class TSection { None, Files, Words, Removed } section = TSection::None;
    const PString fileListHeader = FromAscii(kFileListHeader);
    const PString wordListHeader = FromAscii(kWordListHeader);
    const PString removedHeader = FromAscii(kRemovedHeader);
    // Section headers are tested before the open section, so the sections may come in another
    // order or be repeated. Lines ahead of the first header are dropped.
    auto take = [&](PStringView line) {
        if (line == fileListHeader) {
            section = TSection::Files;
        } else if (line == wordListHeader) {
            section = TSection::Words;
        } else if (line == removedHeader) {
            section = TSection::Removed;
        } else if (section == TSection::Files) {
            // The line is decoded and written again because the two text forms escape differently
            // and ImportSourceEntries expects source entry lines.
            entries.push_back(MakeSourceEntryLine(DecodeFileSourceLine(line)));
        } else if (section == TSection::Words) {
            // An item the list does not take (empty search text) is skipped.
            project.Words.Add(DecodeWordLine(line, replaceLayout), project.ProjectMode);
        } else if (section == TSection::Removed) {
            project.RemovedFiles.emplace_back(line);
        }
    };
    // The header check has already consumed five lines; those that belong to the sections, the
    // fourth and fifth or only the fifth, must be handled before the splitter goes on.
    for (int i = firstSectionLine; i < headCount; ++i) take(head[i]);
    PStringView line;
    while (lines.Next(line)) take(line);
    // Frees the decoded text before the import, which may wait for an answer; head and line must
    // not be used from here on.
    text = PString();

    return finish(true);
}
