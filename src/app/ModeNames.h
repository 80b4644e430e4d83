#pragma once
// The texts of the four project modes as captions, indexed by ProjectMode
// (1 "Single Search", 2 "Single Replace", 3 "Multi Search", 4 "Multi Replace").
// The tables themselves live with the project model. Any thread.

#include <QString>

inline constexpr int kFirstProjectMode = 1;
inline constexpr int kLastProjectMode = 4;

inline bool IsValidProjectMode(int mode) {
    return mode >= kFirstProjectMode && mode <= kLastProjectMode;
}

// "Single Search" ... "Multi Replace"; empty for a mode outside 1..4.
QString ModeCaption(int mode);
// "Operation Type:Single Search" ...; empty for a mode outside 1..4.
QString OperationTypeCaption(int mode);
