// The loops of the bit-field primitives written once for every width: 64-bit words
// (bit_fields_scalar.cpp), SSE2 vectors (bit_fields_sse2.cpp) and AVX2 vectors
// (bit_fields_avx2.cpp). A tier includes this with its width's operations
// (common/simd_*.h), inside its target region where it has one, and makes its table with
// TierTable from its own two searches and BitFieldLoops at its width: how many words or
// vectors a step, whether stores are aligned, and where what is left over goes.
//
// Combinations keep the byte order's result by storing each word or vector before
// loading the next. A copy between different bit positions builds each destination
// word (each 64-bit lane of a vector) from two unaligned loads one byte apart, shifted
// towards each other: no carried state, so the loop can run upward or downward and
// every load reads only bytes of the source.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/simd_word.h"
#include "plugin/kernels/bit_fields_tiers.h"

namespace {

using bitfield::Op;

// op on whole words or vectors of bytes (a byte is a Word8).
template <Op op, class V>
inline typename V::T Apply(typename V::T a, typename V::T b) {
  if constexpr (op == Op::And) {
    return V::And(a, b);
  } else if constexpr (op == Op::Or) {
    return V::Or(a, b);
  } else if constexpr (op == Op::XOr) {
    return V::Xor(a, b);
  } else if constexpr (op == Op::NOr) {
    return V::Not(V::And(a, b));
  } else if constexpr (op == Op::NAnd) {
    return V::Not(V::Or(a, b));
  } else if constexpr (op == Op::Diff) {
    return V::AndNot(a, b);
  } else if constexpr (op == Op::Copy) {
    return a;
  } else {
    static_assert(op == Op::Not);
    return V::Not(a);
  }
}

// Whether d lies above s by less than `width` bytes: then a step of that width would
// read bytes that a byte-at-a-time run had already overwritten.
inline bool CloseAbove(const uint8_t* d, const uint8_t* s, size_t width) {
  const uintptr_t distance = reinterpret_cast<uintptr_t>(d) - reinterpret_cast<uintptr_t>(s);
  return distance != 0 && distance < width;
}

template <Op op>
void CombineBytes(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t count) {
  for (size_t i = 0; i < count; ++i) d[i] = Apply<op, Word8>(a[i], b[i]);
}

// The bytes of the copy at p: each word or 64-bit lane shifted up by `up`, with the top
// bits of the one a byte lower (p - 1) shifted down by `down` (8 - up) filling it.
template <class V>
inline typename V::T Shifted(const uint8_t* p, typename V::Count up, typename V::Count down) {
  return V::Or(V::ShiftUp(V::Load(p), up), V::ShiftDown(V::Load(p - 1), down));
}

// A shift down by d takes dst[k] from src[k + 1] shifted up by 8 - d and src[k] shifted
// down by d: the shift up by 8 - d of the source one byte on. So one loop body, with
// nothing in it that depends on the direction, serves both (and keeps to few registers).
inline const uint8_t* ShiftedFrom(const uint8_t* src, int shift) { return shift > 0 ? src : src + 1; }
inline int ShiftedUp(int shift) { return shift > 0 ? shift : 8 + shift; }

inline void CopyShiftedBytes(uint8_t* dst, const uint8_t* src, int shift, bool backward, size_t first,
                             size_t count) {
  const uint8_t* from = ShiftedFrom(src, shift);
  const int up = ShiftedUp(shift);
  auto byte = [&](size_t k) { return static_cast<uint8_t>((from[k] << up) | (from[k - 1] >> (8 - up))); };
  if (!backward) {
    for (size_t k = first; k < first + count; ++k) dst[k] = byte(k);
  } else {
    for (size_t k = first + count; k > first;) {
      --k;
      dst[k] = byte(k);
    }
  }
}

// Where a tier's loops leave what does not fill a step: single bytes (the scalar tier)
// or the scalar tier (the vector tiers).
struct ToBytes {
  template <Op op>
  static void Combine(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t count) {
    CombineBytes<op>(d, a, b, count);
  }
  static void CopyShifted(uint8_t* dst, const uint8_t* src, int shift, bool backward, size_t first, size_t count) {
    CopyShiftedBytes(dst, src, shift, backward, first, count);
  }
};

struct ToScalar {
  template <Op op>
  static void Combine(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t count) {
    bitfield::kBitFieldKernelsScalar.combine[static_cast<int>(op)](d, a, b, count);
  }
  static void CopyShifted(uint8_t* dst, const uint8_t* src, int shift, bool backward, size_t first, size_t count) {
    bitfield::kBitFieldKernelsScalar.copyShifted(dst, src, shift, backward, first, count);
  }
};

// The combine and shifted-copy primitives at width V, kUnroll words or vectors a step;
// what is left goes to Narrower.
template <class V, int kUnroll, bool kAlignStores, class Narrower>
struct BitFieldLoops {
  static constexpr size_t kBytes = V::kBytes;

