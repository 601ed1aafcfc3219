// Pieces shared by the parts of the FAT library. Not for users of the library.
#pragma once

#include "lib/fat/fat.h"
#include "lib/fat/fat_disk.h"

namespace fat {

constexpr LBA_t kNoSector = 0xFFFFFFFF;
constexpr DWORD kNoOffset = 0xFFFFFFFF;
constexpr DWORD kUnknown = 0xFFFFFFFF;
constexpr DWORD kDiskError = 0xFFFFFFFF;    // get_fat/create_chain: the device failed
constexpr DWORD kMaxDirBytes = 0x200000;    // 65536 entries bound every directory walk
constexpr UINT kMaxDepth = 128;             // directory levels walked upwards
constexpr DWORD kMaxFat12 = 4084, kMaxFat16 = 65524, kMaxFat32 = 0x0FFFFFF5;
constexpr UINT kEntrySize = 32;

// Directory entry fields.
enum : UINT {
    DIR_Name = 0, DIR_Attr = 11, DIR_NTres = 12, DIR_CrtTime10 = 13, DIR_CrtTime = 14,
    DIR_CrtDate = 16, DIR_LstAccDate = 18, DIR_FstClusHI = 20, DIR_WrtTime = 22,
    DIR_WrtDate = 24, DIR_FstClusLO = 26, DIR_FileSize = 28,
    LDIR_Ord = 0, LDIR_Attr = 11, LDIR_Type = 12, LDIR_Chksum = 13,
};
constexpr BYTE AM_LFN = 0x0F;
constexpr BYTE kLastLfn = 0x40;
constexpr BYTE kDeleted = 0xE5;
constexpr BYTE kNtLowerBody = 0x08, kNtLowerExt = 0x10;

// Name status flags in DIR::fn[11].
constexpr BYTE NS_LOSS = 0x01;    // the short name is not the name: needs a numeric tail
constexpr BYTE NS_LFN = 0x02;     // needs long-name entries
constexpr BYTE NS_LAST = 0x04;    // last path segment
constexpr BYTE NS_BODY = 0x08;    // the 8.3 body is lower case
constexpr BYTE NS_EXT = 0x10;     // the 8.3 extension is lower case
constexpr BYTE NS_DOT = 0x20;     // "." or ".."
constexpr BYTE NS_NONAME = 0x80;  // the path named the directory it started in
constexpr UINT NSFLAG = 11;

// File state bits in FIL::flag.
constexpr BYTE FA_SEEKEND = 0x20;
constexpr BYTE FA_MODIFIED = 0x40;
constexpr BYTE FA_DIRTY = 0x80;

inline WORD ld_word(const BYTE *p) { return WORD(p[0] | p[1] << 8); }
inline DWORD ld_dword(const BYTE *p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
inline void st_word(BYTE *p, WORD v) { p[0] = BYTE(v); p[1] = BYTE(v >> 8); }
inline void st_dword(BYTE *p, DWORD v) { p[0] = BYTE(v); p[1] = BYTE(v >> 8); p[2] = BYTE(v >> 16); p[3] = BYTE(v >> 24); }

FRESULT disk_result(DRESULT r);
FRESULT check_writable(FATFS *fs);
FRESULT check_mounted(FATFS *fs);
FRESULT validate(const FFOBJID *obj);

// The metadata window.
FRESULT sync_window(FATFS *fs);
FRESULT move_window(FATFS *fs, LBA_t sect);
// What made the last FAT access fail (get_fat or create_chain gave kDiskError): a device that
// refused the window's write as write protected says so, any other failure is a disk error.
FRESULT access_failure(const FATFS *fs);
FRESULT sync_fs(FATFS *fs);

// Clusters and chains.
inline bool valid_cluster(const FATFS *fs, DWORD c) { return c >= 2 && c < fs->n_fatent; }
LBA_t clst2sect(const FATFS *fs, DWORD clst);  // 0 for an invalid cluster
DWORD get_fat(FATFS *fs, DWORD clst);          // 1: invalid, kDiskError: device failure
FRESULT put_fat(FATFS *fs, DWORD clst, DWORD val);
DWORD create_chain(FATFS *fs, DWORD clst);     // 0: disk full, 1: corrupt, kDiskError
FRESULT remove_chain(FATFS *fs, DWORD clst, DWORD pclst);
DWORD end_of_chain(const FATFS *fs);
DWORD ld_clust(const FATFS *fs, const BYTE *dir);
void st_clust(const FATFS *fs, BYTE *dir, DWORD clst);
FRESULT clear_cluster(FATFS *fs, DWORD clst);

// Names.
FRESULT create_name(DIR *dp, const TCHAR **path);
bool cmp_lfn(const WCHAR *lfn, UINT len, const BYTE *dir);
bool pick_lfn(WCHAR *lfn, const BYTE *dir);
void put_lfn(const WCHAR *lfn, UINT len, BYTE *dir, BYTE ord, BYTE sum);
BYTE sum_sfn(const BYTE *dir);
void gen_numname(BYTE *dst, const BYTE *src, const WCHAR *lfn, UINT len, UINT seq);
WCHAR wtoupper(WCHAR c);
WCHAR oem2uni(BYTE c);
BYTE uni2oem(DWORD uc);  // 0 when the character has no code-page form
UINT utf16_to_utf8(const WCHAR *src, UINT n, TCHAR *dst, UINT size);  // bytes, 0 if no room
UINT sfn_to_utf8(const BYTE *dir, bool apply_case, TCHAR *dst, UINT size);
DWORD next_utf8(const TCHAR **p);  // 0xFFFFFFFF on a malformed sequence

// Open files (fat_lock.cpp). The object is the existing entry dp points at.
enum class Access { kRead, kWrite, kRemove };
// FR_OK when the access may go ahead: FR_LOCKED when the file is open in a way that excludes
// it, FR_TOO_MANY_OPEN_FILES when an open would find no free slot.
FRESULT check_lock(const DIR *dp, Access access);
FRESULT check_lock_room(FATFS *fs);  // for a file about to be created
void add_lock(FIL *fp, bool writer);  // after a check said FR_OK
void drop_lock(FIL *fp);
void clear_locks(FATFS *fs);

// Directories.
FRESULT dir_sdi(DIR *dp, DWORD ofs);
FRESULT dir_next(DIR *dp, bool stretch);
FRESULT dir_entry(DIR *dp, BYTE **entry);
FRESULT dir_read(DIR *dp, bool want_label);
FRESULT dir_find(DIR *dp);
FRESULT dir_register(DIR *dp);
// Finds n free entries in a row, growing the directory if needed; past_end tells whether the
// run reaches beyond the end mark, in which case end_after must follow the new entry.
FRESULT dir_alloc(DIR *dp, UINT n, bool *past_end);
FRESULT end_after(DIR *dp);
void fill_info(const BYTE *e, const WCHAR *lfn, FILINFO *fno);
FRESULT dir_remove(DIR *dp);
FRESULT follow_path(DIR *dp, const TCHAR *path);
FRESULT get_fileinfo(DIR *dp, FILINFO *fno);
void init_dir(DIR *dp, FATFS *fs, WCHAR *lfn);
DWORD dir_start(const FATFS *fs, DWORD clst);

}  // namespace fat
