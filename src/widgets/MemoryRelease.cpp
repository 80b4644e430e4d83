#include "widgets/MemoryRelease.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QTimer>

void ReleaseFreedMemory() {
    static bool pending = false;
    if (pending || QCoreApplication::instance() == nullptr) return;
    pending = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        pending = false;
        ::malloc_trim(0);
    });
}
