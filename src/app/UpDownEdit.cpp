/*
 * A number field with two arrow buttons that keeps its value only as text. Position() parses and
 * limits that text whenever it is needed, and the buttons and the Up and Down keys all go through
 * StepBy(), which writes the limited result back.
 */
#include "app/UpDownEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "text/QtText.h"
#include "text/RepLib.h"

TUpDownEdit::TUpDownEdit(int minimum, int maximum, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum) {
    edit_ = new QLineEdit(QStringLiteral("0"), this);
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        // Keeps the focus in the field while the arrows are clicked.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
    }
    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addWidget(up_);
    arrows->addWidget(down_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(edit_, 1);
    row->addLayout(arrows);
    setFocusProxy(edit_);
    edit_->installEventFilter(this);
    connect(up_, &QToolButton::clicked, this, [this] { StepBy(1); });
    connect(down_, &QToolButton::clicked, this, [this] { StepBy(-1); });
}

int TUpDownEdit::Position() const {
    int64_t value = ParseInt(FromQString(edit_->text()));
    // Limited as a 64-bit value before the cast, so a number too large for int can not wrap. The
    // text stays as typed.
    return static_cast<int>(std::clamp<int64_t>(value, minimum_, maximum_));
}

void TUpDownEdit::StepBy(int steps) {
    // With a range of 0 to 99 and "150" typed, a step down counts from 99 and writes 98.
    int value = std::clamp(Position() + steps, minimum_, maximum_);
    edit_->setText(QString::number(value));
}

bool TUpDownEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier && key->key() == Qt::Key_Up) {
            StepBy(1);
            // Returning true keeps the key from the field itself.
            return true;
        }
        if (key->modifiers() == Qt::NoModifier && key->key() == Qt::Key_Down) {
            StepBy(-1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
