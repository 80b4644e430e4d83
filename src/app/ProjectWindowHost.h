#pragma once
// How the main window makes project windows without knowing their class. The
// main window numbers and captions each window ("New Project" + counter), gives it
// Qt::WA_DeleteOnClose, shows it and keeps it in its list; every project window is
// a top-level window without parent, so it has a taskbar entry of its own.
//
// Closing: the main window calls QWidget::close() on each project window. A window
// that must not close now (unsaved project the user keeps, a search still being
// stopped) ignores its QCloseEvent, so close() returns false and the main window
// stays open. User-interface thread only.

#include <QString>
#include <QStringList>

class QWidget;

class TProjectWindowFactory {
public:
    virtual ~TProjectWindowFactory() = default;

    // A new project window, not yet shown, without parent. For a new project mode is
    // 1..4 and projectFile is empty; for a saved project mode is 0 and the window
    // loads projectFile (its mode comes from the file). nullptr when none was made.
    virtual QWidget* Create(int mode, const QString& projectFile) = 0;

    // Hands the source entry lines that the import of dropped files produced to a
    // window just made by Create; the window adds them as its file sources.
    virtual void TakeSourceEntries(QWidget* window, const QStringList& entries) = 0;
};
