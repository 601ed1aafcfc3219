// Operations on names: stat, unlink, mkdir, rename, chdir/getcwd, utime and the volume label.
#include <cstring>

#include "lib/fat/fat_internal.h"

namespace fat {

namespace {

// Offsets of the same fields in two boot sector forms: the extended block starts at 36 on FAT12/16
// and at 64 on FAT32, so the signature is at 38 or 66.
enum : UINT { BS_BootSig = 38, BS_VolLab = 43, BS_VolID = 39, BS_BootSig32 = 66, BS_VolID32 = 67,
              BS_VolLab32 = 71, BPB_BkBootSec32 = 50, BPB_RsvdSecCnt = 14 };

// Directory clusters name the root 0, whatever the FAT type stores for it.
DWORD as_dir_ref(const FATFS *fs, DWORD clst) {
    // With one value for the root, two references to directories can be compared directly.
    return fs->fs_type == FS_FAT32 && clst == fs->dirbase ? 0 : clst;
}

// The parent of directory `clst`, from its ".." entry.
FRESULT parent_of(FATFS *fs, DWORD clst, DWORD *parent) {
    DIR d;
    init_dir(&d, fs, nullptr);
    d.obj.sclust = clst;
    // Reads the second entry of the directory, where ".." has to be. The root has no such entry,
    // so callers stop at 0 before asking for its parent.
    FRESULT res = dir_sdi(&d, kEntrySize);
    BYTE *e;
    if (res == FR_OK) res = dir_entry(&d, &e);
    if (res != FR_OK) return res;
    if (memcmp(e, "..         ", 11) || !(e[DIR_Attr] & AM_DIR)) return FR_INT_ERR;
    *parent = as_dir_ref(fs, ld_clust(fs, e));
    return FR_OK;
}

// Is directory `inner` (0 = root) the directory `outer` or inside it?
FRESULT check_not_inside(FATFS *fs, DWORD inner, DWORD outer) {
    for (UINT depth = 0; inner != 0; depth++) {
        if (inner == outer) return FR_INVALID_NAME;
        // On a damaged volume the ".." entries may form a loop; the limit ends the climb.
        if (depth > kMaxDepth) return FR_INT_ERR;
        FRESULT res = parent_of(fs, inner, &inner);
        if (res != FR_OK) return res;
    }
    return FR_OK;
}

FRESULT dir_is_empty(FATFS *fs, DWORD clst) {
    DIR d;
    init_dir(&d, fs, nullptr);
    d.obj.sclust = clst;
    FRESULT res = dir_sdi(&d, 0);
    if (res == FR_OK) res = dir_read(&d, false);
    // The result is turned round: finding nothing is success, finding an entry is FR_DENIED, and
    // other errors pass through.
    return res == FR_NO_FILE ? FR_OK : res == FR_OK ? FR_DENIED : res;
}

// The long-name buffer and directory cursor of one path operation.
struct Lookup {
    // dj works with this buffer, so both live in one object that must stay in place while the
    // lookup is in use. f_rename needs two of them, one for each name.
    WCHAR lfn[FF_MAX_LFN + 1];
    DIR dj;
    // Checks the volume and follows the path.
    FRESULT begin(FATFS *fs, bool modifying, const TCHAR *path) {
        FRESULT res = modifying ? check_writable(fs) : check_mounted(fs);
        if (res != FR_OK) return res;
        init_dir(&dj, fs, lfn);
        return follow_path(&dj, path);
    }
};

// The entry a lookup found, when it names an object (not its start directory, not a dot).
FRESULT object_entry(FRESULT found, DIR *dj, BYTE **e) {
    // Callers pass begin() as the first argument; it has therefore finished, and dj is filled,
    // before this body runs.
    if (found != FR_OK) return found;
    if (dj->fn[NSFLAG] & (NS_DOT | NS_NONAME)) return FR_INVALID_NAME;
    return dir_entry(dj, e);
}

FRESULT parse_label(const TCHAR *label, BYTE *dirvn, UINT *len) {
    memset(dirvn, ' ', 11);
    UINT di = 0;
    while (*label) {
        DWORD uc = next_utf8(&label);
        if (uc == 0xFFFFFFFF || uc >= 0x10000) return FR_INVALID_NAME;
        // Capitals are made first, then checked and converted. Unlike in a short name, nothing is
        // replaced by '_': a character without a code page byte, or a twelfth one, refuses the
        // whole label.
        uc = wtoupper(WCHAR(uc));
        if (uc < 0x20 || uc == 0x7F || (uc < 0x80 && strchr("\"*+,./:;<=>?[\\]|", int(uc)))) return FR_INVALID_NAME;
        BYTE b = uni2oem(uc);
        if (!b || di >= 11) return FR_INVALID_NAME;
        dirvn[di++] = b;
    }
    while (di && dirvn[di - 1] == ' ') di--;
    if (di && dirvn[0] == ' ') return FR_INVALID_NAME;
    if (dirvn[0] == kDeleted) dirvn[0] = 0x05;
    *len = di;
    return FR_OK;
}

// The boot sector (and its FAT32 backup) repeat the label for tools that read it there.
FRESULT write_boot_label(FATFS *fs, const BYTE *dirvn) {
    bool fat32 = fs->fs_type == FS_FAT32;
    FRESULT res = move_window(fs, fs->volbase);
    if (res != FR_OK) return res;
    // Both values are read before the loop, because moving to the backup replaces the window's
    // contents.
    UINT backup = fat32 ? ld_word(fs->win + BPB_BkBootSec32) : 0, rsv = ld_word(fs->win + BPB_RsvdSecCnt);
    for (int copy = 0; copy < 2; copy++) {
        if (copy == 1) {
            // On FAT12/16 backup is 0, so one pass is made. A backup outside the reserved area is
            // left alone, since those sectors would hold FAT or file data.
            if (!backup || backup >= rsv) break;
            if ((res = move_window(fs, fs->volbase + backup)) != FR_OK) return res;
            if (ld_word(fs->win + 510) != 0xAA55) break;
        }
        // Without this signature the label field does not exist and the bytes may be boot code.
        if (fs->win[fat32 ? BS_BootSig32 : BS_BootSig] != 0x29) break;
        memcpy(fs->win + (fat32 ? BS_VolLab32 : BS_VolLab), dirvn, 11);
        fs->wflag = 1;
    }
    return FR_OK;
}

}  // namespace

}  // namespace fat

