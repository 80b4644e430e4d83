#pragma once
// A number field that keeps whatever the user types (it is read leniently later)
// with an up-down pair beside it; the arrows and the Up/Down keys step the value
// within [minimum, maximum].

#include <QLineEdit>
#include <QWidget>

class QToolButton;

class TUpDownEdit : public QWidget {
    Q_OBJECT
public:
    TUpDownEdit(int minimum, int maximum, QWidget* parent = nullptr);

    QLineEdit* Edit() const { return edit_; }
    QString text() const { return edit_->text(); }
    void setText(const QString& text) { edit_->setText(text); }
    // The up-down's position: the field read as a number, held within the range.
    int Position() const;
    void StepBy(int steps);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    QLineEdit* edit_;
    QToolButton* up_;
    QToolButton* down_;
    int minimum_;
    int maximum_;
};
