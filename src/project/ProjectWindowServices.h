#pragma once
// What a project window needs from the program around it: the shared dialogs of the
// main window, its message form and its list of source entry lines. The main window
// implements it; tests give a recording fake. User-interface thread only.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "model/SrcFileSelRec.h"
#include "model/WordObj.h"
#include "text/PString.h"

class TProjectWindowServices {
public:
    // AskUser kinds: 0 shows "OK" only, 1 asks with "YES" and "NO", 3 asks with "YES",
    // "NO" and "CANCEL".
    enum TAskKind { akOk = 0, akYesNo = 1, akYesNoCancel = 3 };
    // AskUser answers.
    enum TAnswer { anYes = 1, anNo = 2, anCancel = 3 };

    virtual ~TProjectWindowServices() = default;

    // The search item editor ("Add Word" / "Edit Word"); true when confirmed, then the
    // edited values are in item.
    virtual bool AddWord(int mode, TWordObj& item) = 0;
    virtual bool EditWord(int mode, TWordObj& item) = 0;
    // The hex data dialog on one text box; true when confirmed (text replaced).
    virtual bool EditHexData(PString& text) = 0;
    // The file format options dialog on a scope; all six values change only when confirmed.
    virtual bool EditFileFormat(int32_t& scopeKind, int32_t& scopeValue1, PString& csvSeparator,
                                int32_t& scopeValue4, int32_t& scopeValue2,
                                int32_t& scopeValue3) = 0;
    // The file source dialog for a new source; when confirmed SourceEntries() holds its line.
    virtual bool AddFileSource(const PString& defaultDestination, int mode) = 0;
    // The file source dialog on an existing source; when confirmed source holds the values.
    virtual bool EditFileSource(const PString& defaultDestination, int mode,
                                TSrcFileSelRec& source) = 0;
    // The import dialog for a list of paths; when confirmed SourceEntries() holds the lines.
    virtual bool ImportFileSources(const QStringList& paths, int mode,
                                   const PString& defaultDestination) = 0;
    // The directory chooser; the chosen folder, or an empty text when cancelled.
    virtual PString SelectDir(const PString& startDir) = 0;
    // The message form; returns a TAnswer.
    virtual int AskUser(int kind, const QString& message) = 0;
    // A plain message box with "OK".
    virtual void ShowInfo(const QString& message) = 0;
    // An error box with "OK" (input errors that stop a command).
    virtual void ShowError(const QString& message) = 0;

    // The main window's SourceEntries: the source entry lines the file source dialogs
    // (and the project reader) leave for the window; the window consumes them.
    virtual std::vector<PString>& SourceEntries() = 0;
    // Decodes one source entry line (first six fields character-code escaped).
    virtual TSrcFileSelRec DecodeSourceEntry(PStringView line) = 0;
};
