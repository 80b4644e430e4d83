#pragma once
// Helpers for the dialog tests: a message recorder that stands in for the message
// boxes, and a way to act on the next modal dialog from inside its event loop.

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "widgets/GuiUserMessages.h"

// Records every message instead of showing it; questions get `answer`.
class TMessageRecorder : public TUserMessages {
public:
    TMessageRecorder() { SetUserMessages(this); }
    ~TMessageRecorder() override { SetUserMessages(nullptr); }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void ShowInfo(const std::string& text) override { infos.push_back(text); }
    Answer Ask(const std::string& text, bool) override {
        questions.push_back(text);
        return answer;
    }
    // Every message of any kind, in order of kind (errors, infos, questions).
    std::vector<std::string> All() const {
        std::vector<std::string> all = errors;
        all.insert(all.end(), infos.begin(), infos.end());
        all.insert(all.end(), questions.begin(), questions.end());
        return all;
    }
    void Clear() {
        errors.clear();
        infos.clear();
        questions.clear();
    }

    std::vector<std::string> errors;
    std::vector<std::string> infos;
    std::vector<std::string> questions;
    Answer answer = Yes;
};

// Runs act on the next modal dialog of type T once its event loop is running
// (checked every 10 ms, for at most about 5 s).
template <class T = QDialog>
void OnNextModal(std::function<void(T*)> act, int triesLeft = 500) {
    QTimer::singleShot(10, [act = std::move(act), triesLeft]() mutable {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            act(dialog);
        } else if (triesLeft > 0) {
            OnNextModal<T>(std::move(act), triesLeft - 1);
        }
    });
}

// Shows a window and makes it the active one, so that its "&" shortcuts work.
inline bool ShowActive(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// A widget's text without the "&" accelerator marks.
inline QString Plain(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}
