#pragma once
// The "Save As" of the text windows: the question (a plain text, rich text or any file)
// and the write.

#include <QByteArray>
#include <QString>

class QWidget;
class TUserMessages;

// Asks for the file to save a window's text in; a name without an extension gets the
// chosen type's (".txt", ".rtf"). Empty when the user cancelled.
QString AskTextSaveName(QWidget* parent);

// Writes data as the whole file through a temporary file renamed over it, so that a
// failed save leaves the previous file. On failure messages (if any) shows the file and
// the reason. GUI thread.
bool SaveTextFile(const QString& fileName, const QByteArray& data, TUserMessages* messages);
