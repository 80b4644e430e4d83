/*
 * Turns a mode number into its display text and gives an empty string outside 1 to 4.
 */
#include "app/ModeNames.h"

namespace {

// Must stay in mode order: mode 3 reads index 2, "Multi Search".
const char* const kModeNames[] = {"Single Search", "Single Replace", "Multi Search",
                                  "Multi Replace"};

}  // namespace

QString ModeName(int mode) {
    if (!IsValidProjectMode(mode)) return QString();
    return QString::fromLatin1(kModeNames[mode - kFirstProjectMode]);
}

QString OperationTypeName(int mode) {
    if (!IsValidProjectMode(mode)) return QString();
    return QStringLiteral("Operation Type:") + ModeName(mode);
}