using namespace fat;

FRESULT f_stat(FATFS *fs, const TCHAR *path, FILINFO *fno) {
    Lookup l;
    FRESULT res = l.begin(fs, false, path);
    DIR &dj = l.dj;
    // A path that ends at its start directory, such as the root, has no entry to describe. Dot
    // entries are accepted here, unlike in object_entry.
    if (res == FR_OK && (dj.fn[NSFLAG] & NS_NONAME)) return FR_INVALID_NAME;
    if (res == FR_OK && fno) res = get_fileinfo(&dj, fno);
    return res;
}

FRESULT f_unlink(FATFS *fs, const TCHAR *path) {
    Lookup l;
    DIR &dj = l.dj;
    BYTE *e;
    FRESULT res = object_entry(l.begin(fs, true, path), &dj, &e);
    if (res != FR_OK) return res;
    if (e[DIR_Attr] & AM_RDO) return FR_DENIED;
    if ((res = check_lock(&dj, Access::kRemove)) != FR_OK) return res;
    // Read now, because dir_is_empty and dir_remove can move the window that e points into.
    DWORD dclst = ld_clust(fs, e);
    if (e[DIR_Attr] & AM_DIR) {
        if (as_dir_ref(fs, dclst) == 0 || !valid_cluster(fs, dclst)) return FR_INT_ERR;
        // Otherwise cdir would keep naming a cluster that is free for other use.
        if (dclst == fs->cdir) return FR_DENIED;
        if ((res = dir_is_empty(fs, dclst)) != FR_OK) return res;
    }
    // The entry goes first: cut short, the chain is merely lost, never shared.
    if ((res = dir_remove(&dj)) != FR_OK) return res;
    // An empty file has no start cluster and so no chain to free.
    if (valid_cluster(fs, dclst) && (res = remove_chain(fs, dclst, 0)) != FR_OK) return res;
    return sync_fs(fs);
}

