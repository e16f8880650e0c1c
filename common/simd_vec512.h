// Whole-register operations on 64 bytes (AVX-512 F and BW), by the names every width
// shares (common/simd_vec128.h), and loads and stores of the first n bytes under a byte
// mask, which touch nothing beyond them. Include inside a PLUG_TARGET_BEGIN region of
// AVX512 or above (common/kernel_family.h).
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace {

struct Vec512 {
  using T = __m512i;
  static constexpr size_t kBytes = 64;

  static T Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
  static void Store(uint8_t* p, T v) { _mm512_storeu_si512(p, v); }
  static T LoadAligned(const uint8_t* p) { return _mm512_load_si512(p); }
  static T Splat(uint8_t b) { return _mm512_set1_epi8(static_cast<char>(b)); }
  static T Zero() { return _mm512_setzero_si512(); }
  static T Ones() { return _mm512_set1_epi8(-1); }

  // The first n bytes (0 < n < 64) at p; the rest of the register 0.
  static __mmask64 FirstBytes(size_t n) { return _cvtu64_mask64(~uint64_t{0} >> (64 - n)); }
  static T LoadFirst(const uint8_t* p, size_t n) { return _mm512_maskz_loadu_epi8(FirstBytes(n), p); }
  static void StoreFirst(uint8_t* p, T v, size_t n) { _mm512_mask_storeu_epi8(p, FirstBytes(n), v); }

  static T And(T a, T b) { return _mm512_and_si512(a, b); }
  static T Or(T a, T b) { return _mm512_or_si512(a, b); }
  static T Xor(T a, T b) { return _mm512_xor_si512(a, b); }
  static T AndNot(T a, T b) { return _mm512_andnot_si512(b, a); }  // a AND NOT b
  static T Not(T a) { return Xor(a, Ones()); }
  static bool AnyBitSet(T a) { return _mm512_test_epi64_mask(a, a) != 0; }
  static bool AnyBitClear(T a) { return _mm512_cmpneq_epi64_mask(a, Ones()) != 0; }

  static T AddBytes(T a, T b) { return _mm512_add_epi8(a, b); }
  static T AddBytesSaturated(T a, T b) { return _mm512_adds_epu8(a, b); }
  static T SubtractBytes(T a, T b) { return _mm512_sub_epi8(a, b); }
  static T MinBytes(T a, T b) { return _mm512_min_epu8(a, b); }
  static T MaxBytes(T a, T b) { return _mm512_max_epu8(a, b); }

  using Count = __m128i;
  static Count ShiftCount(int bits) { return _mm_cvtsi32_si128(bits); }
  static T ShiftUp(T a, Count bits) { return _mm512_sll_epi64(a, bits); }
  static T ShiftDown(T a, Count bits) { return _mm512_srl_epi64(a, bits); }

  static void ZeroUpper() { _mm256_zeroupper(); }
};

}  // namespace
