// Mounting, the metadata window, the FAT itself and cluster chains.
#include <cstring>

#include "lib/fat/fat_internal.h"

namespace fat {

namespace {

// Incremented at each successful mount and copied into the volume's id, so that validate refuses
// files and directories opened under an earlier mount.
WORD next_mount_id = 0;

// Boot-sector fields.
enum : UINT {
    BS_JmpBoot = 0, BPB_BytsPerSec = 11, BPB_SecPerClus = 13, BPB_RsvdSecCnt = 14,
    BPB_NumFATs = 16, BPB_RootEntCnt = 17, BPB_TotSec16 = 19, BPB_FATSz16 = 22,
    BPB_TotSec32 = 32, BPB_FATSz32 = 36, BPB_FSVer32 = 42, BPB_RootClus32 = 44,
    BPB_FSInfo32 = 48, BS_55AA = 510, MBR_Table = 446,
    FSI_LeadSig = 0, FSI_StrucSig = 484, FSI_Free_Count = 488, FSI_Nxt_Free = 492,
    FSI_TrailSig = 508,
};

enum class Sector { fat_boot, mbr, other, error };

// Zero has to be refused explicitly, since it passes the bit test too. mount_at divides by the
// cluster size accepted here.
bool is_pow2(UINT v) { return v && !(v & (v - 1)); }

// Reads a sector into the window and says what it looks like.
Sector check_fs(FATFS *fs, LBA_t sect) {
    fs->wflag = 0;
    fs->winsect = kNoSector;
    if (move_window(fs, sect) != FR_OK) return Sector::error;
    const BYTE *w = fs->win;
    bool sig = ld_word(w + BS_55AA) == 0xAA55;
    BYTE jmp = w[BS_JmpBoot];
    if (jmp == 0xEB || jmp == 0xE9 || jmp == 0xE8) {
        if (ld_word(w + BPB_BytsPerSec) == FF_SS && is_pow2(w[BPB_SecPerClus]) &&
            ld_word(w + BPB_RsvdSecCnt) != 0 && (w[BPB_NumFATs] == 1 || w[BPB_NumFATs] == 2) &&
            (ld_word(w + BPB_FATSz16) != 0 || ld_dword(w + BPB_FATSz32) != 0))
            return Sector::fat_boot;
    }
    return sig ? Sector::mbr : Sector::other;
}

// Finds the boot sector of the volume the FATFS asks for.
FRESULT locate_volume(FATFS *fs, LBA_t *bsect) {
    Sector s = check_fs(fs, 0);
    if (s == Sector::error) return FR_DISK_ERR;
    if (fs->part == 0 && s == Sector::fat_boot) {
        *bsect = 0;
        return FR_OK;
    }
    // When a partition was asked for, sector 0 is read as a partition table even if it also looks
    // like a FAT boot sector.
    if (s != Sector::mbr && !(fs->part && s == Sector::fat_boot)) return FR_NO_FILESYSTEM;
    if (fs->part > 4) return FR_INVALID_DRIVE;
    LBA_t starts[4];
    // All four start sectors are copied out now, because check_fs replaces the window in the loop
    // below. An entry is 16 bytes long with its start sector at byte 8.
    for (UINT i = 0; i < 4; i++) starts[i] = ld_dword(fs->win + MBR_Table + i * 16 + 8);
    UINT first = fs->part ? fs->part - 1 : 0, last = fs->part ? fs->part - 1 : 3;
    for (UINT i = first; i <= last; i++) {
        if (!starts[i]) continue;
        s = check_fs(fs, starts[i]);
        if (s == Sector::error) return FR_DISK_ERR;
        if (s == Sector::fat_boot) {
            *bsect = starts[i];
            return FR_OK;
        }
    }
    return FR_NO_FILESYSTEM;
}

// Reads FSInfo; an unusable one is never written back.
void load_fsinfo(FATFS *fs, UINT fsi, UINT reserved) {
    // Bit 7 bars FSInfo from being written and bit 0 marks it as changed. sync_fs writes only when
    // the flag is exactly 1, so a later change on a barred volume gives 0x81 and is skipped. Each
    // early return below leaves the bar in place without failing the mount.
    fs->fsi_flag = 0x80;
    if (fsi == 0 || fsi >= reserved) return;
    fs->fsi_sect = WORD(fsi);
    if (move_window(fs, fs->volbase + fsi) != FR_OK) return;
    const BYTE *w = fs->win;
    if (ld_dword(w + FSI_LeadSig) != 0x41615252 || ld_dword(w + FSI_StrucSig) != 0x61417272 ||
        ld_dword(w + FSI_TrailSig) != 0xAA550000)
        return;
    fs->fsi_flag = 0;
    DWORD nfree = ld_dword(w + FSI_Free_Count), next = ld_dword(w + FSI_Nxt_Free);
    // Both values are only hints. A count above the number of clusters is ignored, so free_clst
    // stays unknown and f_getfree counts the FAT when asked.
    if (nfree <= fs->n_fatent - 2) fs->free_clst = nfree;
    if (next >= 2 && next < fs->n_fatent) fs->last_clst = next;
}

// The pointer into the window is valid only until another sector is loaded, so everything needed
// from the boot sector is read before load_fsinfo moves the window. fs_type is set last, so a
// refused volume stays unmounted.
FRESULT mount_at(FATFS *fs, LBA_t bsect) {
    if (move_window(fs, bsect) != FR_OK) return FR_DISK_ERR;
    const BYTE *w = fs->win;
    UINT csize = w[BPB_SecPerClus], rsv = ld_word(w + BPB_RsvdSecCnt), nfats = w[BPB_NumFATs];
    UINT nroot = ld_word(w + BPB_RootEntCnt);
    DWORD fatsz = ld_word(w + BPB_FATSz16);
    if (!fatsz) fatsz = ld_dword(w + BPB_FATSz32);
    DWORD tot = ld_word(w + BPB_TotSec16);
    if (!tot) tot = ld_dword(w + BPB_TotSec32);
    if (nroot % (FF_SS / kEntrySize)) return FR_NO_FILESYSTEM;
    // Sectors ahead of the data area: reserved, FAT copies and fixed root directory. With 1
    // reserved sector, 2 FATs of 64 and 32 root sectors this is 161. A volume of 65536 sectors
    // with 4 per cluster then has 65375 / 4 = 16343 clusters.
    uint64_t sys = uint64_t(rsv) + uint64_t(fatsz) * nfats + nroot / (FF_SS / kEntrySize);
    // The sum is made in 64 bits because a damaged boot sector could overflow 32. Refusing tot <=
    // sys keeps the subtraction below from wrapping.
    if (uint64_t(bsect) + tot > 0xFFFFFFFFull || tot <= sys) return FR_NO_FILESYSTEM;
    DWORD nclst = DWORD((tot - sys) / csize);
    if (nclst == 0 || nclst > kMaxFat32) return FR_NO_FILESYSTEM;
    // The cluster count alone decides the FAT type; no type name in the boot sector is consulted.
    BYTE type = nclst <= kMaxFat12 ? FS_FAT12 : nclst <= kMaxFat16 ? FS_FAT16 : FS_FAT32;
    uint64_t fat_bytes_needed = type == FS_FAT32 ? uint64_t(nclst + 2) * 4
                              : type == FS_FAT16 ? uint64_t(nclst + 2) * 2
                                                 : (uint64_t(nclst + 2) * 3 + 1) / 2;
    // The FAT must have an entry for every cluster plus the two reserved ones, otherwise looking
    // up a high cluster would read past it. FAT12 takes three bytes for two entries, rounded up.
    if (uint64_t(fatsz) * FF_SS < fat_bytes_needed) return FR_NO_FILESYSTEM;
    fs->n_fatent = nclst + 2;
    fs->csize = WORD(csize);
    fs->n_fats = BYTE(nfats);
    fs->fsize = fatsz;
    fs->volbase = bsect;
    fs->fatbase = bsect + rsv;
    fs->database = DWORD(bsect + sys);
    fs->n_rootdir = WORD(nroot);
    fs->fsi_flag = 0x80;
    fs->free_clst = kUnknown;
    fs->last_clst = kUnknown;
    UINT fsi = 0;
    if (type == FS_FAT32) {
        if (nroot != 0 || ld_word(w + BPB_FATSz16) != 0 || ld_word(w + BPB_FSVer32) != 0)
            return FR_NO_FILESYSTEM;
        // On FAT32 dirbase is the first cluster of the root directory. On FAT12 and FAT16 it is
        // the sector where the fixed root area starts.
        fs->dirbase = ld_dword(w + BPB_RootClus32);
        if (!valid_cluster(fs, fs->dirbase)) return FR_NO_FILESYSTEM;
        fsi = ld_word(w + BPB_FSInfo32);
    } else {
        if (nroot == 0) return FR_NO_FILESYSTEM;
        fs->dirbase = fs->fatbase + fatsz * nfats;
    }
    // A volume that claims more sectors than the device has is damaged.
    LBA_t count = 0;
    if (disk_ioctl(fs->drv, GET_SECTOR_COUNT, &count) == RES_OK && count &&
        uint64_t(bsect) + tot > count)
        return FR_NO_FILESYSTEM;
    if (type == FS_FAT32) load_fsinfo(fs, fsi, rsv);
    fs->cdir = 0;
    fs->id = ++next_mount_id;
    fs->fs_type = type;
    return FR_OK;
}

}  // namespace

FRESULT disk_result(DRESULT r) {
    return r == RES_OK ? FR_OK : r == RES_WRPRT ? FR_WRITE_PROTECTED : r == RES_NOTRDY ? FR_NOT_READY : FR_DISK_ERR;
}

// Gives the reason move_window last recorded. get_fat can only answer kDiskError, so its callers
// come here for the FRESULT to report.
FRESULT access_failure(const FATFS *fs) {
    return fs->win_err ? FRESULT(fs->win_err) : FR_DISK_ERR;
}

FRESULT check_mounted(FATFS *fs) {
    return fs && fs->fs_type ? FR_OK : FR_NOT_ENABLED;
}

FRESULT check_writable(FATFS *fs) {
    FRESULT res = check_mounted(fs);
    if (res != FR_OK) return res;
    DSTATUS st = disk_status(fs->drv);
    if (st & STA_NOINIT) return FR_NOT_READY;
    return (st & STA_PROTECT) ? FR_WRITE_PROTECTED : FR_OK;
}

FRESULT validate(const FFOBJID *obj) {
    if (!obj || !obj->fs || !obj->fs->fs_type || obj->id != obj->fs->id) return FR_INVALID_OBJECT;
    return FR_OK;
}

// Writes the window back if it was changed. The change flag falls only after every FAT copy is
// written, so a failure in between leaves the window dirty and the next call repeats all the
// writes.
FRESULT sync_window(FATFS *fs) {
    if (!fs->wflag) return FR_OK;
    LBA_t sect = fs->winsect;
    DRESULT r = disk_write(fs->drv, fs->win, sect, 1);
    if (r != RES_OK) return disk_result(r);
    // Every copy of the FAT carries the same content.
    if (sect >= fs->fatbase && sect - fs->fatbase < fs->fsize) {
        for (UINT i = 1; i < fs->n_fats; i++) {
            // The window addresses only the first FAT; copy i lies i * fsize sectors further on.
            r = disk_write(fs->drv, fs->win, sect + i * fs->fsize, 1);
            if (r != RES_OK) return disk_result(r);
        }
    }
    fs->wflag = 0;
    return FR_OK;
}

// Afterwards the window holds the wanted sector, and any earlier changed content has been written.
// If that write fails the old sector stays loaded and dirty, so the change is not lost.
FRESULT move_window(FATFS *fs, LBA_t sect) {
    if (sect == fs->winsect) return FR_OK;
    FRESULT res = sync_window(fs);
    if (res != FR_OK) {
        fs->win_err = BYTE(res);
        return res;
    }
    if (disk_read(fs->drv, fs->win, sect, 1) != RES_OK) {
        // A failed read may have overwritten part of the buffer, so it no longer stands for any
        // sector.
        fs->winsect = kNoSector;
        fs->win_err = BYTE(FR_DISK_ERR);
        return FR_DISK_ERR;
    }
    fs->winsect = sect;
    return FR_OK;
}

FRESULT sync_fs(FATFS *fs) {
    FRESULT res = sync_window(fs);
    if (res != FR_OK) return res;
    if (fs->fs_type == FS_FAT32 && fs->fsi_flag == 1) {
        // FSInfo gets a true count, never "unknown", once we change the volume.
        DWORD nfree;
        if (fs->free_clst > fs->n_fatent - 2 && (res = f_getfree(fs, &nfree)) != FR_OK) return res;
        // Counting the free clusters moves the window through the FAT, so it is flushed once more
        // before the buffer is reused. FSInfo is then built from zeros without being read.
        if ((res = sync_window(fs)) != FR_OK) return res;
        memset(fs->win, 0, FF_SS);
        st_dword(fs->win + FSI_LeadSig, 0x41615252);
        st_dword(fs->win + FSI_StrucSig, 0x61417272);
        st_dword(fs->win + FSI_Free_Count, fs->free_clst);
        st_dword(fs->win + FSI_Nxt_Free, fs->last_clst);
        st_dword(fs->win + FSI_TrailSig, 0xAA550000);
        fs->winsect = fs->volbase + fs->fsi_sect;
        fs->wflag = 1;
        res = sync_window(fs);
        if (res != FR_OK) return res;
        fs->fsi_flag = 0;
    }
    return disk_ioctl(fs->drv, CTRL_SYNC, nullptr) == RES_OK ? FR_OK : FR_DISK_ERR;
}

// Cluster numbers start at 2. With the data area at sector 100 and 8 sectors per cluster, cluster
// 5 starts at 100 + 3 * 8 = 124. 0 means a bad cluster and cannot be a data sector, as the
// reserved area comes first.
LBA_t clst2sect(const FATFS *fs, DWORD clst) {
    if (!valid_cluster(fs, clst)) return 0;
    return fs->database + LBA_t(clst - 2) * fs->csize;
}

DWORD end_of_chain(const FATFS *fs) {
    return fs->fs_type == FS_FAT12 ? 0xFFF : fs->fs_type == FS_FAT16 ? 0xFFFF : 0x0FFFFFFF;
}

// Answers 1 for a cluster outside the volume and kDiskError if the FAT can't be read. Any other
// value is the entry itself: 0 for free, else the next cluster or an end mark.
DWORD get_fat(FATFS *fs, DWORD clst) {
    if (!valid_cluster(fs, clst)) return 1;
    switch (fs->fs_type) {
        case FS_FAT12: {
            // An entry takes one and a half bytes. Cluster 3 starts at byte 4: its low four bits
            // are the upper half of byte 4 and the rest is byte 5. The two bytes may lie in
            // different sectors, as for cluster 341 at byte 511 with 512-byte sectors, so the
            // first is saved before the window moves.
            UINT bc = clst + clst / 2;
            if (move_window(fs, fs->fatbase + bc / FF_SS) != FR_OK) return kDiskError;
            UINT lo = fs->win[bc % FF_SS];
            bc++;
            if (move_window(fs, fs->fatbase + bc / FF_SS) != FR_OK) return kDiskError;
            UINT w = lo | UINT(fs->win[bc % FF_SS]) << 8;
            return (clst & 1) ? w >> 4 : w & 0xFFF;
        }
        case FS_FAT16:
            if (move_window(fs, fs->fatbase + clst / (FF_SS / 2)) != FR_OK) return kDiskError;
            return ld_word(fs->win + clst * 2 % FF_SS);
        default:
            if (move_window(fs, fs->fatbase + clst / (FF_SS / 4)) != FR_OK) return kDiskError;
            return ld_dword(fs->win + clst * 4 % FF_SS) & 0x0FFFFFFF;
    }
}

FRESULT put_fat(FATFS *fs, DWORD clst, DWORD val) {
    if (!valid_cluster(fs, clst)) return FR_INT_ERR;
    FRESULT res;
    switch (fs->fs_type) {
        case FS_FAT12: {
            UINT bc = clst + clst / 2;
            if ((res = move_window(fs, fs->fatbase + bc / FF_SS)) != FR_OK) return res;
            BYTE *p = fs->win + bc % FF_SS;
            *p = (clst & 1) ? BYTE((*p & 0x0F) | (val << 4)) : BYTE(val);
            // Set before the second byte is reached, because move_window may change sector there
            // and would otherwise drop the first half.
            fs->wflag = 1;
            bc++;
            if ((res = move_window(fs, fs->fatbase + bc / FF_SS)) != FR_OK) return res;
            p = fs->win + bc % FF_SS;
            *p = (clst & 1) ? BYTE(val >> 4) : BYTE((*p & 0xF0) | ((val >> 8) & 0x0F));
            break;
        }
        case FS_FAT16:
            if ((res = move_window(fs, fs->fatbase + clst / (FF_SS / 2))) != FR_OK) return res;
            st_word(fs->win + clst * 2 % FF_SS, WORD(val));
            break;
        default: {
            if ((res = move_window(fs, fs->fatbase + clst / (FF_SS / 4))) != FR_OK) return res;
            BYTE *p = fs->win + clst * 4 % FF_SS;
            // The top four bits of a FAT32 entry are reserved and kept.
            st_dword(p, (ld_dword(p) & 0xF0000000) | (val & 0x0FFFFFFF));
            break;
        }
    }
    fs->wflag = 1;
    return FR_OK;
}

// Extends the chain after clst, or starts a new one when clst is 0. Returns the cluster, 0 if the
// volume is full, 1 if the chain is broken, or kDiskError.
DWORD create_chain(FATFS *fs, DWORD clst) {
    if (clst) {
        DWORD next = get_fat(fs, clst);
        if (next < 2) return 1;
        if (next == kDiskError) return next;
        if (next < fs->n_fatent) return next;  // already followed by a cluster
    }
    // The search begins just after the last cluster handed out and wraps to 2, trying each cluster
    // at most once. With no usable hint it starts from 1, so cluster 2 comes first.
    DWORD start = valid_cluster(fs, fs->last_clst) ? fs->last_clst : 1, ncl = start;
    for (DWORD tried = 0;; tried++) {
        if (tried >= fs->n_fatent - 2) return 0;
        if (++ncl >= fs->n_fatent) ncl = 2;
        DWORD v = get_fat(fs, ncl);
        if (v == kDiskError) return v;
        if (v == 0) break;
    }
    // Mark the new cluster as the end before linking it, so an interruption leaves at worst a
    // lost cluster.
    if (put_fat(fs, ncl, end_of_chain(fs)) != FR_OK) return kDiskError;
    if (clst && put_fat(fs, clst, ncl) != FR_OK) return kDiskError;
    fs->last_clst = ncl;
    // An unknown count stays unknown, since decrementing it would turn it into a false number.
    if (fs->free_clst != kUnknown && fs->free_clst) fs->free_clst--;
    fs->fsi_flag |= 1;
    return ncl;
}

// Frees the chain from clst on. If pclst is given it becomes the new end, and it is cut off first,
// so an interruption leaves lost clusters and not a file running into freed ones.
FRESULT remove_chain(FATFS *fs, DWORD clst, DWORD pclst) {
    if (!valid_cluster(fs, clst)) return FR_INT_ERR;
    FRESULT res;
    if (pclst && (res = put_fat(fs, pclst, end_of_chain(fs))) != FR_OK) return res;
    // Every freed entry reads as free afterwards, so a looping chain ends here too.
    while (valid_cluster(fs, clst)) {
        // The link is read before its entry is cleared. An end mark is no valid cluster, so it
        // stops the loop.
        DWORD next = get_fat(fs, clst);
        if (next == 0) break;
        if (next == 1) return FR_INT_ERR;
        if (next == kDiskError) return access_failure(fs);
        if ((res = put_fat(fs, clst, 0)) != FR_OK) return res;
        if (fs->free_clst < fs->n_fatent - 2) fs->free_clst++;
        fs->fsi_flag |= 1;
        clst = next;
    }
    return FR_OK;
}

DWORD ld_clust(const FATFS *fs, const BYTE *dir) {
    DWORD c = ld_word(dir + DIR_FstClusLO);
    if (fs->fs_type == FS_FAT32) c |= DWORD(ld_word(dir + DIR_FstClusHI)) << 16;
    return c;
}

void st_clust(const FATFS *fs, BYTE *dir, DWORD clst) {
    st_word(dir + DIR_FstClusLO, WORD(clst));
    if (fs->fs_type == FS_FAT32) st_word(dir + DIR_FstClusHI, WORD(clst >> 16));
}

// Zeroes a cluster through the window buffer, whose pending change is therefore written first.
// Afterwards the window stands for the cluster's first sector, which can be filled without a read.
FRESULT clear_cluster(FATFS *fs, DWORD clst) {
    FRESULT res = sync_window(fs);
    if (res != FR_OK) return res;
    LBA_t sect = clst2sect(fs, clst);
    if (!sect) return FR_INT_ERR;
    memset(fs->win, 0, FF_SS);
    for (UINT i = 0; i < fs->csize; i++) {
        DRESULT r = disk_write(fs->drv, fs->win, sect + i, 1);
        if (r != RES_OK) {
            fs->winsect = kNoSector;
            return disk_result(r);
        }
    }
    fs->winsect = sect;
    return FR_OK;
}

// A start cluster of 0 means the root directory. FAT32 keeps the root in a cluster chain, so its
// real start is substituted; the other types keep 0 for their fixed area.
DWORD dir_start(const FATFS *fs, DWORD clst) {
    return clst == 0 && fs->fs_type == FS_FAT32 ? fs->dirbase : clst;
}

}  // namespace fat

