// Block devices for the FAT library's tests: an in-memory image with write protection, a write
// budget (power loss) and a guard that records writes outside an allowed range.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lib/fat/fat_disk.h"

class TestDisk {
public:
    virtual ~TestDisk() = default;
    virtual DRESULT read(BYTE *buf, LBA_t sector, UINT count) = 0;
    virtual DRESULT store(const BYTE *buf, LBA_t sector) = 0;
    virtual LBA_t sectors() const = 0;

    DRESULT write(const BYTE *buf, LBA_t sector, UINT count);

    bool write_protected = false;
    bool refuses_writes = false; // writes fail as write protected, though the status says writable
    long writes = 0;             // sectors written so far
    long write_budget = -1;      // sectors still accepted; -1 for no limit
    LBA_t allowed_first = 0, allowed_end = 0xFFFFFFFF;
    bool stray_write = false;    // a write fell outside [allowed_first, allowed_end)
    long syncs = 0;
};

class MemDisk : public TestDisk {
public:
    explicit MemDisk(size_t sectors) : data(sectors * 512, 0) {}
    static MemDisk from_file(const std::string &path);
    void save(const std::string &path) const;

    DRESULT read(BYTE *buf, LBA_t sector, UINT count) override;
    DRESULT store(const BYTE *buf, LBA_t sector) override;
    LBA_t sectors() const override { return LBA_t(data.size() / 512); }

    std::vector<uint8_t> data;
};

// Sectors never written read as zeros; only written ones take memory.
class SparseDisk : public TestDisk {
public:
    explicit SparseDisk(LBA_t sectors) : count(sectors) {}
    DRESULT read(BYTE *buf, LBA_t sector, UINT n) override;
    DRESULT store(const BYTE *buf, LBA_t sector) override;
    LBA_t sectors() const override { return count; }

    LBA_t count;
    std::map<LBA_t, std::vector<uint8_t>> blocks;
};

// The fixed timestamp every test sees: 2016-09-01 16:43:34.
constexpr DWORD kTestFatTime = 0x49218571;
