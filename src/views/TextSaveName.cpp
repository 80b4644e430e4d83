#include "views/TextSaveName.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

QString AskTextSaveName(QWidget* parent) {
    const QStringList filters = {QStringLiteral("Text File (*.txt)"),
                                 QStringLiteral("Rich Text Formatted File (*.rtf)"),
                                 QStringLiteral("Any File (*)")};
    QString chosen;
    QString name = QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), QString(),
                                                filters.join(QStringLiteral(";;")), &chosen);
    if (name.isEmpty()) return name;
    if (QFileInfo(name).suffix().isEmpty()) {
        if (chosen == filters[0]) name += QStringLiteral(".txt");
        if (chosen == filters[1]) name += QStringLiteral(".rtf");
    }
    return name;
}
