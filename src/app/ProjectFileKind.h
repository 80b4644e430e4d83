#pragma once
// What a project file is called in this program: "upvf" in uniplurevo, "pvf" in
// ansiplurevo, and the filters of the shared file dialogs. Any thread.

#include <QString>

// "upvf" or "pvf", without the dot.
QString ProjectFileSuffix();
// True when the name ends in "." + ProjectFileSuffix(), in any case.
bool IsProjectFileName(const QString& path);
// Filter of the open and save project dialogs.
QString ProjectFileFilter();
// Filter of the dialog that picks one source file.
QString SourceFileFilter();
