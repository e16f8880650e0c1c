// The bit-field routines: each splits its fields into whole bytes, which go through the
// primitives of a BitFieldKernels table (a word or a vector at a time, never a byte
// outside the range they are given), and at most one partial byte at each end, read
// and written here under its mask (bit_masks.h), one byte each, in the same order as
// the reference routines (bit_fields_ref.cpp), so that overlapping fields give the same
// answers as there.
#include "plugin/kernels/bit_fields.h"

#include <cstring>

#include "common/simd_word.h"
#include "plugin/kernels/bit_fields_loops.h"
#include "plugin/kernels/bit_masks.h"

namespace bitfield {
namespace {

// op on one byte.
uint8_t ApplyByte(Op op, uint8_t a, uint8_t b) {
  switch (op) {
    case Op::And: return Apply<Op::And, Word8>(a, b);
    case Op::Or: return Apply<Op::Or, Word8>(a, b);
    case Op::XOr: return Apply<Op::XOr, Word8>(a, b);
    case Op::NOr: return Apply<Op::NOr, Word8>(a, b);
    case Op::NAnd: return Apply<Op::NAnd, Word8>(a, b);
    case Op::Diff: return Apply<Op::Diff, Word8>(a, b);
    case Op::Copy: return Apply<Op::Copy, Word8>(a, b);
    case Op::Not: return Apply<Op::Not, Word8>(a, b);
    case Op::Count: break;
  }
  return 0;
}

int64_t FirstBit(size_t byteIndex, uint8_t bits) { return static_cast<int64_t>(byteIndex) * 8 + __builtin_ctz(bits); }

// The bits of v under mask m into the byte at p; the others stay.
inline void PutMasked(uint8_t* p, uint8_t v, uint8_t m) { *p = static_cast<uint8_t>((v & m) | (*p & ~m)); }

}  // namespace

bool Bit(const uint8_t* base, int32_t bitNum, int32_t nbits) {
  if (nbits <= 0 || bitNum < 0 || bitNum >= nbits) return false;
  return (base[bitNum >> 3] >> (bitNum & 7)) & 1;
}

void Set(uint8_t* base, int32_t bitNum, bool value, int32_t nbits) {
  if (nbits <= 0 || bitNum < 0 || bitNum >= nbits) return;
  const uint8_t mask = static_cast<uint8_t>(1u << (bitNum & 7));
  if (value) {
    base[bitNum >> 3] |= mask;
  } else {
    base[bitNum >> 3] &= static_cast<uint8_t>(~mask);
  }
}

void Clear(uint8_t* base, int32_t nbits) {
  if (nbits <= 0) return;
  const size_t whole = static_cast<size_t>(nbits >> 3);
  std::memset(base, 0, whole);
  if (nbits & 7) base[whole] &= static_cast<uint8_t>(~LastByteMask(nbits));
}

bool Empty(const uint8_t* base, int32_t nbits, const BitFieldKernels& k) {
  if (nbits <= 0) return true;
  const size_t whole = static_cast<size_t>(nbits >> 3);
  if (k.firstBitNotEqual(base, 0x00, whole) >= 0) return false;
  if (nbits & 7) return (base[whole] & LastByteMask(nbits)) == 0;
  return true;
}

void Not(uint8_t* base, int32_t nbits, const BitFieldKernels& k) {
  if (nbits <= 0) return;
  const size_t whole = static_cast<size_t>(nbits >> 3);
  k.combine[static_cast<int>(Op::Not)](base, base, base, whole);
  if (nbits & 7) base[whole] ^= LastByteMask(nbits);
}

void Combine(Op op, uint8_t* dst, const uint8_t* src1, const uint8_t* src2, int32_t nbits, const BitFieldKernels& k) {
  if (nbits <= 0) return;
  const size_t whole = static_cast<size_t>(nbits >> 3);
  k.combine[static_cast<int>(op)](dst, src1, src2, whole);
  // The partial byte is read only now, after every whole byte has been written.
  if (nbits & 7) PutMasked(dst + whole, ApplyByte(op, src1[whole], src2[whole]), LastByteMask(nbits));
}

void Copy(uint8_t* dst, const uint8_t* src, int32_t nbits) {
  if (nbits <= 0) return;
  const size_t whole = static_cast<size_t>(nbits >> 3);
  const uintptr_t above = reinterpret_cast<uintptr_t>(dst) - reinterpret_cast<uintptr_t>(src);
  if (above == 0 || above >= whole) {
    std::memmove(dst, src, whole);  // no byte is read after being written
  } else {
    // The destination starts `above` bytes into the source: a byte-by-byte run reads
    // back what it wrote, so the field becomes the first `above` source bytes over and
    // over. Lay that pattern down, then double it with non-overlapping copies.
    std::memcpy(dst, src, above);
    for (size_t done = above; done < whole;) {
      const size_t chunk = done < whole - done ? done : whole - done;
      std::memcpy(dst + done, dst, chunk);
      done += chunk;
    }
  }
  if (nbits & 7) PutMasked(dst + whole, src[whole], LastByteMask(nbits));
}

void Shift(uint8_t* base, int32_t shiftCount, int32_t nbits, const BitFieldKernels& k) {
  if (nbits <= 0 || shiftCount == 0) return;
  const int64_t s = shiftCount < 0 ? -int64_t{shiftCount} : shiftCount;
  if (s >= nbits) return;  // the field keeps its bits
  const int32_t kept = nbits - static_cast<int32_t>(s);
  if (shiftCount > 0) {
    CopyBits(base, shiftCount, base, 0, kept, k);
    Clear(base, shiftCount);
  } else {
    CopyBits(base, 0, base, static_cast<int32_t>(s), kept, k);
    ClearBits(base, kept, static_cast<int32_t>(s));
  }
}

int32_t Find(const uint8_t* base, int32_t startBit, bool value, int32_t nbits, const BitFieldKernels& k) {
  if (startBit >= nbits) return -1;
  if (startBit < 0) startBit = 0;
  if (nbits <= 0) return -1;
  const uint8_t skip = value ? 0x00 : 0xFF;
  const size_t whole = static_cast<size_t>(nbits >> 3);
  const size_t first = static_cast<size_t>(startBit >> 3);
  // The byte that holds startBit, from startBit up to the end of the byte or field.
  uint8_t bits = static_cast<uint8_t>((base[first] ^ skip) & FirstByteMask(startBit));
  if (first == whole) bits &= LastByteMask(nbits);
  if (bits != 0) return static_cast<int32_t>(FirstBit(first, bits));
  if (first == whole) return -1;
  const int64_t hit = k.firstBitNotEqual(base + first + 1, skip, whole - first - 1);
  if (hit >= 0) return static_cast<int32_t>(static_cast<int64_t>(first + 1) * 8 + hit);
  if (nbits & 7) {
    bits = static_cast<uint8_t>((base[whole] ^ skip) & LastByteMask(nbits));
    if (bits != 0) return static_cast<int32_t>(FirstBit(whole, bits));
  }
  return -1;
}

int32_t Compare(const uint8_t* src1, const uint8_t* src2, int32_t nbits, const BitFieldKernels& k) {
  if (nbits <= 0) return -1;
  const size_t whole = static_cast<size_t>(nbits >> 3);
  const int64_t hit = k.firstDifference(src1, src2, whole);
  if (hit >= 0) return static_cast<int32_t>(hit);
  if (nbits & 7) {
    const uint8_t diff = static_cast<uint8_t>((src1[whole] ^ src2[whole]) & LastByteMask(nbits));
    if (diff != 0) return static_cast<int32_t>(FirstBit(whole, diff));
  }
  return -1;
}

void CopyBits(uint8_t* dst, int32_t dstBitOfs, const uint8_t* src, int32_t srcBitOfs, int32_t nbits,
              const BitFieldKernels& k) {
  if (nbits <= 0) return;
  src += srcBitOfs >> 3;
  dst += dstBitOfs >> 3;
  const int s = srcBitOfs & 7, d = dstBitOfs & 7;
  const size_t srcBytes = static_cast<size_t>(((s + int64_t{nbits} - 1) >> 3) + 1);
  const size_t dstBytes = static_cast<size_t>(((d + int64_t{nbits} - 1) >> 3) + 1);
  const size_t last = dstBytes - 1;
  const uint8_t firstMask = FirstByteMask(d);
  const uint8_t lastMask = LastByteMask(d + int64_t{nbits});

  // Downward when the destination bits start above the source bits and the byte
  // ranges meet, upward otherwise: then no source byte is read after being written,
  // whatever the distance, and the result is that of a copy through a temporary.
  const uintptr_t from = reinterpret_cast<uintptr_t>(src), to = reinterpret_cast<uintptr_t>(dst);
  const bool above = to > from || (to == from && d > s);
  const bool down = above && to < from + srcBytes && from < to + dstBytes;

  if (s == d) {
    if (to == from) return;  // the same bits
    if (dstBytes == 1) return PutMasked(dst, src[0], firstMask & lastMask);
    if (down) {
      PutMasked(dst + last, src[last], lastMask);
      std::memmove(dst + 1, src + 1, last - 1);
      PutMasked(dst, src[0], firstMask);
    } else {
      PutMasked(dst, src[0], firstMask);
      std::memmove(dst + 1, src + 1, last - 1);
      PutMasked(dst + last, src[last], lastMask);
    }
    return;
  }

  // Different positions: destination byte i from source bytes i - 1 and i (bits move
  // up) or i and i + 1 (bits move down). Only the end bytes may lack a neighbour.
  const int shift = d - s;
  auto assemble = [&](size_t i) {
    return ShiftedByte(src, static_cast<int64_t>(srcBytes), static_cast<int64_t>(i), shift);
  };
  if (dstBytes == 1) return PutMasked(dst, assemble(0), firstMask & lastMask);
  if (down) {
    PutMasked(dst + last, assemble(last), lastMask);
    k.copyShifted(dst, src, shift, true, 1, last - 1);
    PutMasked(dst, assemble(0), firstMask);
  } else {
    PutMasked(dst, assemble(0), firstMask);
    k.copyShifted(dst, src, shift, false, 1, last - 1);
    PutMasked(dst + last, assemble(last), lastMask);
  }
}

void ClearBits(uint8_t* base, int32_t bitOfs, int32_t nbits) {
  base += bitOfs >> 3;
  const int ofs = bitOfs & 7;
  if (ofs == 0) return Clear(base, nbits);
  if (nbits <= 0) return;
  if (nbits <= 8 - ofs) {  // ends inside the first byte (ofs + nbits could pass 2^31 - 1)
    base[0] &= static_cast<uint8_t>(~(FirstByteMask(ofs) & LastByteMask(ofs + nbits)));
    return;
  }
  base[0] &= static_cast<uint8_t>(~FirstByteMask(ofs));
  const int64_t end = ofs + int64_t{nbits};  // the bit after the range, counted from base
  const size_t wholeEnd = static_cast<size_t>(end >> 3);
  std::memset(base + 1, 0, wholeEnd - 1);
  if (end & 7) base[wholeEnd] &= static_cast<uint8_t>(~LastByteMask(end));
}

}  // namespace bitfield
