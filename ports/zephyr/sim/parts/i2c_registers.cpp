// A generic register file on an I2C bus, as most sensors and expanders lay theirs out: the
// first byte of a write sets the register pointer, further bytes are stored from there, reads
// run on from the pointer; the pointer wraps at the end. It answers at any address, so it also
// stands in for parts without a model of their own.
//
// Fields: bus, address (0x00-0x7f, required), size (registers, 1-256, default 256),
// values (a list of {at: REGISTER, bytes: "HEX"}).
// Commands: part NAME [get REG [COUNT] | set REG HEX].

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ports/zephyr/sim/hex_text.h"
#include "ports/zephyr/sim/parts/i2c_device_base.h"

namespace {

class registers_part_t : public sim_i2c_part_t {
public:
    void read(sim_fields_t &fields) override {
        if (!fields.has("address")) {
            fields.fail(nullptr, "needs the field 'address'");
        }
        read_bus(fields, 0, 0x00, 0x7f);
        size_ = (int)fields.integer("size", 1, 256, 256);
        if (!fields.has("values")) {
            return;
        }
        fields.each("values", "value", [this](sim_fields_t &item) {
            if (!item.has("at")) {
                item.fail(nullptr, "needs the field 'at'");
            }
            int at = (int)item.integer("at", 0, size_ - 1, 0);
            std::string bytes;
            std::string text = item.text("bytes");
            if (!sim_parse_hex(text.c_str(), &bytes) || at + bytes.size() > (size_t)size_) {
                item.fail("bytes", "'bytes' must be hex bytes that fit the registers, not '" + text + "'");
            }
            memcpy(&regs_[at], bytes.data(), bytes.size());
        });
    }

    bool addressed(bool) override {
        first_ = true;
        return true;
    }

    bool write(uint8_t byte) override {
        if (first_) {
            pointer_ = byte % size_;
            first_ = false;
        } else {
            regs_[pointer_] = byte;
            pointer_ = (pointer_ + 1) % size_;
        }
        return true;
    }

    uint8_t read() override {
        uint8_t value = regs_[pointer_];
        pointer_ = (pointer_ + 1) % size_;
        return value;
    }

    bool command(int argc, char **argv, sim_reply_t *reply) override {
        sim_i2c_guard_t guard;
        if (argc == 1) {
            sim_reply_printf(reply, "registers %d at %s", size_, where().c_str());
            return true;
        }
        char *end = nullptr;
        long at = argc >= 3 ? strtol(argv[2], &end, 0) : -1;
        bool at_ok = argc >= 3 && *end == 0 && at >= 0 && at < size_;
        if ((argc == 3 || argc == 4) && strcmp(argv[1], "get") == 0 && at_ok) {
            long count = argc == 4 ? strtol(argv[3], &end, 0) : 1;
            count = count < 1 ? 1 : count > size_ - at ? size_ - at : count;
            sim_reply_printf(reply, "%s", sim_hex(&regs_[at], (size_t)count).c_str());
            return true;
        }
        std::string bytes;
        if (argc == 4 && strcmp(argv[1], "set") == 0 && at_ok && sim_parse_hex(argv[3], &bytes) &&
            at + bytes.size() <= (size_t)size_) {
            memcpy(&regs_[at], bytes.data(), bytes.size());
            return true;
        }
        sim_reply_printf(reply, "usage: part %s [get REG [COUNT] | set REG HEX]", name.c_str());
        return false;
    }

private:
    uint8_t regs_[256] = {};
    int size_ = 256;
    int pointer_ = 0;
    bool first_ = true;
};

} // namespace

SIM_PART_KIND_DEFINE(registers_kind, "registers", registers_part_t);