using namespace fat;

DWORD fat_volume_sectors(const BYTE *boot_sector) {
    if ((boot_sector[0] != 0xEB && boot_sector[0] != 0xE9) || boot_sector[510] != 0x55 || boot_sector[511] != 0xAA) {
        return 0;
    }
    DWORD tot = ld_word(boot_sector + BPB_TotSec16);
    return tot != 0 ? tot : ld_dword(boot_sector + BPB_TotSec32);
}

// drv and part must be set beforehand. Nothing pending from an earlier use is written, and on
// failure the volume stays unmounted.
FRESULT f_mount(FATFS *fs) {
    if (!fs) return FR_INVALID_OBJECT;
    fs->fs_type = 0;
    fs->wflag = 0;
    fs->winsect = kNoSector;
    clear_locks(fs);  // files of an earlier mount are refused by their id
    DSTATUS st = disk_initialize(fs->drv);
    if (st & STA_NOINIT) return FR_NOT_READY;
    LBA_t bsect = 0;
    FRESULT res = locate_volume(fs, &bsect);
    if (res != FR_OK) return res;
    return mount_at(fs, bsect);
}

// Flushes only the window; updating FSInfo is left to sync_fs. The volume counts as unmounted even
// if the write fails.
FRESULT f_umount(FATFS *fs) {
    if (!fs) return FR_INVALID_OBJECT;
    FRESULT res = fs->fs_type ? sync_window(fs) : FR_OK;
    fs->fs_type = 0;
    return res;
}

