// The bit-field primitives 32 bytes at a time with AVX2, compiled per function so the
// rest of the plug-in stays plain i686 code. Ranges shorter than a vector, and the
// bytes after the last whole vector, go to the 64-bit word primitives.
//
// Searches and comparisons fold eight vectors per step into one and test it (VPTEST),
// from an aligned address on, and rescan the block vector by vector only once it is
// known to hold a hit. A shifted copy builds each 64-bit lane from two unaligned loads
// one byte apart, as the word version does, so the lanes need nothing from each other.
#include <immintrin.h>

#include "plugin/kernels/bit_fields.h"

namespace bitfield::detail {
namespace {

#define PLUG_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

constexpr size_t kVector = 32;

PLUG_AVX2 inline __m256i LoadV(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
PLUG_AVX2 inline void StoreV(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
PLUG_AVX2 inline bool AnyBit(__m256i v) { return !_mm256_testz_si256(v, v); }

// Bit index of the first 1 bit of x, which holds bytes from offset `at` and is not 0.
PLUG_AVX2 inline int64_t FirstBitOf(__m256i x, size_t at) {
  const uint32_t zeroBytes =
      static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_setzero_si256())));
  const unsigned byte = static_cast<unsigned>(__builtin_ctz(~zeroBytes));
  alignas(32) uint8_t lanes[kVector];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), x);
  return static_cast<int64_t>(at + byte) * 8 + __builtin_ctz(lanes[byte]);
}

template <bool kOr>
PLUG_AVX2 inline __m256i Fold(__m256i x, __m256i v) {
  return kOr ? _mm256_or_si256(x, v) : _mm256_and_si256(x, v);
}

// Whether the eight vectors at q hold a 1 bit (kOr) or a 0 bit (AND). Two running values
// take the vectors straight from memory as operands: three registers for the step.
template <bool kOr>
PLUG_AVX2 inline bool AnyHitIn8(const uint8_t* q) {
  __m256i a = LoadV(q);
  __m256i b = LoadV(q + kVector);
  a = Fold<kOr>(a, LoadV(q + 2 * kVector));
  b = Fold<kOr>(b, LoadV(q + 3 * kVector));
  a = Fold<kOr>(a, LoadV(q + 4 * kVector));
  b = Fold<kOr>(b, LoadV(q + 5 * kVector));
  a = Fold<kOr>(a, LoadV(q + 6 * kVector));
  b = Fold<kOr>(b, LoadV(q + 7 * kVector));
  const __m256i x = Fold<kOr>(a, b);
  return kOr ? AnyBit(x) : !_mm256_testc_si256(x, _mm256_set1_epi8(-1));
}

PLUG_AVX2 int64_t FirstBitNotEqualAvx2(const uint8_t* p, size_t count, uint8_t skip) {
  const __m256i s = _mm256_set1_epi8(static_cast<char>(skip));
  size_t i = 0;
  if (count >= 8 * kVector) {
    // One unaligned vector, then on from the next 32-byte boundary: loads that split
    // cache lines would halve the skipping speed.
    const __m256i x = _mm256_xor_si256(LoadV(p), s);
    if (AnyBit(x)) {
      const int64_t hit = FirstBitOf(x, 0);
      _mm256_zeroupper();
      return hit;
    }
    i = kVector - (reinterpret_cast<uintptr_t>(p) & (kVector - 1));
    // Skipping: eight vectors per test, folded with OR when looking for a 1 bit (any bit
    // set shows) and with AND when looking for a 0 bit (any bit clear shows). The loops
    // count with a pointer against the last start, which stays in a register.
    const uint8_t* q = p + i;
    const uint8_t* const last = p + count - 8 * kVector;
    if (skip == 0x00) {
      for (; q <= last && !AnyHitIn8<true>(q); q += 8 * kVector) {
      }
    } else if (skip == 0xFF) {
      for (; q <= last && !AnyHitIn8<false>(q); q += 8 * kVector) {
      }
    }
    i = static_cast<size_t>(q - p);
  }
  for (; i + kVector <= count; i += kVector) {
    const __m256i x = _mm256_xor_si256(LoadV(p + i), s);
    if (AnyBit(x)) {
      const int64_t hit = FirstBitOf(x, i);
      _mm256_zeroupper();
      return hit;
    }
  }
  _mm256_zeroupper();
  const int64_t hit = FirstBitNotEqualWords(p + i, count - i, skip);
  return hit < 0 ? hit : static_cast<int64_t>(i) * 8 + hit;
}

