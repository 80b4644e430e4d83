#pragma once
// The program's own message form: "WARNING" with "YES", "NO" and "CANCEL" (or one
// "OK"). The buttons wake up 200 ms after the form is created, so a key pressed as
// the form appears answers nothing; a chosen answer closes the form 200 ms later.

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;

class TMsgShowF : public QDialog {
    Q_OBJECT
public:
    // Kinds: 0 one "OK" button, 3 "YES", "NO", "CANCEL"; 1 (ours) "YES" and "NO".
    enum Kind { kOkOnly = 0, kYesNo = 1, kYesNoCancel = 3 };
    enum Answer { kYes = 1, kNo = 2, kCancel = 3 };
    static constexpr int kDelayMs = 200;

    explicit TMsgShowF(QWidget* parent = nullptr);

    void SetKind(int kind) { kind_ = kind; }
    // The button that Enter presses once the buttons wake up: kYes (the default) or kNo.
    void SetDefaultAnswer(int answer) { defaultAnswer_ = answer; }
    void SetMessage(const QString& text);
    int Answer() const { return answer_; }

    // Creates the form, shows it modally and returns the answer.
    static int Run(int kind, const QString& text, QWidget* parent = nullptr,
                   int defaultAnswer = kYes);

    QPushButton* BtnYes;
    QPushButton* BtnNo;
    QPushButton* BtnCancel;
    QLabel* MsgLbl;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BtnActivateTimer();
    void Choose(int answer);
    void LayOut();

    QTimer BtnActivate;
    QTimer Timer1;
    int kind_ = kOkOnly;
    int defaultAnswer_ = kYes;
    int answer_ = kCancel;
};
