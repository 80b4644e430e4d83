#pragma once
// "Shell Open": a file handed to the desktop's default program. GUI thread only.

#include <QString>
#include <functional>

class QUrl;

// Hands path to the desktop (opener, by default QDesktopServices::openUrl). When that
// fails (no launcher, or the launcher refuses the file) an error box names the file.
// Returns whether the file was handed over.
bool OpenWithShell(const QString& path, const std::function<bool(const QUrl&)>& opener = nullptr);

// The error text of a file the desktop could not open.
QString ShellOpenFailedText(const QString& path);