PLUG_AVX2 inline __m256i XorAt(const uint8_t* a, const uint8_t* b, size_t k) {
  return _mm256_xor_si256(LoadV(a + k), LoadV(b + k));
}

PLUG_AVX2 int64_t FirstDifferenceAvx2(const uint8_t* a, const uint8_t* b, size_t count) {
  size_t i = 0;
  if (count >= 8 * kVector) {
    // One unaligned pair, then on from the first field's next 32-byte boundary.
    const __m256i x = XorAt(a, b, 0);
    if (AnyBit(x)) {
      const int64_t hit = FirstBitOf(x, 0);
      _mm256_zeroupper();
      return hit;
    }
    i = kVector - (reinterpret_cast<uintptr_t>(a) & (kVector - 1));
  }
  for (; i + 8 * kVector <= count; i += 8 * kVector) {
    const __m256i x = _mm256_or_si256(
        _mm256_or_si256(_mm256_or_si256(XorAt(a, b, i), XorAt(a, b, i + kVector)),
                        _mm256_or_si256(XorAt(a, b, i + 2 * kVector), XorAt(a, b, i + 3 * kVector))),
        _mm256_or_si256(_mm256_or_si256(XorAt(a, b, i + 4 * kVector), XorAt(a, b, i + 5 * kVector)),
                        _mm256_or_si256(XorAt(a, b, i + 6 * kVector), XorAt(a, b, i + 7 * kVector))));
    if (AnyBit(x)) break;
  }
  for (; i + kVector <= count; i += kVector) {
    const __m256i x = _mm256_xor_si256(LoadV(a + i), LoadV(b + i));
    if (AnyBit(x)) {
      const int64_t hit = FirstBitOf(x, i);
      _mm256_zeroupper();
      return hit;
    }
  }
  _mm256_zeroupper();
  const int64_t hit = FirstDifferenceWords(a + i, b + i, count - i);
  return hit < 0 ? hit : static_cast<int64_t>(i) * 8 + hit;
}

template <Op op>
PLUG_AVX2 inline __m256i ApplyV(__m256i a, __m256i b) {
  const __m256i ones = _mm256_set1_epi8(-1);
  if constexpr (op == Op::And) {
    return _mm256_and_si256(a, b);
  } else if constexpr (op == Op::Or) {
    return _mm256_or_si256(a, b);
  } else if constexpr (op == Op::XOr) {
    return _mm256_xor_si256(a, b);
  } else if constexpr (op == Op::NOr) {
    return _mm256_xor_si256(_mm256_and_si256(a, b), ones);
  } else if constexpr (op == Op::NAnd) {
    return _mm256_xor_si256(_mm256_or_si256(a, b), ones);
  } else if constexpr (op == Op::Diff) {
    return _mm256_andnot_si256(b, a);
  } else if constexpr (op == Op::Copy) {
    return a;
  } else {
    static_assert(op == Op::Not);
    return _mm256_xor_si256(a, ones);
  }
}

inline bool CloseAbove(const uint8_t* d, const uint8_t* s, size_t width) {
  const uintptr_t distance = reinterpret_cast<uintptr_t>(d) - reinterpret_cast<uintptr_t>(s);
  return distance != 0 && distance < width;
}

