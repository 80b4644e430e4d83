#pragma once
// Messages and questions of the core on the command line: each is one line on
// standard error, "<program>: <subject>: <text>"; a question is answered with its
// default (yes) and the answer is written after it.

#include <string>

#include "model/UserMessages.h"

class TCliMessages : public TUserMessages {
public:
    explicit TCliMessages(std::string program) : program_(std::move(program)) {}

    // The file or thing the following messages are about ("" for none).
    void SetSubject(std::string subject) { subject_ = std::move(subject); }
    // True once an error was shown.
    bool ErrorShown() const { return errorShown_; }

    void ShowError(const std::string& utf8Text) override;
    void ShowInfo(const std::string& utf8Text) override;
    Answer Ask(const std::string& utf8Text, bool withCancel) override;

    // Writes one line: the program, the subject and text (line breaks become blanks).
    void WriteLine(const std::string& utf8Text) const;

private:
    std::string program_;
    std::string subject_;
    bool errorShown_ = false;
};