  // A destination less than a step above a source must see, within the step, bytes
  // written earlier in the same run: that goes to Narrower whole. Otherwise kUnroll
  // words or vectors a step, then one more if it fits.
  template <Op op>
  static void Combine(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t count) {
    if (CloseAbove(d, a, kBytes) || CloseAbove(d, b, kBytes)) return Narrower::template Combine<op>(d, a, b, count);
    size_t i = 0;
    if constexpr (kUnroll == 2) {
      for (; i + 2 * kBytes <= count; i += 2 * kBytes) {
        V::Store(d + i, Apply<op, V>(V::Load(a + i), V::Load(b + i)));
        V::Store(d + i + kBytes, Apply<op, V>(V::Load(a + i + kBytes), V::Load(b + i + kBytes)));
      }
      if (i + kBytes <= count) {
        V::Store(d + i, Apply<op, V>(V::Load(a + i), V::Load(b + i)));
        i += kBytes;
      }
    } else {
      for (; i + kBytes <= count; i += kBytes) V::Store(d + i, Apply<op, V>(V::Load(a + i), V::Load(b + i)));
    }
    V::ZeroUpper();
    Narrower::template Combine<op>(d + i, a + i, b + i, count - i);
  }

  // With kAlignStores, runs of four vectors or more first go to Narrower up to a
  // boundary of the vector size in the destination: stores that split cache lines cost
  // more than loads that do.
  static void CopyShifted(uint8_t* dst, const uint8_t* src, int shift, bool backward, size_t first, size_t count) {
    const uint8_t* from = ShiftedFrom(src, shift);
    const int up = ShiftedUp(shift);
    const typename V::Count upCount = V::ShiftCount(up);
    const typename V::Count downCount = V::ShiftCount(8 - up);
    const size_t end = first + count;
    if (!backward) {
      size_t k = first;
      if constexpr (kAlignStores) {
        const size_t misalign = reinterpret_cast<uintptr_t>(dst + first) & (kBytes - 1);
        if (count >= 4 * kBytes && misalign != 0) {
          k = first + kBytes - misalign;
          Narrower::CopyShifted(dst, src, shift, false, first, k - first);
        }
      }
      if constexpr (kUnroll == 2) {
        for (; k + 2 * kBytes <= end; k += 2 * kBytes) {
          const typename V::T v0 = Shifted<V>(from + k, upCount, downCount);
          const typename V::T v1 = Shifted<V>(from + k + kBytes, upCount, downCount);
          V::Store(dst + k, v0);
          V::Store(dst + k + kBytes, v1);
        }
      } else {
        for (; k + kBytes <= end; k += kBytes) V::Store(dst + k, Shifted<V>(from + k, upCount, downCount));
      }
      V::ZeroUpper();
      Narrower::CopyShifted(dst, src, shift, false, k, end - k);
    } else {
      size_t k = end;
      if constexpr (kAlignStores) {
        const size_t tail = reinterpret_cast<uintptr_t>(dst + end) & (kBytes - 1);
        if (count >= 4 * kBytes && tail != 0) {
          k = end - tail;
          Narrower::CopyShifted(dst, src, shift, true, k, tail);
        }
      }
      if constexpr (kUnroll == 2) {
        for (; k >= first + 2 * kBytes; k -= 2 * kBytes) {
          const typename V::T v1 = Shifted<V>(from + k - kBytes, upCount, downCount);
          const typename V::T v0 = Shifted<V>(from + k - 2 * kBytes, upCount, downCount);
          V::Store(dst + k - kBytes, v1);
          V::Store(dst + k - 2 * kBytes, v0);
        }
      } else {
        for (; k >= first + kBytes; k -= kBytes) {
          V::Store(dst + k - kBytes, Shifted<V>(from + k - kBytes, upCount, downCount));
        }
      }
      V::ZeroUpper();
      Narrower::CopyShifted(dst, src, shift, true, first, k - first);
    }
  }
};

// A hit the scalar tier found in the bytes from byte i on, as a bit index from byte 0;
// -1 stays -1.
inline int64_t FromByte(size_t i, int64_t hit) { return hit < 0 ? hit : static_cast<int64_t>(i) * 8 + hit; }

// Whether the eight aligned vectors at q hold a 1 bit (kOr: their OR has a bit set) or a
// 0 bit (their AND has a bit clear). Two running values take the vectors straight from
// memory as operands, so the step needs three registers: it leaves the rest of the file
// free in 32-bit code.
template <class V, bool kOr>
inline typename V::T FoldHits(typename V::T x, typename V::T v) {
  return kOr ? V::Or(x, v) : V::And(x, v);
}

template <class V, bool kOr>
inline bool AnyHitIn8(const uint8_t* q) {
  constexpr size_t kBytes = V::kBytes;
  typename V::T a = V::LoadAligned(q);
  typename V::T b = V::LoadAligned(q + kBytes);
  a = FoldHits<V, kOr>(a, V::LoadAligned(q + 2 * kBytes));
  b = FoldHits<V, kOr>(b, V::LoadAligned(q + 3 * kBytes));
  a = FoldHits<V, kOr>(a, V::LoadAligned(q + 4 * kBytes));
  b = FoldHits<V, kOr>(b, V::LoadAligned(q + 5 * kBytes));
  a = FoldHits<V, kOr>(a, V::LoadAligned(q + 6 * kBytes));
  b = FoldHits<V, kOr>(b, V::LoadAligned(q + 7 * kBytes));
  const typename V::T x = FoldHits<V, kOr>(a, b);
  return kOr ? V::AnyBitSet(x) : V::AnyBitClear(x);
}

// The search of a vector tier for the first bit that differs from `skip` (0x00 or 0xFF
// in the searches; any byte works): one unaligned vector, then, from the next boundary
// of the vector size on, eight aligned vectors per test, until a block of eight holds a
// hit; then vector by vector (Hit::First: the bit index of the first bit of the vector
// at p + at that differs from the bytes of s, or -1); the tail goes to the scalar tier.
// Loads that split cache lines would halve the skipping speed.
template <class V, class Hit>
int64_t FirstBitNotEqualLoop(const uint8_t* p, uint8_t skip, size_t count) {
  constexpr size_t kBytes = V::kBytes;
  const typename V::T s = V::Splat(skip);
  size_t i = 0;
  if (count >= 8 * kBytes) {
    if (const int64_t hit = Hit::First(p, 0, s, skip); hit >= 0) {
      V::ZeroUpper();
      return hit;
    }
    i = kBytes - (reinterpret_cast<uintptr_t>(p) & (kBytes - 1));
    // The loops count with a pointer against the last start, which stays in a register.
    const uint8_t* q = p + i;
    const uint8_t* const last = p + count - 8 * kBytes;
    if (skip == 0x00) {
      for (; q <= last && !AnyHitIn8<V, true>(q); q += 8 * kBytes) {
      }
    } else if (skip == 0xFF) {
      for (; q <= last && !AnyHitIn8<V, false>(q); q += 8 * kBytes) {
      }
    }
    i = static_cast<size_t>(q - p);
  }
  for (; i + kBytes <= count; i += kBytes) {
    if (const int64_t hit = Hit::First(p, i, s, skip); hit >= 0) {
      V::ZeroUpper();
      return hit;
    }
  }
  V::ZeroUpper();
  return FromByte(i, bitfield::FirstBitNotEqualScalar(p + i, skip, count - i));
}

// A tier's table: its two searches, and the loops at its width for the rest.
template <class Loops>
constexpr bitfield::BitFieldKernels TierTable(const char* name,
                                              int64_t (*firstBitNotEqual)(const uint8_t*, uint8_t, size_t),
                                              int64_t (*firstDifference)(const uint8_t*, const uint8_t*, size_t)) {
  return {name,
          firstBitNotEqual,
          firstDifference,
          {Loops::template Combine<Op::And>, Loops::template Combine<Op::Or>, Loops::template Combine<Op::XOr>,
           Loops::template Combine<Op::NOr>, Loops::template Combine<Op::NAnd>, Loops::template Combine<Op::Diff>,
           Loops::template Combine<Op::Copy>, Loops::template Combine<Op::Not>},
          Loops::CopyShifted};
}

}  // namespace
