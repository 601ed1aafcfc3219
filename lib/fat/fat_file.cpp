// Files: open, read, write, seek (with the cluster link map), truncate, sync, close.
#include <cstring>

#include "lib/fat/fat_internal.h"

namespace fat {

namespace {

// Shared source for zero fill in write_core. One sector is enough, because longer runs of zeros
// are written a sector at a time.
constexpr BYTE kZeroSector[FF_SS] = {};

// The error sticks: f_read, f_write, f_lseek and f_truncate return err before doing anything else,
// and a new f_open is what clears it. f_sync does not look at err, so closing still attempts the
// write-back.
FRESULT abort_file(FIL *fp, FRESULT res) {
    fp->err = BYTE(res);
    return res;
}

// FA_DIRTY is cleared only after the write succeeds, so a failed flush keeps the data and a later
// call can try again.
FRESULT flush_buffer(FIL *fp) {
    if (!(fp->flag & FA_DIRTY)) return FR_OK;
    DRESULT r = disk_write(fp->obj.fs->drv, fp->buf, fp->sect, 1);
    if (r != RES_OK) return disk_result(r);
    fp->flag &= ~FA_DIRTY;
    return FR_OK;
}

// Makes buf hold `sect`; `has_data` says whether the sector holds file bytes worth reading.
FRESULT load_buffer(FIL *fp, LBA_t sect, bool has_data) {
    if (fp->sect == sect) return FR_OK;
    // The old sector must go out before buf is reused. If that fails, buf and sect stay as they
    // were and the unsaved bytes are not lost.
    FRESULT res = flush_buffer(fp);
    if (res != FR_OK) return res;
    if (has_data) {
        if (disk_read(fp->obj.fs->drv, fp->buf, sect, 1) != RES_OK) {
            // A failed read may have left buf half filled. Sector 0 never holds file data
            // (clst2sect gives 0 for an invalid cluster), so it serves as "buf holds nothing".
            fp->sect = 0;
            return FR_DISK_ERR;
        }
    } else {
        memset(fp->buf, 0, FF_SS);  // no stale bytes reach the disk behind the end
    }
    fp->sect = sect;
    return FR_OK;
}

// The cluster holding file offset ofs, from the link map.
DWORD clmt_clust(const FIL *fp, FSIZE_t ofs) {
    // The map is a list of (length, first cluster) pairs ended by 0, after a leading size item.
    // With pairs (3, 5) and (2, 20), file cluster 4 skips the first run, leaving 1, and gives 20 +
    // 1 = 21. An offset past the last run gives 0.
    const DWORD *tbl = fp->cltbl + 1;
    DWORD cl = ofs / FF_SS / fp->obj.fs->csize;
    for (;;) {
        DWORD ncl = *tbl++;
        if (!ncl) return 0;
        if (cl < ncl) return cl + *tbl;
        cl -= ncl;
        tbl++;
    }
}

// The cluster to use at a cluster boundary; 0 when the disk is full (writes only).
FRESULT next_cluster(FIL *fp, bool grow, DWORD *out) {
    FATFS *fs = fp->obj.fs;
    DWORD clst;
    // At position 0, clust says nothing, so the start comes from the directory entry's chain.
    // Everywhere else clust is the cluster of the byte just before fptr, and the branches below
    // look for its successor.
    if (fp->fptr == 0 && fp->obj.sclust) {
        clst = fp->obj.sclust;
    } else if (fp->cltbl) {
        clst = clmt_clust(fp, fp->fptr);
    } else if (grow) {
        // A write uses this branch for overwriting inside the file as well as for appending.
        // Passing 0 asks for a new chain, which happens when the file has no clusters yet.
        clst = create_chain(fs, fp->fptr == 0 ? 0 : fp->clust);
    } else {
        clst = fp->fptr == 0 ? 0 : get_fat(fs, fp->clust);
    }
    // This test comes first because kDiskError would also fail valid_cluster and be reported as a
    // corrupt volume.
    if (clst == kDiskError) return access_failure(fs);
    if (clst == 0 && grow) {
        *out = 0;
        return FR_OK;
    }
    // For a read, 0 or an end mark here means that the chain is shorter than the file size, which
    // counts as corruption.
    if (!valid_cluster(fs, clst)) return FR_INT_ERR;
    // The first cluster of an empty file is remembered here; f_sync later stores it in the
    // directory entry.
    if (fp->obj.sclust == 0) fp->obj.sclust = clst;
    *out = clst;
    return FR_OK;
}

// Writes btw bytes from src (zeros when src is null) at the file position.
FRESULT write_core(FIL *fp, const BYTE *src, UINT btw, UINT *bw) {
    FATFS *fs = fp->obj.fs;
    DWORD bpc = DWORD(fs->csize) * FF_SS;
    *bw = 0;
    // The sum wraps in 32 bits: at fptr 0xFFFFFF00 a request for 0x200 bytes gives 0x100, so btw
    // is cut to 0xFF and the file ends at 0xFFFFFFFF bytes.
    if (FSIZE_t(fp->fptr + btw) < fp->fptr) btw = UINT(0xFFFFFFFF - fp->fptr);  // 4 GiB limit
    while (btw) {
        if (fp->fptr % bpc == 0) {
            DWORD clst;
            FRESULT res = next_cluster(fp, true, &clst);
            if (res != FR_OK) return abort_file(fp, res);
            if (!clst) break;  // disk full: a short write
            fp->clust = clst;
        }
        LBA_t sect = clst2sect(fs, fp->clust);
        if (!sect) return abort_file(fp, FR_INT_ERR);
        // With 8 sectors per cluster and fptr 10000, the file sector is 19, so csect is 3 and ofs
        // is 272.
        UINT csect = (fp->fptr / FF_SS) % fs->csize, ofs = fp->fptr % FF_SS, n;
        sect += csect;
        // Whole sectors bypass buf. The run stops at the cluster's end, since the next cluster may
        // lie elsewhere: with csize 8, csect 5 and 5000 bytes left, cc drops from 9 to 3.
        if (ofs == 0 && btw >= FF_SS) {
            UINT cc = btw / FF_SS;
            if (csect + cc > fs->csize) cc = fs->csize - csect;
            for (UINT i = 0; i < cc; i++) {
                // Caller data goes out in a single write of cc sectors and the loop ends at once;
                // only zero fill goes round for each sector.
                if (src && i == 0) {
                    DRESULT r = disk_write(fs->drv, src, sect, cc);
                    if (r != RES_OK) return abort_file(fp, disk_result(r));
                    break;
                }
                DRESULT r = disk_write(fs->drv, kZeroSector, sect + i, 1);
                if (r != RES_OK) return abort_file(fp, disk_result(r));
            }
            // The subtraction is unsigned, so a buffered sector below sect becomes a huge number
            // and one comparison checks both ends of the run. Clearing FA_DIRTY stops older bytes
            // from being flushed over the new ones.
            if (fp->sect - sect < cc) {  // buf holds one of those sectors: keep it current
                memcpy(fp->buf, src ? src + (fp->sect - sect) * FF_SS : kZeroSector, FF_SS);
                fp->flag &= ~FA_DIRTY;
            }
            n = cc * FF_SS;
        } else {
            // The sector is read only if it starts before the end of the file. With size 1030, a
            // write at 1030 needs the bytes from 1024 on; with size 1024, a write at 1024 starts
            // from a zeroed buffer.
            FRESULT res = load_buffer(fp, sect, fp->fptr - ofs < fp->obj.objsize);
            if (res != FR_OK) return abort_file(fp, res);
            n = FF_SS - ofs;
            if (n > btw) n = btw;
            if (src) memcpy(fp->buf + ofs, src, n);
            else memset(fp->buf + ofs, 0, n);
            fp->flag |= FA_DIRTY;
        }
        if (src) src += n;
        btw -= n;
        *bw += n;
        fp->fptr += n;
        // Position and size advance after each piece, so what was stored before a later failure
        // still counts as part of the file.
        if (fp->fptr > fp->obj.objsize) fp->obj.objsize = fp->fptr;
        fp->flag |= FA_MODIFIED;
    }
    return FR_OK;
}

// Moves the position to ofs <= size, following the chain from the nearest known point.
FRESULT seek_within(FIL *fp, FSIZE_t ofs) {
    FATFS *fs = fp->obj.fs;
    DWORD bpc = DWORD(fs->csize) * FF_SS;
    if (ofs == 0) {
        fp->fptr = 0;
        // No cluster is needed at position 0, because next_cluster takes sclust there.
        fp->clust = 0;
        return FR_OK;
    }
    // Using ofs - 1 keeps clust on the cluster of the preceding byte. With 4096-byte clusters,
    // offset 4096 gives target 0 and 4097 gives 1; next_cluster makes the step at the boundary
    // when data is moved.
    DWORD target = (ofs - 1) / bpc;
    if (fp->cltbl) {
        DWORD clst = clmt_clust(fp, ofs - 1);
        if (!valid_cluster(fs, clst)) return FR_INT_ERR;
        fp->clust = clst;
        fp->fptr = ofs;
        return FR_OK;
    }
    DWORD idx, clst;
    // Chains can be followed only forwards. From 9000 (index 2), a seek to 20000 (index 4) takes
    // two FAT reads, while a seek to 5000 must restart at the first cluster.
    if (fp->fptr && (fp->fptr - 1) / bpc <= target) {
        idx = (fp->fptr - 1) / bpc;
        clst = fp->clust;
    } else {
        idx = 0;
        clst = fp->obj.sclust;
    }
    if (!valid_cluster(fs, clst)) return FR_INT_ERR;
    for (; idx < target; idx++) {
        clst = get_fat(fs, clst);
        if (clst == kDiskError) return access_failure(fs);
        if (!valid_cluster(fs, clst)) return FR_INT_ERR;
    }
    // Position and cluster change together and only on success, since each is meaningless without
    // the other.
    fp->clust = clst;
    fp->fptr = ofs;
    return FR_OK;
}

// Fills the caller's table, whose first item gives its capacity. The chain 5, 6, 7, 20, 21 becomes
// 6, 3, 5, 2, 20, 0: total items, two runs, end mark. A file without clusters needs 2 items.
FRESULT create_linkmap(FIL *fp) {
    FATFS *fs = fp->obj.fs;
    DWORD *tbl = fp->cltbl + 1, tlen = fp->cltbl[0], ulen = 2;
    DWORD cl = fp->obj.sclust;
    if (cl) {
        if (!valid_cluster(fs, cl)) return FR_INT_ERR;
        DWORD steps = 0;
        do {
            DWORD start = cl, ncl = 0, next;
            do {
                if (++steps > fs->n_fatent) return FR_INT_ERR;  // a looping chain
                next = get_fat(fs, cl);
                if (next == kDiskError) return access_failure(fs);
                if (next < 2) return FR_INT_ERR;
                ncl++;
            } while (next == cl + 1 && (cl = next, true));
            // Counting goes on after the table is full, so that on FR_NOT_ENOUGH_CORE the first
            // item tells the caller the size needed.
            ulen += 2;
            if (ulen <= tlen) {
                *tbl++ = ncl;
                *tbl++ = start;
            }
            cl = next;
        } while (cl < fs->n_fatent);
    }
    fp->cltbl[0] = ulen;
    if (ulen > tlen) return FR_NOT_ENOUGH_CORE;
    *tbl = 0;
    return FR_OK;
}

}  // namespace

}  // namespace fat

