// The simulated NOR flash and the flash map over it. The area's bytes live in a mapped host
// file, so every completed program or erase is in the file at once, as it would be in the chip,
// and whatever the firmware still holds in RAM is lost when the process ends.

#include "ports/zephyr/sim/flash_sim.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lib/rtos/os_errno.h"
#include "lib/rtos/printk.h"
#include "ports/zephyr/sim/flash_map.h"

// Emulates a NOR flash area on a shared mapping of an image file, which is mapped on first use.
// Reads, writes and erases check their range, take the lock and pass a common gate that may refuse
// them; then they work on the mapped bytes, where programming only clears bits and erasing only
// sets them. Controls under the same lock inject failures, plan a power cut and choose how much of
// the cut operation takes place. The write observer and the power-cut hook run with the lock
// released, the violation hook with it held.
#define FLASH_SIM_ERASED (0xFF)

namespace {

int flash_device_init(const device *) { return 0; }

} // namespace

DEVICE_DEFINE(lodestone_flash_device, "flexspi-nor", flash_device_init, nullptr, nullptr, nullptr);

namespace {

// Its address serves as the handle: read, write and erase refuse any other pointer.
constinit const flash_area drive_area = {LODESTONE_FLASH_AREA_ID, LODESTONE_FLASH_AREA_OFFSET,
                                         LODESTONE_FLASH_AREA_SIZE, &lodestone_flash_device, "lodestone"};

// Everything below is guarded by `lock`: the firmware's threads and the control channel meet here.
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
const char *image_path = FLASH_SIM_DEFAULT_IMAGE;
// Null until the first successful mapping and again after a close.
uint8_t *image = nullptr;
// Operations of each kind still to be refused.
uint32_t fail_next[FLASH_SIM_OP_COUNT];
uint32_t writes_until_cut = 0; // 0: no cut planned
// Once set, every read, program and erase fails until power is restored.
bool power_cut = false;
// Decides whether a violation is also returned as an error; it is counted either way.
bool strict = true;
flash_sim_tear_t tear = FLASH_SIM_TEAR_HALF;
uint32_t tear_random = 1; // xorshift state
flash_sim_write_observer_t write_observer = nullptr;
flash_sim_stats_t stats;
uint32_t page_erases[FLASH_SIM_PAGE_COUNT];

// Holds the lock for a scope. Helpers such as map_image and program expect it held already, and a
// function that makes a guard must not be called under another, since the mutex is not recursive.
struct guard {
    guard() { pthread_mutex_lock(&lock); }
    ~guard() { pthread_mutex_unlock(&lock); }
};

// Grows a short image with erased bytes; a longer one is refused rather than cut.
bool fill_to_area_size(int fd, off_t size, char *error, size_t error_size) {
    if (size > (off_t)LODESTONE_FLASH_AREA_SIZE) {
        snprintf(error, error_size, "the flash image %s is larger than the flash (%lld bytes; the flash holds %u)",
                 image_path, (long long)size, (unsigned)LODESTONE_FLASH_AREA_SIZE);
        return false;
    }
    static uint8_t erased[LODESTONE_FLASH_PAGE_SIZE];
    memset(erased, FLASH_SIM_ERASED, sizeof erased);
    while (size < (off_t)LODESTONE_FLASH_AREA_SIZE) {
        size_t n = sizeof erased;
        // Shortens the last write when the file does not end on a page boundary: with 0x7F7F00
        // bytes present, only 0x100 are added.
        if ((off_t)n > (off_t)LODESTONE_FLASH_AREA_SIZE - size) {
            n = (size_t)((off_t)LODESTONE_FLASH_AREA_SIZE - size);
        }
        ssize_t done = pwrite(fd, erased, n, size);
        if (done <= 0) {
            snprintf(error, error_size, "cannot write the flash image %s: %s", image_path,
                     done < 0 ? strerror(errno) : "nothing written");
            return false;
        }
        // A write may be short, so progress follows what was really written.
        size += done;
    }
    return true;
}

bool map_image(char *error, size_t error_size) {
    if (image != nullptr) {
        return true;
    }
    // Asked before the open, which creates a missing file; it only chooses the wording of the
    // error.
    bool existed = access(image_path, F_OK) == 0;
    int fd = open(image_path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        const char *what = !existed ? "create" : errno == EACCES || errno == EROFS || errno == EPERM ? "write" : "open";
        snprintf(error, error_size, "cannot %s the flash image %s: %s", what, image_path, strerror(errno));
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        snprintf(error, error_size, "cannot open the flash image %s: it is not a regular file", image_path);
        close(fd);
        return false;
    }
    if (!fill_to_area_size(fd, st.st_size, error, error_size)) {
        close(fd);
        return false;
    }
    // MAP_SHARED carries stores through to the file, and the mapping outlives the descriptor
    // closed next.
    void *mapped = mmap(nullptr, LODESTONE_FLASH_AREA_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED) {
        snprintf(error, error_size, "cannot map the flash image %s: %s", image_path, strerror(errno));
        return false;
    }
    image = (uint8_t *)mapped;
    return true;
}

// For callers with no error buffer: the reason goes to the console instead.
bool map_image() {
    char error[512];
    if (!map_image(error, sizeof error)) {
        printk("%s\n", error);
        return false;
    }
    return true;
}

bool in_area(off_t off, size_t len) {
    // Subtracting avoids the overflow that off + len could have. An empty range at the very end is
    // accepted.
    return off >= 0 && (size_t)off <= LODESTONE_FLASH_AREA_SIZE && len <= LODESTONE_FLASH_AREA_SIZE - (size_t)off;
}

// The common gate of every operation: a mapped image, power, and an injected failure.
int begin_operation(flash_sim_op_t op) {
    // Tested before the injected failures, so operations refused for lack of power do not use
    // those up. A refused operation also reaches neither the statistics nor the countdown to a
    // cut.
    if (!map_image() || power_cut) {
        return -OS_EIO;
    }
    if (fail_next[op] > 0) {
        fail_next[op]--;
        return -OS_EIO;
    }
    return 0;
}

// Counts a program or erase towards a planned cut; true when this operation meets it.
bool meets_power_cut(flash_sim_op_t op, off_t off, size_t len) {
    // The observer is called before the countdown, so a cut it plans with a count of 1 hits this
    // very operation.
    if (write_observer != nullptr) {
        // Unlocked, so that the observer may use the controls (plan a cut, fail what comes next).
        flash_sim_write_observer_t observer = write_observer;
        pthread_mutex_unlock(&lock);
        observer(op, (uint32_t)off, (uint32_t)len);
        pthread_mutex_lock(&lock);
    }
    if (writes_until_cut == 0) {
        return false;
    }
    // With 3 planned, two operations complete and the third is torn.
    if (--writes_until_cut > 0) {
        return false;
    }
    power_cut = true;
    return true;
}

// Called after program or erase has changed the bytes, so the hook finds the torn state in the
// image. The lock is released because the hook may use the controls or never return.
void after_cut() {
    if (power_cut && flash_sim_host_power_cut != nullptr) {
        pthread_mutex_unlock(&lock);
        flash_sim_host_power_cut();
        pthread_mutex_lock(&lock);
    }
}

// A zero state would stay zero for ever, so the seed must not be zero.
uint32_t next_random() {
    tear_random ^= tear_random << 13;
    tear_random ^= tear_random >> 17;
    tear_random ^= tear_random << 5;
    return tear_random;
}

// How much of an operation of `len` bytes happens: bytes before `done` fully, bytes before
// `partial_end` in part, the rest not at all.
struct reach_t {
    size_t done;
    size_t partial_end;
};

// An operation that is not torn reaches its full length. The default tear stops cleanly halfway:
// of 256 bytes the first 128 are done.
reach_t reach_of(size_t len, bool torn) {
    if (!torn || tear == FLASH_SIM_TEAR_ALL) {
        return {len, len};
    }
    switch (tear) {
        case FLASH_SIM_TEAR_NOTHING:
            return {0, 0};
        case FLASH_SIM_TEAR_RANDOM: {
            // About half the time every byte is reached with random bits. Otherwise there is one
            // stopping point: for 256 bytes a draw of 1000 gives 232, so bytes 0 to 231 are
            // complete, byte 232 is partial and the rest untouched. The length test also keeps
            // zero out of the remainder below.
            if (len == 0 || (next_random() & 1) != 0) {
                return {0, len};
            }
            size_t stop = next_random() % len;
            return {stop, stop + 1};
        }
        default:
            return {len / 2, len / 2};
    }
}

// The bits of byte i that the operation gets to change.
uint8_t bits_reached(const reach_t &reach, size_t i) {
    if (i < reach.done) {
        return 0xFF;
    }
    return i < reach.partial_end ? (uint8_t)next_random() : 0x00;
}

int program(off_t off, const uint8_t *src, size_t len) {
    bool torn = meets_power_cut(FLASH_SIM_PROGRAM, off, len);
    reach_t reach = reach_of(len, torn);
    bool violation = false;
    uint8_t *dst = image + off;
    for (size_t i = 0; i < reach.partial_end; i++) {
        // Programming a byte twice without an erase is a violation even if it would only clear
        // more bits. Writing 0xFF is exempt, as it changes nothing.
        if (dst[i] != FLASH_SIM_ERASED && src[i] != FLASH_SIM_ERASED) {
            violation = true;
        }
        // Bits not reached are masked to 1 and keep their value. With 0xFF stored, 0x0F to write
        // and 0x3C reached, the operand is 0x0F | 0xC3 = 0xCF, so only bits 4 and 5 are cleared.
        dst[i] &= (uint8_t)(src[i] | ~bits_reached(reach, i));
    }
    stats.programs++;
    // A torn operation is counted too, with the bytes it reached.
    stats.bytes_programmed += reach.partial_end;
    if (violation) {
        stats.program_violations++;
        if (flash_sim_host_violation != nullptr) {
            // The lock is held here, so the hook must not call anything that takes it.
            flash_sim_host_violation((uint32_t)off);
        }
    }
    if (torn) {
        return -OS_EIO;
    }
    // In strict mode the error comes after the bytes have changed; nothing is rolled back.
    return violation && strict ? -OS_EIO : 0;
}

int erase(off_t off, size_t len) {
    bool torn = meets_power_cut(FLASH_SIM_ERASE, off, len);
    reach_t reach = reach_of(len, torn);
    for (size_t i = 0; i < reach.partial_end; i++) {
        // Setting just the bits reached leaves a torn erase with a mix of old and erased data.
        image[off + (off_t)i] |= bits_reached(reach, i);
    }
    // Every page in the range gets a count, even one that a torn erase did not reach. Offset 4096
    // with length 8192 counts pages 1 and 2.
    for (size_t page = (size_t)off / LODESTONE_FLASH_PAGE_SIZE; page * LODESTONE_FLASH_PAGE_SIZE < (size_t)off + len;
         page++) {
        page_erases[page]++;
    }
    stats.erases++;
    return torn ? -OS_EIO : 0;
}

} // namespace

