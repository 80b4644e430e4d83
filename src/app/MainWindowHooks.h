#pragma once
// Services the main window calls but does not implement itself: reading the stored
// settings, the options dialog and the import of dropped files. An empty hook
// means: settings keep their built-in defaults, Tools > Options is disabled,
// dropped files wait (they are offered again to the next new project window).

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

struct TMainWindowHooks {
    // Reads the stored settings into AppDef(); called once, after the window is shown.
    std::function<void()> LoadSettings;
    // Tools > Options: the options dialog, modal over parent.
    std::function<void(QWidget* parent)> ShowOptions;
    // Offers dropped paths for a new project window in mode; true when the user
    // confirmed, with one source entry line per chosen path in entries.
    using TImportFileSources =
        std::function<bool(const QStringList& paths, int mode, QStringList& entries)>;
    TImportFileSources ImportFileSources;
};
