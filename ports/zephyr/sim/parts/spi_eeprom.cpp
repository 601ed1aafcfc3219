// A 25xx-class SPI EEPROM (25LC256: 32 KiB, 64-byte pages, two address bytes), in SPI modes 0
// and 3. As its datasheet has it: instructions READ (0x03), WRITE (0x02), WREN (0x06), WRDI
// (0x04), RDSR (0x05) and WRSR (0x01); a write needs the write-enable latch, which WREN sets
// once chip select goes high; data bytes fill the page buffer, wrapping within the page, and
// chip select going high starts the write cycle, after which the latch is clear; during the
// cycle only RDSR is heard, its WIP bit set; reads run on and wrap at the end; the block
// protection bits keep the upper quarter, half or all of the memory from writes. The memory can
// live in a file.
//
// Fields: bus, cs, cs_active, size (32768), page (64), write_time (5 ms), file.
// Commands: part NAME [read ADDR [COUNT] | write ADDR HEX]. Events: {written, length}.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/rtos/sim_clock.h"
#include "ports/zephyr/sim/hex_text.h"
#include "ports/zephyr/sim/parts/memory_store.h"
#include "ports/zephyr/sim/parts/spi_device_base.h"

namespace {

enum : uint8_t { op_wrsr = 0x01, op_write = 0x02, op_read = 0x03, op_wrdi = 0x04, op_rdsr = 0x05, op_wren = 0x06 };
enum : uint8_t { status_wip = 0x01, status_wel = 0x02, status_bp = 0x0c, status_wpen = 0x80 };

class spi_eeprom_part_t : public sim_spi_part_t {
public:
    void read(sim_fields_t &fields) override {
        read_bus(fields, false);
        size_ = 1024u << fields.choice("size", {"1024", "2048", "4096", "8192", "16384", "32768", "65536"}, 5);
        page_ = 16u << fields.choice("page", {"16", "32", "64", "128"}, 2);
        write_ticks_ = fields.has("write_time") ? fields.duration("write_time") : 50;
        memory_.read_file_field(fields, size_);
        latch_.assign(page_, 0);
        latched_.assign(page_, false);
    }

    void start(bool first_boot) override {
        memory_.start(size_);
        sim_spi_part_t::start(first_boot);
    }

    void select(bool active) override {
        if (active) {
            phase_ = phase_t::instruction;
            return;
        }
        finish_instruction();
        phase_ = phase_t::idle;
    }

    uint32_t exchange(uint32_t mosi, const sim_spi_frame_t &frame) override {
        bool mode_ok = frame.bits == 8 && ((frame.operation & SPI_MODE_CPOL) != 0) == ((frame.operation & SPI_MODE_CPHA) != 0);
        if (!mode_ok) {
            phase_ = phase_t::ignoring; // it samples on the wrong edges: nothing it hears makes sense
            return 0xff;
        }
        uint8_t byte = (uint8_t)mosi;
        switch (phase_) {
        case phase_t::instruction:
            begin_instruction(byte);
            return 0xff;
        case phase_t::address_high:
            address_ = (uint32_t)byte << 8;
            phase_ = phase_t::address_low;
            return 0xff;
        case phase_t::address_low:
            address_ = (address_ | byte) & (size_ - 1);
            phase_ = instruction_ == op_read ? phase_t::reading : phase_t::writing;
            return 0xff;
        case phase_t::reading: {
            uint8_t value = memory_.data()[address_];
            address_ = (address_ + 1) & (size_ - 1);
            return value;
        }
        case phase_t::writing: {
            uint32_t offset = address_ & (page_ - 1);
            latch_[offset] = byte;
            latched_[offset] = true;
            address_ = (address_ & ~(page_ - 1)) | ((offset + 1) & (page_ - 1));
            return 0xff;
        }
        case phase_t::status_read:
            return status();
        case phase_t::status_write:
            new_status_ = byte;
            phase_ = phase_t::ignoring;
            return 0xff;
        default:
            return 0xff;
        }
    }

