// The reference routines of the bit fields, one byte per step: whole bytes from the
// lowest address up, then the partial last byte under its mask. This is the order that
// defines what the routines of bit_fields.cpp must produce when fields overlap; it is
// not used by the plug-in's methods, only measured and tested against.
#include "plugin/kernels/bit_fields.h"
#include "plugin/kernels/bit_masks.h"

namespace bitfield {
namespace {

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

void ClearRef(uint8_t* base, int32_t nbits) {
  if (nbits <= 0) return;
  const int32_t whole = nbits >> 3;
  for (int32_t i = 0; i < whole; ++i) base[i] = 0;
  if (const int k = nbits & 7) base[whole] &= static_cast<uint8_t>(~LowMask<uint8_t>(k));
}

bool EmptyRef(const uint8_t* base, int32_t nbits) {
  if (nbits <= 0) return true;
  const int32_t whole = nbits >> 3;
  for (int32_t i = 0; i < whole; ++i) {
    if (base[i] != 0) return false;
  }
  if (const int k = nbits & 7) return (base[whole] & LowMask<uint8_t>(k)) == 0;
  return true;
}

void NotRef(uint8_t* base, int32_t nbits) { CombineRef(Op::Not, base, base, base, nbits); }

void CombineRef(Op op, uint8_t* dst, const uint8_t* src1, const uint8_t* src2, int32_t nbits) {
  if (nbits <= 0) return;
  const int32_t whole = nbits >> 3;
  for (int32_t i = 0; i < whole; ++i) dst[i] = Apply(op, src1[i], src2[i]);
  if (const int k = nbits & 7) {
    const uint8_t m = LowMask<uint8_t>(k);
    dst[whole] = static_cast<uint8_t>((Apply(op, src1[whole], src2[whole]) & m) | (dst[whole] & ~m));
  }
}

void CopyRef(uint8_t* dst, const uint8_t* src, int32_t nbits) { CombineRef(Op::Copy, dst, src, src, nbits); }

void ShiftRef(uint8_t* base, int32_t shiftCount, int32_t nbits) {
  if (nbits <= 0 || shiftCount == 0) return;
  const int64_t s = shiftCount < 0 ? -int64_t{shiftCount} : shiftCount;
  if (s >= nbits) return;
  const int32_t kept = nbits - static_cast<int32_t>(s);
  if (shiftCount > 0) {
    CopyBitsRef(base, shiftCount, base, 0, kept);
    ClearRef(base, shiftCount);
  } else {
    CopyBitsRef(base, 0, base, static_cast<int32_t>(s), kept);
    ClearBitsRef(base, kept, static_cast<int32_t>(s));
  }
}

int32_t FindRef(const uint8_t* base, int32_t startBit, bool value, int32_t nbits) {
  if (startBit >= nbits) return -1;
  if (startBit < 0) startBit = 0;
  if (nbits <= 0) return -1;
  const uint8_t skip = value ? 0x00 : 0xFF;
  const int32_t whole = nbits >> 3;
  const int32_t first = startBit >> 3;
  // The byte holding startBit, from startBit to the end of the byte or of the field.
  uint8_t bits = static_cast<uint8_t>((base[first] ^ skip) & FirstByteMask(startBit));
  if (first == whole) bits &= LowMask<uint8_t>(nbits & 7);
  if (bits != 0) return first * 8 + LowestSetBit(bits);
  if (first == whole) return -1;
  for (int32_t i = first + 1; i < whole; ++i) {
    if (base[i] != skip) return i * 8 + LowestSetBit(static_cast<uint8_t>(base[i] ^ skip));
  }
  if (const int k = nbits & 7) {
    bits = static_cast<uint8_t>((base[whole] ^ skip) & LowMask<uint8_t>(k));
    if (bits != 0) return whole * 8 + LowestSetBit(bits);
  }
  return -1;
}

int32_t CompareRef(const uint8_t* src1, const uint8_t* src2, int32_t nbits) {
  if (nbits <= 0) return -1;
  const int32_t whole = nbits >> 3;
  for (int32_t i = 0; i < whole; ++i) {
    if (src1[i] != src2[i]) return i * 8 + LowestSetBit(static_cast<uint8_t>(src1[i] ^ src2[i]));
  }
  if (const int k = nbits & 7) {
    const uint8_t diff = static_cast<uint8_t>((src1[whole] ^ src2[whole]) & LowMask<uint8_t>(k));
    if (diff != 0) return whole * 8 + LowestSetBit(diff);
  }
  return -1;
}

void CopyBitsRef(uint8_t* dst, int32_t dstBitOfs, const uint8_t* src, int32_t srcBitOfs, int32_t nbits) {
  if (nbits <= 0) return;
  src += srcBitOfs >> 3;
  dst += dstBitOfs >> 3;
  const int s = srcBitOfs & 7, d = dstBitOfs & 7;
  const int64_t srcBytes = ((s + int64_t{nbits} - 1) >> 3) + 1;
  const int64_t dstBytes = ((d + int64_t{nbits} - 1) >> 3) + 1;
  const uint8_t firstMask = FirstByteMask(d);
  const uint8_t lastMask = LastByteMask(d + int64_t{nbits});
  // Downward when the destination bits start above the source bits and the byte
  // ranges meet; upward otherwise. Either way no source byte is read after it was
  // overwritten.
  const bool above = dst > src || (dst == src && d > s);
  const bool meet = dst < src + srcBytes && src < dst + dstBytes;
  const bool down = above && meet;
  auto put = [&](int64_t k, uint8_t v) {
    uint8_t m = 0xFF;
    if (k == 0) m &= firstMask;
    if (k == dstBytes - 1) m &= lastMask;
    dst[k] = static_cast<uint8_t>((v & m) | (dst[k] & ~m));
  };
  if (s == d) {
    if (src == dst) return;
    if (down) {
      for (int64_t k = dstBytes - 1; k >= 0; --k) put(k, src[k]);
    } else {
      for (int64_t k = 0; k < dstBytes; ++k) put(k, src[k]);
    }
    return;
  }
  // Each destination byte from two neighbouring source bytes (either may lie outside
  // the source at the ends, and is then not read).
  const int shift = d - s;
  auto assemble = [&](int64_t k) { return ShiftedByte(src, srcBytes, k, shift); };
  if (down) {
    for (int64_t k = dstBytes - 1; k >= 0; --k) put(k, assemble(k));
  } else {
    for (int64_t k = 0; k < dstBytes; ++k) put(k, assemble(k));
  }
}

void ClearBitsRef(uint8_t* base, int32_t bitOfs, int32_t nbits) {
  if (nbits <= 0) return;
  base += bitOfs >> 3;
  const int64_t first = bitOfs & 7, end = first + nbits;  // counted from base
  const int64_t last = (end - 1) >> 3;
  for (int64_t k = 0; k <= last; ++k) {
    uint8_t m = 0xFF;
    if (k == 0) m &= FirstByteMask(first);
    if (k == last) m &= LastByteMask(end);
    base[k] &= static_cast<uint8_t>(~m);
  }
}

}  // namespace bitfield
