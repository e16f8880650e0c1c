// The reference tier: one table lookup, a shift and two XORs per byte. These are the
// engines' defining algorithms; the faster tiers must agree with them bit for bit.
#include "checksums/kernels/crc_tables.h"
#include "checksums/kernels/crc_tiers.h"

uint16_t CrcCcittUpdateRef(uint16_t r, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    r = static_cast<uint16_t>((r << 8) ^ CrcCcittTable[((r >> 8) ^ p[i]) & 0xFF]);
  }
  return r;
}

uint32_t Crc32UpdateRef(uint32_t r, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) r = (r >> 8) ^ Crc32Table[(r ^ p[i]) & 0xFF];
  return r;
}

// The byte enters at the low end; the eight bits leaving at the top come back through
// the table. Nothing is appended after the message.
uint64_t CrcVantorUpdateRef(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n) {
  const int topShift = t.width - 8;
  const uint64_t* table = VantorSlicesFor(t).slice[0];
  for (size_t i = 0; i < n; ++i) {
    const unsigned top = static_cast<unsigned>(r >> topShift) & 0xFF;
    r = ((r << 8) & t.mask) ^ p[i] ^ table[top];
  }
  return r;
}

uint16_t CrcCcittRef(const void* data, int32_t length) {
  if (length <= 0) return 0;
  return CrcCcittUpdateRef(0, static_cast<const uint8_t*>(data), static_cast<size_t>(length));
}

uint32_t Crc32Ref(const void* data, int32_t length) {
  if (length <= 0) return 0;
  return ~Crc32UpdateRef(0xFFFFFFFFu, static_cast<const uint8_t*>(data), static_cast<size_t>(length));
}
