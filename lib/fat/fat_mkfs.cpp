// Formatting: lays out a FAT12/16/32 volume on the device or inside its partition.
#include <cstring>

#include "lib/fat/fat_internal.h"

namespace fat {

namespace {

// On disk the parts follow in this order: rsv reserved sectors, n_fat tables of fat_size sectors,
// dir_sects, then n_clst clusters of au sectors. The sum of the first three is where the data area
// begins, counted from the volume's first sector.
struct Layout {
    BYTE type;
    DWORD au;        // sectors per cluster
    DWORD rsv;       // reserved sectors
    DWORD fat_size;  // sectors per FAT
    DWORD dir_sects; // fixed root directory sectors
    DWORD n_clst;
};

DWORD fat_sectors(BYTE type, DWORD n_clst) {
    // Two entries more than n_clst are needed because cluster numbers start at 2. FAT12 entries
    // take 1.5 bytes and the + 1 rounds an odd count up: 101 clusters make 103 entries, (309 + 1)
    // / 2 = 155 bytes.
    DWORD bytes = type == FS_FAT32 ? (n_clst + 2) * 4 : type == FS_FAT16 ? (n_clst + 2) * 2 : ((n_clst + 2) * 3 + 1) / 2;
    return (bytes + FF_SS - 1) / FF_SS;
}

// Lays out a volume of the given type and cluster size; false when the sizes do not fit.
bool plan(BYTE type, DWORD sz_vol, DWORD au, UINT n_fat, UINT n_root, DWORD align, Layout *l) {
    l->type = type;
    l->au = au;
    l->rsv = type == FS_FAT32 ? 32 : 1;
    l->dir_sects = type == FS_FAT32 ? 0 : n_root * kEntrySize / FF_SS;
    // The whole volume is counted as clusters here, before the metadata is taken off, so the table
    // is never too small for the n_clst computed below.
    l->fat_size = fat_sectors(type, sz_vol / au);
    DWORD data = l->rsv + l->fat_size * n_fat + l->dir_sects;
    if (align > 1 && data % align) {  // start the data area on an erase block
        DWORD pad = align - data % align;
        if (type == FS_FAT32) l->rsv += pad;
        else l->fat_size += (pad + n_fat - 1) / n_fat;
        data = l->rsv + l->fat_size * n_fat + l->dir_sects;
        // Padding FAT12/16 through the tables can overshoot when n_fat does not divide the pad;
        // the reserved area absorbs the rest. With align 64, rsv 1, two FATs of 20 and 32 root
        // sectors, data is 73 and pad 55: each FAT grows by 28, data becomes 129, and rsv grows by
        // 63 to give 192.
        if (data % align) l->rsv += align - data % align;
        data = l->rsv + l->fat_size * n_fat + l->dir_sects;
    }
    // Demands more than one cluster of room after the metadata, which also keeps the unsigned
    // subtraction below from wrapping.
    if (sz_vol <= data + au) return false;
    l->n_clst = (sz_vol - data) / au;
    return true;
}

bool fits(const Layout &l) {
    // A FAT volume's type is recognised by its cluster count, so a layout is usable only when the
    // count lies in the range of the type it was planned for.
    if (l.type == FS_FAT12) return l.n_clst <= kMaxFat12;
    if (l.type == FS_FAT16) return l.n_clst > kMaxFat12 && l.n_clst <= kMaxFat16;
    return l.n_clst > kMaxFat16 && l.n_clst <= kMaxFat32;
}

// The default cluster size grows with the volume: one step per size band.
DWORD default_au(BYTE type, DWORD sz_vol) {
    static const DWORD fat16_bands[] = {0x1000, 0x4000, 0x10000, 0x40000, 0x100000, 0x200000};
    static const DWORD fat32_bands[] = {0x20000, 0x40000, 0x80000, 0x100000, 0x200000, 0x400000};
    const DWORD *bands = type == FS_FAT32 ? fat32_bands : fat16_bands;
    DWORD au = 1;
    // Each bound reached doubles the cluster: a FAT16 volume of 0x10000 sectors passes three
    // bounds and gets 8 sectors. Six bounds limit the result to 64.
    for (UINT i = 0; i < 6 && sz_vol >= bands[i]; i++) au <<= 1;
    return au;
}

FRESULT choose_layout(BYTE fmt, DWORD sz_vol, DWORD au_req, UINT n_fat, UINT n_root, DWORD align, Layout *l) {
    bool allow_fat = fmt & FM_FAT, allow_fat32 = fmt & FM_FAT32;
    // FAT32 for large volumes when both are allowed; FAT12/16 otherwise.
    BYTE order[2] = {0, 0};
    // A zero in order[] marks a family that is not allowed or has no second choice; the loop skips
    // it.
    if (allow_fat32 && (!allow_fat || sz_vol >= 0x100000)) order[0] = FS_FAT32, order[1] = allow_fat ? FS_FAT16 : 0;
    else order[0] = allow_fat ? FS_FAT16 : 0, order[1] = allow_fat32 ? FS_FAT32 : 0;
    for (BYTE family : order) {
        if (!family) continue;
        DWORD first = au_req ? au_req : default_au(family, sz_vol);
        // A FAT32 layout usually fails for having too few clusters, so its size is halved to get
        // more; FAT12/16 fails for having too many, so its size is doubled. Halving 1 gives 0,
        // which ends the loop.
        for (DWORD au = first; au >= 1 && au <= 128; au = (family == FS_FAT32) ? au / 2 : au * 2) {
            Layout t;
            if (family == FS_FAT32) {
                if (plan(FS_FAT32, sz_vol, au, n_fat, 0, align, &t) && fits(t)) return *l = t, FR_OK;
            } else {
                if (plan(FS_FAT12, sz_vol, au, n_fat, n_root, align, &t) && fits(t)) return *l = t, FR_OK;
                // The FAT16 table is larger than the FAT12 one and takes sectors from the data
                // area. A count just above kMaxFat12 in the FAT12 plan can therefore drop to the
                // limit or below it here.
                if (plan(FS_FAT16, sz_vol, au, n_fat, n_root, align, &t)) {
                    // Sized for FAT16 but with too few clusters for it: FAT12 with a roomy table.
                    if (t.n_clst <= kMaxFat12) t.type = FS_FAT12;
                    if (fits(t)) return *l = t, FR_OK;
                }
            }
            if (au_req) break;  // an explicit cluster size is never changed
            // The search for FAT12/16 ends at 64 sectors per cluster; 128 is reached only by an
            // explicit request.
            if (family != FS_FAT32 && au >= 64) break;
        }
    }
    return FR_MKFS_ABORTED;
}

FRESULT write_sectors(FATFS *fs, BYTE *buf, LBA_t sect, DWORD n) {
    // The same one-sector buffer goes to all n sectors, which serves both for clearing areas and,
    // with n = 1, for placing a single sector.
    for (DWORD i = 0; i < n; i++) {
        DRESULT r = disk_write(fs->drv, buf, sect + i, 1);
        if (r != RES_OK) return disk_result(r);
    }
    return FR_OK;
}

void build_boot_sector(BYTE *b, const Layout &l, DWORD b_vol, DWORD sz_vol, UINT n_fat, UINT n_root) {
    memset(b, 0, FF_SS);
    bool fat32 = l.type == FS_FAT32;
    // A short jump over the parameter fields to the boot code at ext + 26: 2 + 0x3C = 62 = 36 +
    // 26, and for FAT32 2 + 0x58 = 90 = 64 + 26.
    b[0] = 0xEB;
    b[1] = fat32 ? 0x58 : 0x3C;
    b[2] = 0x90;
    memcpy(b + 3, "LODESTON", 8);
    st_word(b + 11, FF_SS);
    b[13] = BYTE(l.au);
    st_word(b + 14, WORD(l.rsv));
    b[16] = BYTE(n_fat);
    st_word(b + 17, WORD(fat32 ? 0 : n_root));
    // Just one of the two size fields is set; the other stays 0 from the memset, which tells a
    // reader to use its partner.
    if (sz_vol < 0x10000 && !fat32) st_word(b + 19, WORD(sz_vol));
    else st_dword(b + 32, sz_vol);
    b[21] = 0xF8;
    // For FAT32 this field stays 0 and the 32-bit size at offset 36 counts instead.
    if (!fat32) st_word(b + 22, WORD(l.fat_size));
    st_word(b + 24, 63);
    st_word(b + 26, 255);
    st_dword(b + 28, b_vol);
    UINT ext = 36;
    if (fat32) {
        st_dword(b + 36, l.fat_size);
        st_dword(b + 44, 2);   // root directory cluster
        st_word(b + 48, 1);    // FSInfo sector
        st_word(b + 50, 6);    // backup boot sector
        ext = 64;
    }
    b[ext] = 0x80;             // drive number
    b[ext + 2] = 0x29;         // extended boot signature: the next three fields exist
    st_dword(b + ext + 3, make_volid());
    memcpy(b + ext + 7, "NO NAME    ", 11);
    memcpy(b + ext + 18, l.type == FS_FAT12 ? "FAT12   " : l.type == FS_FAT16 ? "FAT16   " : "FAT32   ", 8);
    b[ext + 26] = 0xCD;        // boot code: int 0x18, "no bootable disk"
    b[ext + 27] = 0x18;
    st_word(b + 510, 0xAA55);
}

void build_fsinfo(BYTE *b, DWORD nfree) {
    memset(b, 0, FF_SS);
    st_dword(b + 0, 0x41615252);
    st_dword(b + 484, 0x61417272);
    st_dword(b + 488, nfree);
    // The hint for where to look for a free cluster: 2 is the lowest cluster number.
    st_dword(b + 492, 2);
    st_dword(b + 508, 0xAA550000);
}

void build_mbr(BYTE *b, const Layout &l, DWORD b_vol, DWORD sz_vol) {
    memset(b, 0, FF_SS);
    // Only the first of the four partition entries is filled; the others stay zero, meaning
    // unused.
    BYTE *p = b + 446;
    p[0] = 0x00;
    p[1] = p[2] = p[3] = 0xFF;  // geometry fields unused: LBA only
    p[4] = l.type == FS_FAT32 ? 0x0C : l.type == FS_FAT12 ? 0x01 : sz_vol < 0x10000 ? 0x04 : 0x06;
    p[5] = p[6] = p[7] = 0xFF;
    st_dword(p + 8, b_vol);
    st_dword(p + 12, sz_vol);
    st_word(b + 510, 0xAA55);
}

}  // namespace

}  // namespace fat

