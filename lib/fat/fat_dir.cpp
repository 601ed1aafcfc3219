// Directory entries: walking, lookup, allocation, removal, paths, and the directory calls.
#include <cstring>

#include "lib/fat/fat_internal.h"

namespace fat {

namespace {

// Long-name entries carry the AM_VOL bit too, so the bit alone does not prove a label: attribute
// 0x08 or 0x28 is a label, 0x0F is a piece of a long name.
bool is_label(BYTE attr) { return (attr & AM_VOL) && (attr & 0x3F) != AM_LFN; }

}  // namespace

// Here e points into the volume's sector window, so this must run before anything moves the
// window. lfn may be null; it ends at a zero or after FF_MAX_LFN units.
void fill_info(const BYTE *e, const WCHAR *lfn, FILINFO *fno) {
    sfn_to_utf8(e, false, fno->altname, sizeof fno->altname);
    UINT n = 0;
    if (lfn) {
        while (n < FF_MAX_LFN && lfn[n]) n++;
    }
    // Without a long name, or with one that cannot be converted, fname falls back to the short
    // name, so it is filled either way.
    if (!n || !utf16_to_utf8(lfn, n, fno->fname, sizeof fno->fname))
        sfn_to_utf8(e, true, fno->fname, sizeof fno->fname);
    fno->fattrib = e[DIR_Attr] & 0x3F;
    fno->fsize = ld_dword(e + DIR_FileSize);
    fno->fdate = ld_word(e + DIR_WrtDate);
    fno->ftime = ld_word(e + DIR_WrtTime);
}

namespace {

// A short name search that ignores long names (for picking numeric tails).
FRESULT dir_find_sfn(const DIR *from, const BYTE *sfn) {
    // Works on a copy, so the caller's position survives, though the shared window may move.
    // FR_NO_FILE is the good answer for dir_register: the short name is free.
    DIR d = *from;
    FRESULT res = dir_sdi(&d, 0);
    while (res == FR_OK) {
        BYTE *e;
        if ((res = dir_entry(&d, &e)) != FR_OK) break;
        if (e[0] == 0) return FR_NO_FILE;
        if (e[0] != kDeleted && !is_label(e[DIR_Attr]) && (e[DIR_Attr] & 0x3F) != AM_LFN && !memcmp(e, sfn, 11))
            return FR_OK;
        res = dir_next(&d, false);
    }
    return res;
}

}  // namespace

// Finds n free entries in a row and leaves dp on the last of them, growing the directory where it
// can. With n = 3 and entries used, deleted, used, deleted, deleted, end mark, the run goes 1, 0,
// 1, 2, 3 and stops on the end mark with past_end true.
FRESULT dir_alloc(DIR *dp, UINT n, bool *past_end) {
    FRESULT res = dir_sdi(dp, 0);
    UINT run = 0;
    bool ended = false;
    *past_end = false;
    while (res == FR_OK) {
        BYTE *e;
        if ((res = dir_entry(dp, &e)) != FR_OK) break;
        // Entries behind the end mark may still hold old bytes, so from here on each counts as
        // free whatever its first byte is.
        if (e[0] == 0) ended = true;
        if (ended || e[0] == kDeleted) {
            if (++run == n) {
                *past_end = ended;
                return FR_OK;
            }
        } else {
            run = 0;
        }
        res = dir_next(dp, true);
    }
    // Running out of entries here means the directory cannot grow any more, which is a refusal and
    // not a missing file.
    return res == FR_NO_FILE ? FR_DENIED : res;
}

FRESULT end_after(DIR *dp) {
    // Whatever follows the end mark is not ours to show: end the directory behind the entry.
    DIR after = *dp;
    BYTE *e;
    // If the entry is the last one of its chain or fixed root, dir_next fails and no mark is
    // needed.
    if (dir_next(&after, false) == FR_OK && dir_entry(&after, &e) == FR_OK && e[0]) {
        e[0] = 0;
        dp->obj.fs->wflag = 1;
    }
    // The look ahead may have moved the window to another sector; this brings the new entry back
    // into it, as on dir_register's other path.
    return dir_entry(dp, &e);
}

namespace {

// Compares without regard to ASCII case. On a mismatch it returns to the latest '*' and lets that
// take one more character; earlier stars need no second try. For "*.py" and "a.b.py", the '.'
// after "a" matches but 'b' is not 'p', so the star grows to "a.b" and the rest fits.
bool match_pattern(const TCHAR *pat, const TCHAR *name) {
    const TCHAR *star = nullptr, *resume = nullptr;
    auto lower = [](TCHAR c) { return (c >= 'A' && c <= 'Z') ? TCHAR(c + 0x20) : c; };
    // Steps over a whole UTF-8 sequence, so '?' stands for one character and not for one byte of
    // it.
    auto skip_char = [](const TCHAR *s) {
        s++;
        while ((BYTE(*s) & 0xC0) == 0x80) s++;
        return s;
    };
    while (*name) {
        if (*pat == '*') {
            star = ++pat;
            resume = name;
        } else if (*pat == '?') {
            pat++;
            name = skip_char(name);
        } else if (*pat && lower(*pat) == lower(*name)) {
            pat++;
            name++;
        } else if (star) {
            pat = star;
            name = resume = skip_char(resume);
        } else {
            return false;
        }
    }
    while (*pat == '*') pat++;
    // With the name used up, only stars may be left in the pattern.
    return !*pat;
}

}  // namespace

// Zeroing leaves sect at 0, which dir_entry refuses, so dir_sdi must run before the record is
// used. The mount id copied here lets a later call notice a remount. The buffer lfn belongs to the
// caller and must outlive its use in dp.
void init_dir(DIR *dp, FATFS *fs, WCHAR *lfn) {
    memset(dp, 0, sizeof *dp);
    dp->obj.fs = fs;
    dp->obj.id = fs->id;
    dp->blk_ofs = kNoOffset;
    dp->lfn = lfn;
}

// Places dp at byte offset ofs of the directory that obj.sclust names, without ever growing it.
// With 4 sectors per cluster, offset 5152 follows two links (2048 bytes each) and leaves 1056,
// which is sector 2 of that cluster; dir_entry then takes byte 32 of it.
FRESULT dir_sdi(DIR *dp, DWORD ofs) {
    FATFS *fs = dp->obj.fs;
    if (ofs >= kMaxDirBytes || ofs % kEntrySize) return FR_INT_ERR;
    dp->dptr = ofs;
    DWORD clst = dir_start(fs, dp->obj.sclust);
    // Start cluster 0 is the fixed FAT12/16 root: a run of sectors with no chain, limited by
    // n_rootdir. A clust of 0 marks this case for dir_next.
    if (clst == 0) {
        if (ofs / kEntrySize >= fs->n_rootdir) return FR_INT_ERR;
        dp->clust = 0;
        dp->sect = fs->dirbase + ofs / FF_SS;
        return FR_OK;
    }
    if (!valid_cluster(fs, clst)) return FR_INT_ERR;
    DWORD bpc = DWORD(fs->csize) * FF_SS;
    for (; ofs >= bpc; ofs -= bpc) {
        clst = get_fat(fs, clst);
        if (clst == kDiskError) return access_failure(fs);
        if (!valid_cluster(fs, clst)) return FR_INT_ERR;
    }
    dp->clust = clst;
    dp->sect = clst2sect(fs, clst) + ofs / FF_SS;
    return FR_OK;
}

// Moves on by one entry. At the end it returns FR_NO_FILE and sets sect to 0, so further calls
// keep saying so until dir_sdi sets a new place. With stretch, a cluster chain is extended
// instead, but the fixed root cannot be.
FRESULT dir_next(DIR *dp, bool stretch) {
    FATFS *fs = dp->obj.fs;
    DWORD ofs = dp->dptr + kEntrySize;
    if (!dp->sect || ofs >= kMaxDirBytes) {
        dp->sect = 0;
        return FR_NO_FILE;
    }
    // Only a sector border changes more than dptr. With 4 sectors per cluster, offset 512 just
    // moves to the next sector, while offset 2048 (sector 4, 4 % 4 = 0) needs the next link of the
    // chain.
    if (ofs % FF_SS == 0) {
        dp->sect++;
        if (dp->clust == 0) {
            if (ofs / kEntrySize >= fs->n_rootdir) {
                dp->sect = 0;
                return FR_NO_FILE;
            }
        } else if ((ofs / FF_SS) % fs->csize == 0) {
            DWORD clst = get_fat(fs, dp->clust);
            if (clst == kDiskError) return access_failure(fs);
            // A link below 2 names no data cluster, so the chain is broken; one at or above
            // n_fatent ends it.
            if (clst < 2) return FR_INT_ERR;
            if (clst >= fs->n_fatent) {
                if (!stretch) {
                    dp->sect = 0;
                    return FR_NO_FILE;
                }
                // The new cluster is zeroed before the directory's chain takes it in, so
                // an interruption never shows stale bytes as entries.
                clst = create_chain(fs, 0);
                if (clst == 0) return FR_DENIED;
                if (clst == 1) return FR_INT_ERR;
                if (clst == kDiskError) return access_failure(fs);
                FRESULT res = clear_cluster(fs, clst);
                if (res == FR_OK) res = put_fat(fs, dp->clust, clst);
                if (res != FR_OK) return res;
            }
            dp->clust = clst;
            dp->sect = clst2sect(fs, clst);
        }
    }
    dp->dptr = ofs;
    return FR_OK;
}

// The returned pointer leads into the volume's single window and holds only until another sector
// is loaded, be it a directory or a FAT sector. Whoever changes the entry must set wflag before
// that.
FRESULT dir_entry(DIR *dp, BYTE **entry) {
    if (!dp->sect) return FR_INT_ERR;
    FRESULT res = move_window(dp->obj.fs, dp->sect);
    if (res != FR_OK) return res;
    *entry = dp->obj.fs->win + dp->dptr % FF_SS;
    return FR_OK;
}

// Searches from the current entry on and stops at the next object, or the next label with
// want_label, leaving dp on its short entry; the caller moves on with dir_next. Long-name pieces
// passed on the way are gathered in dp->lfn, and blk_ofs tells whether they are valid.
FRESULT dir_read(DIR *dp, bool want_label) {
    BYTE ord = 0xFF, sum = 0xFF;
    dp->blk_ofs = kNoOffset;
    if (!dp->sect) return FR_NO_FILE;
    for (;;) {
        BYTE *e;
        FRESULT res = dir_entry(dp, &e);
        if (res != FR_OK) return res;
        BYTE c = e[0], a = e[DIR_Attr] & 0x3F;
        if (c == 0) return FR_NO_FILE;
        // The "." and ".." entries are never listed. Any entry skipped here also breaks a long
        // name in progress.
        if (c == kDeleted || (c == '.' && a != AM_LFN) || (a != AM_LFN && is_label(a) != want_label)) {
            ord = 0xFF;
        } else if (a == AM_LFN) {
            if (want_label) {
                ord = 0xFF;
            } else {
                // Pieces are stored last one first, so a name of three arrives as 3 (with the
                // kLastLfn bit), 2, 1 and takes ord down to 0. A gap, a wrong checksum or a
                // missing buffer sets 0xFF, from which only a new first piece recovers.
                if (c & kLastLfn) {
                    sum = e[LDIR_Chksum];
                    c &= ~kLastLfn;
                    ord = c;
                    dp->blk_ofs = dp->dptr;
                }
                ord = (c == ord && sum == e[LDIR_Chksum] && dp->lfn && pick_lfn(dp->lfn, e)) ? BYTE(ord - 1) : 0xFF;
            }
        } else {
            // The long name counts only if it is complete and its checksum fits this short name;
            // otherwise it was left over from another entry.
            if (ord != 0 || sum != sum_sfn(e)) dp->blk_ofs = kNoOffset;
            return FR_OK;
        }
        if ((res = dir_next(dp, false)) != FR_OK) return res;
    }
}

// Looks for the name in dp->fn and dp->lfn from the start of the directory. On success dp stands
// on the short entry and blk_ofs on the first piece of its long name, if it has one, which is what
// dir_remove needs.
FRESULT dir_find(DIR *dp) {
    FRESULT res = dir_sdi(dp, 0);
    if (res != FR_OK) return res;
    // chain: the long-name entries seen form a whole sequence; match: they also spell the name.
    BYTE chain = 0xFF, match = 0xFF, sum = 0xFF, ns = dp->fn[NSFLAG];
    dp->blk_ofs = kNoOffset;
    for (;;) {
        BYTE *e;
        if ((res = dir_entry(dp, &e)) != FR_OK) return res;
        BYTE c = e[0], a = e[DIR_Attr] & 0x3F;
        if (c == 0) return FR_NO_FILE;
        // Unlike dir_read, this does not skip "." and "..", because follow_path looks them up
        // here.
        if (c == kDeleted || (a != AM_LFN && is_label(a))) {
            chain = match = 0xFF;
        } else if (a == AM_LFN) {
            if (c & kLastLfn) {
                sum = e[LDIR_Chksum];
                c &= ~kLastLfn;
                chain = match = c;
                dp->blk_ofs = dp->dptr;
            }
            // At most 20 pieces of 13 units are needed for the longest name of 255.
            bool in_seq = c == chain && sum == e[LDIR_Chksum] && c >= 1 && c <= 20;
            match = (in_seq && c == match && dp->lfn_len && cmp_lfn(dp->lfn, dp->lfn_len, e)) ? BYTE(match - 1) : 0xFF;
            chain = in_seq ? BYTE(chain - 1) : 0xFF;
        } else {
            bool has_lfn = chain == 0 && sum == sum_sfn(e);
            if (!has_lfn) dp->blk_ofs = kNoOffset;
            if (has_lfn && match == 0) return FR_OK;
            // A name that did not fit the short form (NS_LOSS) has only a shortened fn, which
            // could hit a different file, so it is compared by long name alone. When the short
            // name matches, blk_ofs still covers a long name spelled differently, because chain is
            // kept apart from match.
            if (!(ns & NS_LOSS) && !memcmp(e, dp->fn, 11)) return FR_OK;
            chain = match = 0xFF;
            dp->blk_ofs = kNoOffset;
        }
        if ((res = dir_next(dp, false)) != FR_OK) return res;
    }
}

// Creates the entries for the name in dp and leaves dp on the short one, with the window holding
// it. Only generated short names are checked for duplicates, so the caller must have found with
// dir_find that the name is free.
FRESULT dir_register(DIR *dp) {
    BYTE ns = dp->fn[NSFLAG];
    if (ns & (NS_DOT | NS_NONAME)) return FR_INVALID_NAME;
    FRESULT res;
    if (ns & NS_LOSS) {
        BYTE base[11];
        // gen_numname writes its result into dp->fn, so each try has to start from the saved
        // original. Numbers 1 to 99 are tried before giving up.
        memcpy(base, dp->fn, 11);
        UINT seq;
        for (seq = 1; seq < 100; seq++) {
            gen_numname(dp->fn, base, dp->lfn, dp->lfn_len, seq);
            res = dir_find_sfn(dp, dp->fn);
            if (res == FR_NO_FILE) break;
            if (res != FR_OK) return res;
        }
        if (seq == 100) return FR_DENIED;
    }
    // One entry per 13 units, rounded up, plus the short one: 13 units take 2 entries, 14 take 3.
    UINT n_ent = (ns & NS_LFN) ? (dp->lfn_len + 12) / 13 + 1 : 1;
    bool past_end;
    if ((res = dir_alloc(dp, n_ent, &past_end)) != FR_OK) return res;
    DWORD sfn_ofs = dp->dptr;
    // Taken after the numeric tail is settled, since every long-name piece must carry the checksum
    // of the final short name.
    BYTE sum = sum_sfn(dp->fn);
    if (n_ent > 1) {
        // dir_alloc stopped on the last entry of the run, so the first lies n_ent - 1 entries
        // back; for 3 entries ending at offset 160 that is 96.
        dp->blk_ofs = sfn_ofs - (n_ent - 1) * kEntrySize;
        if ((res = dir_sdi(dp, dp->blk_ofs)) != FR_OK) return res;
        // Writes the highest piece first, as the readers expect, and the last dir_next puts dp on
        // the slot of the short entry.
        for (UINT ord = n_ent - 1; ord >= 1; ord--) {
            BYTE *e;
            if ((res = dir_entry(dp, &e)) != FR_OK) return res;
            put_lfn(dp->lfn, dp->lfn_len, e, BYTE(ord | (ord == n_ent - 1 ? kLastLfn : 0)), sum);
            dp->obj.fs->wflag = 1;
            if ((res = dir_next(dp, false)) != FR_OK) return res;
        }
    } else {
        dp->blk_ofs = kNoOffset;
    }
    BYTE *e;
    if ((res = dir_entry(dp, &e)) != FR_OK) return res;
    // Clears old bytes of a reused slot, so attributes, start cluster and size begin at 0 for the
    // caller to fill in.
    memset(e, 0, kEntrySize);
    memcpy(e, dp->fn, 11);
    e[DIR_NTres] = (ns & NS_BODY ? kNtLowerBody : 0) | (ns & NS_EXT ? kNtLowerExt : 0);
    dp->obj.fs->wflag = 1;
    return past_end ? end_after(dp) : FR_OK;
}

// Expects dp as dir_find left it. With blk_ofs 64 and dptr 128 it marks the entries at 64, 96 and
// 128 as deleted; without a long name, just the one at dptr. The object's clusters are not freed
// here.
FRESULT dir_remove(DIR *dp) {
    DWORD last = dp->dptr;
    FRESULT res = dir_sdi(dp, dp->blk_ofs != kNoOffset && dp->blk_ofs < last ? dp->blk_ofs : last);
    // Long-name entries go first: cut short, the object still stands under its short name.
    while (res == FR_OK) {
        BYTE *e;
        if ((res = dir_entry(dp, &e)) != FR_OK) break;
        e[0] = kDeleted;
        dp->obj.fs->wflag = 1;
        if (dp->dptr >= last) break;
        res = dir_next(dp, false);
    }
    // The chain ended before the entry dp stood on, so the structure is inconsistent.
    return res == FR_NO_FILE ? FR_INT_ERR : res;
}

// Walks the path one segment at a time. On success dp stands on the last segment's entry and
// obj.sclust is the directory holding it. FR_NO_FILE means only the last segment is missing, which
// leaves dp ready for dir_register; FR_NO_PATH means an earlier one is missing or not a directory.
FRESULT follow_path(DIR *dp, const TCHAR *path) {
    FATFS *fs = dp->obj.fs;
    if (*path == '/' || *path == '\\') {
        while (*path == '/' || *path == '\\') path++;
        dp->obj.sclust = 0;
    } else {
        dp->obj.sclust = fs->cdir;
    }
    // No segment to look up: the path means the root or the current directory itself, which has no
    // entry to stand on. Callers must test NS_NONAME before using dir_entry.
    if (!*path) {
        dp->fn[NSFLAG] = NS_NONAME;
        return dir_sdi(dp, 0);
    }
    for (;;) {
        FRESULT res = create_name(dp, &path);
        if (res != FR_OK) return res;
        res = dir_find(dp);
        BYTE ns = dp->fn[NSFLAG];
        if (res != FR_OK) {
            if (res != FR_NO_FILE) return res;
            if (ns & NS_DOT) {  // "." or ".." in the root: the root itself
                dp->obj.sclust = 0;
                if (!(ns & NS_LAST)) continue;
                dp->fn[NSFLAG] = NS_NONAME;
                return dir_sdi(dp, 0);
            }
            return (ns & NS_LAST) ? FR_NO_FILE : FR_NO_PATH;
        }
        if (ns & NS_LAST) return FR_OK;
        BYTE *e;
        if ((res = dir_entry(dp, &e)) != FR_OK) return res;
        if (!(e[DIR_Attr] & AM_DIR)) return FR_NO_PATH;
        // Descends into the directory just found, so the next round searches there.
        dp->obj.sclust = ld_clust(fs, e);
    }
}

FRESULT get_fileinfo(DIR *dp, FILINFO *fno) {
    FRESULT res;
    const WCHAR *lfn = nullptr;
    // After a lookup dp->lfn holds the name as the caller spelled it, so the stored one is read
    // again from blk_ofs. The copy shares the buffer, which means the looked-up name is
    // overwritten. If the reading does not end on the same entry, the short name is used.
    if (dp->blk_ofs != kNoOffset && dp->lfn) {
        DIR d = *dp;
        if (dir_sdi(&d, dp->blk_ofs) == FR_OK && dir_read(&d, false) == FR_OK && d.dptr == dp->dptr &&
            d.blk_ofs != kNoOffset)
            lfn = dp->lfn;
    }
    BYTE *e;
    if ((res = dir_entry(dp, &e)) != FR_OK) return res;
    fill_info(e, lfn, fno);
    return FR_OK;
}

}  // namespace fat

