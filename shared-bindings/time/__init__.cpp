// The time module: argument checking, the sleep conversion and the Python-visible table.

#include "shared-bindings/time/__init__.h"

#include <cmath>
#include <cstring>

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objmodule.h"
#include "py/objtuple.h"
#include "shared/timeutils/timeutils.h"

// Implements Python's time functions on top of the port's monotonic clock and delay. The
// elapsed-time functions scale the clock readings, sleep goes through a conversion that returns a
// status instead of raising, and localtime and mktime convert between seconds and nine calendar
// fields. Functions that would need the current date raise RuntimeError, while conversions of a
// given time still work. The only state kept between calls is the starting point of perf_counter.
extern const kt_obj_module_t time_module;

// Adding 0.5 and then truncating rounds to the nearest millisecond: 0.0026 s becomes about 3.1 and
// gives 3. On a failure status *ms is left unwritten.
time_sleep_status_t time_sleep_milliseconds(float seconds, uint32_t *ms) {
    float rounded = seconds * 1000.0f + 0.5f; // single precision, as on the board
    // NaN has to be caught first: it fails each comparison below and would reach the integer cast,
    // which is undefined for it.
    if (std::isnan(rounded)) {
        return TIME_SLEEP_NOT_A_NUMBER;
    }
    // The integer part is what counts: -0.4 ms is 0 ms, not a negative delay.
    if (rounded <= -1.0f) {
        return TIME_SLEEP_NEGATIVE;
    }
    // These bounds keep the cast defined. Values between -1 and 1 become 0, while 2^32 and above,
    // infinity included, become the largest delay.
    if (rounded < 1.0f) {
        *ms = 0;
    } else if (rounded >= 4294967296.0f) {
        *ms = UINT32_MAX;
    } else {
        *ms = (uint32_t)rounded;
    }
    return TIME_SLEEP_OK;
}

namespace {

constexpr size_t struct_time_fields = 9;
// The order must match the items built in struct_time_of, and time_mktime reads the first six by
// the same positions.
constinit const qstr struct_time_names[struct_time_fields] = {
    KT_QSTR_tm_year, KT_QSTR_tm_mon, KT_QSTR_tm_mday, KT_QSTR_tm_hour, KT_QSTR_tm_min,
    KT_QSTR_tm_sec,  KT_QSTR_tm_wday, KT_QSTR_tm_yday, KT_QSTR_tm_isdst,
};

KT_NORETURN void raise_no_clock() { kt_raise_RuntimeError(KT_ERROR_TEXT("No real-time clock on this board")); }

KT_NORETURN void raise_out_of_range() {
    kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("timestamp out of range"));
}

// Seconds since 1970 as a 64-bit count: ints exactly, floats rounded down.
int64_t seconds_of(kt_obj_t obj) {
    if (kt_obj_is_float(obj)) {
        // Flooring matters below zero: -1.5 becomes -2, where a plain cast would give -1.
        float f = std::floor(kt_obj_get_float(obj));
        if (std::isnan(f)) {
            kt_raise_ValueError(KT_ERROR_TEXT("timestamp is not a number"));
        }
        // The limits lie just inside the int64_t range of about 9.22e18, so the cast cannot
        // overflow. Infinities fail the test as well.
        if (!(f >= -9.2e18f && f <= 9.2e18f)) {
            raise_out_of_range();
        }
        return (int64_t)f;
    }
    if (kt_obj_is_exact_type(obj, &kt_type_int)) {
        uint8_t bytes[8];
        if (!mpz_as_bytes(&((kt_obj_int_t *)KT_OBJ_TO_PTR(obj))->mpz, false, true, sizeof(bytes), bytes)) {
            raise_out_of_range();
        }
        uint64_t u = 0;
        // The bytes are stored least significant first, so the walk runs from index 7 down to 0.
        // The final cast recovers the sign from two's complement: FE followed by seven FF bytes
        // gives -2.
        for (size_t i = sizeof(bytes); i-- > 0;) {
            u = u << 8 | bytes[i];
        }
        return (int64_t)u;
    }
    return kt_obj_get_int(obj);
}

// The year is built from a long long because a 64-bit count of seconds reaches years far beyond a
// small int; the other fields stay small.
kt_obj_t struct_time_of(const timeutils_date_t &d) {
    kt_obj_t items[struct_time_fields] = {
        kt_obj_new_int_from_ll(d.year),      kt_obj_new_small_int(d.month),  kt_obj_new_small_int(d.day),
        kt_obj_new_small_int(d.hour),        kt_obj_new_small_int(d.minute), kt_obj_new_small_int(d.second),
        kt_obj_new_small_int(d.weekday),     kt_obj_new_small_int(d.yearday),
        kt_obj_new_small_int(0), // UTC never has daylight saving time
    };
    return kt_obj_new_attrtuple(struct_time_names, struct_time_fields, items);
}

// Single precision gets coarser as uptime grows: from 16384 s, about 4.5 hours, neighbouring
// values are some 2 ms apart. time_monotonic_ns returns an integer and avoids this.
kt_obj_t time_monotonic() { return kt_obj_new_float((float)common_hal_time_monotonic_ms() / 1000.0f); }

