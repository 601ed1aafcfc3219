// The file reader. Until the virtual file system exists this stands in for it on the host:
// the whole file is read into a heap buffer that a memory reader then serves.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "py/misc.h"
#include "py/objexcept.h"
#include "py/reader.h"

// The board's error numbers for what opening a file can report.
static int board_errno(int host_errno) {
    switch (host_errno) {
        case ENOENT:
        case ENOTDIR:
            return 2; // ENOENT
        case EACCES:
            return 13;
        case EISDIR:
            return 21;
        default:
            return 5; // EIO
    }
}

void kt_reader_new_file(kt_reader_t *reader, qstr filename) {
    int fd = open(qstr_str(filename), O_RDONLY);
    if (fd < 0) {
        kt_raise_OSError(board_errno(errno));
    }
    struct stat st;
    int err = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (err != 0) {
        close(fd);
        kt_raise_OSError(board_errno(err));
    }
    size_t alloc = (size_t)st.st_size + 1; // never 0, so the buffer is always freed on close
    uint8_t *buf = (uint8_t *)m_malloc_maybe_without_collect(alloc);
    if (buf == nullptr) {
        close(fd);
        m_malloc_fail(alloc);
    }
    size_t len = 0;
    while (len < (size_t)st.st_size) {
        ssize_t n = read(fd, buf + len, (size_t)st.st_size - len);
        if (n <= 0) {
            break; // a file that shrank while being read ends early
        }
        len += (size_t)n;
    }
    close(fd);
    kt_reader_new_mem(reader, buf, len, alloc);
}
