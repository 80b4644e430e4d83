#pragma once
// The window's way of telling the user things: error boxes, plain boxes and the
// program's own question form. Every dialog reaches it through UserMessages(), so a
// test can put its own recorder in place with SetUserMessages(). GUI thread only.

#include <QString>

#include "model/UserMessages.h"

class QWidget;

// Error boxes (QMessageBox) and the message form (TMsgShowF) for information and questions.
class TGuiUserMessages : public TUserMessages {
public:
    void ShowError(const std::string& utf8Text) override;
    void ShowInfo(const std::string& utf8Text) override;
    Answer Ask(const std::string& utf8Text, bool withCancel) override;
    Answer AskDefaultNo(const std::string& utf8Text) override;
};

// The messages in use: the one set by SetUserMessages, else a TGuiUserMessages.
TUserMessages& UserMessages();
// Puts messages in place of the window's boxes (nullptr restores them). The caller
// keeps ownership and must reset it before the object dies.
void SetUserMessages(TUserMessages* messages);

// Shorthands for dialogs that hold their messages as QString.
void ShowErrorText(const QString& text);
void ShowMessageText(const QString& text);