    bool command(int argc, char **argv, sim_reply_t *reply) override {
        sim_spi_guard_t guard;
        if (argc == 1) {
            sim_reply_printf(reply, "spi_eeprom %u bytes at %s status 0x%02x", (unsigned)size_, where().c_str(), status());
            return true;
        }
        char *end = nullptr;
        unsigned long at = argc >= 3 ? strtoul(argv[2], &end, 0) : 0;
        bool at_ok = argc >= 3 && *end == 0 && at < size_;
        if ((argc == 3 || argc == 4) && strcmp(argv[1], "read") == 0 && at_ok) {
            unsigned long count = argc == 4 ? strtoul(argv[3], &end, 0) : 1;
            count = count > size_ - at ? size_ - at : count > 1024 ? 1024 : count;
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
    enum class phase_t { idle, instruction, address_high, address_low, reading, writing, status_read, status_write, ignoring };

    bool busy() const { return sim_clock_peek() < busy_until_; }
    uint8_t status() const { return (uint8_t)(status_ | (busy() ? status_wip : 0)); }

    void begin_instruction(uint8_t op) {
        instruction_ = op;
        phase_ = phase_t::ignoring;
        if (busy() && op != op_rdsr) {
            return;
        }
        bool enabled = (status_ & status_wel) != 0;
        if (op == op_read || (op == op_write && enabled)) {
            latched_.assign(page_, false);
            phase_ = phase_t::address_high;
        } else if (op == op_rdsr) {
            phase_ = phase_t::status_read;
        } else if (op == op_wrsr && enabled) {
            new_status_ = -1;
            phase_ = phase_t::status_write;
        }
    }

    // Chip select went high: what the instruction does then.
    void finish_instruction() {
        if (phase_ == phase_t::idle || busy()) {
            return;
        }
        switch (instruction_) {
        case op_wren:
            status_ |= status_wel;
            break;
        case op_wrdi:
            status_ &= (uint8_t)~status_wel;
            break;
        case op_write:
            if (phase_ == phase_t::writing) {
                commit_page();
            }
            break;
        case op_wrsr:
            if (new_status_ >= 0) {
                status_ = (uint8_t)((status_ & ~(status_bp | status_wpen)) | (new_status_ & (status_bp | status_wpen)));
                start_write_cycle();
            }
            break;
        default:
            break;
        }
    }

    // The first protected address (size_ when none is).
    uint32_t protected_from() const {
        switch ((status_ & status_bp) >> 2) {
        case 1:
            return size_ - size_ / 4;
        case 2:
            return size_ / 2;
        case 3:
            return 0;
        default:
            return size_;
        }
    }

    void commit_page() {
        uint32_t base = address_ & ~(page_ - 1);
        size_t written = 0;
        for (uint32_t i = 0; i < page_; i++) {
            if (latched_[i] && base + i < protected_from()) {
                memory_.data()[base + i] = latch_[i];
                written++;
            }
        }
        start_write_cycle();
        sim_event_t event;
        sim_part_event_begin(&event, this);
        sim_event_add_int(&event, "written", base);
        sim_event_add_int(&event, "length", (int64_t)written);
        sim_event_emit(&event);
    }

    void start_write_cycle() {
        status_ &= (uint8_t)~status_wel;
        busy_until_ = sim_clock_peek() + write_ticks_;
    }

    sim_memory_store_t memory_;
    uint32_t size_ = 32768;
    uint32_t page_ = 64;
    k_ticks_t write_ticks_ = 50;
    k_ticks_t busy_until_ = 0;
    phase_t phase_ = phase_t::idle;
    uint8_t instruction_ = 0;
    uint8_t status_ = 0;
    int new_status_ = -1;
    uint32_t address_ = 0;
    std::vector<uint8_t> latch_;
    std::vector<bool> latched_;
};

} // namespace

SIM_PART_KIND_DEFINE(spi_eeprom_kind, "spi_eeprom", spi_eeprom_part_t);
