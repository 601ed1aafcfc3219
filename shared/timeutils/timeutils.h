// Calendar arithmetic on the proleptic Gregorian calendar, counted from 1970-01-01 in UTC:
// the board keeps no time zone, so its local time is UTC.
#pragma once

#include <cstdint>

// Days from 1970-01-01 to a date; month 1-12, day 1-31 (later days run on into the next month).
int64_t timeutils_days_from_civil(int64_t year, unsigned month, unsigned day);
void timeutils_civil_from_days(int64_t days, int64_t *year, unsigned *month, unsigned *day);

struct timeutils_date_t {
    int64_t year;
    uint8_t month;    // 1-12
    uint8_t day;      // 1-31
    uint8_t hour;     // 0-23
    uint8_t minute;   // 0-59
    uint8_t second;   // 0-59
    uint8_t weekday;  // 0 is Monday
    uint16_t yearday; // 1-366
};

void timeutils_date_from_seconds(int64_t seconds, timeutils_date_t *date);

// Seconds since 1970 of a broken-down time whose fields may be out of range, normalised the
// way the C library does it: months carry into years; days, hours, minutes and seconds simply
// add up. With 32-bit fields the result always fits.
int64_t timeutils_seconds_from_fields(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                      int32_t second);