using namespace fat;

// Resolves the path, creates or empties the entry as the mode asks, then copies the entry's fields
// into fp. Locks are checked before an existing file is changed, but taken only at the very end,
// so a failed open holds none.
FRESULT f_open(FATFS *fs, FIL *fp, const TCHAR *path, BYTE mode) {
    if (!fp) return FR_INVALID_OBJECT;
    fp->obj.fs = nullptr;
    mode &= FA_READ | FA_WRITE | FA_CREATE_ALWAYS | FA_CREATE_NEW | FA_OPEN_ALWAYS | FA_OPEN_APPEND;
    // Any bit besides FA_READ demands a writable volume, even when the file turns out to exist and
    // nothing has to be created.
    FRESULT res = (mode & ~FA_READ) ? check_writable(fs) : check_mounted(fs);
    if (res != FR_OK) return res;
    WCHAR lfn[FF_MAX_LFN + 1];
    DIR dj;
    init_dir(&dj, fs, lfn);
    res = follow_path(&dj, path);
    if (res == FR_OK && (dj.fn[NSFLAG] & NS_NONAME)) res = FR_INVALID_NAME;
    BYTE *e = nullptr;
    if (res == FR_OK && (res = dir_entry(&dj, &e)) != FR_OK) return res;
    DWORD now = get_fattime();
    if (mode & (FA_CREATE_ALWAYS | FA_OPEN_ALWAYS | FA_CREATE_NEW)) {
        if (res == FR_NO_FILE) {
            // Room for the lock is checked before the entry is made, so a refused open leaves no
            // empty file behind.
            if ((res = check_lock_room(fs)) != FR_OK) return res;
            if ((res = dir_register(&dj)) != FR_OK) return res;
            if ((res = dir_entry(&dj, &e)) != FR_OK) return res;
            e[DIR_Attr] = AM_ARC;
            // The four bytes cover both the time field and the date field that follows it.
            st_dword(e + DIR_CrtTime, now);
            st_dword(e + DIR_WrtTime, now);
            fs->wflag = 1;
            // A new file is from here on treated like an emptied one, which gets it FA_MODIFIED
            // below.
            mode |= FA_CREATE_ALWAYS;
        } else if (res == FR_OK) {
            // This comes before the FA_CREATE_NEW test, so an existing directory or read-only file
            // gives FR_DENIED rather than FR_EXIST.
            if (e[DIR_Attr] & (AM_RDO | AM_DIR)) return FR_DENIED;
            if (mode & FA_CREATE_NEW) return FR_EXIST;
            if ((res = check_lock(&dj, Access::kWrite)) != FR_OK) return res;
            if (mode & FA_CREATE_ALWAYS) {
                // The entry forgets the chain before the chain is freed.
                DWORD cl = ld_clust(fs, e);
                st_clust(fs, e, 0);
                st_dword(e + DIR_FileSize, 0);
                e[DIR_Attr] = AM_ARC;
                st_dword(e + DIR_CrtTime, now);
                st_dword(e + DIR_WrtTime, now);
                fs->wflag = 1;
                if (cl) {
                    // Freeing the chain works on the FAT through the same window that holds the
                    // entry, so the entry's sector is noted and brought back before e is used
                    // again.
                    LBA_t dsect = dj.sect;
                    if ((res = remove_chain(fs, cl, 0)) != FR_OK) return res;
                    if ((res = move_window(fs, dsect)) != FR_OK) return res;
                    fs->last_clst = cl - 1;
                }
                if ((res = dir_entry(&dj, &e)) != FR_OK) return res;
            }
        } else {
            return res;
        }
    } else {
        if (res != FR_OK) return res;
        if (e[DIR_Attr] & AM_DIR) return FR_NO_FILE;
        if ((mode & FA_WRITE) && (e[DIR_Attr] & AM_RDO)) return FR_DENIED;
        if ((res = check_lock(&dj, (mode & ~FA_READ) ? Access::kWrite : Access::kRead)) != FR_OK) return res;
    }
    // Makes f_sync write the entry at close even if no byte is ever written.
    if (mode & FA_CREATE_ALWAYS) mode |= FA_MODIFIED;
    // f_sync finds the directory entry again by this sector and offset, without another path
    // search.
    fp->dir_sect = dj.sect;
    fp->dir_ofs = dj.dptr % FF_SS;
    fp->obj.sclust = ld_clust(fs, e);
    fp->obj.objsize = ld_dword(e + DIR_FileSize);
    fp->obj.attr = e[DIR_Attr];
    fp->obj.fs = fs;
    fp->obj.id = fs->id;
    fp->flag = mode & (FA_READ | FA_WRITE | FA_MODIFIED);
    fp->err = 0;
    fp->fptr = 0;
    fp->clust = 0;
    fp->sect = 0;
    fp->cltbl = nullptr;
    if (fp->obj.sclust && !valid_cluster(fs, fp->obj.sclust)) {
        fp->obj.fs = nullptr;
        return FR_INT_ERR;
    }
    if (!fp->obj.sclust) fp->obj.objsize = 0;  // a size without clusters cannot be read
    if ((mode & FA_SEEKEND) && fp->obj.objsize) {
        res = seek_within(fp, fp->obj.objsize);
        if (res != FR_OK) {
            fp->obj.fs = nullptr;
            return res;
        }
    }
    add_lock(fp, (mode & ~FA_READ) != 0);
    return FR_OK;
}