using namespace fat;

// Leaves dp at the start of the named directory. A path that leads to a file, or to nothing, gives
// FR_NO_PATH.
FRESULT f_opendir(FATFS *fs, DIR *dp, const TCHAR *path) {
    if (!dp) return FR_INVALID_OBJECT;
    FRESULT res = check_mounted(fs);
    if (res != FR_OK) return res;
    WCHAR lfn[FF_MAX_LFN + 1];
    init_dir(dp, fs, lfn);
    res = follow_path(dp, path);
    if (res == FR_OK && !(dp->fn[NSFLAG] & NS_NONAME)) {
        BYTE *e;
        if ((res = dir_entry(dp, &e)) == FR_OK) {
            if (e[DIR_Attr] & AM_DIR) dp->obj.sclust = ld_clust(fs, e);
            else res = FR_NO_PATH;
        }
    }
    if (res == FR_OK) res = dir_sdi(dp, 0);
    if (res == FR_NO_FILE) res = FR_NO_PATH;
    // The buffer is on this call's stack, so the record must not keep its address. On failure fs
    // is cleared as well, which marks the record as not open.
    dp->lfn = nullptr;
    if (res != FR_OK) dp->obj.fs = nullptr;
    return res;
}

FRESULT f_closedir(DIR *dp) {
    FRESULT res = validate(dp ? &dp->obj : nullptr);
    if (res == FR_OK) dp->obj.fs = nullptr;
    return res;
}

