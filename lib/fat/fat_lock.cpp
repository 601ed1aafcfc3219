// The table of open files of a volume. Without it a file could be removed, renamed or
// truncated under a FIL that still writes it back on close: its entry, or the chain it
// writes into, would by then belong to another file.

#include "lib/fat/fat_internal.h"

namespace fat {

namespace {

constexpr WORD kWriter = 0x100;

FATLOCK *find(FATFS *fs, LBA_t sect, UINT ofs) {
    for (FATLOCK &l : fs->locks) {
        if (l.sect == sect && l.ofs == ofs) return &l;
    }
    return nullptr;
}

}  // namespace

FRESULT check_lock(const DIR *dp, Access access) {
    FATFS *fs = dp->obj.fs;
    const FATLOCK *l = find(fs, dp->sect, dp->dptr % FF_SS);
    if (l) {
        return access == Access::kRead && l->ctr != kWriter ? FR_OK : FR_LOCKED;
    }
    return access == Access::kRemove ? FR_OK : check_lock_room(fs);
}

FRESULT check_lock_room(FATFS *fs) { return find(fs, 0, 0) ? FR_OK : FR_TOO_MANY_OPEN_FILES; }

void add_lock(FIL *fp, bool writer) {
    FATFS *fs = fp->obj.fs;
    FATLOCK *l = find(fs, fp->dir_sect, fp->dir_ofs);
    if (!l) {
        l = find(fs, 0, 0);
        l->sect = fp->dir_sect;
        l->ofs = WORD(fp->dir_ofs);
        l->ctr = 0;
    }
    l->ctr = writer ? kWriter : WORD(l->ctr + 1);
}

void drop_lock(FIL *fp) {
    FATLOCK *l = find(fp->obj.fs, fp->dir_sect, fp->dir_ofs);
    if (!l) return;
    if (l->ctr == kWriter || l->ctr <= 1) {
        *l = FATLOCK{};
    } else {
        l->ctr--;
    }
}

void clear_locks(FATFS *fs) {
    for (FATLOCK &l : fs->locks) l = FATLOCK{};
}

}  // namespace fat
