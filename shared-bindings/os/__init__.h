// The os module: file functions over the virtual file system, the board's identity and its
// random source.
#pragma once

#include "py/obj.h"

// Absolute form of path against the current directory, normalised only when it holds "..".
const char *common_hal_os_path_abspath(const char *path);

void common_hal_os_chdir(const char *path);
kt_obj_t common_hal_os_getcwd(void);
kt_obj_t common_hal_os_listdir(const char *path);
void common_hal_os_mkdir(const char *path);
void common_hal_os_remove(const char *path);
void common_hal_os_rename(const char *old_path, const char *new_path);
void common_hal_os_rmdir(const char *path);
kt_obj_t common_hal_os_stat(const char *path);
kt_obj_t common_hal_os_statvfs(const char *path);
void common_hal_os_utime(const char *path, kt_obj_t times);
void common_hal_os_sync(void);

// The port's part: n bytes from the secure random source (false when it fails), and the
// texts of uname().
bool common_hal_os_urandom(uint8_t *buffer, size_t length);
struct os_uname_texts_t {
    const char *sysname, *nodename, *release, *version, *machine;
};
extern const os_uname_texts_t common_hal_os_uname_texts;
