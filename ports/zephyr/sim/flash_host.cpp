// The simulated flash in the host program: the option naming its image, its checks at
// start-up, the copy kept before a drive that does not mount is formatted, the control
// channel's `flash` command (counters and fault injection) and the events it logs.

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/fat/fat.h"

#include "ports/zephyr/sim/board_sim.h"
#include "ports/zephyr/sim/control_channel.h"
#include "ports/zephyr/sim/event_log.h"
#include "ports/zephyr/sim/flash_sim.h"

// Connects the flash simulation to the host program. The two hooks turn a program violation and a
// power cut into log events, the cut also powering off the board. The `--flash` option hands the
// image path to the simulation, and the `flash` command parses its words and then reads the
// counters or sets a fault through the simulation's controls.
void flash_sim_host_violation(uint32_t offset) {
    sim_event_t event;
    sim_event_begin(&event, "flash");
    sim_event_add_str(&event, "op", "program_violation");
    sim_event_add_int(&event, "offset", offset);
    sim_event_emit(&event);
}

// A cut ends the board as pulling the plug would: nothing more is written.
void flash_sim_host_power_cut(void) {
    sim_event_t event;
    sim_event_begin(&event, "flash");
    sim_event_add_str(&event, "op", "power_cut");
    sim_event_emit(&event);
    // Comes after the emit, so that the log holds the cut before the board goes down.
    sim_board_power_off(0);
}

// Before the board starts: an image it cannot use ends the program with a reason (status 2)
// rather than a board that finds no drive.
void sim_flash_start(void) {
    char error[512];
    if (!flash_sim_open_image(error, sizeof error)) {
        fprintf(stderr, "lodestone: %s\n", error);
        exit(2);
    }
    const uint32_t area_blocks = LODESTONE_FLASH_AREA_SIZE / 512;
    uint32_t claimed = fat_volume_sectors(flash_sim_image_bytes());
    if (claimed > area_blocks) {
        const char *image = flash_sim_image_path();
        fprintf(stderr,
                "lodestone: the FAT volume in %s claims %u blocks, more than the flash holds (%u), so the board "
                "cannot mount it; the image is left as it is. Make an image of the drive's size with "
                "`mkfs.fat -C NEW.img %u` and copy the files onto it with `mcopy -s -i NEW.img FILES ::`, or let "
                "the board make one (--flash NEW.img) and copy them onto that.\n",
                image, (unsigned)claimed, (unsigned)area_blocks, (unsigned)(LODESTONE_DRIVE_BYTES / 1024));
        exit(2);
    }
}

// A person may want their files back from a drive the board is about to format.
bool port_drive_before_format(void) {
    if (flash_sim_image_is_blank()) {
        return true;
    }
    const char *image = flash_sim_image_path();
    char copy[4096];
    for (int n = 0; n < 1000; n++) {
        if (n == 0) {
            snprintf(copy, sizeof copy, "%s.bak", image);
        } else {
            snprintf(copy, sizeof copy, "%s.bak.%d", image, n);
        }
        if (access(copy, F_OK) == 0) {
            continue;
        }
        if (!flash_sim_save_image(copy)) {
            break;
        }
        fprintf(stderr, "lodestone: %s holds no file system the board can mount, so the board formats it afresh; "
                "what it held is saved as %s\n", image, copy);
        return true;
    }
    fprintf(stderr, "lodestone: %s holds no file system the board can mount, and no copy of it could be saved: "
            "it is left as it is\n", image);
    return false;
}

namespace {

bool apply_flash(const char *value) {
    if (value[0] == 0) {
        return false;
    }
    // The simulation keeps this pointer, so the option's text must stay valid as long as the path
    // is in use.
    flash_sim_set_image_path(value);
    return true;
}

SIM_OPTION_DEFINE(option_flash, "--flash", "IMAGE", apply_flash,
                  "the drive's flash image (default " FLASH_SIM_DEFAULT_IMAGE " here), created erased when missing");

bool parse_count(const char *text, uint32_t *value) {
    char *end = nullptr;
    unsigned long long v = strtoull(text, &end, 10);
    // Refuses text without digits, trailing characters and a leading minus, which strtoull would
    // accept and wrap. 4294967295 passes and 4294967296 does not; a refused text leaves *value
    // unchanged.
    if (end == text || *end != 0 || text[0] == '-' || v > UINT32_MAX) {
        return false;
    }
    *value = (uint32_t)v;
    return true;
}

bool parse_op(const char *text, flash_sim_op_t *op) {
    // The order must match flash_sim_op_t, since the index is cast to it: "write" is 1,
    // FLASH_SIM_PROGRAM.
    const char *const names[] = {"read", "write", "erase"};
    for (int i = 0; i < FLASH_SIM_OP_COUNT; i++) {
        if (strcmp(text, names[i]) == 0) {
            *op = (flash_sim_op_t)i;
            return true;
        }
    }
    return false;
}

bool run_flash(int argc, char **argv, sim_reply_t *reply) {
    flash_sim_op_t op;
    uint32_t count = 1;
    if (argc == 2 && strcmp(argv[1], "stats") == 0) {
        flash_sim_stats_t s = flash_sim_stats();
        sim_reply_printf(reply, "reads=%" PRIu64 " programs=%" PRIu64 " erases=%" PRIu64 " violations=%" PRIu64, s.reads,
                         s.programs, s.erases, s.program_violations);
        return true;
    }
    // The tests run left to right, so op is set before use and argv[3] is read only when present;
    // without it count stays 1. A count of 0 clears a pending failure.
    if ((argc == 3 || argc == 4) && strcmp(argv[1], "fail-next") == 0 && parse_op(argv[2], &op) &&
        (argc == 3 || parse_count(argv[3], &count))) {
        flash_sim_fail_next(op, count);
        return true;
    }
    if (argc == 3 && strcmp(argv[1], "cut-after") == 0 && parse_count(argv[2], &count)) {
        flash_sim_cut_power_after(count);
        return true;
    }
    sim_reply_printf(reply, "usage: flash stats|fail-next read|write|erase [N]|cut-after WRITES");
    return false;
}

SIM_COMMAND_DEFINE(command_flash, "flash", run_flash, "flash stats|fail-next read|write|erase [N]|cut-after WRITES");

} // namespace
