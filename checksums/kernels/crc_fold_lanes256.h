// Four 256-bit registers of two 128-bit blocks each running side by side (VPCLMULQDQ
// with AVX2): the VpclmulAvx2 tier's registers (crc_fold_vpclmul_avx2.cpp), and the
// VpclmulAvx512 tier's for inputs too short for its 512-bit step. Include inside a
// target region of VPCLMUL_AVX2 or above, after crc_fold.h.
#pragma once

#include <immintrin.h>

#include "checksums/kernels/crc_fold.h"
#include "common/simd_vec256.h"

namespace {

struct TierVpclmulAvx2 : Vec256 {
  static constexpr int kLanes = 4;

  static __m256i Widen(__m128i first) { return _mm256_zextsi128_si256(first); }
  static __m256i ReverseBytes(__m256i v) { return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(ByteReverse())); }
  static __m256i Broadcast(const FoldPair& k) { return _mm256_broadcastsi128_si256(Pair(k)); }
  static __m256i FoldInto(__m256i a, __m256i k, __m256i b) {
    const __m256i lo = _mm256_clmulepi64_epi128(a, k, 0x00), hi = _mm256_clmulepi64_epi128(a, k, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(lo, hi), b);
  }

  // y0..y3 moved forward by k's distance, each XORed with its 32 bytes of the 128 at p.
  template <bool kReflected>
  static void Step4(__m256i& y0, __m256i& y1, __m256i& y2, __m256i& y3, __m256i k, const uint8_t* p) {
    Step4Vex<kReflected>(y0, y1, y2, y3, k, p);
  }

  // The register's two blocks, the first moved to the end of the second.
  static __m128i ToBlock(__m256i a, const FoldConstants& k) {
    return ::FoldInto(_mm256_castsi256_si128(a), Pair(k.by128), _mm256_extracti128_si256(a, 1));
  }
};

}  // namespace
