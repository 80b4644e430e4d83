/*
 * Runs the shared modal dialogs and hands their outcome back through reference arguments, return
 * values or one process-wide list of source entry lines. The usual path is to build the dialog on
 * the stack, run exec(), ask it whether the user confirmed, and only then copy its values out. The
 * two choosers first look for an installed handler and skip their own dialog when there is one.
 * ShowInfo goes through AskUser, which passes the text on to UserMessages().
 */
#include "app/DialogServices.h"

#include <QFileDialog>
#include <QPlainTextEdit>

#include "app/FileFormatSelF.h"
#include "text/QtText.h"
#include "widgets/GuiUserMessages.h"
#include "app/HexDataF.h"
#include "app/ImportFilesF.h"
#include "widgets/MsgShowF.h"
#include "app/PrmF.h"
#include "app/SelDirF.h"
#include "app/SelectDirF.h"
#include "app/WordEditF.h"
#include "model/AppDefRec.h"
#include "model/SourceEntries.h"
#include "text/Encoding.h"

namespace {

// An empty std::function tests false, which is how SelectDir and OpenSourceFile know to open the
// real dialog. Access is not locked, so set and use both on the same thread.
TSelectDirHandler g_selectDir;
TOpenSourceFileHandler g_openSourceFile;

// Confirmation is read from Result(), not from the exec() code. On cancel, item keeps whatever it
// held on entry.
bool RunWordEditor(int projectMode, bool editing, TWordObj& item, QWidget* parent) {
    TWordEditF editor(projectMode, editing, item, parent);
    editor.exec();
    if (!editor.Result()) return false;
    item = editor.Values();
    return true;
}

}  // namespace

// Callers get a live reference to the one vector, created on the first call. The next
// AddFileSource or ImportFileSources empties it, so take the lines out before opening another
// dialog.
std::vector<PString>& SourceEntries() {
    static std::vector<PString> entries;
    return entries;
}

// The defaults overwrite item before the editor opens, so a cancelled call leaves the defaults
// there, not the caller's former values.
bool AddWord(int projectMode, TWordObj& item, QWidget* parent) {
    item = NewWordDefaults(AppDef());
    return RunWordEditor(projectMode, false, item, parent);
}

bool EditWord(int projectMode, TWordObj& item, QWidget* parent) {
    return RunWordEditor(projectMode, true, item, parent);
}

bool EditHexData(PString& text, QWidget* parent) {
    THexDataF dialog(parent);
    dialog.HexMemo1->setPlainText(THexDataF::TextToHex(text));
    if (dialog.exec() != QDialog::Accepted) return false;
    text = THexDataF::HexToText(dialog.HexMemo1->toPlainText());
    return true;
}

// On cancel the memo is not touched at all, which matters because setPlainText() also resets its
// undo history.
bool EditHexData(QPlainTextEdit* memo, QWidget* parent) {
    PString text = FromQString(memo->toPlainText());
    if (!EditHexData(text, parent)) return false;
    memo->setPlainText(ToQString(text));
    return true;
}

bool EditFileFormat(int32_t& scopeKind, int32_t& scopeValue1, PString& csvSeparator,
                    int32_t& scopeValue4, int32_t& scopeValue2, int32_t& scopeValue3,
                    QWidget* parent) {
    // The initializer follows the member order of TFileFormatValues (values 1 to 4, then the
    // separator), while the parameters arrive as 1, separator, 4, 2, 3. The numbers share one
    // type, so a swapped pair would still compile.
    TFileFormatValues in{scopeKind,   scopeValue1, scopeValue2,
                         scopeValue3, scopeValue4, csvSeparator};
    TFileFormatSelF dialog(in, parent);
    dialog.exec();
    if (!dialog.Result()) return false;
    TFileFormatValues out = dialog.Values();
    scopeKind = out.ScopeKind;
    scopeValue1 = out.ScopeValue1;
    scopeValue2 = out.ScopeValue2;
    scopeValue3 = out.ScopeValue3;
    scopeValue4 = out.ScopeValue4;
    csvSeparator = out.CsvSeparator;
    return true;
}

bool AddFileSource(const PString& defaultDest, int projectMode, QWidget* parent) {
    // Emptied before the dialog runs, so that a cancel cannot leave the lines of an earlier call
    // behind.
    SourceEntries().clear();
    TSelDirF dialog(defaultDest, projectMode, parent);
    dialog.exec();
    if (!dialog.Result()) return false;
    SourceEntries().push_back(MakeSourceEntryLine(dialog.Values(), true));
    return true;
}

bool EditFileSource(const PString& defaultDest, int projectMode, TSrcFileSelRec& source,
                    QWidget* parent) {
    TSelDirF dialog(defaultDest, projectMode, parent);
    dialog.LoadSource(source);
    dialog.exec();
    if (!dialog.Result()) return false;
    TSrcFileSelRec edited = dialog.Values();
    // The return value tells only that the user confirmed; when this check refuses the values,
    // source is unchanged and the result is still true.
    if (SourceValuesUsable(edited, projectMode)) source = edited;
    return true;
}

bool ImportFileSources(const std::vector<PString>& paths, int projectMode,
                       const PString& defaultDest, QWidget* parent) {
    // Emptied ahead of the check on paths, so even a call with no paths discards earlier lines.
    SourceEntries().clear();
    if (paths.empty()) return false;
    TImportFilesF dialog(paths, defaultDest, projectMode, parent);
    dialog.exec();
    if (!dialog.Result()) return false;
    for (const TSrcFileSelRec& source : dialog.Sources())
        SourceEntries().push_back(MakeSourceEntryLine(source, false));
    return true;
}

PString SelectDir(const PString& start, QWidget* parent) {
    if (g_selectDir) return g_selectDir(start);
    TSelectDirF dialog(ToQString(start), parent);
    dialog.exec();
    return FromQString(dialog.Chosen());
}

PString OpenSourceFile(const PString& current, QWidget* parent) {
    if (g_openSourceFile) return g_openSourceFile(current);
    // A full name opens its folder with the name preset.
    return FromQString(QFileDialog::getOpenFileName(
        parent, QString(), ToQString(current),
        QStringLiteral("Text Files (*.txt);;Html Files (*.html);;PHP Files (*.php);;"
                       "ASP Files (*.asp);;PAS Files (*.pas);;All Files (*)"),
        nullptr, QFileDialog::DontUseNativeDialog));
}

// The previous handler is not returned, so code that installs one for a while must restore it
// itself.
void SetSelectDirHandler(TSelectDirHandler handler) { g_selectDir = std::move(handler); }

void SetOpenSourceFileHandler(TOpenSourceFileHandler handler) {
    g_openSourceFile = std::move(handler);
}

int AskUser(int kind, const PString& message) {
    std::string text = ToUtf8(message);
    // With a single button there is nothing to choose, so the answer is fixed as kYes. For the
    // other kinds, the second argument of Ask is false for kYesNo alone.
    if (kind == TMsgShowF::kOkOnly) {
        UserMessages().ShowInfo(text);
        return TMsgShowF::kYes;
    }
    return UserMessages().Ask(text, kind != TMsgShowF::kYesNo);
}

void ShowInfo(const PString& message) { AskUser(TMsgShowF::kOkOnly, message); }

bool ShowOptions(QWidget* parent) {
    TPrmF dialog(AppDef(), parent);
    dialog.FileModifyRClick();
    dialog.FileSizeRClick();
    dialog.exec();
    return dialog.Saved();
}
