// Carry-less multiplication folding with 128-bit registers (PCLMULQDQ, SSSE3 for the
// byte reversal), for all three engines.
//
// The message is read in 16-byte blocks. Several blocks run side by side, each moved
// forward over the blocks the others cover (crc_fold_constants.h explains one step),
// so the multiplier's latency is hidden; at the end they are folded into one block A
// that is congruent, modulo the generator, to the message read so far. A is written
// back out as 16 bytes in message order and, with the last 0 to 15 bytes, run through
// the eight-byte table path from a zero register: the tables do the final reduction.
//
// The register a call starts from is merged into the first block so that the folded
// message stands for the whole computation:
//   CRC-32 (reflected): XOR into the first four bytes;
//   CRC-16: XOR into the first two bytes (it stands for R * x^(8n-16));
//   variable width: the value is R * x^(8n) with R of up to 64 bits and no augmentation,
//   so R * x^128 mod G, one more product, goes into the first block.
#include <immintrin.h>

#include "checksums/kernels/crc_paths.h"
#include "checksums/kernels/crc_simd.h"

namespace {

// Running blocks: eight fill sixteen registers on x86_64; 32-bit code has eight.
#if defined(__x86_64__)
constexpr int kLanes = 8;
#else
constexpr int kLanes = 4;
#endif

constexpr FoldConstants kCrc32Fold = MakeFoldConstants(true, 0x04C11DB7u, 32);
constexpr FoldConstants kCcittFold = MakeFoldConstants(false, 0x1021u, 16);

CRC_TARGET_PCLMUL inline __m128i Pair(const FoldPair& k) { return _mm_load_si128(reinterpret_cast<const __m128i*>(&k)); }

CRC_TARGET_PCLMUL inline __m128i Fold(__m128i a, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11));
}

CRC_TARGET_PCLMUL inline __m128i ByteReverse() {
  return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// A block with x^k in bit k (MSB-first CRCs) or as it lies (reflected).
template <bool kReflected>
CRC_TARGET_PCLMUL inline __m128i LoadBlock(const uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if constexpr (kReflected) {
    return v;
  } else {
    return _mm_shuffle_epi8(v, ByteReverse());
  }
}

template <bool kReflected>
CRC_TARGET_PCLMUL inline void StoreBlock(uint8_t* out, __m128i a) {
  if constexpr (!kReflected) a = _mm_shuffle_epi8(a, ByteReverse());
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
}

// a moved forward by k's distance, XORed with b.
CRC_TARGET_PCLMUL inline __m128i FoldInto(__m128i a, __m128i k, __m128i b) {
  return _mm_xor_si128(Fold(a, k), b);
}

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
CRC_TARGET_PCLMUL inline void Step4(__m128i& a0, __m128i& a1, __m128i& a2, __m128i& a3, __m128i k,
                                    const uint8_t* p) {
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

// Folds whole blocks of p[0, n) into one, `first` XORed into the first block;
// advances p and n past them (n < 16 afterwards). n >= 16.
template <bool kReflected>
CRC_TARGET_PCLMUL inline __m128i FoldToBlock(const uint8_t*& p, size_t& n, __m128i first, const FoldConstants& k) {
  const __m128i by128 = Pair(k.by128);
  __m128i a;
  if (n >= 16 * kLanes) {
    __m128i a0 = _mm_xor_si128(LoadBlock<kReflected>(p), first);
    __m128i a1 = LoadBlock<kReflected>(p + 16);
    __m128i a2 = LoadBlock<kReflected>(p + 32);
    __m128i a3 = LoadBlock<kReflected>(p + 48);
    [[maybe_unused]] __m128i a4, a5, a6, a7;
    if constexpr (kLanes == 8) {
      a4 = LoadBlock<kReflected>(p + 64);
      a5 = LoadBlock<kReflected>(p + 80);
      a6 = LoadBlock<kReflected>(p + 96);
      a7 = LoadBlock<kReflected>(p + 112);
    }
    p += 16 * kLanes;
    n -= 16 * kLanes;
    const __m128i far = Pair(kLanes == 8 ? k.by1024 : k.by512);
    // Local copies of the position: where this function is not inlined, p and n live in
    // the caller's frame.
    const uint8_t* q = p;
    size_t left = n;
    for (; left >= 16 * kLanes; q += 16 * kLanes, left -= 16 * kLanes) {
      Step4<kReflected>(a0, a1, a2, a3, far, q);
      if constexpr (kLanes == 8) Step4<kReflected>(a4, a5, a6, a7, far, q + 64);
    }
    p = q;
    n = left;
    a = FoldInto(a0, by128, a1);
    a = FoldInto(a, by128, a2);
    a = FoldInto(a, by128, a3);
    if constexpr (kLanes == 8) {
      a = FoldInto(a, by128, a4);
      a = FoldInto(a, by128, a5);
      a = FoldInto(a, by128, a6);
      a = FoldInto(a, by128, a7);
    }
  } else {
    a = _mm_xor_si128(LoadBlock<kReflected>(p), first);
    p += 16;
    n -= 16;
  }
  for (; n >= 16; p += 16, n -= 16) a = FoldInto(a, by128, LoadBlock<kReflected>(p));
  return a;
}

CRC_TARGET_PCLMUL uint16_t CcittFold(uint16_t r, const uint8_t* p, size_t n) {
  const __m128i first = _mm_slli_si128(_mm_cvtsi32_si128(r), 14);
  uint8_t block[16];
  StoreBlock<false>(block, FoldToBlock<false>(p, n, first, kCcittFold));
  return CrcCcittSlice8(CrcCcittSlice8(0, block, 16), p, n);
}

CRC_TARGET_PCLMUL uint32_t Crc32Fold(uint32_t r, const uint8_t* p, size_t n) {
  const __m128i first = _mm_cvtsi32_si128(static_cast<int>(r));
  uint8_t block[16];
  StoreBlock<true>(block, FoldToBlock<true>(p, n, first, kCrc32Fold));
  return Crc32Slice8(Crc32Slice8(0, block, 16), p, n);
}

CRC_TARGET_PCLMUL uint64_t VantorFold(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n) {
  const __m128i first = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(r)), Pair(t.fold.by128), 0x00);
  uint8_t block[16];
  StoreBlock<false>(block, FoldToBlock<false>(p, n, first, t.fold));
  return CrcVantorSlice8(t, CrcVantorSlice8(t, 0, block, 16), p, n);
}

}  // namespace

uint16_t CrcCcittFold128(uint16_t r, const uint8_t* p, size_t n) {
  return n < kCrcFoldMinBytes ? CrcCcittSlice8(r, p, n) : CcittFold(r, p, n);
}

uint32_t Crc32Fold128(uint32_t r, const uint8_t* p, size_t n) {
  return n < kCrcFoldMinBytes ? Crc32Slice8(r, p, n) : Crc32Fold(r, p, n);
}

uint64_t CrcVantorFold128(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n) {
  return n < kCrcFoldMinBytes ? CrcVantorSlice8(t, r, p, n) : VantorFold(t, r, p, n);
}
