// A 24C32-class serial EEPROM on an I2C bus (24C32 to 24C512: 4 to 64 KiB, two address bytes).
// As its datasheet has it: a 16-bit address pointer; a write of the address alone moves the
// pointer; data bytes fill the page buffer, wrapping within the page; a stop starts the write
// cycle, during which the part acknowledges nothing (acknowledge polling); reads run on from
// the pointer and wrap at the end of the memory. A repeated start before the stop drops the
// page buffer. The memory can live in a file.
//
// Fields: bus, address (0x50-0x57, default 0x50), size (4096), write_time (5 ms), file.
// Commands: part NAME [read ADDR [COUNT] | write ADDR HEX]. Events: {written, length}.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/rtos/sim_clock.h"
#include "ports/zephyr/sim/hex_text.h"
#include "ports/zephyr/sim/parts/i2c_device_base.h"
#include "ports/zephyr/sim/parts/memory_store.h"

namespace {

class eeprom_part_t : public sim_i2c_part_t {
public:
    void read(sim_fields_t &fields) override {
        read_bus(fields, 0x50, 0x50, 0x57);
        int size_index = fields.choice("size", {"4096", "8192", "16384", "32768", "65536"}, 0);
        size_ = 4096u << size_index;
        page_ = size_ <= 8192 ? 32 : size_ <= 32768 ? 64 : 128;
        write_ticks_ = fields.has("write_time") ? fields.duration("write_time") : 50;
        memory_.read_file_field(fields, size_);
        latch_.assign(page_, 0);
        latched_.assign(page_, false);
    }

    void start(bool first_boot) override {
        memory_.start(size_);
        sim_i2c_part_t::start(first_boot);
    }

    bool addressed(bool read) override {
        if (sim_clock_peek() < busy_until_) {
            return false; // in its write cycle
        }
        drop_latch();
        phase_ = read ? phase_t::idle : phase_t::address_high;
        return true;
    }

    bool write(uint8_t byte) override {
        switch (phase_) {
        case phase_t::address_high:
            address_high_ = byte;
            phase_ = phase_t::address_low;
            break;
        case phase_t::address_low:
            pointer_ = (uint16_t)((address_high_ << 8 | byte) & (size_ - 1));
            phase_ = phase_t::data;
            break;
        case phase_t::data:
        case phase_t::idle: {
            uint16_t offset = pointer_ & (page_ - 1);
            latch_[offset] = byte;
            latched_[offset] = true;
            pointer_ = (uint16_t)((pointer_ & ~(page_ - 1)) | ((offset + 1) & (page_ - 1)));
            break;
        }
        }
        return true;
    }

    uint8_t read() override {
        uint8_t value = memory_.data()[pointer_];
        pointer_ = (uint16_t)((pointer_ + 1) & (size_ - 1));
        return value;
    }

    void stop() override {
        size_t written = 0;
        uint32_t base = pointer_ & ~(uint32_t)(page_ - 1);
        for (uint32_t i = 0; i < page_; i++) {
            if (latched_[i]) {
                memory_.data()[base + i] = latch_[i];
                written++;
            }
        }
        phase_ = phase_t::idle;
        if (written == 0) {
            return;
        }
        drop_latch();
        busy_until_ = sim_clock_peek() + write_ticks_;
        sim_event_t event;
        sim_part_event_begin(&event, this);
        sim_event_add_int(&event, "written", base);
        sim_event_add_int(&event, "length", (int64_t)written);
        sim_event_emit(&event);
    }

    bool command(int argc, char **argv, sim_reply_t *reply) override {
        sim_i2c_guard_t guard;
        if (argc == 1) {
            sim_reply_printf(reply, "eeprom %u bytes at %s", (unsigned)size_, where().c_str());
            return true;
        }
        char *end = nullptr;
        unsigned long at = argc >= 3 ? strtoul(argv[2], &end, 0) : 0;
        bool at_ok = argc >= 3 && *end == 0 && at < size_;
        if (argc >= 3 && argc <= 4 && strcmp(argv[1], "read") == 0 && at_ok) {
            unsigned long count = argc == 4 ? strtoul(argv[3], &end, 0) : 1;
            if (count > size_ - at || count > 1024) {
                count = size_ - at < 1024 ? size_ - at : 1024;
            }
            sim_reply_printf(reply, "%s", sim_hex(memory_.data() + at, count).c_str());
            return true;
        }
        std::string bytes;
        if (argc == 4 && strcmp(argv[1], "write") == 0 && at_ok && sim_parse_hex(argv[3], &bytes) &&
            bytes.size() <= size_ - at) {
            memcpy(memory_.data() + at, bytes.data(), bytes.size());
            return true;
        }
        sim_reply_printf(reply, "usage: part %s [read ADDR [COUNT] | write ADDR HEX]", name.c_str());
        return false;
    }

    std::string carry() override { return memory_.carry(); }
    void resume(const std::string &text) override { memory_.resume(text); }

private:
    enum class phase_t { idle, address_high, address_low, data };

    void drop_latch() { latched_.assign(page_, false); }

    sim_memory_store_t memory_;
    uint32_t size_ = 4096;
    uint32_t page_ = 32;
    k_ticks_t write_ticks_ = 50;
    k_ticks_t busy_until_ = 0;
    phase_t phase_ = phase_t::idle;
    uint8_t address_high_ = 0;
    uint16_t pointer_ = 0;
    std::vector<uint8_t> latch_;
    std::vector<bool> latched_;
};

} // namespace

SIM_PART_KIND_DEFINE(eeprom_kind, "eeprom", eeprom_part_t);
