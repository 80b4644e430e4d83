#pragma once
// Filters of a file dialog from the program's "Caption|*.ext|Caption|*.*" pairs.

#include <QString>
#include <QStringList>

// "Text Files|*.txt|Any File|*.*" as the file dialog takes it. "*.*" becomes "*": here it
// would hide every file without an extension.
QStringList DialogFilters(const QString& pairs);
