// A DS3231-class real-time clock. As its datasheet has it: nineteen registers (0x00-0x12) behind
// a pointer that increments after each byte and wraps from 0x12 to 0x00; BCD time and date
// (seconds, minutes, hours in 24- or 12-hour form, day of week 1-7, date, month with the
// century bit, year), two alarms, control 0x1c and status 0x88 at first power (the
// oscillator-stop flag set), aging, and the temperature in quarter degrees. A start copies the
// running time into the registers a read returns, so a read never sees it roll over; writing
// the seconds restarts the second. Time runs on the board clock and, as with the clock's
// battery, on across resets.
//
// Fields: bus, address (0x68), temperature (degrees, default 25).
// Commands: part NAME [temperature DEGREES]: the time and date it shows.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ports/zephyr/sim/event_log.h"
#include "ports/zephyr/sim/hex_text.h"
#include "ports/zephyr/sim/parts/i2c_device_base.h"

namespace {

constexpr int register_count = 0x13;
enum : uint8_t {
    reg_seconds = 0,
    reg_minutes,
    reg_hours,
    reg_day,
    reg_date,
    reg_month,
    reg_year,
    reg_control = 0x0e,
    reg_status = 0x0f,
    reg_temperature_msb = 0x11,
    reg_temperature_lsb = 0x12,
};
constexpr k_ticks_t ticks_per_second = 10000;
constexpr int64_t seconds_per_day = 86400;

int from_bcd(uint8_t v) { return (v >> 4) * 10 + (v & 15); }
uint8_t to_bcd(int v) { return (uint8_t)((v / 10) << 4 | v % 10); }

// Days since 2000-01-01 of a date in 2000-2199, and back (the proleptic Gregorian calendar).
int64_t days_from_civil(int y, int m, int d) {
    y -= m <= 2;
    int64_t era = y / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 730425;
}

void civil_from_days(int64_t z, int *y, int *m, int *d) {
    z += 730425;
    int64_t era = z / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    *d = (int)(doy - (153 * mp + 2) / 5 + 1);
    *m = (int)(mp < 10 ? mp + 3 : mp - 9);
    *y = (int)(yoe + era * 400 + (*m <= 2));
}

class ds3231_part_t : public sim_i2c_part_t {
public:
    ds3231_part_t() {
        regs_[reg_date] = 0x01;
        regs_[reg_month] = 0x01;
        regs_[reg_day] = 0x01;
        regs_[reg_control] = 0x1c;
        regs_[reg_status] = 0x88;
    }

    void read(sim_fields_t &fields) override {
        read_bus(fields, 0x68, 0x68, 0x68);
        std::string given = fields.text_or("temperature", "25");
        if (!sim_parse_number(given.c_str(), &degrees_)) {
            fields.fail("temperature", "'temperature' must be a number of degrees, not '" + given + "'");
        }
    }

    bool addressed(bool) override {
        catch_up();
        index_ = 0;
        return true;
    }

    bool write(uint8_t byte) override {
        if (index_++ == 0) {
            pointer_ = byte < register_count ? byte : 0;
            return true;
        }
        if (pointer_ == reg_status) {
            // The flags can only be cleared; EN32kHz is the one bit to set; BSY reads 0.
            regs_[reg_status] = (uint8_t)((byte & 0x08) | (regs_[reg_status] & byte & 0x83));
        } else {
            regs_[pointer_] = byte;
        }
        if (pointer_ == reg_seconds) {
            base_ = sim_board_time(); // the divider chain restarts
        }
        advance_pointer();
        return true;
    }

    uint8_t read() override {
        uint8_t value = pointer_ == reg_temperature_msb || pointer_ == reg_temperature_lsb ? temperature(pointer_)
                                                                                           : regs_[pointer_];
        advance_pointer();
        return value;
    }

