// The board's error numbers that the file system reports (they differ from the host's).
#pragma once

enum : int {
    KT_VFS_EPERM = 1,
    KT_VFS_ENOENT = 2,
    KT_VFS_EIO = 5,
    KT_VFS_ENOMEM = 12,
    KT_VFS_EACCES = 13,
    KT_VFS_EBUSY = 16,
    KT_VFS_EEXIST = 17,
    KT_VFS_ENODEV = 19,
    KT_VFS_ENOTDIR = 20,
    KT_VFS_EISDIR = 21,
    KT_VFS_EINVAL = 22,
    KT_VFS_EMFILE = 24,
    KT_VFS_ENOSPC = 28,
    KT_VFS_EROFS = 30,
};