FRESULT f_mkdir(FATFS *fs, const TCHAR *path) {
    Lookup l;
    FRESULT res = l.begin(fs, true, path);
    DIR &dj = l.dj;
    // Success of the lookup is the failure here: FR_NO_FILE means that the parent exists and the
    // last name is still free.
    if (res == FR_OK) return FR_EXIST;
    if (res != FR_NO_FILE) return res;
    DWORD dcl = create_chain(fs, 0);
    // create_chain reports its failures as cluster numbers: 0 when no cluster can be had, 1 for an
    // inconsistent table, kDiskError for a failed access. None may be used as the start of a
    // directory.
    if (dcl == 0) return FR_DENIED;
    if (dcl == 1) return FR_INT_ERR;
    if (dcl == kDiskError) return access_failure(fs);
    // The new directory is complete on disk before its parent names it.
    DWORD now = get_fattime();
    if ((res = clear_cluster(fs, dcl)) == FR_OK) {
        // Relies on clear_cluster leaving the window on the new cluster's first sector, where the
        // two dot entries go.
        BYTE *d = fs->win;
        memset(d, ' ', 11);
        d[0] = '.';
        d[DIR_Attr] = AM_DIR;
        st_dword(d + DIR_CrtTime, now);
        st_dword(d + DIR_WrtTime, now);
        st_clust(fs, d, dcl);
        // ".." starts as a copy of "." with the same times; only its second character and its
        // cluster are then changed. A parent that is the root is stored as 0.
        memcpy(d + kEntrySize, d, kEntrySize);
        d[kEntrySize + 1] = '.';
        st_clust(fs, d + kEntrySize, as_dir_ref(fs, dj.obj.sclust));
        fs->wflag = 1;
        res = dir_register(&dj);
    }
    BYTE *e;
    // The entry is fetched afresh, as the window has moved from the new directory to its parent.
    if (res == FR_OK && (res = dir_entry(&dj, &e)) == FR_OK) {
        e[DIR_Attr] = AM_DIR;
        st_dword(e + DIR_CrtTime, now);
        st_dword(e + DIR_WrtTime, now);
        st_clust(fs, e, dcl);
        fs->wflag = 1;
        return sync_fs(fs);
    }
    // The cluster is given back when no entry could be made. The results of these two calls are
    // ignored so that the first error is the one reported.
    remove_chain(fs, dcl, 0);
    sync_fs(fs);
    return res;
}

FRESULT f_rename(FATFS *fs, const TCHAR *path_old, const TCHAR *path_new) {
    Lookup lo, ln;
    DIR &djo = lo.dj, &djn = ln.dj;
    BYTE *e, saved[kEntrySize];
    FRESULT res = object_entry(lo.begin(fs, true, path_old), &djo, &e);
    if (res != FR_OK) return res;
    // An open file writes its entry back where it was found.
    if ((res = check_lock(&djo, Access::kRemove)) != FR_OK) return res;
    // The second lookup moves the window, so the old entry is kept as a copy.
    memcpy(saved, e, kEntrySize);
    bool is_dir = saved[DIR_Attr] & AM_DIR;
    DWORD moved = ld_clust(fs, saved);
    res = ln.begin(fs, true, path_new);
    if (res == FR_OK) {
        if (djn.fn[NSFLAG] & (NS_DOT | NS_NONAME)) return FR_INVALID_NAME;
        // The same object under a name that differs in case only is a rename, not a clash.
        bool same = as_dir_ref(fs, djn.obj.sclust) == as_dir_ref(fs, djo.obj.sclust) && djn.dptr == djo.dptr;
        if (!same) return FR_EXIST;
        // From here it is treated as a free name: the new entry is written and the old one
        // removed.
        res = FR_NO_FILE;
    }
    if (res != FR_NO_FILE) return res;
    DWORD new_parent = as_dir_ref(fs, djn.obj.sclust);
    // Moving /a to /a/b/c would cut the branch off from the root. The climb from the new parent b
    // reaches a, the directory being moved, and the rename is refused.
    if (is_dir && valid_cluster(fs, moved) && (res = check_not_inside(fs, new_parent, as_dir_ref(fs, moved))) != FR_OK)
        return res;
    // The new entry is made before the old one goes, so an interruption leaves the object with two
    // names rather than none.
    if ((res = dir_register(&djn)) != FR_OK) return res;
    if ((res = dir_entry(&djn, &e)) != FR_OK) return res;
    // Copies times, cluster and size but not the fields in front of them, which dir_register has
    // set for the new name.
    memcpy(e + DIR_CrtTime10, saved + DIR_CrtTime10, kEntrySize - DIR_CrtTime10);
    e[DIR_Attr] = saved[DIR_Attr] | (is_dir ? 0 : AM_ARC);
    fs->wflag = 1;
    // Only a directory that changes parents needs its ".." redirected; a rename in place leaves it
    // correct.
    if (is_dir && new_parent != as_dir_ref(fs, djo.obj.sclust) && valid_cluster(fs, moved)) {
        DIR d;
        init_dir(&d, fs, nullptr);
        d.obj.sclust = moved;
        if ((res = dir_sdi(&d, kEntrySize)) != FR_OK || (res = dir_entry(&d, &e)) != FR_OK) return res;
        if (e[0] == '.' && e[1] == '.') {
            st_clust(fs, e, new_parent);
            fs->wflag = 1;
        }
    }
    if ((res = dir_remove(&djo)) != FR_OK) return res;
    return sync_fs(fs);
}

