// Our FAT12/16/32 file-system library with long file names.
//
// Every call takes the volume object it works on; paths are UTF-8, "/" and "\" both
// separate, a leading separator starts at the root, anything else starts at the volume's
// current directory. The library keeps no heap: all state lives in the caller's FATFS, FIL
// and DIR records, long names are assembled on the stack. Sectors are 512 bytes.
//
// The block device below is reached through the functions of lib/fat/fat_disk.h, which the
// user of the library provides.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef uint16_t WCHAR;
typedef char TCHAR;
typedef DWORD FSIZE_t;
typedef DWORD LBA_t;

#define FF_SS 512u        // bytes per sector
#define FF_MAX_LFN 255    // UTF-16 units in a long name
#define FF_LFN_BUF 765    // UTF-8 bytes a long name can take (3 per unit)
#define FF_SFN_BUF 34    // UTF-8 bytes a short name can take (8.3 in code page 437)
#define FF_FS_LOCK 16     // files a volume can have open at once

// Result codes, in this order (callers index tables by them).
typedef enum {
    FR_OK = 0,
    FR_DISK_ERR,             // the block device failed
    FR_INT_ERR,              // inconsistent on-disk structures
    FR_NOT_READY,            // the device is not initialised
    FR_NO_FILE,
    FR_NO_PATH,
    FR_INVALID_NAME,
    FR_DENIED,               // directory full, not empty, read-only entry, disk full for metadata
    FR_EXIST,
    FR_INVALID_OBJECT,       // the FIL/DIR is closed or its volume was remounted
    FR_WRITE_PROTECTED,
    FR_INVALID_DRIVE,
    FR_NOT_ENABLED,          // the volume is not mounted
    FR_NO_FILESYSTEM,
    FR_MKFS_ABORTED,         // the requested FAT type cannot be laid out on this volume
    FR_TIMEOUT,
    FR_LOCKED,
    FR_NOT_ENOUGH_CORE,      // a caller-provided buffer is too small
    FR_TOO_MANY_OPEN_FILES,
    FR_INVALID_PARAMETER,
} FRESULT;

// Open modes.
#define FA_READ 0x01
#define FA_WRITE 0x02
#define FA_OPEN_EXISTING 0x00
#define FA_CREATE_NEW 0x04
#define FA_CREATE_ALWAYS 0x08
#define FA_OPEN_ALWAYS 0x10
#define FA_OPEN_APPEND 0x30

// f_mkfs formats.
#define FM_FAT 0x01
#define FM_FAT32 0x02
#define FM_ANY 0x07
#define FM_SFD 0x08  // no partition table (superfloppy)

// Volume types (FATFS::fs_type).
#define FS_FAT12 1
#define FS_FAT16 2
#define FS_FAT32 3

// Attributes.
#define AM_RDO 0x01
#define AM_HID 0x02
#define AM_SYS 0x04
#define AM_VOL 0x08
#define AM_DIR 0x10
#define AM_ARC 0x20

// f_lseek offset that builds the cluster link map instead of seeking.
#define CREATE_LINKMAP ((FSIZE_t)0 - 1)

// A mounted volume. Set drv (passed to the disk functions) and part (0: a volume at sector 0,
// or else the first FAT partition of the partition table; 1-4: that partition-table entry)
// before f_mount or f_mkfs.
// An open file, named by the place of its directory entry: readers share it, a writer has it
// alone, and the entry cannot be removed or renamed while any of them has it open.
struct FATLOCK {
    LBA_t sect;       // sector of the directory entry, 0 for a free slot
    WORD ofs;         // offset of the entry in that sector
    WORD ctr;         // readers, or 0x100 for the one writer
};

struct FATFS {
    BYTE fs_type;     // 0 when not mounted
    BYTE part;
    BYTE n_fats;
    BYTE wflag;       // the window holds changes not yet written
    BYTE fsi_flag;    // bit 0: FSInfo must be written; bit 7: no usable FSInfo
    BYTE win_err;     // the result of the window's last failed move
    WORD id;          // changes at every mount, so stale FIL/DIR records are refused
    WORD n_rootdir;   // entries of the fixed FAT12/16 root directory
    WORD csize;       // sectors per cluster
    WORD fsi_sect;    // FSInfo sector, relative to volbase
    void *drv;
    DWORD last_clst;  // allocation hint
    DWORD free_clst;  // free clusters, 0xFFFFFFFF when unknown
    DWORD cdir;       // current directory start cluster, 0 for the root
    DWORD n_fatent;   // clusters + 2
    DWORD fsize;      // sectors per FAT copy
    LBA_t volbase;    // first sector of the volume
    LBA_t fatbase;    // first sector of the first FAT (absolute)
    LBA_t dirbase;    // FAT12/16: root directory sector; FAT32: root directory cluster
    LBA_t database;   // first sector of cluster 2
    LBA_t winsect;    // sector held in win, 0xFFFFFFFF for none
    FATLOCK locks[FF_FS_LOCK];   // the open files, cleared at every mount
    alignas(4) BYTE win[FF_SS];  // the metadata sector window
};

