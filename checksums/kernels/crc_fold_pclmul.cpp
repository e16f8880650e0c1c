// The Pclmul tier: CRC folding (crc_fold.h) with 128-bit registers (PCLMULQDQ, SSE4.1,
// SSSE3 for the byte reversal). Four blocks run side by side, eight on x86_64 (which has
// sixteen vector registers) once there are 128 bytes, the step of four written out
// (Step4); shorter inputs take the single-block shapes of crc_fold.h.
#include <immintrin.h>

#include "checksums/kernels/crc_tiers.h"
#include "common/kernel_family.h"

PLUG_TARGET_BEGIN(PCLMUL)
#include "checksums/kernels/crc_fold.h"
#include "common/simd_vec128.h"

namespace {

// The step of four running blocks over the next 64 bytes of the message, written out so
// that it needs seven vector registers whatever the compiler would schedule (32-bit code
// has eight): the four blocks, k, one message block and one product. Each block's high
// product is taken into a copy of k (the instruction overwrites its first operand), so
// no copy of the block stands in its chain from one step to the next; the message block
// joins that product, which is ready first, so the chain ends in one XOR after the low
// product. MSB-first CRCs byte-reverse the message blocks with the mask as a memory
// operand.
#define CRC_FOLD_LANE(lane, offset, reverse)     \
  "movdqu " offset "(%[p]), %[block]\n\t"        \
  reverse                                        \
  "movdqa %[k], %[product]\n\t"                  \
  "pclmulqdq $0x11, %[" lane "], %[product]\n\t" \
  "pclmulqdq $0x00, %[k], %[" lane "]\n\t"       \
  "pxor %[block], %[product]\n\t"                 \
  "pxor %[product], %[" lane "]\n\t"
#define CRC_FOLD_STEP4(reverse)                                                                     \
  CRC_FOLD_LANE("a0", "0", reverse) CRC_FOLD_LANE("a1", "16", reverse) CRC_FOLD_LANE("a2", "32", reverse) \
  CRC_FOLD_LANE("a3", "48", reverse)

alignas(16) constexpr uint8_t kByteReverseMask[16] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

struct TierPclmul : Vec128 {
  // Eight lanes fill sixteen registers on x86_64; 32-bit code has eight.
#if defined(__x86_64__)
  static constexpr int kLanes = 8;
#else
  static constexpr int kLanes = 4;
#endif

  static __m128i Widen(__m128i first) { return first; }
  static __m128i ReverseBytes(__m128i v) { return _mm_shuffle_epi8(v, ByteReverse()); }
  static __m128i Broadcast(const FoldPair& k) { return Pair(k); }
  static __m128i FoldInto(__m128i a, __m128i k, __m128i b) { return ::FoldInto(a, k, b); }

  // a0..a3 moved forward by k's distance, each XORed with its block of the 64 bytes at p.
  template <bool kReflected>
  static void Step4(__m128i& a0, __m128i& a1, __m128i& a2, __m128i& a3, __m128i k, const uint8_t* p) {
    __m128i block, product;
    const auto& bytes = *reinterpret_cast<const uint8_t(*)[64]>(p);
    if constexpr (kReflected) {
      asm(CRC_FOLD_STEP4("")
          : [a0] "+x"(a0), [a1] "+x"(a1), [a2] "+x"(a2), [a3] "+x"(a3), [block] "=&x"(block), [product] "=&x"(product)
          : [k] "x"(k), [p] "r"(p), "m"(bytes));
    } else {
      asm(CRC_FOLD_STEP4("pshufb %[mask], %[block]\n\t")
          : [a0] "+x"(a0), [a1] "+x"(a1), [a2] "+x"(a2), [a3] "+x"(a3), [block] "=&x"(block), [product] "=&x"(product)
          : [k] "x"(k), [p] "r"(p), [mask] "m"(kByteReverseMask), "m"(bytes));
    }
  }

  static __m128i ToBlock(__m128i a, const FoldConstants&) { return a; }
};

#undef CRC_FOLD_STEP4
#undef CRC_FOLD_LANE

}  // namespace

constinit const CrcKernels kCrcKernelsPclmul = {"pclmul", CrcCcittUpdateFold<TierPclmul>, Crc32UpdateFold<TierPclmul>,
                                                CrcVantorUpdateFold<TierPclmul>};

PLUG_TARGET_END()
