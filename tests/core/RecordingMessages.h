#pragma once
// A TUserMessages that records what core code shows and answers questions from a script.

#include <deque>
#include <string>
#include <vector>

#include "model/UserMessages.h"

class RecordingMessages : public TUserMessages {
public:
    std::vector<std::string> errors;
    std::vector<std::string> infos;
    std::vector<std::string> questions;
    // Answers given in order; Cancel once the script runs out.
    std::deque<Answer> answers;

    void ShowError(const std::string& utf8Text) override { errors.push_back(utf8Text); }
    void ShowInfo(const std::string& utf8Text) override { infos.push_back(utf8Text); }
    Answer Ask(const std::string& utf8Text, bool) override {
        questions.push_back(utf8Text);
        if (answers.empty()) return Cancel;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    bool Silent() const { return errors.empty() && infos.empty() && questions.empty(); }
};