// ---- The flash map ---------------------------------------------------------------------------

int flash_area_open(uint8_t id, const flash_area **fa) {
    if (id != LODESTONE_FLASH_AREA_ID) {
        return -OS_ENOENT;
    }
    if (!device_is_ready(&lodestone_flash_device)) {
        return -OS_ENODEV;
    }
    guard g;
    if (!map_image()) {
        return -OS_EIO;
    }
    *fa = &drive_area;
    return 0;
}

void flash_area_close(const flash_area *) {}

int flash_area_read(const flash_area *fa, off_t off, void *dst, size_t len) {
    if (fa != &drive_area || !in_area(off, len)) {
        return -OS_EINVAL;
    }
    guard g;
    int rc = begin_operation(FLASH_SIM_READ);
    if (rc == 0) {
        memcpy(dst, image + off, len);
        stats.reads++;
    }
    return rc;
}

int flash_area_write(const flash_area *fa, off_t off, const void *src, size_t len) {
    if (fa != &drive_area || !in_area(off, len)) {
        return -OS_EINVAL;
    }
    guard g;
    int rc = begin_operation(FLASH_SIM_PROGRAM);
    if (rc == 0) {
        rc = program(off, (const uint8_t *)src, len);
        // Must follow the operation while the guard is still in scope, because it releases and
        // retakes the lock.
        after_cut();
    }
    return rc;
}

