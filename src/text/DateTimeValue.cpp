// Date-time values: days since 30 December 1899, the fraction is the time of day.
// Before that day the whole part counts backwards while the fraction still counts
// forwards from midnight (-1.25 is 29 December 1899 06:00), as the classic type does.

#include <chrono>
#include <cmath>
#include <ctime>

#include "text/RepLib.h"

namespace {

constexpr int64_t kMsPerDay = 86400000;
// Days from 1 January 1970 to 30 December 1899.
constexpr int64_t kUnixEpochDays = 25569;

// Days since 1 January 1970 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    const double date = static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDays);
    const double ms = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec;
    const double time = ms / static_cast<double>(kMsPerDay);
    return date < 0 ? date - time : date + time;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& msec) {
    // Values beyond any sensible date (and NaN) decode as day 0.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e9) value = 0;
    // Rounded to the millisecond, so 23:59:59.9996 carries into the next day.
    const int64_t total = std::llround(value * static_cast<double>(kMsPerDay));
    const int64_t days = total / kMsPerDay;
    int64_t ms = (total < 0 ? -total : total) % kMsPerDay;
    CivilFromDays(days - kUnixEpochDays, year, month, day);
    hour = static_cast<int>(ms / 3600000);
    ms %= 3600000;
    minute = static_cast<int>(ms / 60000);
    ms %= 60000;
    second = static_cast<int>(ms / 1000);
    msec = static_cast<int>(ms % 1000);
}

TDateTime NowDateTime() {
    const auto now = std::chrono::system_clock::now();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, static_cast<int>(ms % 1000));
}

TDateTime UnixToDateTime(double unixSeconds) {
    return unixSeconds / 86400.0 + static_cast<double>(kUnixEpochDays);
}

double DateTimeToUnix(TDateTime value) {
    return (value - static_cast<double>(kUnixEpochDays)) * 86400.0;
}
