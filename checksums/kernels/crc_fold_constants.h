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
//
// The remainder is taken from the last block by Barrett reduction, in 64-bit halves
// (ReduceConstants): for a generator G of width w the block is first scaled by x^(64-w),
// so that every width reduces modulo G' = G * x^(64-w), a polynomial of degree 64, and
// the remainder comes out in the top w bits of a 64-bit half:
//   T = A * x^s mod G', folded to 128 bits like any block (`fold`; s = 64 - w, plus the
//       w bits that CRC-16 and CRC-32 append after the message);
//   q = floor(T / G') = T_hi + floor(T_hi * mu / x^64), mu = floor(x^128 / G') - x^64;
//   T mod G' = T_lo + (q * g' mod x^64), g' = G' - x^64.
// Over GF(2) the quotient is exact for every T below x^128: no correction step.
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

// The low 64 bits of floor(x^n / (x^width + poly)), by long division (n < 128).
constexpr uint64_t XPowQuotient(uint32_t n, uint64_t poly, int width) {
  const uint64_t mask = ~uint64_t{0} >> (64 - width);
  uint64_t r = 0, q = 0;
  for (uint32_t i = 0; i <= n; ++i) {
    const bool carry = (r >> (width - 1)) & 1;  // the dividend's bit i is 1 only at i = 0
    r = ((r << 1) | (i == 0 ? 1 : 0)) & mask;
    if (carry) r ^= poly;
    q = (q << 1) | (carry ? 1 : 0);
  }
  return q;
}

// x^n modulo G' = (x^width + poly) * x^(64-width), bit d the coefficient of x^d.
constexpr uint64_t XPowModScaled(uint32_t n, uint64_t poly, int width) {
  if (n < 64) return uint64_t{1} << n;
  return XPowMod(n - (64 - width), poly, width) << (64 - width);
}

// The Barrett step of a CRC (see the top of this file): `fold` takes the last block to
// T, `foldFar` a block 128 bits before it (the last fold of the message and the first of
// the reduction done as one), `mu` and `g` are the halves of one register (mu low, g
// high), `shift` moves the remainder from the top of its 64-bit half to the bottom
// (MSB-first CRCs only).
struct alignas(16) ReduceConstants {
  FoldPair fold;
  FoldPair foldFar;
  uint64_t mu;
  uint64_t g;
  uint64_t shift;
  uint64_t unused;
};

// MSB-first: the remainder of A * x^appended, appended = 0 for a CRC without
// augmentation, the width for one that appends it.
constexpr ReduceConstants MakeMsbFirstReduce(uint64_t poly, int width, int appended) {
  const uint32_t s = static_cast<uint32_t>(appended + 64 - width);
  return {{XPowModScaled(s, poly, width), XPowModScaled(64 + s, poly, width)},
          {XPowModScaled(128 + s, poly, width), XPowModScaled(192 + s, poly, width)},
          XPowQuotient(static_cast<uint32_t>(64 + width), poly, width),
          width == 64 ? poly : poly << (64 - width),
          static_cast<uint64_t>(64 - width),
          0};
}

// Reflected, 32 bits, the width appended: the remainder of A * x^32 lands in bits 64..95
// of the result. Every constant is the bit-reversed polynomial, one place short where it
// multiplies a reflected value whose product must come out exact.
constexpr ReduceConstants MakeReflected32Reduce(uint64_t poly) {
  return {{BitReverse64(XPowMod(96, poly, 32) << 31), BitReverse64(XPowMod(32, poly, 32) << 31)},
          {BitReverse64(XPowMod(224, poly, 32) << 31), BitReverse64(XPowMod(160, poly, 32) << 31)},
          BitReverse64(XPowQuotient(96, poly, 32)),
          BitReverse64(poly << 31),
          0,
          0};
}
