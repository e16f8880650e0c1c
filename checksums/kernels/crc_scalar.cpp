// The scalar tier: eight bytes per step, for every CPU.
//
// A CRC register is linear in the message, so eight bytes can be handled as eight
// independent lookups: table k holds the register after one byte followed by k zero
// bytes, and the contributions are XORed. The eight lookups do not depend on one
// another, so they overlap in the CPU instead of forming one long chain as the byte
// path does. Anything shorter than eight bytes goes through the reference step.
#include <cstring>

#include "checksums/kernels/crc_tables.h"
#include "checksums/kernels/crc_tiers.h"

namespace {

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // little-endian
}

// Eight bytes with the first one highest, as MSB-first CRCs read them.
inline uint64_t LoadBigEndian64(const uint8_t* p) {
  return (uint64_t{__builtin_bswap32(Load32(p))} << 32) | __builtin_bswap32(Load32(p + 4));
}

}  // namespace

uint16_t CrcCcittUpdateScalar(uint16_t r, const uint8_t* p, size_t n) {
  const auto& t = CrcCcittSliceTables;
  for (; n >= 8; p += 8, n -= 8) {
    // The register meets the first two bytes of the block.
    r = static_cast<uint16_t>(t[7][p[0] ^ (r >> 8)] ^ t[6][p[1] ^ (r & 0xFF)] ^ t[5][p[2]] ^ t[4][p[3]] ^
                              t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
  }
  return CrcCcittUpdateRef(r, p, n);
}

uint32_t Crc32UpdateScalar(uint32_t r, const uint8_t* p, size_t n) {
  const auto& t = Crc32SliceTables;
  for (; n >= 8; p += 8, n -= 8) {
    // Reflected: the register meets the first four bytes, lowest byte first.
    const uint32_t a = Load32(p) ^ r;
    const uint32_t b = Load32(p + 4);
    r = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^ t[3][b & 0xFF] ^
        t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
  }
  return Crc32UpdateRef(r, p, n);
}

// The register R (w bits) and the next eight bytes B give R * x^64 + B mod G. Split B
// at bit w: R * x^64 + B = (R * x^(64-w) + (B >> w)) * x^w + (B mod x^w). The first
// term is a 64-bit value S times x^w, which the tables reduce a byte at a time
// (slice[k][v] = v * x^(8k+w) mod G); the second is already below x^w.
uint64_t CrcVantorUpdateScalar(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n) {
  const int up = 64 - t.width;
  const int down = t.width - 1;  // B >> w as (B >> (w-1)) >> 1: no shift by 64
  const auto& s = VantorSlicesFor(t).slice;
  for (; n >= 8; p += 8, n -= 8) {
    const uint64_t b = LoadBigEndian64(p);
    const uint64_t x = (r << up) ^ ((b >> down) >> 1);
    const uint32_t lo = static_cast<uint32_t>(x);
    const uint32_t hi = static_cast<uint32_t>(x >> 32);
    r = s[0][lo & 0xFF] ^ s[1][(lo >> 8) & 0xFF] ^ s[2][(lo >> 16) & 0xFF] ^ s[3][lo >> 24] ^
        s[4][hi & 0xFF] ^ s[5][(hi >> 8) & 0xFF] ^ s[6][(hi >> 16) & 0xFF] ^ s[7][hi >> 24] ^ (b & t.mask);
  }
  return CrcVantorUpdateRef(t, r, p, n);
}
