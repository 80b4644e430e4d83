#include "search/DateTexts.h"

#include <cmath>
#include <cstdio>

#include "text/Encoding.h"
#include "text/RepLib.h"

namespace {

PString Printf2(const char* format, int a, int b, int c) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return FromAscii(buffer);
}

}  // namespace

PString ShortDateText(TDateTime value) {
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    return Printf2("%02d.%02d.%04d", day, month, year);
}

PString TimeOfDayText(TDateTime value) {
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    return Printf2("%02d:%02d:%02d", hour, minute, second);
}

PString DefaultDateTimeText(TDateTime value) {
    PString text = ShortDateText(value);
    double whole = 0;
    if (std::modf(value, &whole) != 0) text += PL(" ") + TimeOfDayText(value);
    return text;
}
