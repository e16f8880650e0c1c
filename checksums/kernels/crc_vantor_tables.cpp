// The variable-width CRC's per-width constants, worked out at compile time, and its
// byte tables, built on first use of a width.
//
// A set of byte tables is built completely before it is marked ready and never changed
// afterwards, so a set in use is never half-built. The host calls one at a time; all
// sets together take about 800 KiB of zeroed storage, touched only for widths in use on
// processors without carry-less multiplication.
#include "checksums/kernels/crc_vantor_tables.h"

#include "checksums/kernels/crc_engines.h"

namespace {

constexpr int kWidthCount = kVantorMaxWidth - kVantorMinWidth + 1;

// The generator of a width: the 64-bit one shifted down, lowest bit set.
constexpr uint64_t Generator(int32_t width) {
  uint64_t g = VantorGenerator64;
  for (int w = 63; w >= width; --w) g = (g >> 1) | 1;
  return g;
}

// One pass over the powers of x modulo G picks out every multiplier of the width.
constexpr VantorTables MakeTables(int32_t width) {
  VantorTables t{};
  const uint64_t g = Generator(width);
  t.generator = g;
  t.width = width;
  t.mask = VantorMask(width);
  t.init = VantorInit & t.mask;
  t.reduce = MakeMsbFirstReduce(g, width, 0);
  FoldPair FoldConstants::*const pairs[] = {&FoldConstants::by128, &FoldConstants::by256, &FoldConstants::by384,
                                            &FoldConstants::by512, &FoldConstants::by1024, &FoldConstants::by2048};
  const uint32_t distances[] = {128, 256, 384, 512, 1024, 2048};
  uint64_t r = 1;  // x^k mod G
  for (uint32_t k = 0; k <= 2048 + 64; ++k) {
    if (k == 128) t.firstBlockIn = r;
    for (int i = 0; i < 6; ++i) {
      if (k == distances[i]) (t.fold.*pairs[i]).lo = r;
      if (k == distances[i] + 64) (t.fold.*pairs[i]).hi = r;
    }
    const bool carry = (r >> (width - 1)) & 1;
    r = (r << 1) & t.mask;
    if (carry) r ^= g;
  }
  for (uint32_t n = 1; n < 16; ++n) t.shortIn[n] = XPowModScaled(8 * n + 64 - width, g, width);
  return t;
}

constexpr std::array<VantorTables, kWidthCount> MakeAllWidths() {
  std::array<VantorTables, kWidthCount> all{};
  for (int i = 0; i < kWidthCount; ++i) all[i] = MakeTables(kVantorMinWidth + i);
  return all;
}

VantorSlices gSlices[kWidthCount];

void Build(VantorSlices& s, const VantorTables& t) {
  for (unsigned i = 0; i < 256; ++i) {
    uint64_t v = 0;  // i * g, carry-less: below x^width already
    for (int bit = 7; bit >= 0; --bit) {
      v <<= 1;
      if ((i >> bit) & 1) v ^= t.generator;
    }
    s.slice[0][i] = v;
  }
  for (int k = 1; k < 8; ++k) {
    for (unsigned i = 0; i < 256; ++i) {
      const uint64_t v = s.slice[k - 1][i];
      s.slice[k][i] = ((v << 8) & t.mask) ^ s.slice[0][(v >> (t.width - 8)) & 0xFF];
    }
  }
  s.ready = true;
}

}  // namespace

static_assert(kVantorMinWidth == 16 && kVantorMaxWidth == 64, "kVantorTables is declared for widths 16..64");
constinit const std::array<VantorTables, kWidthCount> kVantorTables = MakeAllWidths();

const VantorSlices& VantorSlicesFor(const VantorTables& t) {
  VantorSlices& s = gSlices[t.width - kVantorMinWidth];
  if (!s.ready) Build(s, t);
  return s;
}