template <Op op>
PLUG_AVX2 void CombineAvx2(const uint8_t* a, const uint8_t* b, uint8_t* d, size_t count) {
  // A destination less than a vector above a source must see, within each vector,
  // bytes written earlier in the same run: leave that to the narrower steps.
  if (CloseAbove(d, a, kVector) || CloseAbove(d, b, kVector)) return CombineWords(op, a, b, d, count);
  // Each vector is stored before the next is loaded: a destination a vector or more
  // above a source reads back what the previous vector wrote, as a byte run would.
  size_t i = 0;
  for (; i + 2 * kVector <= count; i += 2 * kVector) {
    StoreV(d + i, ApplyV<op>(LoadV(a + i), LoadV(b + i)));
    StoreV(d + i + kVector, ApplyV<op>(LoadV(a + i + kVector), LoadV(b + i + kVector)));
  }
  if (i + kVector <= count) {
    StoreV(d + i, ApplyV<op>(LoadV(a + i), LoadV(b + i)));
    i += kVector;
  }
  _mm256_zeroupper();
  CombineWords(op, a + i, b + i, d + i, count - i);
}

// One destination vector from the source at p: each 64-bit lane shifted up by the first
// count, with the top bits of the lane one byte lower (p - 1) shifted down by the second;
// see CopyShiftedWords for the two loads.
PLUG_AVX2 inline __m256i ShiftedV(const uint8_t* p, __m128i upCount, __m128i downCount) {
  return _mm256_or_si256(_mm256_sll_epi64(LoadV(p), upCount), _mm256_srl_epi64(LoadV(p - 1), downCount));
}

PLUG_AVX2 void CopyShiftedAvx2(const uint8_t* src, uint8_t* dst, size_t first, size_t count, int shift,
                               bool backward) {
  // A shift down by d takes dst[k] from src[k + 1] shifted up by 8 - d and src[k] shifted
  // down by d: the shift up by 8 - d of the source one byte on. So one loop body, with
  // nothing in it that depends on the direction, serves both (and keeps to few registers).
  const uint8_t* from = shift > 0 ? src : src + 1;
  const int up = shift > 0 ? shift : 8 + shift;
  const __m128i upCount = _mm_cvtsi32_si128(up);
  const __m128i downCount = _mm_cvtsi32_si128(8 - up);
  const size_t end = first + count;
  // Stores that split cache lines cost more than the loads: the bytes up to the first
  // 32-byte boundary of the destination (in the direction of the run) go one word or
  // byte at a time, the vectors are then stored aligned.
  const size_t misalign = reinterpret_cast<uintptr_t>(dst + first) & (kVector - 1);
  if (!backward) {
    size_t k = first;
    if (count >= 4 * kVector && misalign != 0) {
      k = first + kVector - misalign;
      CopyShiftedWords(src, dst, first, k - first, shift, false);
    }
    for (; k + 2 * kVector <= end; k += 2 * kVector) {
      const __m256i v0 = ShiftedV(from + k, upCount, downCount);
      const __m256i v1 = ShiftedV(from + k + kVector, upCount, downCount);
      StoreV(dst + k, v0);
      StoreV(dst + k + kVector, v1);
    }
    _mm256_zeroupper();
    CopyShiftedWords(src, dst, k, end - k, shift, false);
  } else {
    size_t k = end;
    const size_t tail = reinterpret_cast<uintptr_t>(dst + end) & (kVector - 1);
    if (count >= 4 * kVector && tail != 0) {
      k = end - tail;
      CopyShiftedWords(src, dst, k, tail, shift, true);
    }
    for (; k >= first + 2 * kVector; k -= 2 * kVector) {
      const __m256i v1 = ShiftedV(from + k - kVector, upCount, downCount);
      const __m256i v0 = ShiftedV(from + k - 2 * kVector, upCount, downCount);
      StoreV(dst + k - kVector, v1);
      StoreV(dst + k - 2 * kVector, v0);
    }
    _mm256_zeroupper();
    CopyShiftedWords(src, dst, first, k - first, shift, true);
  }
}

}  // namespace

const Kernels kAvx2Kernels = {
    FirstBitNotEqualAvx2,
    FirstDifferenceAvx2,
    {CombineAvx2<Op::And>, CombineAvx2<Op::Or>, CombineAvx2<Op::XOr>, CombineAvx2<Op::NOr>, CombineAvx2<Op::NAnd>,
     CombineAvx2<Op::Diff>, CombineAvx2<Op::Copy>, CombineAvx2<Op::Not>},
    CopyShiftedAvx2,
    "avx2",
};

}  // namespace bitfield::detail
