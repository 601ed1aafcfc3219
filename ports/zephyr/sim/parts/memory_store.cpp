// Storage parts' memory: a file mapped in place, or an anonymous memory file whose descriptor a
// reset's re-execution keeps.

#include "ports/zephyr/sim/parts/memory_store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ports/zephyr/sim/wiring.h"

namespace {
constexpr uint8_t erased = 0xff;

// Fills the file with erased bytes up to size.
bool fill_to(int fd, size_t size) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return false;
    }
    if ((size_t)st.st_size >= size) {
        return true;
    }
    // Only the missing tail is written, so existing contents stay: a 1000-byte file for a
    // 4096-byte part gets 3096 erased bytes from offset 1000. A longer file is left alone. The
    // file must reach size before it is mapped, since touching mapped pages beyond its end raises
    // SIGBUS.
    std::vector<uint8_t> fill(size - (size_t)st.st_size, erased);
    return pwrite(fd, fill.data(), fill.size(), st.st_size) == (ssize_t)fill.size();
}
} // namespace

sim_memory_store_t::~sim_memory_store_t() {
    if (data_ != nullptr) {
        munmap(data_, size_);
    }
}

// Members change only on success, so after a failure the caller still owns fd. MAP_SHARED sends
// writes to the file behind fd, which lets the contents outlive this mapping.
bool sim_memory_store_t::map(int fd, size_t size) {
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        return false;
    }
    fd_ = fd;
    data_ = (uint8_t *)p;
    size_ = size;
    return true;
}

void sim_memory_store_t::read_file_field(sim_fields_t &fields, size_t size) {
    if (!fields.has("file")) {
        return;
    }
    std::string error;
    if (!open_file(fields.output_path("file", ""), size, &error)) {
        fields.fail("file", error);
    }
}

bool sim_memory_store_t::open_file(const std::string &path, size_t size, std::string *error) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        close(fd);
        *error = "'" + path + "' is not a regular file";
        return false;
    }
    if (fd < 0 || !fill_to(fd, size) || !map(fd, size)) {
        *error = "cannot use '" + path + "': " + strerror(errno);
        // Closed only after the message is built, because close may overwrite errno.
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    file_ = true;
    return true;
}

void sim_memory_store_t::start(size_t size) {
    // Already mapped by open_file or resume, so resume has to come before start for carried memory
    // to be kept.
    if (data_ != nullptr) {
        return;
    }
    int fd = memfd_create("lodestone-part", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)size) != 0 || !map(fd, size)) {
        abort(); // the host is out of memory
    }
    // ftruncate extends with zeros, but an erased part reads 0xff.
    memset(data_, erased, size);
}

std::string sim_memory_store_t::carry() {
    if (file_ || fd_ < 0) {
        return "";
    }
    // Clearing close-on-exec keeps the descriptor open under the same number across an exec, so
    // the number alone is enough for resume to find the memory.
    fcntl(fd_, F_SETFD, 0);
    return std::to_string(fd_);
}

void sim_memory_store_t::resume(const std::string &text) {
    char *end = nullptr;
    long fd = strtol(text.c_str(), &end, 10);
    // Empty text, as carry gives for a file, parses no digits and ends here.
    if (file_ || end == text.c_str() || fd < 0) {
        return;
    }
    struct stat st;
    // The length comes from the descriptor itself. If either call fails, data_ stays null and
    // start makes fresh memory.
    if (fstat((int)fd, &st) == 0 && map((int)fd, (size_t)st.st_size)) {
        fcntl((int)fd, F_SETFD, FD_CLOEXEC);
    }
}
