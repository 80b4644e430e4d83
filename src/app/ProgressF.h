#pragma once
// "Loading .......": a bar and a "Cancel" button shown beside a long step. The caller
// shows it without making it modal, reads Cancelled() between its steps and closes it.

#include <QDialog>

class QProgressBar;
class QPushButton;

class TProgressF : public QDialog {
    Q_OBJECT
public:
    explicit TProgressF(QWidget* parent = nullptr);

    bool Cancelled() const { return cancelled_; }
    // Closes the dialog for good (the close box only cancels).
    void Finish();

    QProgressBar* PB1;
    QPushButton* CancelBtn1;

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CancelBtn1Click();

    bool cancelled_ = false;
    bool finishing_ = false;
};
