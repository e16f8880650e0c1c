// The VpclmulAvx512 tier: CRC folding (crc_fold.h) with 512-bit registers (VPCLMULQDQ,
// AVX-512). Four 128-bit blocks per register and four registers side by side: 256 bytes
// per step; the registers are folded into one, its four blocks into one 128-bit block.
// Shorter inputs run in 256-bit registers from 128 bytes (crc_fold_lanes256.h), in
// 128-bit ones below (crc_fold.h). Every fold that used the wide
// registers ends with vzeroupper, so SSE code that runs later does not pay for dirty
// upper register halves.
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
#include "checksums/kernels/crc_fold_lanes256.h"
#include "common/simd_vec512.h"

namespace {

// 32-bit code has eight vector registers with AVX-512 too: four running registers, the
// constant and the message fit, so the step is left to the compiler.
struct TierVpclmulAvx512 : Vec512 {
  static constexpr int kLanes = 4;
  // From 128 bytes to a step of its own: 256-bit registers (no 512-bit register for
  // inputs that are over in a few steps).
  using Middle = TierVpclmulAvx2;

  static __m512i Widen(__m128i first) { return _mm512_inserti32x4(_mm512_setzero_si512(), first, 0); }
  static __m512i ReverseBytes(__m512i v) { return _mm512_shuffle_epi8(v, _mm512_broadcast_i32x4(ByteReverse())); }
  static __m512i Broadcast(const FoldPair& k) { return _mm512_broadcast_i32x4(Pair(k)); }
  // One three-way XOR.
  static __m512i FoldInto(__m512i a, __m512i k, __m512i b) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(a, k, 0x00), _mm512_clmulepi64_epi128(a, k, 0x11), b,
                                     0x96);
  }

  template <bool kReflected>
  static void Step4(__m512i& z0, __m512i& z1, __m512i& z2, __m512i& z3, __m512i k, const uint8_t* p) {
    z0 = FoldInto(z0, k, LoadBlocks<TierVpclmulAvx512, kReflected>(p));
    z1 = FoldInto(z1, k, LoadBlocks<TierVpclmulAvx512, kReflected>(p + 64));
    z2 = FoldInto(z2, k, LoadBlocks<TierVpclmulAvx512, kReflected>(p + 128));
    z3 = FoldInto(z3, k, LoadBlocks<TierVpclmulAvx512, kReflected>(p + 192));
  }

  // The register's four blocks, earliest first, each moved to the end of the last.
  static __m128i ToBlock(__m512i a, const FoldConstants& k) {
    __m128i b = _mm_xor_si128(Fold(_mm512_extracti32x4_epi32(a, 0), Pair(k.by384)),
                              Fold(_mm512_extracti32x4_epi32(a, 1), Pair(k.by256)));
    b = _mm_xor_si128(b, Fold(_mm512_extracti32x4_epi32(a, 2), Pair(k.by128)));
    return _mm_xor_si128(b, _mm512_extracti32x4_epi32(a, 3));
  }
};

}  // namespace

constinit const CrcKernels kCrcKernelsVpclmulAvx512 = {"vpclmul_avx512", CrcCcittUpdateFold<TierVpclmulAvx512>,
                                                       Crc32UpdateFold<TierVpclmulAvx512>,
                                                       CrcVantorUpdateFold<TierVpclmulAvx512>};

PLUG_TARGET_END()
