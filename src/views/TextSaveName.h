#pragma once
// The "Save As" question of the text windows: a plain text, rich text or any file.

#include <QString>

class QWidget;

// Asks for the file to save a window's text in; a name without an extension gets the
// chosen type's (".txt", ".rtf"). Empty when the user cancelled.
QString AskTextSaveName(QWidget* parent);
