/*
 * Turns caption and pattern pairs into dialog filters: "Any File|*.*" becomes "Any File (*)".
 */
#include "project/DialogFilters.h"

QStringList DialogFilters(const QString& pairs) {
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    // A last part without a partner is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") +
                       (parts[i + 1] == QLatin1String("*.*") ? QStringLiteral("*") : parts[i + 1]) +
                       QLatin1Char(')');
    return filters;
}
