// Whole-register operations on 32 bytes (AVX2), by the names every width shares
// (common/simd_vec128.h). Include inside a PLUG_TARGET_BEGIN region of AVX2 or above
// (common/kernel_family.h).
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace {

struct Vec256 {
  using T = __m256i;
  static constexpr size_t kBytes = 32;

  static T Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(uint8_t* p, T v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static T LoadAligned(const uint8_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
  static T Splat(uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
  static T Zero() { return _mm256_setzero_si256(); }
  static T Ones() { return _mm256_set1_epi8(-1); }

  static T And(T a, T b) { return _mm256_and_si256(a, b); }
  static T Or(T a, T b) { return _mm256_or_si256(a, b); }
  static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
  static T AndNot(T a, T b) { return _mm256_andnot_si256(b, a); }  // a AND NOT b
  static T Not(T a) { return Xor(a, Ones()); }
  static bool AnyBitSet(T a) { return !_mm256_testz_si256(a, a); }
  static bool AnyBitClear(T a) { return !_mm256_testc_si256(a, Ones()); }

  static T AddBytes(T a, T b) { return _mm256_add_epi8(a, b); }
  static T AddBytesSaturated(T a, T b) { return _mm256_adds_epu8(a, b); }
  static T SubtractBytes(T a, T b) { return _mm256_sub_epi8(a, b); }
  static T MinBytes(T a, T b) { return _mm256_min_epu8(a, b); }
  static T MaxBytes(T a, T b) { return _mm256_max_epu8(a, b); }

  // 16-bit lanes: bytes widened (the low or high eight of each 128-bit half, with zeros
  // above them), products, sums and shifts, and narrowed back to bytes with unsigned
  // saturation (the low half's lanes first, within each 128-bit half).
  static T WidenLowBytes(T a) { return _mm256_unpacklo_epi8(a, Zero()); }
  static T WidenHighBytes(T a) { return _mm256_unpackhi_epi8(a, Zero()); }
  static T Set16(short v) { return _mm256_set1_epi16(v); }
  static T Multiply16(T a, T b) { return _mm256_mullo_epi16(a, b); }
  static T Add16(T a, T b) { return _mm256_add_epi16(a, b); }
  static T ShiftDown16(T a, int bits) { return _mm256_srli_epi16(a, bits); }
  static T NarrowUnsigned16(T low, T high) { return _mm256_packus_epi16(low, high); }

  using Count = __m128i;
  static Count ShiftCount(int bits) { return _mm_cvtsi32_si128(bits); }
  static T ShiftUp(T a, Count bits) { return _mm256_sll_epi64(a, bits); }
  static T ShiftDown(T a, Count bits) { return _mm256_srl_epi64(a, bits); }

  // Clears the upper halves of the registers (vzeroupper), so that SSE code after this
  // pays no transition penalty: before a call into narrower code and before returning.
  static void ZeroUpper() { _mm256_zeroupper(); }
};

}  // namespace
