#include "app/DesktopProgram.h"

#include <QApplication>
#include <QSocketNotifier>
#include <clocale>

#include "app/DesktopWiring.h"
#include "app/RepMainF.h"
#include "app/StartupArguments.h"
#include "text/PString.h"
#include "text/StopSignals.h"

void SetApplicationNames() {
    QApplication::setOrganizationName(QStringLiteral("Halvorn"));
    QApplication::setApplicationName(QStringLiteral("Plurevo"));
    QApplication::setApplicationVersion(QStringLiteral(PLUREVO_VERSION));
}

int RunDesktopProgram(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt takes the user's locale for the C library; the core reads and writes
    // numbers in its own fixed format and must not see a decimal comma from there.
    std::setlocale(LC_NUMERIC, "C");
    SetApplicationNames();

    const TStartupArguments args = ParseCommandLine(QApplication::arguments().mid(1));

    TRepMainF mainWindow(MakeProjectWindowFactory(), MakeMainWindowHooks());
    mainWindow.SetStartHidden(args.StartHidden);
    // With -HIDE no window of the program is ever shown; the process runs until it
    // is ended from outside.
    if (!args.StartHidden) mainWindow.show();
    mainWindow.OpenCommandLinePaths(args.Paths);
    // SIGINT, SIGTERM, SIGHUP: leave the event loop; the windows then close their runs
    // (a replace stops before its next file and removes its temporary file).
    InstallStopSignals();
    QSocketNotifier stopNotifier(StopSignalDescriptor(), QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [&stopNotifier] {
        stopNotifier.setEnabled(false);
        QApplication::exit(StopSignalExitStatus(StopSignalReceived()));
    });
    return app.exec();
}
