/*
 * Serves 512-byte sectors to the FAT library from memory. The disk_* functions take drv as a
 * TestDisk pointer and pass each request on to it. A write goes through TestDisk::write, which
 * applies the refusals, the range guard and the budget before it hands single sectors to the
 * subclass's store; a read goes straight to the subclass, so none of those settings affect it.
 */
#include "tests/fat/test_disk.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

DRESULT TestDisk::write(const BYTE *buf, LBA_t sector, UINT count) {
    if (write_protected || refuses_writes) return RES_WRPRT;
    for (UINT i = 0; i < count; i++) {
        LBA_t s = sector + i;
        // Checked before the budget and the store, so an attempt that then fails still counts as
        // stray. The write itself is not blocked.
        if (s < allowed_first || s >= allowed_end) stray_write = true;
        // Sectors stored earlier in the same call stay: a budget of 2 and a count of 3 stores two
        // sectors, then fails. A negative budget passes this test and is not counted down.
        if (write_budget == 0) return RES_ERROR;  // the power is gone
        if (write_budget > 0) write_budget--;
        DRESULT r = store(buf + i * 512, s);
        if (r != RES_OK) return r;
        writes++;
    }
    return RES_OK;
}

MemDisk MemDisk::from_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MemDisk d(0);
    d.data = std::move(bytes);
    // Rounds up to whole sectors, with zeros as filling: 513 bytes become 1024. An empty file
    // gives a disk of 0 sectors.
    d.data.resize((d.data.size() + 511) / 512 * 512);
    return d;
}

void MemDisk::save(const std::string &path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
}

DRESULT MemDisk::read(BYTE *buf, LBA_t sector, UINT count) {
    // The sum is taken in 64 bits so that a sector near the top of a 32-bit range cannot wrap
    // round and pass.
    if (uint64_t(sector) + count > sectors()) return RES_PARERR;
    memcpy(buf, data.data() + size_t(sector) * 512, size_t(count) * 512);
    return RES_OK;
}

DRESULT MemDisk::store(const BYTE *buf, LBA_t sector) {
    if (sector >= sectors()) return RES_PARERR;
    memcpy(data.data() + size_t(sector) * 512, buf, 512);
    return RES_OK;
}

DRESULT SparseDisk::read(BYTE *buf, LBA_t sector, UINT n) {
    if (uint64_t(sector) + n > count) return RES_PARERR;
    for (UINT i = 0; i < n; i++) {
        auto it = blocks.find(sector + i);
        if (it == blocks.end()) memset(buf + i * 512, 0, 512);
        else memcpy(buf + i * 512, it->second.data(), 512);
    }
    return RES_OK;
}

DRESULT SparseDisk::store(const BYTE *buf, LBA_t sector) {
    if (sector >= count) return RES_PARERR;
    blocks[sector].assign(buf, buf + 512);
    return RES_OK;
}

// The disk layer the library calls: drv is the TestDisk.
DSTATUS disk_initialize(void *drv) { return disk_status(drv); }

DSTATUS disk_status(void *drv) {
    auto *d = static_cast<TestDisk *>(drv);
    if (!d) return STA_NOINIT;
    return d->write_protected ? STA_PROTECT : 0;
}

DRESULT disk_read(void *drv, BYTE *buff, LBA_t sector, UINT count) {
    return static_cast<TestDisk *>(drv)->read(buff, sector, count);
}

DRESULT disk_write(void *drv, const BYTE *buff, LBA_t sector, UINT count) {
    return static_cast<TestDisk *>(drv)->write(buff, sector, count);
}

DRESULT disk_ioctl(void *drv, BYTE cmd, void *buff) {
    auto *d = static_cast<TestDisk *>(drv);
    switch (cmd) {
        case CTRL_SYNC:
            d->syncs++;
            // Once the budget is spent a sync fails too, though it is still counted in syncs.
            return d->write_budget == 0 ? RES_ERROR : RES_OK;
        case GET_SECTOR_COUNT:
            *static_cast<LBA_t *>(buff) = d->sectors();
            return RES_OK;
        case GET_SECTOR_SIZE:
            *static_cast<WORD *>(buff) = 512;
            return RES_OK;
        case GET_BLOCK_SIZE:
            *static_cast<DWORD *>(buff) = 1;
            return RES_OK;
        default:
            return RES_PARERR;
    }
}

DWORD get_fattime(void) { return kTestFatTime; }
DWORD make_volid(void) { return 0x1234ABCD; }
