#pragma once
// The project file side of a project window: its file name, reading a project into
// the window, and "Save" / "Save As" through the program's save dialog SD1 (handed in
// by whoever makes the window; a private one otherwise).
// A child of its window; user-interface thread only.

#include <QObject>
#include <QString>
#include <functional>

#include "model/Project.h"

class QFileDialog;
class QWidget;
class TProjectRun;
class TRepFrmF;

class TProjectSession : public QObject {
    Q_OBJECT
public:
    // The shared save dialog, or nullptr when there is none now.
    using TSaveDialog = std::function<QFileDialog*()>;

    // saveDialog empty: every save asks in a dialog of its own.
    TProjectSession(TRepFrmF& window, TProjectRun& run, TSaveDialog saveDialog = {});

    // The session of a project window made by the program (nullptr for any other widget).
    static TProjectSession* Of(QWidget* window);

    // Reads fileName into the window (mode, lists, destination, removed files); the
    // reader shows its own messages. The caption becomes the path in every case.
    bool Load(const QString& fileName);
    // "Save": under the file name, or through SD1 when there is none. False when the
    // project was not written (cancelled, or the error was shown).
    bool Save();
    // "Save As": SD1 always asks.
    bool SaveAs();

    // The project as it would be written now.
    TProject Snapshot() const;
    const QString& FileName() const { return fileName_; }
    TRepFrmF& Window() const { return window_; }
    TProjectRun& Run() const { return run_; }

private:
    bool WriteTo(const QString& fileName);
    // The name chosen in SD1 ("" when cancelled).
    QString AskFileName();

    TRepFrmF& window_;
    TProjectRun& run_;
    TSaveDialog saveDialog_;
    QString fileName_;
};
