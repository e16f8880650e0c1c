// The bit-field primitives 16 bytes at a time with SSE2, for processors without AVX2.
// Same shapes as the AVX2 versions (bit_fields_avx2.cpp): searches fold eight vectors
// per test, combinations keep the byte order's result by storing each vector before
// loading the next, shifted copies build each 64-bit lane from two loads one byte
// apart. SSE2 has no VPTEST: a vector is tested by comparing its bytes with the
// skipped byte and collecting the comparison's mask (PMOVMSKB).
#include <emmintrin.h>

#include "plugin/kernels/bit_fields.h"

namespace bitfield::detail {
namespace {

#define PLUG_SSE2 __attribute__((target("sse2")))

constexpr size_t kVector = 16;

PLUG_SSE2 inline __m128i LoadV(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
PLUG_SSE2 inline void StoreV(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Mask of the bytes of v that are not `s` (one bit per byte).
PLUG_SSE2 inline unsigned Differing(__m128i v, __m128i s) {
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, s))) & 0xFFFFu;
}

// Whether the eight 16-byte-aligned vectors at q hold a 1 bit (kOr) or a 0 bit (AND).
// Two running values take the vectors straight from memory as operands, so the step
// needs three registers: it leaves the rest of the file free in 32-bit code.
template <bool kOr>
PLUG_SSE2 inline __m128i Fold(__m128i x, __m128i v) {
  return kOr ? _mm_or_si128(x, v) : _mm_and_si128(x, v);
}

template <bool kOr>
PLUG_SSE2 inline bool AnyHitIn8(const uint8_t* q) {
  const __m128i* v = reinterpret_cast<const __m128i*>(q);
  __m128i a = _mm_load_si128(v);
  __m128i b = _mm_load_si128(v + 1);
  a = Fold<kOr>(a, _mm_load_si128(v + 2));
  b = Fold<kOr>(b, _mm_load_si128(v + 3));
  a = Fold<kOr>(a, _mm_load_si128(v + 4));
  b = Fold<kOr>(b, _mm_load_si128(v + 5));
  a = Fold<kOr>(a, _mm_load_si128(v + 6));
  b = Fold<kOr>(b, _mm_load_si128(v + 7));
  return Differing(Fold<kOr>(a, b), kOr ? _mm_setzero_si128() : _mm_set1_epi8(-1)) != 0;
}

PLUG_SSE2 int64_t FirstBitNotEqualSse2(const uint8_t* p, size_t count, uint8_t skip) {
  const __m128i s = _mm_set1_epi8(static_cast<char>(skip));
  size_t i = 0;
  if (count >= 8 * kVector) {
    // One unaligned vector, then on from the next 16-byte boundary.
    if (const unsigned m = Differing(LoadV(p), s)) {
      const unsigned byte = static_cast<unsigned>(__builtin_ctz(m));
      return static_cast<int64_t>(byte) * 8 + __builtin_ctz(static_cast<uint8_t>(p[byte] ^ skip));
    }
    i = kVector - (reinterpret_cast<uintptr_t>(p) & (kVector - 1));
    // Skipping 0x00 or 0xFF bytes eight aligned vectors per test: OR keeps any 1 bit
    // (looking for a 1), AND any 0 bit (looking for a 0). The loops count with a
    // pointer against the last start, which stays in a register.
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
    if (const unsigned m = Differing(LoadV(p + i), s)) {
      const size_t byte = i + static_cast<unsigned>(__builtin_ctz(m));
      return static_cast<int64_t>(byte) * 8 + __builtin_ctz(static_cast<uint8_t>(p[byte] ^ skip));
    }
  }
  const int64_t hit = FirstBitNotEqualWords(p + i, count - i, skip);
  return hit < 0 ? hit : static_cast<int64_t>(i) * 8 + hit;
}

PLUG_SSE2 int64_t FirstDifferenceSse2(const uint8_t* a, const uint8_t* b, size_t count) {
  size_t i = 0;
  for (; i + kVector <= count; i += kVector) {
    const unsigned m = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(LoadV(a + i), LoadV(b + i)))) & 0xFFFFu;
    if (m != 0) {
      const size_t byte = i + static_cast<unsigned>(__builtin_ctz(m));
      return static_cast<int64_t>(byte) * 8 + __builtin_ctz(static_cast<uint8_t>(a[byte] ^ b[byte]));
    }
  }
  const int64_t hit = FirstDifferenceWords(a + i, b + i, count - i);
  return hit < 0 ? hit : static_cast<int64_t>(i) * 8 + hit;
}

