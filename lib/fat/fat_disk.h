// The block-device layer under the FAT library. The library's user defines these functions;
// `drv` is the FATFS::drv pointer of the volume. Sectors are 512 bytes.
#pragma once

#include "lib/fat/fat.h"

typedef BYTE DSTATUS;
#define STA_NOINIT 0x01   // the device is not initialised
#define STA_NODISK 0x02
#define STA_PROTECT 0x04  // the device refuses writes

typedef enum {
    RES_OK = 0,
    RES_ERROR,   // read/write failed
    RES_WRPRT,   // the device is write protected
    RES_NOTRDY,
    RES_PARERR,
} DRESULT;

// disk_ioctl commands.
#define CTRL_SYNC 0         // write back everything cached
#define GET_SECTOR_COUNT 1  // *(LBA_t *)buff := number of sectors
#define GET_SECTOR_SIZE 2   // *(WORD *)buff := bytes per sector
#define GET_BLOCK_SIZE 3    // *(DWORD *)buff := erase block size in sectors
#define CTRL_TRIM 4
#define IOCTL_INIT 5
#define IOCTL_STATUS 6

DSTATUS disk_initialize(void *drv);
DSTATUS disk_status(void *drv);
DRESULT disk_read(void *drv, BYTE *buff, LBA_t sector, UINT count);
DRESULT disk_write(void *drv, const BYTE *buff, LBA_t sector, UINT count);
DRESULT disk_ioctl(void *drv, BYTE cmd, void *buff);

// The timestamp for new and modified entries: bits 31-25 year since 1980, 24-21 month,
// 20-16 day, 15-11 hour, 10-5 minute, 4-0 seconds / 2.
DWORD get_fattime(void);
// A new volume serial number for f_mkfs.
DWORD make_volid(void);
