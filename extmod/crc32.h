// CRC-32 (the polynomial of zlib, gzip and PNG), shared by binascii, zlib and the gzip reader.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues crc (0 to start) over data.
uint32_t kt_crc32(uint32_t crc, const uint8_t *data, size_t len);
