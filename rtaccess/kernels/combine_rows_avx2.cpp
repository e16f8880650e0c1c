// The 15 byte operators over runs of bytes, 32 bytes per vector with AVX2, two vectors
// per step. The operators are those of the SSE2 rows in 256-bit lanes: unpack and pack
// both work within each 128-bit half, so widening for multiply and screen keeps every
// byte in its place.
//
// As in the SSE2 rows, a forward row takes whole vectors from the low end and leaves
// the tail to the reference, a backward row works down from the high end and leaves
// the head; every vector is loaded before it is stored. The upper halves of the ymm
// registers are cleared (vzeroupper) before the reference rows run and before return,
// so SSE code after these rows pays no transition penalty.
#include <immintrin.h>

#include "rtaccess/kernels/pixel_rows.h"

#define PLUG_AVX2 __attribute__((target("avx2")))

namespace {

struct Copy { static PLUG_AVX2 __m256i Apply(__m256i a, __m256i) { return a; } };
struct Invert { static PLUG_AVX2 __m256i Apply(__m256i a, __m256i) { return _mm256_xor_si256(a, _mm256_set1_epi8(-1)); } };
struct And { static PLUG_AVX2 __m256i Apply(__m256i a, __m256i b) { return _mm256_and_si256(a, b); } };
struct Or { static PLUG_AVX2 __m256i Apply(__m256i a, __m256i b) { return _mm256_or_si256(a, b); } };
struct Xor { static PLUG_AVX2 __m256i Apply(__m256i a, __m256i b) { return _mm256_xor_si256(a, b); } };
struct Add { static PLUG_AVX2 __m256i Apply(__m256i a, __m256i b) { return _mm256_add_epi8(a, b); } };
struct AddSaturate { static PLUG_AVX2 __m256i Apply(__m256i a, __m256i b) { return _mm256_adds_epu8(a, b); } };
struct Subtract { static PLUG_AVX2 __m256i Apply(__m256i a, __m256i b) { return _mm256_sub_epi8(a, b); } };
struct SubtractReverse { static PLUG_AVX2 __m256i Apply(__m256i a, __m256i b) { return _mm256_sub_epi8(b, a); } };
struct Min { static PLUG_AVX2 __m256i Apply(__m256i a, __m256i b) { return _mm256_min_epu8(a, b); } };
struct Max { static PLUG_AVX2 __m256i Apply(__m256i a, __m256i b) { return _mm256_max_epu8(a, b); } };

PLUG_AVX2 inline __m256i MultiplyBytes(__m256i a, __m256i b) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i round = _mm256_set1_epi16(255);
  const __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero));
  const __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero));
  return _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(lo, round), 8), _mm256_srli_epi16(_mm256_add_epi16(hi, round), 8));
}

struct Multiply { static PLUG_AVX2 __m256i Apply(__m256i a, __m256i b) { return MultiplyBytes(a, b); } };
struct Screen {
  static PLUG_AVX2 __m256i Apply(__m256i a, __m256i b) {
    const __m256i ones = _mm256_set1_epi8(-1);
    return _mm256_xor_si256(MultiplyBytes(_mm256_xor_si256(a, ones), _mm256_xor_si256(b, ones)), ones);
  }
};

template <class Op, int Index>
PLUG_AVX2 void CombineForwardAvx2(const uint8_t* src, uint8_t* dst, size_t count) {
  size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 32));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), Op::Apply(a0, b0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 32), Op::Apply(a1, b1));
  }
  if (i + 32 <= count) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), Op::Apply(a, b));
    i += 32;
  }
  _mm256_zeroupper();
  if (i < count) kCombineForwardRef[Index](src + i, dst + i, count - i);
}

template <class Op, int Index>
PLUG_AVX2 void CombineBackwardAvx2(const uint8_t* src, uint8_t* dst, size_t count) {
  size_t i = count;
  for (; i >= 64; i -= 64) {
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i - 32));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i - 32));
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i - 64));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i - 64));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i - 32), Op::Apply(a1, b1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i - 64), Op::Apply(a0, b0));
  }
  if (i >= 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i - 32));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i - 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i - 32), Op::Apply(a, b));
    i -= 32;
  }
  _mm256_zeroupper();
  if (i > 0) kCombineBackwardRef[Index](src, dst, i);
}

}  // namespace

#define PLUG_AVX2_ROWS(Row)                                                                                     \
  Row<Copy, 0>, Row<Invert, 1>, Row<And, 2>, Row<Or, 3>, Row<Xor, 4>, Row<Add, 5>, Row<AddSaturate, 6>,       \
      Row<Subtract, 7>, Row<Subtract, 8>, Row<SubtractReverse, 9>, Row<SubtractReverse, 10>, Row<Min, 11>,    \
      Row<Max, 12>, Row<Multiply, 13>, Row<Screen, 14>

const CombineRowFunction kCombineForwardAvx2[kCombineOperatorCount] = {PLUG_AVX2_ROWS(CombineForwardAvx2)};
const CombineRowFunction kCombineBackwardAvx2[kCombineOperatorCount] = {PLUG_AVX2_ROWS(CombineBackwardAvx2)};
