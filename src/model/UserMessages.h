#pragma once
// Messages and questions that core code must show the user. The window implements
// it with message boxes and the program's message form; the command line writes to
// standard error and answers questions with their default.

#include <string>

class TUserMessages {
public:
    enum Answer { Yes = 1, No = 2, Cancel = 3 };
    virtual ~TUserMessages() = default;
    // An error box with an OK button.
    virtual void ShowError(const std::string& utf8Text) = 0;
    // An information box with an OK button.
    virtual void ShowInfo(const std::string& utf8Text) = 0;
    // A question with "YES", "NO" and (when withCancel) "CANCEL".
    virtual Answer Ask(const std::string& utf8Text, bool withCancel) = 0;
    // A question with "YES" and "NO" whose default (Enter) is "NO": for steps that are
    // hard to take back, such as starting a program.
    virtual Answer AskDefaultNo(const std::string& utf8Text) { return Ask(utf8Text, false); }
};
