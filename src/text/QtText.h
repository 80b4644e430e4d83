#pragma once
// The core's text type <-> QString, for the code that talks to Qt: the windows and
// the few core pieces built on QtCore (settings, file type names). Pure; any thread.

#include <QFile>
#include <QString>
#include <QUrl>

#include "text/PString.h"

PString FromQString(const QString& text);
QString ToQString(PStringView text);
// Appends ToQString(text) to out (in the UTF-16 program without a copy in between).
void AppendToQString(QString& out, PStringView text);

// A file's name for Qt's file classes, byte for byte: Qt turns a QString name into
// bytes through UTF-8 and would lose the bytes of a name that is not valid UTF-8.
// A "file://" URL of the name's exact bytes (percent-encoded).
QUrl FileUrl(PStringView fileName);
// Opens file (read-only) on the named file's descriptor; false when it cannot be opened.
bool OpenFileByName(QFile& file, PStringView fileName);
