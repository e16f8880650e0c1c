// The combining rows of the Avx512 tier (AVX-512 F and BW): the 15 byte operators of
// combine_rows.h, 64 bytes per vector and two vectors per step; the last (or, backward,
// first) partial vector is done with byte-masked loads and stores, which touch no byte
// outside the run.
//
// Multiply and screen do not unpack and pack. Each 16-bit lane holds an even byte
// (low) and an odd byte (high), and both products are taken in place:
//   even: (a & 0x00FF) * (b & 0x00FF), low 16 bits   = a0 * b0
//   odd:  (a & 0xFF00) * (b & 0xFF00), high 16 bits  = a1 * b1
// Adding 255 to each (at most 65280, no carry out of the lane), the even result is the
// high byte of its sum shifted down and the odd result is the high byte of its sum where
// it stands, so one three-input logic operation merges them. Screen complements the
// inputs inside the masking and the output inside the merge, so it costs what multiply
// costs. That is ten operations per 64 bytes and no shuffles; widening with 512-bit
// unpack and pack takes eleven, five of them on the one shuffle port, and measured
// slower, as did the same even/odd form in 256-bit registers.
//
// Complements are never written as a separate NOT: the compiler emits that as a
// three-input logic operation that also reads its destination register, which ties
// each loop step to the last and halves the speed.
#include <immintrin.h>

#include "common/kernel_family.h"
#include "rtaccess/kernels/pixel_rows_tiers.h"

PLUG_TARGET_BEGIN(AVX512)
#include "common/simd_vec512.h"
#include "rtaccess/kernels/combine_rows.h"

namespace {

// (a * b + 255) >> 8 per byte; with kComplement, 255 - that of the complements.
template <bool kComplement>
inline __m512i MultiplyInPlace(__m512i a, __m512i b) {
  const __m512i low = _mm512_set1_epi16(0x00FF);
  const __m512i high = _mm512_set1_epi16(static_cast<short>(0xFF00));
  const __m512i round = _mm512_set1_epi16(255);
  // Masking x is x & mask (table 0xC0 over x, mask, mask), or ~x & mask (0x0C) for the
  // complement, which so comes free.
  constexpr int kMask = kComplement ? 0x0C : 0xC0;
  const __m512i a0 = _mm512_ternarylogic_epi32(a, low, low, kMask);
  const __m512i b0 = _mm512_ternarylogic_epi32(b, low, low, kMask);
  const __m512i a1 = _mm512_ternarylogic_epi32(a, high, high, kMask);
  const __m512i b1 = _mm512_ternarylogic_epi32(b, high, high, kMask);
  const __m512i even = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(a0, b0), round), 8);
  const __m512i odd = _mm512_add_epi16(_mm512_mulhi_epu16(a1, b1), round);
  // even | (odd & high), or its complement: the logic table over (even, odd, high).
  return _mm512_ternarylogic_epi32(even, odd, high, kComplement ? 0x07 : 0xF8);
}

template <>
struct Operator<Vec512, kMultiply> {
  static __m512i Apply(__m512i a, __m512i b) { return MultiplyInPlace<false>(a, b); }
};

template <>
struct Operator<Vec512, kScreen> {
  static __m512i Apply(__m512i a, __m512i b) { return MultiplyInPlace<true>(a, b); }
};

}  // namespace

constinit const CombineRowFunction kCombineForwardAvx512[] = PLUG_OPERATOR_ROWS(CombineForward, Vec512, 2);
constinit const CombineRowFunction kCombineBackwardAvx512[] = PLUG_OPERATOR_ROWS(CombineBackward, Vec512, 2);

PLUG_TARGET_END()
