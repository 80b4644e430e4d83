#pragma once
// Date-time values (days since 30 December 1899, fraction = time of day) as the
// date and time that the pickers show, and back.

#include <QDate>
#include <QTime>

#include "text/PString.h"

// The whole-day part as a date (0 gives 30.12.1899).
QDate DayOfDateTime(TDateTime value);
// The fraction of the day as a time of day, to the millisecond.
QTime TimeOfDateTime(TDateTime value);
// The day of date plus the time of day of time.
TDateTime ToDateTime(const QDate& date, const QTime& time);
