// Carry-less multiplication folding with 256-bit registers (VPCLMULQDQ with AVX2), for
// all three engines, on CPUs that have the wide multiplier but not AVX-512.
//
// The same folding as crc_fold128.cpp, two 128-bit blocks per register and four
// registers running side by side: 128 bytes per step. The registers are then folded
// into one, its two blocks into one, and the rest is the 128-bit path's ending. Every
// call ends with vzeroupper, so SSE code that runs later does not pay for dirty upper
// register halves.
#include <immintrin.h>

#include "checksums/kernels/crc_paths.h"
#include "checksums/kernels/crc_simd.h"

namespace {

constexpr size_t kMinBytes256 = 128;

constexpr FoldConstants kCrc32Fold = MakeFoldConstants(true, 0x04C11DB7u, 32);
constexpr FoldConstants kCcittFold = MakeFoldConstants(false, 0x1021u, 16);

CRC_TARGET_VPCLMUL256 inline __m128i Pair(const FoldPair& k) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(&k));
}

CRC_TARGET_VPCLMUL256 inline __m256i Pair2(const FoldPair& k) { return _mm256_broadcastsi128_si256(Pair(k)); }

CRC_TARGET_VPCLMUL256 inline __m128i ByteReverse() {
  return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

CRC_TARGET_VPCLMUL256 inline __m128i Fold(__m128i a, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11));
}

// a moved forward by k's distance, XORed with b.
CRC_TARGET_VPCLMUL256 inline __m256i FoldInto(__m256i a, __m256i k, __m256i b) {
  return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(a, k, 0x00), _mm256_clmulepi64_epi128(a, k, 0x11)),
                          b);
}

template <bool kReflected>
CRC_TARGET_VPCLMUL256 inline __m128i LoadBlock(const uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if constexpr (kReflected) {
    return v;
  } else {
    return _mm_shuffle_epi8(v, ByteReverse());
  }
}

template <bool kReflected>
CRC_TARGET_VPCLMUL256 inline __m256i Load2Blocks(const uint8_t* p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  if constexpr (kReflected) {
    return v;
  } else {
    return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(ByteReverse()));
  }
}

template <bool kReflected>
CRC_TARGET_VPCLMUL256 inline void StoreBlock(uint8_t* out, __m128i a) {
  if constexpr (!kReflected) a = _mm_shuffle_epi8(a, ByteReverse());
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
}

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

// y0..y3 moved forward by k's distance, each XORed with its 32 bytes of the 128 at p.
template <bool kReflected>
CRC_TARGET_VPCLMUL256 inline void Step4(__m256i& y0, __m256i& y1, __m256i& y2, __m256i& y3, __m256i k,
                                        const uint8_t* p) {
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

#undef CRC_FOLD_STEP4
#undef CRC_FOLD_LANE_AS_IS
#undef CRC_FOLD_LANE_REVERSED
#undef CRC_FOLD_PRODUCTS

// As the 128-bit path's FoldToBlock; n >= kMinBytes256.
template <bool kReflected>
CRC_TARGET_VPCLMUL256 inline __m128i FoldToBlock(const uint8_t*& p, size_t& n, __m128i first,
                                                 const FoldConstants& k) {
  __m256i y0 = _mm256_xor_si256(Load2Blocks<kReflected>(p), _mm256_zextsi128_si256(first));
  __m256i y1 = Load2Blocks<kReflected>(p + 32);
  __m256i y2 = Load2Blocks<kReflected>(p + 64);
  __m256i y3 = Load2Blocks<kReflected>(p + 96);
  p += 128;
  n -= 128;
  const __m256i by1024 = Pair2(k.by1024);
  // Local copies of the position: where this function is not inlined, p and n live in
  // the caller's frame.
  const uint8_t* q = p;
  size_t left = n;
  for (; left >= 128; q += 128, left -= 128) Step4<kReflected>(y0, y1, y2, y3, by1024, q);
  p = q;
  n = left;
  const __m256i by256 = Pair2(k.by256);
  __m256i y = FoldInto(y0, by256, y1);
  y = FoldInto(y, by256, y2);
  y = FoldInto(y, by256, y3);
  for (; n >= 32; p += 32, n -= 32) y = FoldInto(y, by256, Load2Blocks<kReflected>(p));
  const __m128i by128 = Pair(k.by128);
  __m128i a = _mm_xor_si128(Fold(_mm256_castsi256_si128(y), by128), _mm256_extracti128_si256(y, 1));
  for (; n >= 16; p += 16, n -= 16) a = _mm_xor_si128(Fold(a, by128), LoadBlock<kReflected>(p));
  return a;
}

CRC_TARGET_VPCLMUL256 uint16_t CcittFold(uint16_t r, const uint8_t* p, size_t n) {
  const __m128i first = _mm_slli_si128(_mm_cvtsi32_si128(r), 14);
  uint8_t block[16];
  StoreBlock<false>(block, FoldToBlock<false>(p, n, first, kCcittFold));
  _mm256_zeroupper();
  return CrcCcittSlice8(CrcCcittSlice8(0, block, 16), p, n);
}

CRC_TARGET_VPCLMUL256 uint32_t Crc32Fold(uint32_t r, const uint8_t* p, size_t n) {
  const __m128i first = _mm_cvtsi32_si128(static_cast<int>(r));
  uint8_t block[16];
  StoreBlock<true>(block, FoldToBlock<true>(p, n, first, kCrc32Fold));
  _mm256_zeroupper();
  return Crc32Slice8(Crc32Slice8(0, block, 16), p, n);
}

CRC_TARGET_VPCLMUL256 uint64_t VantorFold(const VantorTables& t, uint64_t r, const uint8_t* p,
                                                         size_t n) {
  const __m128i first = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(r)), Pair(t.fold.by128), 0x00);
  uint8_t block[16];
  StoreBlock<false>(block, FoldToBlock<false>(p, n, first, t.fold));
  _mm256_zeroupper();
  return CrcVantorSlice8(t, CrcVantorSlice8(t, 0, block, 16), p, n);
}

}  // namespace

uint16_t CrcCcittFold256(uint16_t r, const uint8_t* p, size_t n) {
  return n < kMinBytes256 ? CrcCcittFold128(r, p, n) : CcittFold(r, p, n);
}

uint32_t Crc32Fold256(uint32_t r, const uint8_t* p, size_t n) {
  return n < kMinBytes256 ? Crc32Fold128(r, p, n) : Crc32Fold(r, p, n);
}

uint64_t CrcVantorFold256(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n) {
  return n < kMinBytes256 ? CrcVantorFold128(t, r, p, n) : VantorFold(t, r, p, n);
}
