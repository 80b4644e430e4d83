#pragma once
// The "File Sizes" choices shared by the file search properties and the options
// dialog: the "Up To" entries fill the lower bound, the "Over" entries the upper one.

#include <QStringList>
#include <cstdint>
#include <utility>

constexpr int kCustomFileSize = 7;
constexpr int kCustomFileDate = 7;

// "Any Size" ... "Custom", in list order.
const QStringList& FileSizeEntries();
// "Any time" ... "Custom", in list order.
QStringList FileDateEntries();
// (MinSize, MaxSize) of a preset; (0, 0) for "Any Size" and for "Custom".
std::pair<int64_t, int64_t> FileSizePresetBounds(int index);
// The entry that shows a pair of 32-bit bounds: "Any Size" for no bound (an upper
// bound of 34000001 or more counts as none), a matching preset, else "Custom".
int FileSizePresetOf(int32_t minSize, int32_t maxSize);
