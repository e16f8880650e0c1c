// Whole-register operations on 16 bytes (SSE2), by the names every width shares
// (common/simd_word.h, simd_vec256.h, simd_vec512.h), so that a loop written once over a
// width runs at each. Include inside a PLUG_TARGET_BEGIN region of SSE2 or above
// (common/kernel_family.h).
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace {

struct Vec128 {
  using T = __m128i;
  static constexpr size_t kBytes = 16;

  static T Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, T v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  // p on a boundary of the register size.
  static T LoadAligned(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
  static T Splat(uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
  static T Zero() { return _mm_setzero_si128(); }
  static T Ones() { return _mm_set1_epi8(-1); }

  static T And(T a, T b) { return _mm_and_si128(a, b); }
  static T Or(T a, T b) { return _mm_or_si128(a, b); }
  static T Xor(T a, T b) { return _mm_xor_si128(a, b); }
  static T AndNot(T a, T b) { return _mm_andnot_si128(b, a); }  // a AND NOT b
  static T Not(T a) { return Xor(a, Ones()); }
  // Whether any bit of a is 1, or any is 0.
  static bool AnyBitSet(T a) { return _mm_movemask_epi8(_mm_cmpeq_epi8(a, Zero())) != 0xFFFF; }
  static bool AnyBitClear(T a) { return _mm_movemask_epi8(_mm_cmpeq_epi8(a, Ones())) != 0xFFFF; }

  // Byte lanes, unsigned: wrapping and saturating sums, difference, minimum, maximum.
  static T AddBytes(T a, T b) { return _mm_add_epi8(a, b); }
  static T AddBytesSaturated(T a, T b) { return _mm_adds_epu8(a, b); }
  static T SubtractBytes(T a, T b) { return _mm_sub_epi8(a, b); }
  static T MinBytes(T a, T b) { return _mm_min_epu8(a, b); }
  static T MaxBytes(T a, T b) { return _mm_max_epu8(a, b); }

  // 16-bit lanes: bytes widened (the low or high eight of each 128-bit half, with zeros
  // above them), products, sums and shifts, and narrowed back to bytes with unsigned
  // saturation (the low half's lanes first, within each 128-bit half).
  static T WidenLowBytes(T a) { return _mm_unpacklo_epi8(a, Zero()); }
  static T WidenHighBytes(T a) { return _mm_unpackhi_epi8(a, Zero()); }
  static T Set16(short v) { return _mm_set1_epi16(v); }
  static T Multiply16(T a, T b) { return _mm_mullo_epi16(a, b); }
  static T Add16(T a, T b) { return _mm_add_epi16(a, b); }
  static T ShiftDown16(T a, int bits) { return _mm_srli_epi16(a, bits); }
  static T NarrowUnsigned16(T low, T high) { return _mm_packus_epi16(low, high); }

  // Each 64-bit lane shifted by the same count towards its high or low end.
  using Count = __m128i;
  static Count ShiftCount(int bits) { return _mm_cvtsi32_si128(bits); }
  static T ShiftUp(T a, Count bits) { return _mm_sll_epi64(a, bits); }
  static T ShiftDown(T a, Count bits) { return _mm_srl_epi64(a, bits); }

  // After the last vector of a call; nothing to do for 16-byte registers.
  static void ZeroUpper() {}
};

}  // namespace