FRESULT f_getfree(FATFS *fs, DWORD *nclst) {
    FRESULT res = check_mounted(fs);
    if (res != FR_OK) return res;
    // A value above the cluster count stands for unknown. The whole FAT is then read once and the
    // result is kept for later calls.
    if (fs->free_clst > fs->n_fatent - 2) {
        DWORD n = 0;
        for (DWORD c = 2; c < fs->n_fatent; c++) {
            DWORD v = get_fat(fs, c);
            if (v == kDiskError) return access_failure(fs);
            if (v == 0) n++;
        }
        fs->free_clst = n;
        fs->fsi_flag |= 1;
    }
    *nclst = fs->free_clst;
    return FR_OK;
}

// For sectors written without going through the window. A cached copy in the range is dropped
// along with its unsaved change, and the free count is forgotten, as the FAT itself may have
// changed.
void fat_cache_invalidate(FATFS *fs, LBA_t lba, UINT n) {
    if (!fs || !fs->fs_type) return;
    // The lower bound is tested first so the unsigned difference can't wrap. With lba 100 and n 8
    // this matches sectors 100 to 107.
    if (fs->winsect != kNoSector && fs->winsect >= lba && fs->winsect - lba < n) {
        fs->winsect = kNoSector;
        fs->wflag = 0;
    }
    fs->free_clst = kUnknown;
    if (!(fs->fsi_flag & 0x80)) fs->fsi_flag = 0;
}
