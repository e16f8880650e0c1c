// The VpclmulAvx2 tier: CRC folding (crc_fold.h) with 256-bit registers (VPCLMULQDQ with
// AVX2), for processors that have the wide multiplier but not AVX-512. Two 128-bit
// blocks per register and four registers side by side: 128 bytes per step; shorter
// inputs go to the Pclmul tier. Every fold ends with vzeroupper, so SSE code that runs
// later does not pay for dirty upper register halves.
#include <immintrin.h>

#include "checksums/kernels/crc_tiers.h"
#include "common/kernel_family.h"

PLUG_TARGET_BEGIN(VPCLMUL_AVX2)
#include "checksums/kernels/crc_fold.h"
#include "common/simd_vec256.h"

namespace {

// The step of four running registers over the next 128 bytes of the message, written out
// so that it needs seven vector registers whatever the compiler would schedule (32-bit
// code has eight): the four registers, k, one message register and one product. The
// high products are taken first and the message joins them, so each register's chain
// from one step to the next ends in one XOR after its low product. MSB-first CRCs
// byte-reverse the message with the mask as a memory operand; reflected ones XOR it in
// straight from memory.
#define CRC_FOLD_PRODUCTS(lane)                          \
  "vpclmulqdq $0x11, %[k], %[" lane "], %[product]\n\t"  \
  "vpclmulqdq $0x00, %[k], %[" lane "], %[" lane "]\n\t"
#define CRC_FOLD_LANE_REVERSED(lane, offset)             \
  "vmovdqu " offset "(%[p]), %[block]\n\t"               \
  "vpshufb %[mask], %[block], %[block]\n\t"              \
  CRC_FOLD_PRODUCTS(lane)                                \
  "vpxor %[block], %[product], %[product]\n\t"           \
  "vpxor %[product], %[" lane "], %[" lane "]\n\t"
#define CRC_FOLD_LANE_AS_IS(lane, offset)                \
  CRC_FOLD_PRODUCTS(lane)                                \
  "vpxor " offset "(%[p]), %[product], %[product]\n\t"   \
  "vpxor %[product], %[" lane "], %[" lane "]\n\t"
#define CRC_FOLD_STEP4(lane) lane("y0", "0") lane("y1", "32") lane("y2", "64") lane("y3", "96")

struct alignas(32) ByteReverseMask {
  uint8_t bytes[32];
};
constexpr ByteReverseMask kByteReverse2 = {{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                            15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}};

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
    [[maybe_unused]] __m256i block;
    __m256i product;
    const auto& bytes = *reinterpret_cast<const uint8_t(*)[128]>(p);
    if constexpr (kReflected) {
      asm(CRC_FOLD_STEP4(CRC_FOLD_LANE_AS_IS)
          : [y0] "+x"(y0), [y1] "+x"(y1), [y2] "+x"(y2), [y3] "+x"(y3), [product] "=&x"(product)
          : [k] "x"(k), [p] "r"(p), "m"(bytes));
    } else {
      asm(CRC_FOLD_STEP4(CRC_FOLD_LANE_REVERSED)
          : [y0] "+x"(y0), [y1] "+x"(y1), [y2] "+x"(y2), [y3] "+x"(y3), [block] "=&x"(block), [product] "=&x"(product)
          : [k] "x"(k), [p] "r"(p), [mask] "m"(kByteReverse2), "m"(bytes));
    }
  }

  // The register's two blocks, the first moved to the end of the second.
  static __m128i ToBlock(__m256i a, const FoldConstants& k) {
    return ::FoldInto(_mm256_castsi256_si128(a), Pair(k.by128), _mm256_extracti128_si256(a, 1));
  }
};

#undef CRC_FOLD_STEP4
#undef CRC_FOLD_LANE_AS_IS
#undef CRC_FOLD_LANE_REVERSED
#undef CRC_FOLD_PRODUCTS

}  // namespace

constinit const CrcKernels kCrcKernelsVpclmulAvx2 = {"vpclmul_avx2", CrcCcittUpdateFold<TierVpclmulAvx2>,
                                                     Crc32UpdateFold<TierVpclmulAvx2>,
                                                     CrcVantorUpdateFold<TierVpclmulAvx2>};

PLUG_TARGET_END()
