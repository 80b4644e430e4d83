/*
 * Carries a project window's requests to the free dialog functions, converting between Qt and
 * program text where the two sides differ. The object keeps no state: answers come back as return
 * values, through reference parameters or in the shared list of source entries. Most dialogs get
 * the active window as parent, looked up at each call.
 */
#include "app/DialogProjectWindowServices.h"

#include <QApplication>

#include "app/DialogServices.h"
#include "text/QtText.h"
#include "widgets/GuiUserMessages.h"
#include "widgets/MsgShowF.h"
#include "model/SourceEntries.h"

namespace {

// Dialogs open over the window the user is working in.
QWidget* DialogParent() { return QApplication::activeWindow(); }

}  // namespace

bool TDialogProjectWindowServices::AddWord(int mode, TWordObj& item) {
    // The leading :: picks the free function; without it the name would find this method first.
    // The same holds for the other forwards of equal name.
    return ::AddWord(mode, item, DialogParent());
}

bool TDialogProjectWindowServices::EditWord(int mode, TWordObj& item) {
    return ::EditWord(mode, item, DialogParent());
}

bool TDialogProjectWindowServices::EditHexData(PString& text) {
    return ::EditHexData(text, DialogParent());
}

// scopeValue4 stands before scopeValue2 here and in the call below. Five of the parameters are
// int32_t references, so a swapped pair would still compile and put values in the wrong fields.
bool TDialogProjectWindowServices::EditFileFormat(int32_t& scopeKind, int32_t& scopeValue1,
                                                  PString& csvSeparator, int32_t& scopeValue4,
                                                  int32_t& scopeValue2, int32_t& scopeValue3) {
    return ::EditFileFormat(scopeKind, scopeValue1, csvSeparator, scopeValue4, scopeValue2,
                            scopeValue3, DialogParent());
}

bool TDialogProjectWindowServices::AddFileSource(const PString& defaultDestination, int mode) {
    return ::AddFileSource(defaultDestination, mode, DialogParent());
}

bool TDialogProjectWindowServices::EditFileSource(const PString& defaultDestination, int mode,
                                                  TSrcFileSelRec& source) {
    return ::EditFileSource(defaultDestination, mode, source, DialogParent());
}

bool TDialogProjectWindowServices::ImportFileSources(const QStringList& paths, int mode,
                                                     const PString& defaultDestination) {
    // The free function takes the program's own strings, so each path is converted first, in the
    // order given.
    std::vector<PString> list;
    list.reserve(static_cast<size_t>(paths.size()));
    for (const QString& path : paths) list.push_back(FromQString(path));
    return ::ImportFileSources(list, mode, defaultDestination, DialogParent());
}

PString TDialogProjectWindowServices::SelectDir(const PString& startDir) {
    return ::SelectDir(startDir, DialogParent());
}

int TDialogProjectWindowServices::AskUser(int kind, const QString& message) {
    // Any kind other than akOk and akYesNo gets the three-button form, so a new kind needs its own
    // case here. The answer goes back to the caller unchanged.
    const int shown = kind == akOk     ? TMsgShowF::kOkOnly
                      : kind == akYesNo ? TMsgShowF::kYesNo
                                        : TMsgShowF::kYesNoCancel;
    return ::AskUser(shown, FromQString(message));
}

void TDialogProjectWindowServices::ShowInfo(const QString& message) { ShowMessageText(message); }

void TDialogProjectWindowServices::ShowError(const QString& message) { ShowErrorText(message); }

// Returns the shared list itself, not a copy: what a caller clears or changes here is changed for
// every other user of the list.
std::vector<PString>& TDialogProjectWindowServices::SourceEntries() { return ::SourceEntries(); }

TSrcFileSelRec TDialogProjectWindowServices::DecodeSourceEntry(PStringView line) {
    return DecodeSourceEntryLine(line);
}
