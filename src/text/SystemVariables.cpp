/*
 * Replaces the @sv tokens in a text with facts about one file and two points in time. The table of
 * tokens and the array of values built for each expansion are paired by index alone, so an entry
 * added, removed or moved in one needs the same change in the other. Once "@sv" is found, all the
 * values are computed, even if the text uses a single token.
 */
#include "text/SystemVariables.h"

#include <array>
#include <string>

#include "text/RepLib.h"

const std::vector<TSystemVariable>& SystemVariables() {
    // clang-format off
    static const std::vector<TSystemVariable> kVariables = {
        {"@svFULLFILENAME", "Full File Name"},
        {"@svFILENAMEWITHEXT", "File Name With Extension"},
        {"@svFILEDIR", "File Directory"},
        {"@svFILENAMENOEXT", "File Name Without Extension"},
        {"@svFILEEX", "File Extension"},
        {"@svFILESIZE", "File Size"},
        {"@svFILEMODIFYDATE", "Modify Date"},
        {"@svFILEMODIFYYEAR", "Modify Year"},
        {"@svFILEMODIFYMONTH", "Modify Month"},
        {"@svFILEMODIFYDAY", "Modify Day"},
        {"@svCURRENTDATE", "Current Date"},
        {"@svCURRENTYEAR", "Current Year"},
        {"@svCURRENTMONTH", "Current Month"},
        {"@svCURRENTDAY", "Current Day"},
        {"@svCURRENTTIME", "Current Time"},
    };
    // clang-format on
    return kVariables;
}

namespace {

PString Ascii(const std::string& text) { return PString(text.begin(), text.end()); }

// Pads with zeros but doesn't cut: 7 at width 2 gives "07", while 123 at width 2 stays "123".
PString Digits(int value, int width) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
    return Ascii(s);
}

struct Day {
    int year, month, day, hour, minute, second;
};

Day DayOf(TDateTime value) {
    Day d{};
    int msec = 0;
    DecodeDateTime(value, d.year, d.month, d.day, d.hour, d.minute, d.second, msec);
    return d;
}

// "dd.MM.yyyy" without the empty-date placeholder: the value 0 is 30.12.1899 here.
PString ShortDate(const Day& d) {
    return Digits(d.day, 2) + PL(".") + Digits(d.month, 2) + PL(".") + Digits(d.year, 4);
}

// The search resumes behind the inserted value, so a value that contains its own token is not
// expanded again and the loop ends.
void ReplaceAll(PString& text, PStringView token, PStringView value) {
    size_t pos = text.find(token);
    while (pos != PString::npos) {
        text.replace(pos, token.size(), value);
        pos = text.find(token, pos + value.size());
    }
}

}  // namespace

PString ExpandSystemVariables(PStringView text, PStringView fileName, TDateTime runStart,
                              TDateTime today) {
    PString out(text);
    if (text.find(PL("@sv")) == PStringView::npos) return out;

    const TSplitFileName parts = SplitFileName(fileName);
    // Without a modification time the value is 0, so the year token gives 1899.
    const Day modified = DayOf(FileModifyTime(fileName).value_or(0.0));
    const Day start = DayOf(runStart);
    const Day now = DayOf(today);
    const std::array<PString, 15> values = {
        PString(fileName),
        parts.Name,
        parts.Dir,
        parts.BaseName,
        parts.Ext,
        Ascii(std::to_string(FileSizeOf(fileName))),
        ShortDate(modified),
        Digits(modified.year, 4),
        Digits(modified.month, 2),
        Digits(modified.day, 2),
        ShortDate(start),
        Ascii(std::to_string(now.year)),
        Digits(now.month, 2),
        Digits(now.day, 2),
        Digits(start.hour, 2) + PL(":") + Digits(start.minute, 2) + PL(":") +
            Digits(start.second, 2),
    };
    // In table order, each token everywhere; a value put in by an earlier token is
    // open to the later ones.
    const auto& variables = SystemVariables();
    for (size_t i = 0; i < variables.size(); ++i)
        ReplaceAll(out, Ascii(variables[i].Token), values[i]);
    return out;
}

PString ExpandSystemVariables(PStringView text, PStringView fileName, TDateTime runStart) {
    if (text.find(PL("@sv")) == PStringView::npos) return PString(text);
    return ExpandSystemVariables(text, fileName, runStart, NowDateTime());
}