FRESULT f_chdir(FATFS *fs, const TCHAR *path) {
    Lookup l;
    FRESULT res = l.begin(fs, false, path);
    DIR &dj = l.dj;
    if (res == FR_NO_FILE) return FR_NO_PATH;
    if (res != FR_OK) return res;
    DWORD clst = dj.obj.sclust;
    // Without a name the path led to its start directory, whose cluster is already in dj.
    if (!(dj.fn[NSFLAG] & NS_NONAME)) {
        BYTE *e;
        if ((res = dir_entry(&dj, &e)) != FR_OK) return res;
        if (!(e[DIR_Attr] & AM_DIR)) return FR_NO_PATH;
        clst = ld_clust(fs, e);
    }
    clst = as_dir_ref(fs, clst);
    // 0 is the root and needs no check; other numbers must be real clusters before cdir takes
    // them.
    if (clst && !valid_cluster(fs, clst)) return FR_INT_ERR;
    fs->cdir = clst;  // only a directory that exists becomes current
    return FR_OK;
}

FRESULT f_getcwd(FATFS *fs, TCHAR *buff, UINT len) {
    FRESULT res = check_mounted(fs);
    if (res != FR_OK) return res;
    if (len < 2) return FR_NOT_ENOUGH_CORE;
    // The path is found from its last name upwards, so it is built from the end of buff and moved
    // to the front when complete. With len 16 and /a/bc, the terminator is at 15, "/bc" starts at
    // 12 and "/a" at 10; then 6 bytes move down.
    UINT i = len;
    buff[--i] = 0;
    WCHAR lfn[FF_MAX_LFN + 1];
    FILINFO fno;
    DWORD cur = fs->cdir;
    for (UINT depth = 0; cur != 0; depth++) {
        if (depth > kMaxDepth) return FR_INT_ERR;
        DWORD parent;
        if ((res = parent_of(fs, cur, &parent)) != FR_OK) return res;
        DIR d;
        init_dir(&d, fs, lfn);
        d.obj.sclust = parent;
        if ((res = dir_sdi(&d, 0)) != FR_OK) return res;
        // The directory itself does not store its name, so the parent is searched for the
        // subdirectory entry with this cluster. If none is left, the current directory is no
        // longer reachable: FR_NO_PATH.
        for (;;) {
            if ((res = dir_read(&d, false)) != FR_OK) return res == FR_NO_FILE ? FR_NO_PATH : res;
            BYTE *e;
            if ((res = dir_entry(&d, &e)) != FR_OK) return res;
            if ((e[DIR_Attr] & AM_DIR) && ld_clust(fs, e) == cur) {
                // Without a long-name block the buffer does not belong to this entry, and the
                // short name is used.
                fill_info(e, d.blk_ofs != kNoOffset ? lfn : nullptr, &fno);
                break;
            }
            if ((res = dir_next(&d, false)) != FR_OK) return res == FR_NO_FILE ? FR_NO_PATH : res;
        }
        UINT n = UINT(strlen(fno.fname));
        // Needs room for the name and the slash in front of it.
        if (i < n + 1) return FR_NOT_ENOUGH_CORE;
        i -= n;
        memcpy(buff + i, fno.fname, n);
        buff[--i] = '/';
        cur = parent;
    }
    // Nothing was added, so the current directory is the root.
    if (i == len - 1) buff[--i] = '/';
    memmove(buff, buff + i, len - i);
    return FR_OK;
}

