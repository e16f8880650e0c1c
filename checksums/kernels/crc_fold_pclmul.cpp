// The Pclmul tier: CRC folding (crc_fold.h) with 128-bit registers (PCLMULQDQ, SSE4.1,
// SSSE3 for the byte reversal). Four blocks run side by side, eight on x86_64, which has
// sixteen vector registers; inputs under 64 bytes go to the scalar tier.
#include <immintrin.h>

#include "checksums/kernels/crc_tiers.h"
#include "common/kernel_family.h"

PLUG_TARGET_BEGIN(PCLMUL)
#include "checksums/kernels/crc_fold.h"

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

// a0..a3 moved forward by k's distance, each XORed with its block of the 64 bytes at p.
template <bool kReflected>
inline void Step4(__m128i& a0, __m128i& a1, __m128i& a2, __m128i& a3, __m128i k, const uint8_t* p) {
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

#undef CRC_FOLD_STEP4
#undef CRC_FOLD_LANE

struct LanesPclmul {
  static constexpr size_t kMinBytes = 64;
  static constexpr const CrcKernels& kShorter = kCrcKernelsScalar;
#if defined(__x86_64__)
  static constexpr int kCount = 8;
#else
  static constexpr int kCount = 4;
#endif
  static constexpr size_t kStepBytes = 16 * kCount;

  __m128i a0, a1, a2, a3, a4, a5, a6, a7;  // a4..a7 with eight blocks

  template <bool kReflected>
  void Start(const uint8_t* p, __m128i first) {
    a0 = _mm_xor_si128(LoadBlock<kReflected>(p), first);
    a1 = LoadBlock<kReflected>(p + 16);
    a2 = LoadBlock<kReflected>(p + 32);
    a3 = LoadBlock<kReflected>(p + 48);
    if constexpr (kCount == 8) {
      a4 = LoadBlock<kReflected>(p + 64);
      a5 = LoadBlock<kReflected>(p + 80);
      a6 = LoadBlock<kReflected>(p + 96);
      a7 = LoadBlock<kReflected>(p + 112);
    }
  }

  static __m128i Far(const FoldConstants& k) { return Pair(kCount == 8 ? k.by1024 : k.by512); }

  template <bool kReflected>
  void Step(__m128i far, const uint8_t* q) {
    Step4<kReflected>(a0, a1, a2, a3, far, q);
    if constexpr (kCount == 8) Step4<kReflected>(a4, a5, a6, a7, far, q + 64);
  }

  template <bool kReflected>
  __m128i Finish(const uint8_t*&, size_t&, const FoldConstants& k) const {
    const __m128i by128 = Pair(k.by128);
    __m128i a = FoldInto(a0, by128, a1);
    a = FoldInto(a, by128, a2);
    a = FoldInto(a, by128, a3);
    if constexpr (kCount == 8) {
      a = FoldInto(a, by128, a4);
      a = FoldInto(a, by128, a5);
      a = FoldInto(a, by128, a6);
      a = FoldInto(a, by128, a7);
    }
    return a;
  }

  static void ZeroUpper() {}
};

}  // namespace

const CrcKernels kCrcKernelsPclmul = {"pclmul", CrcCcittUpdateFold<LanesPclmul>, Crc32UpdateFold<LanesPclmul>,
                                      CrcVantorUpdateFold<LanesPclmul>};

PLUG_TARGET_END()
