#include "widgets/MemoryRelease.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QTimer>

// jemalloc's control call: present when the process's allocator is jemalloc, null when it
// is another (a build without jemalloc, or with a sanitizer's allocator).
extern "C" __attribute__((weak, visibility("default"))) int mallctl(
    const char* name, void* oldValue, size_t* oldLength, void* newValue, size_t newLength);

namespace {

// jemalloc's number for "every arena" (MALLCTL_ARENAS_ALL).
constexpr const char* kPurgeAllArenas = "arena.4096.purge";

}  // namespace

void TrimFreedMemory() {
    if (mallctl != nullptr)
        mallctl(kPurgeAllArenas, nullptr, nullptr, nullptr, 0);
    else
        ::malloc_trim(0);
}

void ReleaseFreedMemory() {
    static bool pending = false;
    if (pending || QCoreApplication::instance() == nullptr) return;
    pending = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        pending = false;
        TrimFreedMemory();
    });
}