struct FFOBJID {
    FATFS *fs;
    WORD id;
    BYTE attr;
    DWORD sclust;     // start cluster (0: empty file, or the root directory)
    FSIZE_t objsize;
};

struct FIL {
    FFOBJID obj;
    BYTE flag;        // open mode plus the state bits below
    BYTE err;         // sticky error of a failed transfer
    FSIZE_t fptr;
    DWORD clust;      // cluster holding byte fptr-1 (0 when fptr is 0)
    LBA_t sect;       // sector held in buf, 0 for none
    LBA_t dir_sect;   // sector of the directory entry
    UINT dir_ofs;     // offset of the entry in that sector
    DWORD *cltbl;     // cluster link map for fast seek, or null
    alignas(4) BYTE buf[FF_SS];
};

struct DIR {
    FFOBJID obj;
    DWORD dptr;       // byte offset of the current entry
    DWORD clust;
    LBA_t sect;
    DWORD blk_ofs;    // offset of the first long-name entry of the current object, or ~0
    BYTE fn[12];      // short name being looked up, then name status flags
    const TCHAR *pat; // f_findfirst pattern
    WCHAR *lfn;       // long-name buffer of the running call (on its stack)
    UINT lfn_len;
};

struct FILINFO {
    FSIZE_t fsize;
    WORD fdate;
    WORD ftime;
    BYTE fattrib;
    TCHAR altname[FF_SFN_BUF + 1];
    TCHAR fname[FF_LFN_BUF + 1];
};

struct MKFS_PARM {
    BYTE fmt;         // FM_ flags; 0 means FM_ANY
    BYTE n_fat;       // 1 or 2; 0 means 1
    UINT align;       // data area alignment in sectors; 0 asks the device
    UINT n_root;      // FAT12/16 root entries; 0 means 512
    DWORD au_size;    // cluster size in bytes; 0 chooses by volume size
};

FRESULT f_mount(FATFS *fs);
FRESULT f_umount(FATFS *fs);
FRESULT f_mkfs(FATFS *fs, const MKFS_PARM *opt, void *work, UINT len);

FRESULT f_open(FATFS *fs, FIL *fp, const TCHAR *path, BYTE mode);
FRESULT f_close(FIL *fp);
FRESULT f_read(FIL *fp, void *buff, UINT btr, UINT *br);
FRESULT f_write(FIL *fp, const void *buff, UINT btw, UINT *bw);
FRESULT f_lseek(FIL *fp, FSIZE_t ofs);
FRESULT f_truncate(FIL *fp);
FRESULT f_sync(FIL *fp);

FRESULT f_opendir(FATFS *fs, DIR *dp, const TCHAR *path);
FRESULT f_closedir(DIR *dp);
FRESULT f_readdir(DIR *dp, FILINFO *fno);
FRESULT f_findfirst(FATFS *fs, DIR *dp, FILINFO *fno, const TCHAR *path, const TCHAR *pattern);
FRESULT f_findnext(DIR *dp, FILINFO *fno);

FRESULT f_mkdir(FATFS *fs, const TCHAR *path);
FRESULT f_unlink(FATFS *fs, const TCHAR *path);
FRESULT f_rename(FATFS *fs, const TCHAR *path_old, const TCHAR *path_new);
FRESULT f_stat(FATFS *fs, const TCHAR *path, FILINFO *fno);
FRESULT f_utime(FATFS *fs, const TCHAR *path, const FILINFO *fno);
FRESULT f_chdir(FATFS *fs, const TCHAR *path);
FRESULT f_getcwd(FATFS *fs, TCHAR *buff, UINT len);
FRESULT f_getfree(FATFS *fs, DWORD *nclst);
FRESULT f_getlabel(FATFS *fs, TCHAR *label, DWORD *vsn);  // label needs 34 bytes
FRESULT f_setlabel(FATFS *fs, const TCHAR *label);

// The sectors a volume boot sector (FF_SS bytes) says its volume has, or 0 when the sector is
// not a FAT boot sector.
DWORD fat_volume_sectors(const BYTE *boot_sector);

// Sectors [lba, lba + n) were changed on the device behind the library's back (the USB
// host): drop them from the window and forget the cached free-cluster count.
void fat_cache_invalidate(FATFS *fs, LBA_t lba, UINT n);

inline FSIZE_t f_tell(const FIL *fp) { return fp->fptr; }
inline FSIZE_t f_size(const FIL *fp) { return fp->obj.objsize; }
inline bool f_eof(const FIL *fp) { return fp->fptr == fp->obj.objsize; }
inline BYTE f_error(const FIL *fp) { return fp->err; }
inline FRESULT f_rewind(FIL *fp) { return f_lseek(fp, 0); }
