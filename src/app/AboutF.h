#pragma once
// The About box: the product name, its version and an OK button.

#include <QDialog>

class QPushButton;

class TAboutF : public QDialog {
    Q_OBJECT
public:
    explicit TAboutF(QWidget* parent = nullptr);
    QPushButton* OkBtn() const { return okBtn_; }

private:
    QPushButton* okBtn_ = nullptr;
};
