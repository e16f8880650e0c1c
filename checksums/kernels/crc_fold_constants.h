// Constants for CRC folding with carry-less multiplication.
//
// Folding keeps a 128-bit block A standing for everything read so far. Moving A
// forward over the next D bits of message multiplies it by x^D; modulo the generator G
// that is A_hi * (x^(D+64) mod G) + A_lo * (x^D mod G), two 64 x 64-bit carry-less
// products of at most 127 bits, which are XORed into the block D bits further on. The
// block stays congruent, not reduced, so the remainder is taken only once, at the end.
//
// MSB-first CRCs (CRC-16, the variable width) load blocks byte-reversed, so bit k
// holds x^k; a constant is then x^n mod G as is. Reflected CRCs (CRC-32) load blocks
// as they lie, bit k holding x^(127-k); a carry-less product of two reflected values
// comes out one place short (it equals a*b*x), so their constants are bit-reversed
// remainders of x^(n-1).
#pragma once

#include <cstdint>

// x^n modulo x^width + poly (poly without its leading term, width 1..64); bit d of the
// result is the coefficient of x^d.
constexpr uint64_t XPowMod(uint32_t n, uint64_t poly, int width) {
  const uint64_t mask = ~uint64_t{0} >> (64 - width);
  uint64_t r = 1;
  for (uint32_t i = 0; i < n; ++i) {
    const bool carry = (r >> (width - 1)) & 1;
    r = (r << 1) & mask;
    if (carry) r ^= poly;
  }
  return r;
}

constexpr uint64_t BitReverse64(uint64_t v) {
  uint64_t r = 0;
  for (int i = 0; i < 64; ++i) r |= ((v >> i) & 1) << (63 - i);
  return r;
}

// The multipliers for moving a 128-bit block forward by some distance, in the order
// PCLMULQDQ takes them: lo multiplies the block's low 64 bits, hi its high 64 bits.
struct alignas(16) FoldPair {
  uint64_t lo;
  uint64_t hi;
};

struct FoldConstants {
  FoldPair by128;   // to the next block
  FoldPair by256;   // two blocks on
  FoldPair by384;   // three blocks on
  FoldPair by512;   // four blocks on: four running blocks, or one 512-bit register
  FoldPair by1024;  // eight running blocks
  FoldPair by2048;  // four running 512-bit registers
};

constexpr FoldPair MakeFoldPair(uint32_t distance, bool reflected, uint64_t poly, int width) {
  if (reflected) {
    return {BitReverse64(XPowMod(distance + 63, poly, width)), BitReverse64(XPowMod(distance - 1, poly, width))};
  }
  return {XPowMod(distance, poly, width), XPowMod(distance + 64, poly, width)};
}

constexpr FoldConstants MakeFoldConstants(bool reflected, uint64_t poly, int width) {
  return {MakeFoldPair(128, reflected, poly, width),  MakeFoldPair(256, reflected, poly, width),
          MakeFoldPair(384, reflected, poly, width),  MakeFoldPair(512, reflected, poly, width),
          MakeFoldPair(1024, reflected, poly, width), MakeFoldPair(2048, reflected, poly, width)};
}
