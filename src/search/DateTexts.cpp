#include "search/DateTexts.h"

#include "text/Encoding.h"
#include "text/RepLib.h"

namespace {

// a, b and c as "%0<wa>d<sep>%0<wb>d<sep>%0<wc>d" gives them (a list of a result list's
// thousands of rows makes them once a row: no format is parsed).
PString Joined(int a, int wa, char sep, int b, int wb, int c, int wc) {
    PString text;
    text.reserve(12);
    AppendZeroPadded(text, a, wa);
    text.push_back(static_cast<PChar>(sep));
    AppendZeroPadded(text, b, wb);
    text.push_back(static_cast<PChar>(sep));
    AppendZeroPadded(text, c, wc);
    return text;
}

}  // namespace

PString ShortDateText(TDateTime value) {
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    return Joined(day, 2, '.', month, 2, year, 4);
}

PString TimeOfDayText(TDateTime value) {
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    return Joined(hour, 2, ':', minute, 2, second, 2);
}

PString DefaultDateTimeText(TDateTime value) {
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    PString text = Joined(day, 2, '.', month, 2, year, 4);
    if (hour != 0 || minute != 0 || second != 0 || msec != 0) {
        text.push_back(PChar(' '));
        text += Joined(hour, 2, ':', minute, 2, second, 2);
    }
    return text;
}