// Stops at the end of the file with FR_OK and a short count. Whole sectors go straight to the
// caller's memory; the partial ones at either end pass through buf.
FRESULT f_read(FIL *fp, void *buff, UINT btr, UINT *br) {
    *br = 0;
    FRESULT res = validate(fp ? &fp->obj : nullptr);
    if (res != FR_OK) return res;
    if (fp->err) return FRESULT(fp->err);
    if (!(fp->flag & FA_READ)) return FR_DENIED;
    FATFS *fs = fp->obj.fs;
    DWORD bpc = DWORD(fs->csize) * FF_SS;
    BYTE *dst = static_cast<BYTE *>(buff);
    FSIZE_t remain = fp->obj.objsize - fp->fptr;
    if (btr > remain) btr = UINT(remain);
    while (btr) {
        if (fp->fptr % bpc == 0) {
            DWORD clst;
            if ((res = next_cluster(fp, false, &clst)) != FR_OK) return abort_file(fp, res);
            fp->clust = clst;
        }
        LBA_t sect = clst2sect(fs, fp->clust);
        if (!sect) return abort_file(fp, FR_INT_ERR);
        UINT csect = (fp->fptr / FF_SS) % fs->csize, ofs = fp->fptr % FF_SS, n;
        sect += csect;
        if (ofs == 0 && btr >= FF_SS) {
            UINT cc = btr / FF_SS;
            if (csect + cc > fs->csize) cc = fs->csize - csect;
            if (disk_read(fs->drv, dst, sect, cc) != RES_OK) return abort_file(fp, FR_DISK_ERR);
            // The device still has the old contents of a dirty buffered sector, so the newer bytes
            // are laid over what was just read. The buffer stays dirty and is written later.
            if ((fp->flag & FA_DIRTY) && fp->sect - sect < cc)
                memcpy(dst + (fp->sect - sect) * FF_SS, fp->buf, FF_SS);
            n = cc * FF_SS;
        } else {
            // Every byte read lies within the file size, so the sector always has data. Loading it
            // may first write out a dirty one, so a read can fail with a write error.
            if ((res = load_buffer(fp, sect, true)) != FR_OK) return abort_file(fp, res);
            n = FF_SS - ofs;
            if (n > btr) n = btr;
            memcpy(dst, fp->buf + ofs, n);
        }
        dst += n;
        btr -= n;
        *br += n;
        fp->fptr += n;
    }
    return FR_OK;
}

