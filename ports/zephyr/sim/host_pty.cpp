// Pseudo-terminals of the host side, and putting things back when the host program ends.

#include "ports/zephyr/sim/host_pty.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Makes raw pseudo-terminals reachable through a symbolic link, and forks a helper that undoes
// terminal modes and links once the host program is gone.
void sim_make_raw(int fd) {
    termios mode;
    if (tcgetattr(fd, &mode) == 0) {
        cfmakeraw(&mode);
        tcsetattr(fd, TCSANOW, &mode);
    }
}

int sim_pty_open(const char *link) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        fprintf(stderr, "lodestone: cannot make a pseudo-terminal: %s\n", strerror(errno));
        return -1;
    }
    const char *slave = ptsname(master);
    int slave_fd = open(slave, O_RDWR | O_NOCTTY);
    if (slave_fd >= 0) {
        sim_make_raw(slave_fd);
        close(slave_fd);
    }
    struct stat st;
    // Only an old symbolic link is replaced; any other file there stays and makes symlink fail.
    if (lstat(link, &st) == 0 && S_ISLNK(st.st_mode)) {
        unlink(link);
    }
    if (symlink(slave, link) != 0) {
        fprintf(stderr, "lodestone: cannot link %s to %s: %s\n", link, slave, strerror(errno));
        close(master);
        return -1;
    }
    return master;
}

void sim_restore_at_exit(const termios *saved, const char *link) {
    int ends[2];
    if (pipe(ends) != 0) {
        return;
    }
    pid_t pid = fork();
    if (pid == 0) {
        // Keeps standard input for tcsetattr and the read end; the inherited write end must close,
        // or the read below would never see end of file.
        for (int fd = 1; fd < 1024; fd++) {
            if (fd != ends[0]) {
                close(fd);
            }
        }
        char byte;
        for (;;) {
            ssize_t got = read(ends[0], &byte, 1);
            if (got == 0 || (got < 0 && errno != EINTR)) {
                break;
            }
        }
        if (saved != nullptr) {
            tcsetattr(STDIN_FILENO, TCSADRAIN, saved);
        }
        if (link != nullptr) {
            unlink(link);
        }
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(0);
    }
    close(ends[0]);
    // After a successful fork the parent leaves ends[1] open: its closing at process end is the
    // helper's signal.
    if (pid < 0) {
        close(ends[1]);
    }
}