kt_obj_t time_monotonic_ns() { return kt_obj_new_int_from_ll((long long)common_hal_time_monotonic_ns()); }

// perf_counter counts from its first call: only differences mean anything, and small values
// keep a single-precision float's resolution (a microsecond for about 8 s, a millisecond for
// about 4 hours). perf_counter_ns has the clock's full resolution at any age.
uint64_t perf_counter_origin_ns = 0;
// A separate flag is needed because 0 is a possible clock reading and cannot stand for "not
// started".
bool perf_counter_started = false;

kt_obj_t time_perf_counter() {
    uint64_t now = common_hal_time_monotonic_ns();
    if (!perf_counter_started) {
        perf_counter_origin_ns = now;
        perf_counter_started = true;
    }
    // The difference is taken in 64-bit integers and scaled in double, so precision is lost only
    // in the final narrowing. The first call returns 0.
    return kt_obj_new_float((float)((double)(now - perf_counter_origin_ns) / 1e9));
}

kt_obj_t time_sleep(kt_obj_t seconds_in) {
    uint32_t ms = 0;
    if (time_sleep_milliseconds(kt_arg_validate_type_float(seconds_in, KT_QSTR_seconds), &ms) != TIME_SLEEP_OK) {
        // NaN is no more a valid delay than a negative one.
        kt_raise_ValueError_varg(KT_ERROR_TEXT("%q must be >= %d"), KT_QSTR_seconds, 0);
    }
    common_hal_time_delay_ms(ms);
    return kt_const_none;
}

// No return statement is needed, since raise_no_clock is declared as not returning.
kt_obj_t time_time() { raise_no_clock(); }

kt_obj_t time_localtime(size_t n_args, const kt_obj_t *args) {
    // None counts as a missing argument. The count is tested first because args[0] does not exist
    // in a call without arguments.
    if (n_args == 0 || args[0] == kt_const_none) {
        raise_no_clock();
    }
    timeutils_date_t date;
    timeutils_date_from_seconds(seconds_of(args[0]), &date);
    return struct_time_of(date);
}

// All nine items must be present, but only the first six are read, so wrong values in the last
// three are ignored.
kt_obj_t time_mktime(kt_obj_t t) {
    size_t len;
    kt_obj_t *items;
    kt_obj_get_array(t, &len, &items);
    if (len != struct_time_fields) {
        kt_raise_TypeError(KT_ERROR_TEXT("a time tuple has 9 items"));
    }
    // The weekday, day of the year and daylight-saving flag follow from the rest.
    int64_t seconds = timeutils_seconds_from_fields(kt_obj_get_int(items[0]), kt_obj_get_int(items[1]),
                                                    kt_obj_get_int(items[2]), kt_obj_get_int(items[3]),
                                                    kt_obj_get_int(items[4]), kt_obj_get_int(items[5]));
    return kt_obj_new_int_from_ll(seconds);
}

KT_DEFINE_CONST_FUN_OBJ_0(time_monotonic_obj, time_monotonic);
KT_DEFINE_CONST_FUN_OBJ_0(time_monotonic_ns_obj, time_monotonic_ns);
KT_DEFINE_CONST_FUN_OBJ_0(time_perf_counter_obj, time_perf_counter);
KT_DEFINE_CONST_FUN_OBJ_1(time_sleep_obj, time_sleep);
KT_DEFINE_CONST_FUN_OBJ_0(time_time_obj, time_time);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(time_localtime_obj, 0, 1, time_localtime);
KT_DEFINE_CONST_FUN_OBJ_1(time_mktime_obj, time_mktime);

// perf_counter_ns shares its function object with monotonic_ns and so counts from the clock's own
// start, not from the origin perf_counter uses. Readings of the two must not be subtracted from
// each other.
const kt_rom_map_elem_t time_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_time)},
    {KT_ROM_QSTR(KT_QSTR_localtime), KT_ROM_PTR(&time_localtime_obj)},
    {KT_ROM_QSTR(KT_QSTR_mktime), KT_ROM_PTR(&time_mktime_obj)},
    {KT_ROM_QSTR(KT_QSTR_monotonic), KT_ROM_PTR(&time_monotonic_obj)},
    {KT_ROM_QSTR(KT_QSTR_monotonic_ns), KT_ROM_PTR(&time_monotonic_ns_obj)},
    {KT_ROM_QSTR(KT_QSTR_perf_counter), KT_ROM_PTR(&time_perf_counter_obj)},
    {KT_ROM_QSTR(KT_QSTR_perf_counter_ns), KT_ROM_PTR(&time_monotonic_ns_obj)},
    {KT_ROM_QSTR(KT_QSTR_sleep), KT_ROM_PTR(&time_sleep_obj)},
    {KT_ROM_QSTR(KT_QSTR_time), KT_ROM_PTR(&time_time_obj)},
};
KT_DEFINE_CONST_DICT(time_module_globals, time_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(time_module, time_module_globals);
KT_REGISTER_MODULE(KT_QSTR_time, time_module);