// Returns one object per call; the end is FR_OK with an empty fname. A null fno goes back to the
// first entry.
FRESULT f_readdir(DIR *dp, FILINFO *fno) {
    FRESULT res = validate(dp ? &dp->obj : nullptr);
    if (res != FR_OK) return res;
    if (!fno) return dir_sdi(dp, 0);
    WCHAR lfn[FF_MAX_LFN + 1];
    dp->lfn = lfn;
    res = dir_read(dp, false);
    if (res == FR_NO_FILE) {
        fno->fname[0] = 0;
        res = FR_OK;
    } else if (res == FR_OK) {
        BYTE *e;
        if ((res = dir_entry(dp, &e)) == FR_OK) {
            // The entry is copied out before dir_next, which may load another sector over it.
            // Without a valid blk_ofs the buffer may hold pieces of some other name, so it is not
            // passed on.
            fill_info(e, dp->blk_ofs != kNoOffset ? lfn : nullptr, fno);
            res = dir_next(dp, false);
            // Reaching the end here is not this call's concern: the object is valid, and the next
            // call finds sect at 0 and reports the end.
            if (res == FR_NO_FILE) res = FR_OK;
        }
    }
    dp->lfn = nullptr;
    return res;
}

// Skips objects until the pattern fits the long or the short name. An empty fname ends the search
// and reaches the caller with FR_OK.
FRESULT f_findnext(DIR *dp, FILINFO *fno) {
    for (;;) {
        FRESULT res = f_readdir(dp, fno);
        if (res != FR_OK || !fno->fname[0]) return res;
        const TCHAR *pat = dp->pat ? dp->pat : "*";
        if (match_pattern(pat, fno->fname) || match_pattern(pat, fno->altname)) return FR_OK;
    }
}

FRESULT f_findfirst(FATFS *fs, DIR *dp, FILINFO *fno, const TCHAR *path, const TCHAR *pattern) {
    FRESULT res = f_opendir(fs, dp, path);
    if (res != FR_OK) return res;
    // Set after f_opendir, which zeroes the record. Only the pointer is kept, so the pattern text
    // must stay in place until the last f_findnext.
    dp->pat = pattern;
    return f_findnext(dp, fno);
}
