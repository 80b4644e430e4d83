/*
 * Sorts the arguments into the hide switch and the paths to open.
 */
#include "app/StartupArguments.h"

bool IsHideSwitch(const QString& argument) {
    return argument.trimmed().toUpper() == QStringLiteral("-HIDE");
}

TStartupArguments ParseCommandLine(const QStringList& arguments) {
    TStartupArguments result;
    for (const QString& a : arguments) {
        if (IsHideSwitch(a)) {
            result.StartHidden = true;
        } else if (!a.trimmed().isEmpty() && !a.trimmed().startsWith(QLatin1Char('-'))) {
            // Kept untrimmed, since blanks are ignored only for the tests.
            result.Paths.append(a);
        }
    }
    return result;
}
