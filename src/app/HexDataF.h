#pragma once
// "Hex data input form": a text shown as the hex digits of its 8-bit code-page bytes,
// and the edited digits read back.

#include <QDialog>

#include "text/PString.h"

class QPlainTextEdit;
class QPushButton;

class THexDataF : public QDialog {
    Q_OBJECT
public:
    explicit THexDataF(QWidget* parent = nullptr);

    // Every byte of text in the 8-bit code page as two upper-case hex digits.
    static QString TextToHex(PStringView text);
    // Only the digits "0-9A-F" count, two to a byte (a last single digit is a byte);
    // the bytes are read back as code-page text.
    static PString HexToText(const QString& hex);

    QPlainTextEdit* HexMemo1;
    QPushButton* OkBtn1;
    QPushButton* CancelBtn1;
};