template <Op op>
PLUG_SSE2 inline __m128i ApplyV(__m128i a, __m128i b) {
  const __m128i ones = _mm_set1_epi8(-1);
  if constexpr (op == Op::And) {
    return _mm_and_si128(a, b);
  } else if constexpr (op == Op::Or) {
    return _mm_or_si128(a, b);
  } else if constexpr (op == Op::XOr) {
    return _mm_xor_si128(a, b);
  } else if constexpr (op == Op::NOr) {
    return _mm_xor_si128(_mm_and_si128(a, b), ones);
  } else if constexpr (op == Op::NAnd) {
    return _mm_xor_si128(_mm_or_si128(a, b), ones);
  } else if constexpr (op == Op::Diff) {
    return _mm_andnot_si128(b, a);
  } else if constexpr (op == Op::Copy) {
    return a;
  } else {
    static_assert(op == Op::Not);
    return _mm_xor_si128(a, ones);
  }
}

inline bool CloseAbove(const uint8_t* d, const uint8_t* s, size_t width) {
  const uintptr_t distance = reinterpret_cast<uintptr_t>(d) - reinterpret_cast<uintptr_t>(s);
  return distance != 0 && distance < width;
}

template <Op op>
PLUG_SSE2 void CombineSse2(const uint8_t* a, const uint8_t* b, uint8_t* d, size_t count) {
  if (CloseAbove(d, a, kVector) || CloseAbove(d, b, kVector)) return CombineWords(op, a, b, d, count);
  size_t i = 0;
  for (; i + kVector <= count; i += kVector) StoreV(d + i, ApplyV<op>(LoadV(a + i), LoadV(b + i)));
  CombineWords(op, a + i, b + i, d + i, count - i);
}

// One destination vector from the source at p: each 64-bit lane shifted up by the first
// count, with the top bits of the lane one byte lower (p - 1) shifted down by the second.
PLUG_SSE2 inline __m128i ShiftedV(const uint8_t* p, __m128i upCount, __m128i downCount) {
  return _mm_or_si128(_mm_sll_epi64(LoadV(p), upCount), _mm_srl_epi64(LoadV(p - 1), downCount));
}

PLUG_SSE2 void CopyShiftedSse2(const uint8_t* src, uint8_t* dst, size_t first, size_t count, int shift,
                               bool backward) {
  // A shift down by d takes dst[k] from src[k + 1] shifted up by 8 - d and src[k] shifted
  // down by d: the shift up by 8 - d of the source one byte on. So one loop body, with
  // nothing in it that depends on the direction, serves both (and keeps to few registers).
  const uint8_t* from = shift > 0 ? src : src + 1;
  const int up = shift > 0 ? shift : 8 + shift;
  const __m128i upCount = _mm_cvtsi32_si128(up);
  const __m128i downCount = _mm_cvtsi32_si128(8 - up);
  const size_t end = first + count;
  if (!backward) {
    size_t k = first;
    for (; k + kVector <= end; k += kVector) StoreV(dst + k, ShiftedV(from + k, upCount, downCount));
    CopyShiftedWords(src, dst, k, end - k, shift, false);
  } else {
    size_t k = end;
    for (; k >= first + kVector; k -= kVector) StoreV(dst + k - kVector, ShiftedV(from + k - kVector, upCount, downCount));
    CopyShiftedWords(src, dst, first, k - first, shift, true);
  }
}

}  // namespace

const Kernels kSse2Kernels = {
    FirstBitNotEqualSse2,
    FirstDifferenceSse2,
    {CombineSse2<Op::And>, CombineSse2<Op::Or>, CombineSse2<Op::XOr>, CombineSse2<Op::NOr>, CombineSse2<Op::NAnd>,
     CombineSse2<Op::Diff>, CombineSse2<Op::Copy>, CombineSse2<Op::Not>},
    CopyShiftedSse2,
    "sse2",
};

}  // namespace bitfield::detail
