#include "search/DateTexts.h"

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
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    PString text = Printf2("%02d.%02d.%04d", day, month, year);
    if (hour != 0 || minute != 0 || second != 0 || msec != 0)
        text += Printf2(" %02d:%02d:%02d", hour, minute, second);
    return text;
}
