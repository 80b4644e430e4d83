#pragma once
// Date-time values as the program shows them, in its fixed national format
// (short date "dd.MM.yyyy", long time "hh:mm:ss"), whatever the user's locale.
// Pure functions; any thread.

#include "text/PString.h"

// "dd.MM.yyyy": the value 0 gives "30.12.1899".
PString ShortDateText(TDateTime value);
// "dd.MM.yyyy hh:mm:ss"; the time is left out when the value is exactly midnight.
PString DefaultDateTimeText(TDateTime value);
// "hh:mm:ss" of the time of day (a span of 25 hours gives "01:00:00").
PString TimeOfDayText(TDateTime value);