using namespace fat;

FRESULT f_mkfs(FATFS *fs, const MKFS_PARM *opt, void *work, UINT len) {
    if (!fs) return FR_INVALID_OBJECT;
    static const MKFS_PARM defaults = {FM_ANY, 0, 0, 0, 0};
    if (!opt) opt = &defaults;
    BYTE *buf = static_cast<BYTE *>(work);
    if (!buf) buf = fs->win;  // without a work area, the volume's own window serves
    else if (len < FF_SS) return FR_NOT_ENOUGH_CORE;
    // The volume counts as unmounted from here on, even if a later check fails. The window is
    // forgotten too, since buf may be that same memory and is about to be overwritten.
    fs->fs_type = 0;
    fs->winsect = kNoSector;
    fs->wflag = 0;
    DSTATUS st = disk_initialize(fs->drv);
    if (st & STA_NOINIT) return FR_NOT_READY;
    if (st & STA_PROTECT) return FR_WRITE_PROTECTED;

    BYTE fmt = opt->fmt & (FM_ANY | FM_SFD);
    if (!(fmt & FM_ANY)) fmt |= FM_ANY;
    UINT n_fat = opt->n_fat ? opt->n_fat : 1;
    UINT n_root = opt->n_root ? opt->n_root : 512;
    DWORD au_req = opt->au_size / FF_SS;
    // n_root must fill whole sectors, because plan() divides it without rounding. au_req & (au_req
    // - 1) is zero for powers of two and also for 0, which stands for the default size.
    if (n_fat > 2 || n_root > 0x8000 || n_root % (FF_SS / kEntrySize) || opt->au_size % FF_SS ||
        (au_req & (au_req - 1)) || au_req > 128)
        return FR_INVALID_PARAMETER;
    DWORD align = opt->align;
    if (!align && (disk_ioctl(fs->drv, GET_BLOCK_SIZE, &align) != RES_OK || align > 0x8000 || (align & (align - 1))))
        align = 1;
    if (!align) align = 1;

    LBA_t b_vol, sz_vol;
    bool make_mbr = false;
    if (fs->part) {
        // Inside an existing partition: the partition table stays as it is.
        if (fs->part > 4) return FR_INVALID_DRIVE;
        if (disk_read(fs->drv, buf, 0, 1) != RES_OK) return FR_DISK_ERR;
        if (ld_word(buf + 510) != 0xAA55) return FR_MKFS_ABORTED;
        const BYTE *p = buf + 446 + (fs->part - 1) * 16;
        b_vol = ld_dword(p + 8);
        sz_vol = ld_dword(p + 12);
        if (!b_vol || !sz_vol) return FR_MKFS_ABORTED;
    } else {
        LBA_t sz_disk = 0;
        if (disk_ioctl(fs->drv, GET_SECTOR_COUNT, &sz_disk) != RES_OK) return FR_DISK_ERR;
        // A partition table is written only if at least 128 sectors remain after the 63 in front
        // of the volume; a smaller disk is formatted from sector 0.
        make_mbr = !(fmt & FM_SFD) && sz_disk > 63 + 128;
        b_vol = make_mbr ? 63 : 0;
        sz_vol = sz_disk - b_vol;
    }
    if (sz_vol < 128) return FR_MKFS_ABORTED;

    Layout l;
    // Up to here nothing has been written, so a refused size or parameter leaves the disk's
    // contents as they were.
    FRESULT res = choose_layout(fmt, sz_vol, au_req, n_fat, n_root, align, &l);
    if (res != FR_OK) return res;

    // Clear the system area, then write the FATs' first entries, the root and the boot data.
    memset(buf, 0, FF_SS);
    DWORD sys = l.rsv + l.fat_size * n_fat + l.dir_sects;
    if ((res = write_sectors(fs, buf, b_vol, sys)) != FR_OK) return res;
    // The FAT32 root directory is cluster 2, the first of the data area, and must read as empty.
    if (l.type == FS_FAT32 && (res = write_sectors(fs, buf, b_vol + sys, l.au)) != FR_OK) return res;
    for (UINT i = 0; i < n_fat; i++) {
        memset(buf, 0, FF_SS);
        if (l.type == FS_FAT32) {
            st_dword(buf + 0, 0x0FFFFFF8);
            st_dword(buf + 4, 0x0FFFFFFF);
            st_dword(buf + 8, 0x0FFFFFFF);  // the root directory's single cluster
        } else {
            // Entries 0 and 1 are reserved. Two FAT12 entries fill only three bytes, so the fourth
            // stays 0: it belongs to cluster 2, which is free.
            st_dword(buf, l.type == FS_FAT12 ? 0x00FFFFF8 : 0xFFFFFFF8);
        }
        if ((res = write_sectors(fs, buf, b_vol + l.rsv + i * l.fat_size, 1)) != FR_OK) return res;
    }
    if (l.type == FS_FAT32) {
        // One cluster is already taken by the root directory.
        build_fsinfo(buf, l.n_clst - 1);
        if ((res = write_sectors(fs, buf, b_vol + 1, 1)) != FR_OK) return res;
        // The backup boot sector is at 6, so the copy of FSInfo follows it at 7; both lie within
        // the 32 or more reserved sectors.
        if ((res = write_sectors(fs, buf, b_vol + 7, 1)) != FR_OK) return res;
    }
    build_boot_sector(buf, l, b_vol, sz_vol, n_fat, n_root);
    if (l.type == FS_FAT32 && (res = write_sectors(fs, buf, b_vol + 6, 1)) != FR_OK) return res;
    // Clearing began with this sector and it is filled again only now, so a format cut short in
    // between leaves no boot sector for a half-built volume.
    if ((res = write_sectors(fs, buf, b_vol, 1)) != FR_OK) return res;
    if (make_mbr) {
        build_mbr(buf, l, b_vol, sz_vol);
        if ((res = write_sectors(fs, buf, 0, 1)) != FR_OK) return res;
    }
    return disk_ioctl(fs->drv, CTRL_SYNC, nullptr) == RES_OK ? FR_OK : FR_DISK_ERR;
}
