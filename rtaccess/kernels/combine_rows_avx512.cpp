// The 15 byte operators over runs of bytes, 64 bytes per vector with AVX-512BW, two
// vectors per step; the last (or, backward, first) partial vector is done with byte-
// masked loads and stores, which touch no byte outside the run.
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
//
// Forward rows go from the low end up, backward rows from the high end down, and each
// vector is loaded (source and destination) before it is stored, as in the other SIMD
// rows. The upper register halves are cleared (vzeroupper) before return.
#include <immintrin.h>

#include "rtaccess/kernels/pixel_rows.h"

#define PLUG_AVX512 __attribute__((target("avx512f,avx512bw,avx2,avx")))

namespace {

struct Copy { static PLUG_AVX512 __m512i Apply(__m512i a, __m512i) { return a; } };
struct Invert { static PLUG_AVX512 __m512i Apply(__m512i a, __m512i) { return _mm512_xor_si512(a, _mm512_set1_epi8(-1)); } };
struct And { static PLUG_AVX512 __m512i Apply(__m512i a, __m512i b) { return _mm512_and_si512(a, b); } };
struct Or { static PLUG_AVX512 __m512i Apply(__m512i a, __m512i b) { return _mm512_or_si512(a, b); } };
struct Xor { static PLUG_AVX512 __m512i Apply(__m512i a, __m512i b) { return _mm512_xor_si512(a, b); } };
struct Add { static PLUG_AVX512 __m512i Apply(__m512i a, __m512i b) { return _mm512_add_epi8(a, b); } };
struct AddSaturate { static PLUG_AVX512 __m512i Apply(__m512i a, __m512i b) { return _mm512_adds_epu8(a, b); } };
struct Subtract { static PLUG_AVX512 __m512i Apply(__m512i a, __m512i b) { return _mm512_sub_epi8(a, b); } };
struct SubtractReverse { static PLUG_AVX512 __m512i Apply(__m512i a, __m512i b) { return _mm512_sub_epi8(b, a); } };
struct Min { static PLUG_AVX512 __m512i Apply(__m512i a, __m512i b) { return _mm512_min_epu8(a, b); } };
struct Max { static PLUG_AVX512 __m512i Apply(__m512i a, __m512i b) { return _mm512_max_epu8(a, b); } };

// (a * b + 255) >> 8 per byte; with kComplement, 255 - that of the complements.
template <bool kComplement>
PLUG_AVX512 inline __m512i MultiplyBytes(__m512i a, __m512i b) {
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

struct Multiply { static PLUG_AVX512 __m512i Apply(__m512i a, __m512i b) { return MultiplyBytes<false>(a, b); } };
struct Screen { static PLUG_AVX512 __m512i Apply(__m512i a, __m512i b) { return MultiplyBytes<true>(a, b); } };

// The lowest `n` bytes of a vector, 0 < n < 64.
PLUG_AVX512 inline __mmask64 LowBytes(size_t n) { return _cvtu64_mask64(~uint64_t{0} >> (64 - n)); }

template <class Op>
PLUG_AVX512 void CombineForwardAvx512(const uint8_t* src, uint8_t* dst, size_t count) {
  size_t i = 0;
  for (; i + 128 <= count; i += 128) {
    const __m512i a0 = _mm512_loadu_si512(src + i);
    const __m512i b0 = _mm512_loadu_si512(dst + i);
    const __m512i a1 = _mm512_loadu_si512(src + i + 64);
    const __m512i b1 = _mm512_loadu_si512(dst + i + 64);
    _mm512_storeu_si512(dst + i, Op::Apply(a0, b0));
    _mm512_storeu_si512(dst + i + 64, Op::Apply(a1, b1));
  }
  if (i + 64 <= count) {
    const __m512i a = _mm512_loadu_si512(src + i);
    const __m512i b = _mm512_loadu_si512(dst + i);
    _mm512_storeu_si512(dst + i, Op::Apply(a, b));
    i += 64;
  }
  if (i < count) {
    const __mmask64 m = LowBytes(count - i);
    const __m512i a = _mm512_maskz_loadu_epi8(m, src + i);
    const __m512i b = _mm512_maskz_loadu_epi8(m, dst + i);
    _mm512_mask_storeu_epi8(dst + i, m, Op::Apply(a, b));
  }
  _mm256_zeroupper();
}

template <class Op>
PLUG_AVX512 void CombineBackwardAvx512(const uint8_t* src, uint8_t* dst, size_t count) {
  size_t i = count;
  for (; i >= 128; i -= 128) {
    const __m512i a1 = _mm512_loadu_si512(src + i - 64);
    const __m512i b1 = _mm512_loadu_si512(dst + i - 64);
    const __m512i a0 = _mm512_loadu_si512(src + i - 128);
    const __m512i b0 = _mm512_loadu_si512(dst + i - 128);
    _mm512_storeu_si512(dst + i - 64, Op::Apply(a1, b1));
    _mm512_storeu_si512(dst + i - 128, Op::Apply(a0, b0));
  }
  if (i >= 64) {
    const __m512i a = _mm512_loadu_si512(src + i - 64);
    const __m512i b = _mm512_loadu_si512(dst + i - 64);
    _mm512_storeu_si512(dst + i - 64, Op::Apply(a, b));
    i -= 64;
  }
  if (i > 0) {
    const __mmask64 m = LowBytes(i);
    const __m512i a = _mm512_maskz_loadu_epi8(m, src);
    const __m512i b = _mm512_maskz_loadu_epi8(m, dst);
    _mm512_mask_storeu_epi8(dst, m, Op::Apply(a, b));
  }
  _mm256_zeroupper();
}

}  // namespace

#define PLUG_AVX512_ROWS(Row)                                                                                       \
  Row<Copy>, Row<Invert>, Row<And>, Row<Or>, Row<Xor>, Row<Add>, Row<AddSaturate>, Row<Subtract>, Row<Subtract>, \
      Row<SubtractReverse>, Row<SubtractReverse>, Row<Min>, Row<Max>, Row<Multiply>, Row<Screen>

const CombineRowFunction kCombineForwardAvx512[kCombineOperatorCount] = {PLUG_AVX512_ROWS(CombineForwardAvx512)};
const CombineRowFunction kCombineBackwardAvx512[kCombineOperatorCount] = {PLUG_AVX512_ROWS(CombineBackwardAvx512)};
