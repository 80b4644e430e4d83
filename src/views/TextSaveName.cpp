/*
 * Asks for a file name to save under and writes the bytes, with failures reported to the user on
 * request.
 */
#include "views/TextSaveName.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <string_view>

#include "model/UserMessages.h"
#include "text/AtomicFile.h"
#include "text/Encoding.h"
#include "text/QtText.h"

QString AskTextSaveName(QWidget* parent) {
    const QStringList filters = {QStringLiteral("Text File (*.txt)"),
                                 QStringLiteral("Rich Text Formatted File (*.rtf)"),
                                 QStringLiteral("Any File (*)")};
    QString chosen;
    QString name = QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), QString(),
                                                filters.join(QStringLiteral(";;")), &chosen);
    if (name.isEmpty()) return name;
    // With the text type chosen, "report" becomes "report.txt"; "notes.md" stays as typed, and the
    // "Any File" type adds nothing.
    if (QFileInfo(name).suffix().isEmpty()) {
        if (chosen == filters[0]) name += QStringLiteral(".txt");
        if (chosen == filters[1]) name += QStringLiteral(".rtf");
    }
    return name;
}

// The bytes are written as given, without conversion. With messages null a failure shows nothing,
// and the result alone tells the caller.
bool SaveTextFile(const QString& fileName, const QByteArray& data, TUserMessages* messages) {
    const TAtomicWriteResult written =
        WriteFileAtomically(ToPath(FromQString(fileName)),
                            std::string_view(data.constData(), static_cast<size_t>(data.size())));
    if (!written && messages) messages->ShowError(written.Reason());
    return static_cast<bool>(written);
}