int flash_area_erase(const flash_area *fa, off_t off, size_t len) {
    // Aligning within the area also aligns on the device, since the area starts at 0x8000, a
    // multiple of the page size.
    if (fa != &drive_area || !in_area(off, len) || off % LODESTONE_FLASH_PAGE_SIZE != 0 ||
        len % LODESTONE_FLASH_PAGE_SIZE != 0) {
        return -OS_EINVAL;
    }
    guard g;
    int rc = begin_operation(FLASH_SIM_ERASE);
    if (rc == 0) {
        rc = erase(off, len);
        after_cut();
    }
    return rc;
}

uint8_t flash_area_erased_val(const flash_area *) { return FLASH_SIM_ERASED; }

const device *flash_area_get_device(const flash_area *fa) { return fa->fa_dev; }

int flash_get_page_info_by_offs(const device *dev, off_t offset, flash_pages_info *info) {
    // Offsets here count from the start of the device, not of the area. Offset 0x8000 is page 8
    // here but page 0 in the erase counts.
    off_t device_size = LODESTONE_FLASH_AREA_OFFSET + (off_t)LODESTONE_FLASH_AREA_SIZE;
    if (dev != &lodestone_flash_device || offset < 0 || offset >= device_size) {
        return -OS_EINVAL;
    }
    info->index = (uint32_t)(offset / LODESTONE_FLASH_PAGE_SIZE);
    info->start_offset = (off_t)info->index * LODESTONE_FLASH_PAGE_SIZE;
    info->size = LODESTONE_FLASH_PAGE_SIZE;
    return 0;
}

