/*
 * Splits a day-count value into a calendar date and a time of day by cutting it towards zero, and
 * builds such a value from a date and a time.
 */
#include "app/GuiDateTime.h"

#include <cmath>

namespace {

constexpr qint64 kMsecsPerDay = 86400000;

QDate Epoch() { return QDate(1899, 12, 30); }

}  // namespace

QDate DayOfDateTime(TDateTime value) {
    return Epoch().addDays(static_cast<qint64>(std::trunc(value)));
}

QTime TimeOfDateTime(TDateTime value) {
    double fraction = std::fabs(value - std::trunc(value));
    qint64 ms = std::llround(fraction * kMsecsPerDay);
    // A fraction within half a millisecond of 1 rounds to 86400000, which addMSecs would wrap to
    // midnight.
    if (ms >= kMsecsPerDay) ms = kMsecsPerDay - 1;
    return QTime(0, 0).addMSecs(static_cast<int>(ms));
}

TDateTime ToDateTime(const QDate& date, const QTime& time) {
    double days = static_cast<double>(Epoch().daysTo(date));
    double fraction = time.isValid() ? time.msecsSinceStartOfDay() / double(kMsecsPerDay) : 0;
    return days + fraction;
}