FRESULT f_write(FIL *fp, const void *buff, UINT btw, UINT *bw) {
    *bw = 0;
    FRESULT res = validate(fp ? &fp->obj : nullptr);
    if (res != FR_OK) return res;
    if (fp->err) return FRESULT(fp->err);
    if (!(fp->flag & FA_WRITE)) return FR_DENIED;
    if ((res = check_writable(fp->obj.fs)) != FR_OK) return res;
    // The map covers just the clusters present when it was built, so the write is cut at the
    // current size and bw shows the shortfall.
    if (fp->cltbl) {  // a mapped file does not grow
        FSIZE_t room = fp->obj.objsize - fp->fptr;
        if (btw > room) btw = UINT(room);
    }
    return write_core(fp, static_cast<const BYTE *>(buff), btw, bw);
}

// Seeking back or within the file moves only the position; seeking past the end of a writable,
// unmapped file extends it.
FRESULT f_lseek(FIL *fp, FSIZE_t ofs) {
    FRESULT res = validate(fp ? &fp->obj : nullptr);
    if (res != FR_OK) return res;
    if (fp->err) return FRESULT(fp->err);
    // CREATE_LINKMAP arrives in the offset argument, so it must be recognised before the offset is
    // compared with the size.
    if (fp->cltbl && ofs == CREATE_LINKMAP) return create_linkmap(fp);
    if (ofs > fp->obj.objsize && (fp->cltbl || !(fp->flag & FA_WRITE))) ofs = fp->obj.objsize;
    if (ofs <= fp->obj.objsize) {
        res = seek_within(fp, ofs);
        return res == FR_OK ? res : abort_file(fp, res);
    }
    // Growing: the new space reads as zeros, never as whatever the clusters held before.
    if ((res = check_writable(fp->obj.fs)) != FR_OK) return res;
    // Zero fill has to begin at the old end, wherever the position was, so that the gap holds no
    // unwritten bytes.
    if ((res = seek_within(fp, fp->obj.objsize)) != FR_OK) return abort_file(fp, res);
    FSIZE_t gap = ofs - fp->obj.objsize;
    while (gap) {
        // A gap of 2.5 GiB is filled in pieces of 1, 1 and 0.5 GiB.
        UINT chunk = gap > 0x40000000 ? 0x40000000 : UINT(gap), done;
        if ((res = write_core(fp, nullptr, chunk, &done)) != FR_OK) return res;
        if (done < chunk) break;  // disk full: the position stops where the space ended
        gap -= done;
    }
    return FR_OK;
}

