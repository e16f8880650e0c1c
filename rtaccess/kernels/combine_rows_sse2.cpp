// The 15 byte operators over runs of bytes, 16 bytes per step with SSE2.
//
// Every operator is a lane-wise byte operation SSE2 has (and, or, xor, add, saturating
// add, subtract, unsigned min and max), except multiply and screen, which work on 16-bit
// lanes: a * b + 255 is at most 65280, so it fits, and the shift by 8 gives the byte
// back exactly as the reference computes it. Multiply widens with unpack and pack;
// screen takes the even and odd bytes in place (see ScreenBytes).
//
// A forward row takes whole vectors from the low end and leaves the tail to the
// reference; a backward row takes whole vectors from the high end and leaves the head.
// Each vector is loaded (source and destination) before it is stored, so the order of
// bytes within a vector does not matter for the overlaps these rows are used for.
#include <emmintrin.h>

#include "rtaccess/kernels/pixel_rows.h"

#define PLUG_SSE2 __attribute__((target("sse2")))

namespace {

struct Copy { static PLUG_SSE2 __m128i Apply(__m128i a, __m128i) { return a; } };
struct Invert { static PLUG_SSE2 __m128i Apply(__m128i a, __m128i) { return _mm_xor_si128(a, _mm_set1_epi8(-1)); } };
struct And { static PLUG_SSE2 __m128i Apply(__m128i a, __m128i b) { return _mm_and_si128(a, b); } };
struct Or { static PLUG_SSE2 __m128i Apply(__m128i a, __m128i b) { return _mm_or_si128(a, b); } };
struct Xor { static PLUG_SSE2 __m128i Apply(__m128i a, __m128i b) { return _mm_xor_si128(a, b); } };
struct Add { static PLUG_SSE2 __m128i Apply(__m128i a, __m128i b) { return _mm_add_epi8(a, b); } };
struct AddSaturate { static PLUG_SSE2 __m128i Apply(__m128i a, __m128i b) { return _mm_adds_epu8(a, b); } };
struct Subtract { static PLUG_SSE2 __m128i Apply(__m128i a, __m128i b) { return _mm_sub_epi8(a, b); } };
struct SubtractReverse { static PLUG_SSE2 __m128i Apply(__m128i a, __m128i b) { return _mm_sub_epi8(b, a); } };
struct Min { static PLUG_SSE2 __m128i Apply(__m128i a, __m128i b) { return _mm_min_epu8(a, b); } };
struct Max { static PLUG_SSE2 __m128i Apply(__m128i a, __m128i b) { return _mm_max_epu8(a, b); } };

PLUG_SSE2 inline __m128i MultiplyBytes(__m128i a, __m128i b) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi16(255);
  const __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
  const __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
  return _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, round), 8), _mm_srli_epi16(_mm_add_epi16(hi, round), 8));
}

// 255 - ((255 - a) * (255 - b) + 255) >> 8 per byte, without unpacking: each 16-bit lane
// holds an even byte (low) and an odd byte (high), and both products are taken in place,
// the even one from the complements masked to the low byte (one AND-NOT each), the odd
// one from the lanes shifted down by 8 and complemented there; 0x00FF is the mask and
// the rounding term alike. Two constants instead of the three the unpacking form needs
// with the complements, which keeps the step within eight registers.
PLUG_SSE2 inline __m128i ScreenBytes(__m128i a, __m128i b) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  const __m128i a0 = _mm_andnot_si128(a, low);
  const __m128i b0 = _mm_andnot_si128(b, low);
  const __m128i a1 = _mm_xor_si128(_mm_srli_epi16(a, 8), low);
  const __m128i b1 = _mm_xor_si128(_mm_srli_epi16(b, 8), low);
  const __m128i even = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a0, b0), low), 8);
  const __m128i odd = _mm_andnot_si128(low, _mm_add_epi16(_mm_mullo_epi16(a1, b1), low));
  return _mm_xor_si128(_mm_or_si128(even, odd), _mm_set1_epi8(-1));
}

struct Multiply { static PLUG_SSE2 __m128i Apply(__m128i a, __m128i b) { return MultiplyBytes(a, b); } };
struct Screen { static PLUG_SSE2 __m128i Apply(__m128i a, __m128i b) { return ScreenBytes(a, b); } };

template <class Op, int Index>
PLUG_SSE2 void CombineForwardSse2(const uint8_t* src, uint8_t* dst, size_t count) {
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Op::Apply(a, b));
  }
  if (i < count) kCombineForwardRef[Index](src + i, dst + i, count - i);
}

template <class Op, int Index>
PLUG_SSE2 void CombineBackwardSse2(const uint8_t* src, uint8_t* dst, size_t count) {
  size_t i = count;
  for (; i >= 16; i -= 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i - 16));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i - 16), Op::Apply(a, b));
  }
  if (i > 0) kCombineBackwardRef[Index](src, dst, i);
}

}  // namespace

#define PLUG_SSE2_ROWS(Row)                                                                                     \
  Row<Copy, 0>, Row<Invert, 1>, Row<And, 2>, Row<Or, 3>, Row<Xor, 4>, Row<Add, 5>, Row<AddSaturate, 6>,       \
      Row<Subtract, 7>, Row<Subtract, 8>, Row<SubtractReverse, 9>, Row<SubtractReverse, 10>, Row<Min, 11>,    \
      Row<Max, 12>, Row<Multiply, 13>, Row<Screen, 14>

const CombineRowFunction kCombineForwardSse2[kCombineOperatorCount] = {PLUG_SSE2_ROWS(CombineForwardSse2)};
const CombineRowFunction kCombineBackwardSse2[kCombineOperatorCount] = {PLUG_SSE2_ROWS(CombineBackwardSse2)};
