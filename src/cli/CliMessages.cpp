/*
 * Messages and questions all pass through WriteLine; ShowError also sets the flag that
 * ErrorShown() reports.
 */
#include "cli/CliMessages.h"

#include <cstdio>

void TCliMessages::WriteLine(const std::string& utf8Text) const {
    std::string line = program_ + ": ";
    if (!subject_.empty()) line += subject_ + ": ";
    // A CR LF pair becomes two blanks; the loop below drops blanks left at the end.
    for (char c : utf8Text) line += (c == '\r' || c == '\n') ? ' ' : c;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void TCliMessages::ShowError(const std::string& utf8Text) {
    errorShown_ = true;
    WriteLine(utf8Text);
}

void TCliMessages::ShowInfo(const std::string& utf8Text) { WriteLine(utf8Text); }

TUserMessages::Answer TCliMessages::Ask(const std::string& utf8Text, bool withCancel) {
    (void)withCancel;
    WriteLine(utf8Text + " yes");
    return Yes;
}
