#pragma once
// The texts of the four project modes, indexed by ProjectMode (1 "Single Search",
// 2 "Single Replace", 3 "Multi Search", 4 "Multi Replace"). Modes 2 and 4 replace,
// 1 and 2 are the single modes. Any thread.

#include <QString>

inline constexpr int kFirstProjectMode = 1;
inline constexpr int kLastProjectMode = 4;

inline bool IsValidProjectMode(int mode) {
    return mode >= kFirstProjectMode && mode <= kLastProjectMode;
}

// "Single Search" ... "Multi Replace"; empty for a mode outside 1..4.
QString ModeName(int mode);
// "Operation Type:Single Search" ...; empty for a mode outside 1..4.
QString OperationTypeName(int mode);
