/*
 * Supplies the entry texts for the size and date choices and translates between a size choice and
 * its pair of byte bounds.
 */
#include "app/FileSearchPresets.h"

#include "model/SrcFileSelRec.h"

// An entry's position is its choice index, so the order must match the cases of
// FileSizePresetBounds.
const QStringList& FileSizeEntries() {
    static const QStringList entries = {"Any Size",   "Up To 1 KB",  "Up To 100 KB", "Up To 1 MB",
                                        "Over 25 KB", "Over 100 KB", "Over 1 MB",    "Custom"};
    return entries;
}

QStringList FileDateEntries() {
    QStringList entries;
    for (const char* entry : DateChoiceEntries()) entries << QString::fromLatin1(entry);
    return entries;
}

std::pair<int64_t, int64_t> FileSizePresetBounds(int index) {
    switch (index) {
        case 1:
            return {1024, 0};
        case 2:
            return {102400, 0};
        case 3:
            return {1048576, 0};
        case 4:
            return {0, 25600};
        case 5:
            return {0, 102400};
        case 6:
            return {0, 1048576};
        default:
            return {0, 0};
    }
}

int FileSizePresetOf(int32_t minSize, int32_t maxSize) {
    if (minSize < 0) minSize = 0;
    if (maxSize < 0) maxSize = 0;
    if (minSize == 0 && (maxSize == 0 || maxSize >= 34000001)) return 0;
    // Searches the pairs of FileSizePresetBounds itself, so a changed preset needs no second edit
    // here. Only an exact match counts.
    for (int i = 1; i < kCustomFileSize; ++i) {
        if (FileSizePresetBounds(i) == std::pair<int64_t, int64_t>(minSize, maxSize)) return i;
    }
    return kCustomFileSize;
}
