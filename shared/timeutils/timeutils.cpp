// Calendar arithmetic in whole days: a 400-year era holds exactly 146097 days, so dates map to
// day counts without tables or loops, for any year.

#include "shared/timeutils/timeutils.h"

namespace {

// Dates become day counts relative to 1970-01-01 and back, through years that start in March and
// eras of 400 years. The two conversions between seconds and fields add the time of day on top,
// and floor_div keeps all of it right for times before 1970.
constexpr int64_t seconds_per_day = 86400;
constexpr int64_t days_to_1970_from_0000_03_01 = 719468;
constexpr int64_t days_per_era = 146097;

// Division in C++ rounds toward zero, so a remainder with unlike signs takes one off:
// floor_div(-1, 400) is -1, not 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

} // namespace

int64_t timeutils_days_from_civil(int64_t year, unsigned month, unsigned day) {
    // Counting years from March puts the leap day at the end of the year.
    year -= month <= 2;
    int64_t era = floor_div(year, 400);
    unsigned year_of_era = (unsigned)(year - era * 400);
    // The fraction gives the days before a month counted from March: 0 for March, 155 / 5 = 31 for
    // April, 308 / 5 = 61 for May.
    unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * days_per_era + (int64_t)day_of_era - days_to_1970_from_0000_03_01;
}

void timeutils_civil_from_days(int64_t days, int64_t *year, unsigned *month, unsigned *day) {
    days += days_to_1970_from_0000_03_01;
    int64_t era = floor_div(days, days_per_era);
    unsigned day_of_era = (unsigned)(days - era * days_per_era);
    // The corrections take out leap days before dividing: day 1460 is the leap day that ends year
    // 3, and (1460 - 1) / 365 gives 3.
    unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Inverts the month formula: day 30 gives 152 / 153 = 0, March, and day 31 gives 1, April.
    unsigned month_from_march = (5 * day_of_year + 2) / 153;
    *day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
    *month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
    *year = (int64_t)year_of_era + era * 400 + (*month <= 2);
}

void timeutils_date_from_seconds(int64_t seconds, timeutils_date_t *date) {
    int64_t days = floor_div(seconds, seconds_per_day);
    // In 0 to 86399 even before 1970: second -1 is day -1 at 23:59:59.
    int64_t in_day = seconds - days * seconds_per_day;
    unsigned month, day;
    timeutils_civil_from_days(days, &date->year, &month, &day);
    date->month = (uint8_t)month;
    date->day = (uint8_t)day;
    date->hour = (uint8_t)(in_day / 3600);
    date->minute = (uint8_t)(in_day / 60 % 60);
    date->second = (uint8_t)(in_day % 60);
    // 1970-01-01 was a Thursday.
    date->weekday = (uint8_t)(days + 3 - floor_div(days + 3, 7) * 7);
    date->yearday = (uint16_t)(days - timeutils_days_from_civil(date->year, 1, 1) + 1);
}

int64_t timeutils_seconds_from_fields(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                      int32_t second) {
    int64_t months = (int64_t)month - 1;
    // Months outside 1 to 12 move the year: month 14 carries 1 and becomes February, month 0
    // carries -1 and becomes December.
    int64_t carry = floor_div(months, 12);
    // The day is added after the conversion, so day 0 or day 40 runs into the neighbouring month.
    int64_t days = timeutils_days_from_civil((int64_t)year + carry, (unsigned)(months - carry * 12 + 1), 1) +
                   ((int64_t)day - 1);
    return days * seconds_per_day + (int64_t)hour * 3600 + (int64_t)minute * 60 + second;
}