FRESULT f_utime(FATFS *fs, const TCHAR *path, const FILINFO *fno) {
    Lookup l;
    DIR &dj = l.dj;
    BYTE *e;
    FRESULT res = object_entry(l.begin(fs, true, path), &dj, &e);
    if (res != FR_OK) return res;
    // Only the last-write stamp is taken from fno; its other fields are not read.
    st_word(e + DIR_WrtTime, fno->ftime);
    st_word(e + DIR_WrtDate, fno->fdate);
    fs->wflag = 1;
    return sync_fs(fs);
}

FRESULT f_getlabel(FATFS *fs, TCHAR *label, DWORD *vsn) {
    FRESULT res = check_mounted(fs);
    if (res != FR_OK) return res;
    if (label) {
        DIR d;
        init_dir(&d, fs, nullptr);
        res = dir_sdi(&d, 0);
        if (res == FR_OK) res = dir_read(&d, true);
        // Set before the result is looked at, so a volume without a label gives an empty string
        // and FR_OK.
        label[0] = 0;
        if (res == FR_OK) {
            BYTE *e, name[11];
            if ((res = dir_entry(&d, &e)) != FR_OK) return res;
            memcpy(name, e, 11);
            if (name[0] == 0x05) name[0] = kDeleted;
            UINT n = 11, pos = 0;
            while (n && name[n - 1] == ' ') n--;
            for (UINT k = 0; k < n; k++) {
                WCHAR w = oem2uni(name[k]);
                // The caller's buffer must hold 34 bytes: 11 characters of up to 3 bytes each in
                // UTF-8, and the terminator.
                UINT got = utf16_to_utf8(&w, 1, label + pos, 34 - pos);
                if (!got) break;
                pos += got;
            }
        } else if (res == FR_NO_FILE) {
            res = FR_OK;
        }
        if (res != FR_OK) return res;
    }
    if (vsn) {
        if ((res = move_window(fs, fs->volbase)) != FR_OK) return res;
        *vsn = ld_dword(fs->win + (fs->fs_type == FS_FAT32 ? BS_VolID32 : BS_VolID));
    }
    return FR_OK;
}

FRESULT f_setlabel(FATFS *fs, const TCHAR *label) {
    FRESULT res = check_writable(fs);
    if (res != FR_OK) return res;
    BYTE dirvn[11];
    UINT len;
    // A bad label is refused before anything on the volume changes.
    if ((res = parse_label(label, dirvn, &len)) != FR_OK) return res;
    DIR d;
    init_dir(&d, fs, nullptr);
    res = dir_sdi(&d, 0);
    if (res == FR_OK) res = dir_read(&d, true);
    BYTE *e;
    if (res == FR_OK) {
        if ((res = dir_entry(&d, &e)) != FR_OK) return res;
        // An empty label removes the entry, and the boot sector then gets the "NO NAME" text that
        // formatting writes.
        if (len) {
            memcpy(e, dirvn, 11);
            st_dword(e + DIR_WrtTime, get_fattime());
        } else {
            e[0] = kDeleted;
        }
        fs->wflag = 1;
    } else if (res == FR_NO_FILE) {
        if (len) {
            bool past_end;
            if ((res = dir_alloc(&d, 1, &past_end)) != FR_OK) return res;
            if ((res = dir_entry(&d, &e)) != FR_OK) return res;
            // The slot may still hold an old entry, whose remaining fields must not carry over
            // into the label.
            memset(e, 0, kEntrySize);
            memcpy(e, dirvn, 11);
            e[DIR_Attr] = AM_VOL;
            st_dword(e + DIR_WrtTime, get_fattime());
            fs->wflag = 1;
            // The slot lay beyond the directory's end mark, so what follows it has to be closed
            // off again. This comes after the entry is filled, because e may no longer be valid
            // once another sector is loaded.
            if (past_end && (res = end_after(&d)) != FR_OK) return res;
        }
    } else {
        return res;
    }
    if ((res = write_boot_label(fs, len ? dirvn : reinterpret_cast<const BYTE *>("NO NAME    "))) != FR_OK) return res;
    return sync_fs(fs);
}
