/*
 * Shows a list of texts as lines of one read-only editor and lets the user save or print them. The
 * constructor joins the texts once, and both SaveTo and PrintClick read from the editor
 * afterwards, so the window needs nothing from the caller's list later on. The File menu leads to
 * SaveAsClick, which asks for a name and hands it to SaveTo.
 */
#include "views/DosyaGosterF.h"

#include <QFileInfo>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>

#include "model/UserMessages.h"
#include "text/QtText.h"
#include "views/RtfText.h"
#include "views/TextSaveName.h"

TDosyaGosterF::TDosyaGosterF(const QString& caption, const std::vector<PString>& lines,
                             TUserMessages* messages, QWidget* parent)
    : QMainWindow(parent, Qt::Window), messages_(messages) {
    setWindowTitle(caption);
    setObjectName(QStringLiteral("DosyaGosterF"));
    editor_ = new QPlainTextEdit(this);
    editor_->setReadOnly(true);
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList text;
    for (const PString& line : lines) text << ToQString(line);
    editor_->setPlainText(text.join(QLatin1Char('\n')));
    setCentralWidget(editor_);
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Save As"), QKeySequence(QStringLiteral("Shift+Ctrl+S")), this,
                    &TDosyaGosterF::SaveAsClick);
    file->addAction(QStringLiteral("Print"), QKeySequence(QStringLiteral("Ctrl+P")), this,
                    &TDosyaGosterF::PrintClick);
    file->addAction(QStringLiteral("Close"), this, &QWidget::close);
    resize(640, 480);
}

bool TDosyaGosterF::SaveTo(const QString& fileName) {
    QByteArray data;
    const QString text = editor_->toPlainText();
    // Only the part after the last dot counts, in either case: "a.rtf" is saved as rich text,
    // "a.rtf.txt" as plain text.
    if (QFileInfo(fileName).suffix().toUpper().contains(QLatin1String("RTF"))) {
        data = QByteArray::fromStdString(StyledTextRtf(text, {}));
    } else {
        QString crlf = text;
        crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        // The editor has no break after its last line, so one is added: "a\nb" becomes
        // "a\r\nb\r\n". An empty text gets none, and the file then holds just the byte-order mark.
        if (!crlf.isEmpty()) crlf += QLatin1String("\r\n");
        data = QByteArray("\xFF\xFE", 2);
        // Low byte first, one UTF-16 unit at a time: U+20AC is written as AC 20, and a surrogate
        // pair as its two units in order.
        for (QChar c : crlf) {
            data.append(static_cast<char>(c.unicode() & 0xFF));
            data.append(static_cast<char>(c.unicode() >> 8));
        }
    }
    return SaveTextFile(fileName, data, messages_);
}

void TDosyaGosterF::SaveAsClick() {
    if (const QString name = AskTextSaveName(this); !name.isEmpty()) SaveTo(name);
}

void TDosyaGosterF::PrintClick() {
    QPrinter printer;
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    editor_->document()->print(&printer);
}

TDosyaGosterF* ShowTextWindow(const QString& caption, const std::vector<PString>& lines,
                              TUserMessages* messages) {
    auto* window = new TDosyaGosterF(caption, lines, messages);
    // The returned pointer is valid only until the user closes the window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}
