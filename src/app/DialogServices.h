#pragma once
// The shared dialogs that every project window opens through the main window. Each
// call is modal, runs on the GUI thread and returns true when the user confirmed.
// The directory chooser and the source-file picker can be replaced (tests, or a main
// window with its own shared dialogs).

#include <cstdint>
#include <functional>
#include <vector>

#include "model/SrcFileSelRec.h"
#include "model/WordObj.h"
#include "text/PString.h"

class QPlainTextEdit;
class QWidget;

// The source entry lines that AddFileSource and ImportFileSources leave for the
// project window that called them (one ";"-terminated line per source).
std::vector<PString>& SourceEntries();

// The search item editor, "Add Word": item receives the new item's values.
bool AddWord(int projectMode, TWordObj& item, QWidget* parent = nullptr);
// The search item editor, "Edit Word", on item's values; stored back only on confirm.
bool EditWord(int projectMode, TWordObj& item, QWidget* parent = nullptr);

// The hex data dialog on a text field (its whole text is replaced on "OK").
bool EditHexData(QPlainTextEdit* memo, QWidget* parent = nullptr);
bool EditHexData(PString& text, QWidget* parent = nullptr);

// The file format options dialog on the six scope values (changed only on confirm).
bool EditFileFormat(int32_t& scopeKind, int32_t& scopeValue1, PString& csvSeparator,
                    int32_t& scopeValue4, int32_t& scopeValue2, int32_t& scopeValue3,
                    QWidget* parent = nullptr);

// "Select File Source" for a new source: empties SourceEntries() and, on confirm,
// appends one line with twelve fields.
bool AddFileSource(const PString& defaultDest, int projectMode, QWidget* parent = nullptr);
// "Select File Source" on an existing source. The values are stored back only when
// the include pattern is not blank and (in the replace modes) the destination is not.
bool EditFileSource(const PString& defaultDest, int projectMode, TSrcFileSelRec& source,
                    QWidget* parent = nullptr);
// The import dialog: empties SourceEntries(); on confirm appends one line of eleven
// fields per checked path. An empty list shows nothing and returns false.
bool ImportFileSources(const std::vector<PString>& paths, int projectMode,
                       const PString& defaultDest, QWidget* parent = nullptr);

// The directory chooser, opened at start; the chosen folder, or "" when cancelled.
PString SelectDir(const PString& start, QWidget* parent = nullptr);
// The source-file picker, opened at the folder of current with its name preset;
// the chosen file, or "" when cancelled.
PString OpenSourceFile(const PString& current, QWidget* parent = nullptr);

using TSelectDirHandler = std::function<PString(const PString& start)>;
using TOpenSourceFileHandler = std::function<PString(const PString& current)>;
// An empty handler restores the real dialog.
void SetSelectDirHandler(TSelectDirHandler handler);
void SetOpenSourceFileHandler(TOpenSourceFileHandler handler);

// The message form: kind 0 "OK" only, kind 3 "YES"/"NO"/"CANCEL". Returns 1 yes,
// 2 no, 3 cancel (the close box). Goes through UserMessages().
int AskUser(int kind, const PString& message);
void ShowInfo(const PString& message);

// The options dialog; true when the settings were saved.
bool ShowOptions(QWidget* parent = nullptr);