// ---- Simulation controls -----------------------------------------------------------------------

bool flash_sim_open_image(char *error, size_t error_size) {
    guard g;
    return map_image(error, error_size);
}

bool flash_sim_image_is_blank(void) {
    guard g;
    if (!map_image()) {
        return true;
    }
    for (size_t i = 0; i < LODESTONE_FLASH_AREA_SIZE; i++) {
        if (image[i] != FLASH_SIM_ERASED) {
            return false;
        }
    }
    return true;
}

bool flash_sim_save_image(const char *path) {
    guard g;
    if (!map_image()) {
        return false;
    }
    // O_EXCL makes an existing file an error, so an earlier copy is never overwritten.
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    for (size_t at = 0; ok && at < LODESTONE_FLASH_AREA_SIZE;) {
        ssize_t n = write(fd, image + at, LODESTONE_FLASH_AREA_SIZE - at);
        ok = n > 0;
        at += ok ? (size_t)n : 0;
    }
    // close comes first in the expression so that it runs even after a failed write; its own
    // failure also spoils the copy, which is then removed.
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(path);
    }
    return ok;
}

// The pointer is used outside the lock and is valid only until the image is closed.
const uint8_t *flash_sim_image_bytes(void) {
    guard g;
    return map_image() ? image : nullptr;
}

void flash_sim_set_image_path(const char *path) {
    guard g;
    // Keeps the pointer and not a copy, so the string must outlive its use. An image already
    // mapped stays in use until it is closed.
    image_path = path;
}

const char *flash_sim_image_path(void) { return image_path; }

// The next operation maps the image again. Statistics, planned faults and a power cut carry over.
void flash_sim_close(void) {
    guard g;
    if (image != nullptr) {
        munmap(image, LODESTONE_FLASH_AREA_SIZE);
        image = nullptr;
    }
}

void flash_sim_fail_next(flash_sim_op_t op, uint32_t count) {
    guard g;
    // Replaces any count still pending; 0 cancels it.
    fail_next[op] = count;
}

void flash_sim_cut_power_after(uint32_t writes) {
    guard g;
    writes_until_cut = writes;
}

bool flash_sim_power_is_cut(void) {
    guard g;
    return power_cut;
}

// Also drops a cut still planned, but leaves injected failures pending.
void flash_sim_restore_power(void) {
    guard g;
    power_cut = false;
    writes_until_cut = 0;
}

void flash_sim_set_write_observer(flash_sim_write_observer_t observer) {
    guard g;
    write_observer = observer;
}

void flash_sim_set_tear(flash_sim_tear_t how, uint32_t seed) {
    guard g;
    tear = how;
    // Replaces a zero seed, on which the generator would stick.
    tear_random = seed != 0 ? seed : 1;
}

void flash_sim_set_strict(bool on) {
    guard g;
    strict = on;
}

flash_sim_stats_t flash_sim_stats(void) {
    guard g;
    return stats;
}

uint32_t flash_sim_page_erase_count(uint32_t page) {
    guard g;
    // Pages are numbered within the area; a number past its end reads as 0.
    return page < FLASH_SIM_PAGE_COUNT ? page_erases[page] : 0;
}

void flash_sim_reset_stats(void) {
    guard g;
    stats = flash_sim_stats_t();
    memset(page_erases, 0, sizeof page_erases);
}
