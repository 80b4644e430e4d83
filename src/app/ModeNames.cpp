#include "app/ModeNames.h"

#include "model/Project.h"

QString ModeCaption(int mode) { return QString::fromStdString(ModeName(mode)); }

QString OperationTypeCaption(int mode) {
    return QString::fromStdString(OperationTypeName(mode));
}
