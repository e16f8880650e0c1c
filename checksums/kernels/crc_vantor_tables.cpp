// Per-width tables of the variable-width CRC's fast paths.
//
// The set for a width is built completely before it is marked ready, and never changed
// afterwards, so a set in use is never half-built. The host calls one at a time; all
// sets together take about 800 KiB of zeroed storage, touched only for widths in use.
#include "checksums/kernels/crc_engines.h"
#include "checksums/kernels/crc_vantor_tables.h"

namespace {

VantorTables gTables[kVantorMaxWidth - kVantorMinWidth + 1];

void Build(VantorTables& t, int32_t width) {
  // Generator of this width: the 64-bit one shifted down, lowest bit set.
  uint64_t g = VantorGenerator64;
  for (int w = 63; w >= width; --w) g = (g >> 1) | 1;
  t.generator = g;
  t.width = width;
  t.mask = VantorMask(width);
  t.init = VantorInit & t.mask;
  for (unsigned i = 0; i < 256; ++i) {
    uint64_t v = 0;  // i * g, carry-less: below x^width already
    for (int bit = 7; bit >= 0; --bit) {
      v <<= 1;
      if ((i >> bit) & 1) v ^= g;
    }
    t.slice[0][i] = v;
  }
  for (int k = 1; k < 8; ++k) {
    for (unsigned i = 0; i < 256; ++i) {
      const uint64_t v = t.slice[k - 1][i];
      t.slice[k][i] = ((v << 8) & t.mask) ^ t.slice[0][(v >> (width - 8)) & 0xFF];
    }
  }
  t.fold = MakeFoldConstants(false, g, width);
  t.ready = true;
}

}  // namespace

const VantorTables& VantorTablesFor(int32_t width) {
  VantorTables& t = gTables[width - kVantorMinWidth];
  if (!t.ready) Build(t, width);
  return t;
}
