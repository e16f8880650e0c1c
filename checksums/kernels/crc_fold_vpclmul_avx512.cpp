// The VpclmulAvx512 tier: CRC folding (crc_fold.h) with 512-bit registers (VPCLMULQDQ,
// AVX-512). Four 128-bit blocks per register and four registers side by side: 256 bytes
// per step; the registers are folded into one, its four blocks into one 128-bit block.
// Shorter inputs go to the Pclmul tier. Every fold ends with vzeroupper, so SSE code
// that runs later does not pay for dirty upper register halves.
#include <immintrin.h>

#include "checksums/kernels/crc_tiers.h"
#include "common/kernel_family.h"

// The compiler's own intrinsics (broadcast, extract) start from an "undefined" vector
// that its headers initialise from itself; that is not a fault of this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

PLUG_TARGET_BEGIN(VPCLMUL_AVX512)
#include "checksums/kernels/crc_fold.h"

namespace {

inline __m512i Pair4(const FoldPair& k) { return _mm512_broadcast_i32x4(Pair(k)); }

// a moved forward by k's distance, XORed with b (one three-way XOR).
inline __m512i FoldInto4(__m512i a, __m512i k, __m512i b) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(a, k, 0x00), _mm512_clmulepi64_epi128(a, k, 0x11), b,
                                   0x96);
}

template <bool kReflected>
inline __m512i Load4Blocks(const uint8_t* p) {
  const __m512i v = _mm512_loadu_si512(p);
  if constexpr (kReflected) {
    return v;
  } else {
    return _mm512_shuffle_epi8(v, _mm512_broadcast_i32x4(ByteReverse()));
  }
}

// 32-bit code has eight vector registers with AVX-512 too: four running registers, the
// constant and the message fit.
struct LanesVpclmulAvx512 {
  static constexpr size_t kMinBytes = 256;
  static constexpr const CrcKernels& kShorter = kCrcKernelsPclmul;
  static constexpr size_t kStepBytes = 256;

  __m512i z0, z1, z2, z3;

  template <bool kReflected>
  void Start(const uint8_t* p, __m128i first) {
    z0 = _mm512_xor_si512(Load4Blocks<kReflected>(p), _mm512_inserti32x4(_mm512_setzero_si512(), first, 0));
    z1 = Load4Blocks<kReflected>(p + 64);
    z2 = Load4Blocks<kReflected>(p + 128);
    z3 = Load4Blocks<kReflected>(p + 192);
  }

  static __m512i Far(const FoldConstants& k) { return Pair4(k.by2048); }

  template <bool kReflected>
  void Step(__m512i far, const uint8_t* q) {
    z0 = FoldInto4(z0, far, Load4Blocks<kReflected>(q));
    z1 = FoldInto4(z1, far, Load4Blocks<kReflected>(q + 64));
    z2 = FoldInto4(z2, far, Load4Blocks<kReflected>(q + 128));
    z3 = FoldInto4(z3, far, Load4Blocks<kReflected>(q + 192));
  }

  // The four registers into one, its four-block steps, then its four blocks, earliest
  // first, each moved to the end of the last.
  template <bool kReflected>
  __m128i Finish(const uint8_t*& p, size_t& n, const FoldConstants& k) const {
    const __m512i by512 = Pair4(k.by512);
    __m512i z = FoldInto4(z0, by512, z1);
    z = FoldInto4(z, by512, z2);
    z = FoldInto4(z, by512, z3);
    for (; n >= 64; p += 64, n -= 64) z = FoldInto4(z, by512, Load4Blocks<kReflected>(p));
    __m128i a = _mm_xor_si128(Fold(_mm512_extracti32x4_epi32(z, 0), Pair(k.by384)),
                              Fold(_mm512_extracti32x4_epi32(z, 1), Pair(k.by256)));
    a = _mm_xor_si128(a, Fold(_mm512_extracti32x4_epi32(z, 2), Pair(k.by128)));
    return _mm_xor_si128(a, _mm512_extracti32x4_epi32(z, 3));
  }

  static void ZeroUpper() { _mm256_zeroupper(); }
};

}  // namespace

const CrcKernels kCrcKernelsVpclmulAvx512 = {"vpclmul_avx512", CrcCcittUpdateFold<LanesVpclmulAvx512>,
                                             Crc32UpdateFold<LanesVpclmulAvx512>,
                                             CrcVantorUpdateFold<LanesVpclmulAvx512>};

PLUG_TARGET_END()
