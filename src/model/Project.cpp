/*
 * Turns a project mode number into its fixed texts through two tables with the same order, each
 * built on first use.
 */
#include "model/Project.h"

const std::vector<const char*>& ModeNames() {
    static const std::vector<const char*> names = {"Single Search", "Single Replace",
                                                   "Multi Search", "Multi Replace"};
    return names;
}

const std::vector<const char*>& OperationTypeNames() {
    static const std::vector<const char*> names = {
        "Operation Type:Single Search", "Operation Type:Single Replace",
        "Operation Type:Multi Search", "Operation Type:Multi Replace"};
    return names;
}

std::string ModeName(int mode) {
    // Must come before the lookup: mode 0 minus 1, cast to size_t, would index far past the table.
    if (mode < 1 || mode > 4) return {};
    return ModeNames()[static_cast<size_t>(mode - 1)];
}

std::string OperationTypeName(int mode) {
    if (mode < 1 || mode > 4) return {};
    return OperationTypeNames()[static_cast<size_t>(mode - 1)];
}
