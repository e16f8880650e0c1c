// The variable-width CRC's reference path, with its state as the engine defines it:
// one generator list, one byte table and the width that table was built for. A call
// with a different width refills the generator list and rebuilds the table; a call
// with the same width reuses it. The fast paths keep their own per-width tables
// (crc_vantor_tables.cpp) and never touch this state.
#include "checksums/kernels/crc_engines.h"

namespace {

uint64_t VantorGenerators[65];  // by width; entries 0..15 unused
uint64_t VantorTable[256];
int32_t VantorTableWidth = 0;  // 0: no table yet

void BuildVantorTable(int32_t width) {
  VantorTableWidth = 0;  // no table while it is rebuilt
  VantorGenerators[64] = VantorGenerator64;
  for (int w = 63; w >= kVantorMinWidth; --w) VantorGenerators[w] = (VantorGenerators[w + 1] >> 1) | 1;
  const uint64_t p = VantorGenerators[width];
  for (unsigned i = 0; i < 256; ++i) {
    // The carry-less product i * P: P has degree width - 10, so it never reaches
    // bit `width` and is already the remainder of i * x^width.
    uint64_t v = 0;
    for (int bit = 7; bit >= 0; --bit) {
      v <<= 1;
      if ((i >> bit) & 1) v ^= p;
    }
    VantorTable[i] = v;
  }
  VantorTableWidth = width;
}

}  // namespace

uint64_t CrcVantorRef(int32_t width, const void* data, int32_t length) {
  if (!VantorWidthValid(width)) return 0;
  if (width != VantorTableWidth) BuildVantorTable(width);
  const uint64_t mask = VantorMask(width);
  uint64_t r = VantorInit & mask;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (int32_t i = 0; i < length; ++i) {
    const unsigned top = static_cast<unsigned>(r >> (width - 8)) & 0xFF;
    r = ((r << 8) & mask) ^ p[i] ^ VantorTable[top];
  }
  return r;
}
