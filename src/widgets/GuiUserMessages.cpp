/*
 * Sends the program's messages to modal forms: errors to QMessageBox, information and questions to
 * TMsgShowF::Run. UserMessages() is asked at each call, so ShowErrorText and ShowMessageText reach
 * whatever SetUserMessages() last stored in g_override, or the built-in object when that is null.
 */
#include "widgets/GuiUserMessages.h"

#include <QApplication>
#include <QMessageBox>

#include "widgets/MsgShowF.h"

namespace {

TUserMessages* g_override = nullptr;

QWidget* ActiveParent() { return QApplication::activeWindow(); }

}  // namespace

void TGuiUserMessages::ShowError(const std::string& utf8Text) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                    QString::fromStdString(utf8Text), QMessageBox::Ok, ActiveParent());
    box.exec();
}

void TGuiUserMessages::ShowInfo(const std::string& utf8Text) {
    TMsgShowF::Run(TMsgShowF::kOkOnly, QString::fromStdString(utf8Text), ActiveParent());
}

TUserMessages::Answer TGuiUserMessages::Ask(const std::string& utf8Text, bool withCancel) {
    int kind = withCancel ? TMsgShowF::kYesNoCancel : TMsgShowF::kYesNo;
    // The form's number is taken over as it is, so the two Answer enums must number their answers
    // alike.
    return static_cast<Answer>(
        TMsgShowF::Run(kind, QString::fromStdString(utf8Text), ActiveParent()));
}

// Differs from Ask only in the preferred button: Escape or the close box still answers kCancel,
// though no such button is shown.
TUserMessages::Answer TGuiUserMessages::AskDefaultNo(const std::string& utf8Text) {
    return static_cast<Answer>(TMsgShowF::Run(TMsgShowF::kYesNo, QString::fromStdString(utf8Text),
                                              ActiveParent(), TMsgShowF::kNo));
}

TUserMessages& UserMessages() {
    static TGuiUserMessages gui;
    return g_override ? *g_override : gui;
}

void SetUserMessages(TUserMessages* messages) { g_override = messages; }

void ShowErrorText(const QString& text) { UserMessages().ShowError(text.toStdString()); }

void ShowMessageText(const QString& text) { UserMessages().ShowInfo(text.toStdString()); }
