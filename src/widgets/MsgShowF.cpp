/*
 * Shows a modal question whose buttons start disabled and whose answer is read after the form
 * closes. Run() sets the kind, default and text before exec(), because showEvent() arranges the
 * buttons by kind_. BtnActivate then enables the buttons, Choose() records the answer, and Timer1
 * closes the form. The two timers need the event loop that exec() runs.
 */
#include "widgets/MsgShowF.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kFormWidth = 440;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kMargin = 12;
// The three button places from the left; a lone "OK" takes the middle one.
constexpr int kLeftYes = 100;
constexpr int kLeftMiddle = 180;
constexpr int kLeftCancel = 260;

}  // namespace

TMsgShowF::TMsgShowF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("WARNING"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    MsgLbl = new QLabel(this);
    MsgLbl->setObjectName(QStringLiteral("MsgLbl"));
    MsgLbl->setWordWrap(true);
    MsgLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    MsgLbl->setTextFormat(Qt::PlainText);
    BtnYes = new QPushButton(QStringLiteral("YES"), this);
    BtnNo = new QPushButton(QStringLiteral("NO"), this);
    BtnCancel = new QPushButton(QStringLiteral("CANCEL"), this);
    BtnYes->setObjectName(QStringLiteral("BtnYes"));
    BtnNo->setObjectName(QStringLiteral("BtnNo"));
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    for (QPushButton* b : {BtnYes, BtnNo, BtnCancel}) {
        // Disabled buttons ignore clicks and Enter until BtnActivateTimer() enables them.
        b->setEnabled(false);
        b->setAutoDefault(true);
    }
    connect(BtnYes, &QPushButton::clicked, this, [this] { Choose(kYes); });
    connect(BtnNo, &QPushButton::clicked, this, [this] { Choose(kNo); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { Choose(kCancel); });

    BtnActivate.setSingleShot(true);
    BtnActivate.setInterval(kDelayMs);
    Timer1.setSingleShot(true);
    Timer1.setInterval(kDelayMs);
    connect(&BtnActivate, &QTimer::timeout, this, &TMsgShowF::BtnActivateTimer);
    connect(&Timer1, &QTimer::timeout, this, [this] {
        Timer1.stop();
        // The dialog result only tells yes from the rest; Run() reads answer_ instead, which keeps
        // no and cancel apart.
        done(answer_ == kYes ? QDialog::Accepted : QDialog::Rejected);
    });
    BtnActivate.start();
    LayOut();
}

void TMsgShowF::SetMessage(const QString& text) {
    MsgLbl->setText(text);
    LayOut();
}

int TMsgShowF::Run(int kind, const QString& text, QWidget* parent, int defaultAnswer) {
    TMsgShowF form(parent);
    form.SetKind(kind);
    form.SetDefaultAnswer(defaultAnswer);
    form.SetMessage(text);
    form.exec();
    return form.Answer();
}

// Places all three buttons as for kYesNoCancel and fits the height to the wrapped text. The moves
// for the other kinds come in showEvent(), so a layout run after showing would undo them.
void TMsgShowF::LayOut() {
    int labelWidth = kFormWidth - 2 * kMargin;
    int labelHeight = std::max(40, MsgLbl->heightForWidth(labelWidth));
    MsgLbl->setGeometry(kMargin, kMargin, labelWidth, labelHeight);
    int top = kMargin + labelHeight + kMargin;
    BtnYes->setGeometry(kLeftYes, top, kButtonWidth, kButtonHeight);
    BtnNo->setGeometry(kLeftMiddle, top, kButtonWidth, kButtonHeight);
    BtnCancel->setGeometry(kLeftCancel, top, kButtonWidth, kButtonHeight);
    setFixedSize(kFormWidth, top + kButtonHeight + kMargin);
}

void TMsgShowF::showEvent(QShowEvent* event) {
    // The close box does not pass through Choose(), so this starting value is what it answers.
    answer_ = kCancel;
    if (kind_ == kOkOnly) {
        BtnNo->hide();
        BtnCancel->hide();
        BtnYes->move(kLeftMiddle, BtnYes->y());
        BtnYes->setText(QStringLiteral("OK"));
    } else if (kind_ == kYesNo) {
        BtnCancel->hide();
        // With the present constants YES goes to 140 - 18 = 122 and NO to 122 + 80 = 202, keeping
        // the usual distance between them.
        BtnYes->move((kLeftYes + kLeftMiddle) / 2 - kButtonWidth / 4, BtnYes->y());
        BtnNo->move(BtnYes->x() + kLeftMiddle - kLeftYes, BtnNo->y());
    }
    QDialog::showEvent(event);
}

void TMsgShowF::BtnActivateTimer() {
    BtnActivate.stop();
    for (QPushButton* b : {BtnYes, BtnNo, BtnCancel}) b->setEnabled(true);
    // A form without a visible NO button falls back to YES, even when kNo was asked for.
    QPushButton* preferred = defaultAnswer_ == kNo && BtnNo->isVisible() ? BtnNo : BtnYes;
    if (preferred->isVisible()) {
        preferred->setDefault(true);
        preferred->setFocus();
    }
}

// Only records the answer and starts the closing delay. A second choice within that delay replaces
// the first and starts the wait again.
void TMsgShowF::Choose(int answer) {
    answer_ = answer;
    Timer1.start();
}

void TMsgShowF::keyPressEvent(QKeyEvent* event) {
    // Escape is the close box: it answers cancel, but only once the buttons are awake.
    if (event->key() == Qt::Key_Escape) {
        // Escape is swallowed in either case, since QDialog's own handling would reject the form
        // at once, without the two delays.
        if (event->modifiers() == Qt::NoModifier && BtnYes->isEnabled()) Choose(kCancel);
        return;
    }
    QDialog::keyPressEvent(event);
}
