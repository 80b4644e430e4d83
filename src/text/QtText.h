#pragma once
// The core's text type <-> QString, for the code that talks to Qt: the windows and
// the few core pieces built on QtCore (settings, file type names). Pure; any thread.

#include <QString>

#include "text/PString.h"

PString FromQString(const QString& text);
QString ToQString(PStringView text);