// Cuts the file at the current position. At or past the end there is nothing to cut. The directory
// entry changes only at the next f_sync or f_close.
FRESULT f_truncate(FIL *fp) {
    FRESULT res = validate(fp ? &fp->obj : nullptr);
    if (res != FR_OK) return res;
    if (fp->err) return FRESULT(fp->err);
    if (!(fp->flag & FA_WRITE)) return FR_DENIED;
    if ((res = check_writable(fp->obj.fs)) != FR_OK) return res;
    if (fp->fptr >= fp->obj.objsize) return FR_OK;
    FATFS *fs = fp->obj.fs;
    if ((res = flush_buffer(fp)) != FR_OK) return abort_file(fp, res);
    fp->sect = 0;  // the buffered sector may belong to a cluster about to be freed
    if (fp->fptr == 0) {
        res = remove_chain(fs, fp->obj.sclust, 0);
        fp->obj.sclust = 0;
    } else {
        // clust holds the last byte kept, so it becomes the chain's last cluster and what follows
        // is freed. An end mark is at least n_fatent: nothing follows and res stays FR_OK.
        DWORD next = get_fat(fs, fp->clust);
        if (next == kDiskError) res = access_failure(fs);
        else if (next < 2) res = FR_INT_ERR;
        else if (next < fs->n_fatent) res = remove_chain(fs, next, fp->clust);
    }
    fp->obj.objsize = fp->fptr;
    fp->flag |= FA_MODIFIED;
    return res == FR_OK ? res : abort_file(fp, res);
}