    bool command(int argc, char **argv, sim_reply_t *reply) override {
        sim_i2c_guard_t guard;
        double degrees;
        if (argc == 3 && strcmp(argv[1], "temperature") == 0 && sim_parse_number(argv[2], &degrees)) {
            degrees_ = degrees;
            return true;
        }
        if (argc != 1) {
            sim_reply_printf(reply, "usage: part %s [temperature DEGREES]", name.c_str());
            return false;
        }
        catch_up();
        int hours = hour_of_day();
        sim_reply_printf(reply, "ds3231 at %s %04d-%02d-%02d %02d:%02d:%02d day %d", where().c_str(),
                         2000 + from_bcd(regs_[reg_year]) + (regs_[reg_month] & 0x80 ? 100 : 0),
                         from_bcd(regs_[reg_month] & 0x1f), from_bcd(regs_[reg_date] & 0x3f), hours,
                         from_bcd(regs_[reg_minutes] & 0x7f), from_bcd(regs_[reg_seconds] & 0x7f),
                         regs_[reg_day] & 7);
        return true;
    }

    // The registers and the board time their time holds at: a reset keeps the clock running.
    std::string carry() override { return sim_hex(regs_, register_count) + "/" + std::to_string(base_); }

    void resume(const std::string &text) override {
        std::string bytes;
        size_t slash = text.find('/');
        if (slash == std::string::npos || !sim_parse_hex(text.substr(0, slash).c_str(), &bytes) ||
            bytes.size() != register_count) {
            return;
        }
        memcpy(regs_, bytes.data(), register_count);
        base_ = strtoll(text.c_str() + slash + 1, nullptr, 10);
    }

private:
    void advance_pointer() { pointer_ = (uint8_t)((pointer_ + 1) % register_count); }

    uint8_t temperature(uint8_t reg) const {
        int32_t quarters = sim_fixed_point(degrees_, 4, 10);
        return reg == reg_temperature_msb ? (uint8_t)(quarters >> 2) : (uint8_t)((quarters & 3) << 6);
    }

    int hour_of_day() const {
        uint8_t h = regs_[reg_hours];
        if (!(h & 0x40)) {
            return from_bcd(h & 0x3f);
        }
        int twelve = from_bcd(h & 0x1f) % 12;
        return twelve + (h & 0x20 ? 12 : 0);
    }

    void set_hour_of_day(int hour) {
        if (!(regs_[reg_hours] & 0x40)) {
            regs_[reg_hours] = to_bcd(hour);
            return;
        }
        int twelve = hour % 12 == 0 ? 12 : hour % 12;
        regs_[reg_hours] = (uint8_t)(0x40 | (hour >= 12 ? 0x20 : 0) | to_bcd(twelve));
    }

    // Moves the time registers on by the whole seconds since base_.
    void catch_up() {
        k_ticks_t now = sim_board_time();
        int64_t seconds = (now - base_) / ticks_per_second;
        if (seconds <= 0) {
            return;
        }
        base_ += seconds * ticks_per_second;
        int century = regs_[reg_month] & 0x80 ? 100 : 0;
        int year = 2000 + century + from_bcd(regs_[reg_year]);
        int64_t days = days_from_civil(year, from_bcd(regs_[reg_month] & 0x1f), from_bcd(regs_[reg_date] & 0x3f));
        int64_t second_of_day = hour_of_day() * 3600 + from_bcd(regs_[reg_minutes] & 0x7f) * 60 +
                                from_bcd(regs_[reg_seconds] & 0x7f) + seconds;
        int64_t new_days = second_of_day / seconds_per_day;
        second_of_day %= seconds_per_day;
        days += new_days;
        int weekday = (regs_[reg_day] & 7) - 1;
        regs_[reg_day] = (uint8_t)((weekday + new_days % 7 + 7) % 7 + 1);
        int m, d;
        civil_from_days(days, &year, &m, &d);
        regs_[reg_year] = to_bcd((year - 2000) % 100);
        regs_[reg_month] = (uint8_t)(to_bcd(m) | (year >= 2100 ? 0x80 : 0));
        regs_[reg_date] = to_bcd(d);
        set_hour_of_day((int)(second_of_day / 3600));
        regs_[reg_minutes] = to_bcd((int)(second_of_day / 60 % 60));
        regs_[reg_seconds] = to_bcd((int)(second_of_day % 60));
    }

    uint8_t regs_[register_count] = {};
    k_ticks_t base_ = 0;
    double degrees_ = 25;
    uint8_t pointer_ = 0;
    int index_ = 0;
};

} // namespace

SIM_PART_KIND_DEFINE(ds3231_kind, "ds3231", ds3231_part_t);
