// The bit-field routines one byte per step: whole bytes from the lowest address up,
// then the partial last byte under its mask. This is the order that defines what the
// word-at-a-time routines must produce when fields overlap; it is not used by the
// plug-in's methods, only measured and tested against.
#include <cstring>

#include "plugin/kernels/bit_fields.h"

namespace bitfield::bytewise {
namespace {

constexpr uint8_t LowMask(int k) { return static_cast<uint8_t>((1u << k) - 1); }

uint8_t Apply(Op op, uint8_t a, uint8_t b) {
  switch (op) {
    case Op::And: return a & b;
    case Op::Or: return a | b;
    case Op::XOr: return a ^ b;
    case Op::NOr: return static_cast<uint8_t>(~a | ~b);
    case Op::NAnd: return static_cast<uint8_t>(~a & ~b);
    case Op::Diff: return static_cast<uint8_t>(a & ~b);
    case Op::Copy: return a;
    case Op::Not: return static_cast<uint8_t>(~a);
    case Op::Count: break;
  }
  return 0;
}

int LowestSetBit(uint8_t v) { return __builtin_ctz(v); }

}  // namespace

void Clear(uint8_t* base, int32_t n) {
  if (n <= 0) return;
  const int32_t whole = n >> 3;
  for (int32_t i = 0; i < whole; ++i) base[i] = 0;
  if (const int k = n & 7) base[whole] &= static_cast<uint8_t>(~LowMask(k));
}

bool Empty(const uint8_t* base, int32_t n) {
  if (n <= 0) return true;
  const int32_t whole = n >> 3;
  for (int32_t i = 0; i < whole; ++i) {
    if (base[i] != 0) return false;
  }
  if (const int k = n & 7) return (base[whole] & LowMask(k)) == 0;
  return true;
}

void Not(uint8_t* base, int32_t n) { bytewise::Combine(Op::Not, base, n, base, base); }

void Combine(Op op, const uint8_t* src1, int32_t n, const uint8_t* src2, uint8_t* dest) {
  if (n <= 0) return;
  const int32_t whole = n >> 3;
  for (int32_t i = 0; i < whole; ++i) dest[i] = Apply(op, src1[i], src2[i]);
  if (const int k = n & 7) {
    const uint8_t m = LowMask(k);
    dest[whole] = static_cast<uint8_t>((Apply(op, src1[whole], src2[whole]) & m) | (dest[whole] & ~m));
  }
}

void Copy(const uint8_t* src, int32_t n, uint8_t* dest) { bytewise::Combine(Op::Copy, src, n, src, dest); }

void Shift(uint8_t* base, int32_t n, int32_t shiftCount) {
  if (n <= 0 || shiftCount == 0) return;
  const int64_t s = shiftCount < 0 ? -int64_t{shiftCount} : shiftCount;
  if (s >= n) return;
  const int32_t kept = n - static_cast<int32_t>(s);
  if (shiftCount > 0) {
    CopyBits(base, 0, base, shiftCount, kept);
    Clear(base, shiftCount);
  } else {
    CopyBits(base, static_cast<int32_t>(s), base, 0, kept);
    ClearBits(base, kept, static_cast<int32_t>(s));
  }
}

int32_t Find(const uint8_t* base, int32_t n, int32_t startBit, bool value) {
  if (startBit >= n) return -1;
  if (startBit < 0) startBit = 0;
  if (n <= 0) return -1;
  const uint8_t skip = value ? 0x00 : 0xFF;
  const int32_t whole = n >> 3;
  const int32_t first = startBit >> 3;
  // The byte holding startBit, from startBit to the end of the byte or of the field.
  uint8_t bits = static_cast<uint8_t>((base[first] ^ skip) & (0xFF << (startBit & 7)));
  if (first == whole) bits &= LowMask(n & 7);
  if (bits != 0) return first * 8 + LowestSetBit(bits);
  if (first == whole) return -1;
  for (int32_t i = first + 1; i < whole; ++i) {
    if (base[i] != skip) return i * 8 + LowestSetBit(static_cast<uint8_t>(base[i] ^ skip));
  }
  if (const int k = n & 7) {
    bits = static_cast<uint8_t>((base[whole] ^ skip) & LowMask(k));
    if (bits != 0) return whole * 8 + LowestSetBit(bits);
  }
  return -1;
}

int32_t Compare(const uint8_t* src1, int32_t n, const uint8_t* src2) {
  if (n <= 0) return -1;
  const int32_t whole = n >> 3;
  for (int32_t i = 0; i < whole; ++i) {
    if (src1[i] != src2[i]) return i * 8 + LowestSetBit(static_cast<uint8_t>(src1[i] ^ src2[i]));
  }
  if (const int k = n & 7) {
    const uint8_t diff = static_cast<uint8_t>((src1[whole] ^ src2[whole]) & LowMask(k));
    if (diff != 0) return whole * 8 + LowestSetBit(diff);
  }
  return -1;
}

void CopyBits(const uint8_t* src, int32_t srcBitOfs, uint8_t* dest, int32_t destBitOfs, int32_t bits) {
  if (bits <= 0) return;
  src += srcBitOfs >> 3;
  dest += destBitOfs >> 3;
  const int s = srcBitOfs & 7, d = destBitOfs & 7;
  const int64_t srcBytes = ((s + int64_t{bits} - 1) >> 3) + 1;
  const int64_t destBytes = ((d + int64_t{bits} - 1) >> 3) + 1;
  const uint8_t firstMask = static_cast<uint8_t>(0xFF << d);
  const uint8_t lastMask = static_cast<uint8_t>(0xFF >> (7 - ((d + int64_t{bits} - 1) & 7)));
  // Downward when the destination bits start above the source bits and the byte
  // ranges meet; upward otherwise. Either way no source byte is read after it was
  // overwritten.
  const bool above = dest > src || (dest == src && d > s);
  const bool meet = dest < src + srcBytes && src < dest + destBytes;
  const bool down = above && meet;
  auto put = [&](int64_t k, uint8_t v) {
    uint8_t m = 0xFF;
    if (k == 0) m &= firstMask;
    if (k == destBytes - 1) m &= lastMask;
    dest[k] = static_cast<uint8_t>((v & m) | (dest[k] & ~m));
  };
  if (s == d) {
    if (src == dest) return;
    if (down) {
      for (int64_t k = destBytes - 1; k >= 0; --k) put(k, src[k]);
    } else {
      for (int64_t k = 0; k < destBytes; ++k) put(k, src[k]);
    }
    return;
  }
  // Each destination byte from two neighbouring source bytes (either may lie outside
  // the source at the ends, and is then not read).
  const int shift = d - s;
  auto assemble = [&](int64_t k) -> uint8_t {
    if (shift > 0) {
      const unsigned hi = k < srcBytes ? src[k] : 0;
      const unsigned lo = k >= 1 ? src[k - 1] : 0;
      return static_cast<uint8_t>((hi << shift) | (lo >> (8 - shift)));
    }
    const int r = -shift;
    const unsigned hi = k + 1 < srcBytes ? src[k + 1] : 0;
    return static_cast<uint8_t>((src[k] >> r) | (hi << (8 - r)));
  };
  if (down) {
    for (int64_t k = destBytes - 1; k >= 0; --k) put(k, assemble(k));
  } else {
    for (int64_t k = 0; k < destBytes; ++k) put(k, assemble(k));
  }
}

void ClearBits(uint8_t* base, int32_t bitOfs, int32_t bits) {
  base += bitOfs >> 3;
  const int ofs = bitOfs & 7;
  if (ofs == 0) return Clear(base, bits);
  if (bits <= 0) return;
  if (bits <= 8 - ofs) {  // ends inside the first byte (ofs + bits could pass 2^31 - 1)
    base[0] &= static_cast<uint8_t>(~(LowMask(bits) << ofs));
    return;
  }
  base[0] &= LowMask(ofs);
  const int64_t end = ofs + int64_t{bits};  // bit after the range, counted from base
  const int64_t wholeEnd = end >> 3;
  for (int64_t i = 1; i < wholeEnd; ++i) base[i] = 0;
  if (const int k = static_cast<int>(end & 7)) base[wholeEnd] &= static_cast<uint8_t>(~LowMask(k));
}

}  // namespace bitfield::bytewise