// Writes back data and metadata, in an order that keeps the entry from describing data that was
// not yet sent to the device.
FRESULT f_sync(FIL *fp) {
    FRESULT res = validate(fp ? &fp->obj : nullptr);
    if (res != FR_OK) return res;
    if (!(fp->flag & FA_MODIFIED)) return FR_OK;
    FATFS *fs = fp->obj.fs;
    if ((res = check_writable(fs)) != FR_OK) return res;
    // Data first, then the FAT (written when the window moves), then the entry.
    if ((res = flush_buffer(fp)) != FR_OK) return res;
    if ((res = move_window(fs, fp->dir_sect)) != FR_OK) return res;
    BYTE *e = fs->win + fp->dir_ofs;
    e[DIR_Attr] |= AM_ARC;
    st_clust(fs, e, fp->obj.sclust);
    st_dword(e + DIR_FileSize, fp->obj.objsize);
    st_dword(e + DIR_WrtTime, get_fattime());
    st_word(e + DIR_LstAccDate, 0);
    fs->wflag = 1;
    if ((res = sync_fs(fs)) != FR_OK) return res;
    // Cleared last, so after any failure above another f_sync goes through all the steps again.
    fp->flag &= ~FA_MODIFIED;
    return FR_OK;
}

// The file ends even when its last write-back fails: no caller retries, and a file left open
// would stay locked for as long as the volume is mounted.
FRESULT f_close(FIL *fp) {
    if (validate(fp ? &fp->obj : nullptr) != FR_OK) return FR_INVALID_OBJECT;
    FRESULT res = f_sync(fp);
    drop_lock(fp);
    fp->obj.fs = nullptr;
    return res;
}
