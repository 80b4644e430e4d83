/*
 * Builds a form with one text box for hex digits and an OK and a Cancel button, and converts
 * between text and hex through 8-bit code-page bytes. The two conversions are static and the form
 * never calls them itself, so filling HexMemo1 and reading it back is left to the code that opens
 * the form.
 */
#include "app/HexDataF.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "text/Encoding.h"
#include "text/RepLib.h"

THexDataF::THexDataF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Hex data input form"));
    auto* top = new QLabel(QStringLiteral("  Hex Data"), this);
    HexMemo1 = new QPlainTextEdit(this);
    HexMemo1->setObjectName(QStringLiteral("HexMemo1"));
    // Tab moves on to the buttons instead of putting a tab character among the digits.
    HexMemo1->setTabChangesFocus(true);
    top->setBuddy(HexMemo1);
    auto* format = new QLabel(QStringLiteral("Hex Format : FF A0 B1 45 61"), this);
    OkBtn1 = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
    OkBtn1->setObjectName(QStringLiteral("OkBtn1"));
    CancelBtn1->setObjectName(QStringLiteral("CancelBtn1"));
    OkBtn1->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(format);
    bottom->addStretch(1);
    bottom->addWidget(OkBtn1);
    bottom->addWidget(CancelBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(HexMemo1, 1);
    layout->addLayout(bottom);
    connect(OkBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn1, &QPushButton::clicked, this, &QDialog::reject);
    resize(480, 260);
}

QString THexDataF::TextToHex(PStringView text) {
#if PLUREVO_UNICODE
    // Wide text has to become single bytes first, so that "A" gives the two digits 41.
    std::string bytes = EncodeCodePage(text);
#else
    std::string bytes(text);
#endif
    return QString::fromLatin1(BytesToHex(bytes));
}

PString THexDataF::HexToText(const QString& hex) {
    // Non-Latin-1 characters are no digits anyway; '?' keeps them out of the digit set.
    std::string bytes = HexToBytes(hex.toLatin1().toStdString());
#if PLUREVO_UNICODE
    // Reverses the encoding step of TextToHex with the same code page.
    return DecodeCodePage(bytes);
#else
    return bytes;
#endif
}
