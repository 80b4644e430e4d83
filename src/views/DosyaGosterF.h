#pragma once
// The text window: a list of texts, one per line, in a read-only editor with "Save As"
// (UTF-16LE text with a byte-order mark, or rich text) and "Print". The file list page
// shows the matched words ("matched Words") and matched lines ("Matched Lines") in it.
// User-interface thread only.

#include <QMainWindow>
#include <vector>

#include "text/PString.h"

class QPlainTextEdit;
class TUserMessages;

class TDosyaGosterF : public QMainWindow {
    Q_OBJECT
public:
    TDosyaGosterF(const QString& caption, const std::vector<PString>& lines,
                  TUserMessages* messages, QWidget* parent = nullptr);

    QPlainTextEdit* Editor() const { return editor_; }
    // Rich text when the extension holds "RTF", else UTF-16LE with a byte-order mark,
    // every line ending with CR LF.
    bool SaveTo(const QString& fileName);
    void SaveAsClick();
    void PrintClick();

private:
    QPlainTextEdit* editor_ = nullptr;
    TUserMessages* messages_;
};

// Opens a text window (deleted when closed).
TDosyaGosterF* ShowTextWindow(const QString& caption, const std::vector<PString>& lines,
                              TUserMessages* messages);
