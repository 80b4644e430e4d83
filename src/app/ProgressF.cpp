/*
 * Runs a small fixed-size dialog in which the button, Escape and the close box all lead to
 * CancelBtn1Click, which records the wish and leaves the window open. The dialog closes through
 * Finish, after the caller has stopped its work.
 */
#include "app/ProgressF.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TProgressF::TProgressF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Loading ......."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    PB1 = new QProgressBar(this);
    PB1->setObjectName(QStringLiteral("PB1"));
    CancelBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn1->setObjectName(QStringLiteral("CancelBtn1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PB1);
    layout->addWidget(CancelBtn1, 0, Qt::AlignHCenter);
    connect(CancelBtn1, &QPushButton::clicked, this, &TProgressF::CancelBtn1Click);
    setFixedSize(360, 90);
}

void TProgressF::CancelBtn1Click() {
    cancelled_ = true;
    CancelBtn1->setEnabled(false);
}

void TProgressF::Finish() {
    // Must be set before close(): while it is false, closeEvent ignores the event and counts it as
    // a cancel, so the dialog would stay open.
    finishing_ = true;
    close();
}

// Escape is the "Cancel" button: it cancels the work, the caller closes the dialog.
void TProgressF::reject() {
    if (finishing_) {
        QDialog::reject();
        return;
    }
    CancelBtn1Click();
}

void TProgressF::closeEvent(QCloseEvent* event) {
    if (finishing_) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    CancelBtn1Click();
}
