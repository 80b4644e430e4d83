#pragma once
// The desktop program's command line: the switch "-HIDE" (in any case, with blanks
// around it, anywhere) keeps every window hidden; other arguments that do not
// start with "-" are paths to open, each like a dropped file.

#include <QString>
#include <QStringList>

struct TStartupArguments {
    bool StartHidden = false;
    QStringList Paths;
};

bool IsHideSwitch(const QString& argument);

// arguments without the program name.
TStartupArguments ParseCommandLine(const QStringList& arguments);
