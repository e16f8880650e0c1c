// Carry-less multiplication folding for the three CRC engines, written once for every
// register width. crc_fold_pclmul.cpp, crc_fold_vpclmul_avx2.cpp and
// crc_fold_vpclmul_avx512.cpp include it inside their target regions
// (common/kernel_family.h), each with the registers of its width: its Tier.
//
// A call of n bytes takes one of three shapes, all ending in the same reduction:
//   n < 16    the bytes are gathered into one 128-bit block with loads that stay inside
//             them (LoadShort), the register merged in, and the block reduced;
//   n >= 16   the message is read in 16-byte blocks; the register is merged into the
//             first, each next block is folded in (several registers side by side once
//             there are enough bytes for them: crc_fold_constants.h explains one step),
//             and the last 1 to 15 bytes join through an overlapping load of the last 16
//             bytes (AppendTail): the bytes already read are shuffled out of it and the
//             block is moved forward by the new bytes instead;
//   the end   the block's remainder by Barrett reduction (ReduceMsbFirst,
//             ReduceReflected32): four more products, no table.
// CRC-32 inputs under 4 bytes and CRC-16 inputs under 2, too short to merge the register
// into, take the byte table: one to three steps (the reference step, written out).
//
// The register a call starts from is merged into the message so that the block stands
// for the whole computation:
//   CRC-32 (reflected): XOR into the first four bytes;
//   CRC-16: XOR into the first two bytes (it stands for R * x^(8n-16));
//   variable width: the value is R * x^(8n) with R of up to 64 bits and no augmentation,
//   so one product with a constant of the width moves it: R * x^128 mod G joins the
//   first of many blocks; for a short input R * x^(8n) goes straight into the first
//   step of the reduction, beside the block's own product.
//
// A tier gives the registers it folds with, as a type Tier (R: kReflected, the blocks
// as they lie for CRC-32, else byte-reversed so that bit k holds x^k):
//   the whole-register operations of its width (common/simd_vec*.h: T, kBytes, Load,
//   Xor, ZeroUpper) and
//   kLanes                  how many registers run side by side: four, or eight
//   Widen(first)            a 128-bit block in the low block of a register, 0 above
//   ReverseBytes(v)         each 16-byte block of v byte-reversed
//   Broadcast(pair)         a fold constant in every block of a register
//   FoldInto(a, k, b)       a moved forward by k's distance, XORed with b
//   Step4<R>(a0..a3, k, p)  FoldInto of four registers with the four at p
//   ToBlock(a, k)           a register's blocks folded into one 128-bit block
//
// A wide tier runs inputs too short for its registers in 128-bit registers (NarrowLanes,
// single blocks): no wide register is touched for them, so a short call pays neither for
// powering up the wide units nor for clearing them after.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <type_traits>

#include "checksums/kernels/crc_fold_constants.h"
#include "checksums/kernels/crc_tables.h"
#include "checksums/kernels/crc_tiers.h"
#include "common/simd_vec128.h"

namespace {

constexpr FoldConstants kCrc32Fold = MakeFoldConstants(true, 0x04C11DB7u, 32);
constexpr FoldConstants kCcittFold = MakeFoldConstants(false, 0x1021u, 16);
constexpr ReduceConstants kCrc32Reduce = MakeReflected32Reduce(0x04C11DB7u);
constexpr ReduceConstants kCcittReduce = MakeMsbFirstReduce(0x1021u, 16, 16);

// Byte shuffles by a count: 16 bytes of this window at offset o, as a PSHUFB mask, move
// a register's bytes up by 16 - o (o <= 16) or down by o - 16 (o >= 16), zeros entering.
struct alignas(64) ShiftWindow {
  int8_t bytes[48];
};
constexpr ShiftWindow MakeShiftWindow() {
  ShiftWindow w{};
  for (int i = 0; i < 48; ++i) w.bytes[i] = static_cast<int8_t>(i >= 16 && i < 32 ? i - 16 : -128);
  return w;
}
constexpr ShiftWindow kShiftWindow = MakeShiftWindow();

// Where LoadShort leaves message byte i of n (1..15): the first and the last 8 (or 4)
// bytes, overlapping, or for n < 4 the bytes 0, n/2 and n-1.
constexpr int ShortSource(int n, int i) {
  if (n >= 8) return i < 8 ? i : 8 + i - (n - 8);
  if (n >= 4) return i < 4 ? i : 4 + i - (n - 4);
  return i == 0 ? 0 : i == n / 2 ? 1 : 2;
}

// PSHUFB masks, by n, that put the n bytes LoadShort gathered where a block of n bytes
// lies: reflected, in the top n bytes in message order; MSB-first, in the low n bytes
// byte-reversed. Every other byte becomes 0.
struct alignas(16) ShortPlacement {
  int8_t mask[16][16];
};
constexpr ShortPlacement MakeShortPlacement(bool reflected) {
  ShortPlacement s{};
  for (int n = 0; n < 16; ++n) {
    for (int j = 0; j < 16; ++j) s.mask[n][j] = -128;
    for (int i = 0; i < n; ++i) s.mask[n][reflected ? 16 - n + i : n - 1 - i] = static_cast<int8_t>(ShortSource(n, i));
  }
  return s;
}
constexpr ShortPlacement kPlaceReflected = MakeShortPlacement(true);
constexpr ShortPlacement kPlaceMsbFirst = MakeShortPlacement(false);

inline __m128i Load128(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }
inline __m128i Load128Unaligned(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline __m128i Pair(const FoldPair& k) { return Load128(&k); }

inline __m128i ByteReverse() { return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// A 64-bit value in the low half of a register, and back.
inline __m128i FromU64(uint64_t v) {
#if defined(__x86_64__)
  return _mm_cvtsi64_si128(static_cast<long long>(v));
#else
  return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(v)), _mm_cvtsi32_si128(static_cast<int>(v >> 32)));
#endif
}
inline uint64_t LowU64(__m128i v) {
#if defined(__x86_64__)
  return static_cast<uint64_t>(_mm_cvtsi128_si64(v));
#else
  return static_cast<uint32_t>(_mm_cvtsi128_si32(v)) | uint64_t{static_cast<uint32_t>(_mm_extract_epi32(v, 1))} << 32;
#endif
}

// a moved forward by k's distance.
inline __m128i Fold(__m128i a, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11));
}

// a moved forward by k's distance, XORed with b.
inline __m128i FoldInto(__m128i a, __m128i k, __m128i b) { return _mm_xor_si128(Fold(a, k), b); }

template <bool kReflected>
inline __m128i LoadBlock(const uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if constexpr (kReflected) {
    return v;
  } else {
    return _mm_shuffle_epi8(v, ByteReverse());
  }
}

// The n bytes at p (1..15) in one register, read with loads that stay inside them:
// bytes 0..7 the first eight and 8..15 the last eight (n >= 8), or 0..3 and 4..7 the
// first and last four (n >= 4), or bytes 0, n/2 and n-1 (ShortSource).
inline __m128i LoadShort(const uint8_t* p, size_t n) {
  if (n >= 8) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8)));
  }
  if (n >= 4) {
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(Load32(p))),
                              _mm_cvtsi32_si128(static_cast<int>(Load32(p + n - 4))));
  }
  return _mm_cvtsi32_si128(p[0] | p[n >> 1] << 8 | p[n - 1] << 16);
}

// What LoadShort gathered, as the block of n bytes (ShortPlacement).
template <bool kReflected>
inline __m128i PlaceShort(__m128i v, size_t n) {
  return _mm_shuffle_epi8(v, Load128((kReflected ? kPlaceReflected : kPlaceMsbFirst).mask[n]));
}

// The message as two blocks still to be added up: far, 128 bits before near (where
// hasFar), and near. Leaving the last fold undone lets the reduction take both blocks
// at once (ReduceConstants::foldFar), two products fewer than folding first.
struct Pending {
  __m128i far;
  __m128i near;
  bool hasFar;
};

// Block a, which ends at end - t, moved on by the t bytes (1..15) before end: the last
// 16 bytes of the message are loaded whole, and a is split at the new end of its block:
// what stays inside joins the t new bytes (near), what passes the end is the block
// 128 bits before them (far).
template <bool kReflected>
inline Pending AppendTail(__m128i a, const uint8_t* end, size_t t) {
  const __m128i last = LoadBlock<kReflected>(end - 16);
  const int8_t* w = kShiftWindow.bytes;
  // Reflected blocks hold the message's first byte lowest; MSB-first blocks highest.
  const __m128i stay = Load128Unaligned(w + (kReflected ? 16 + t : 16 - t));  // zeros where the new bytes go
  const __m128i pass = Load128Unaligned(w + (kReflected ? t : 32 - t));
  return {_mm_shuffle_epi8(a, pass), _mm_blendv_epi8(_mm_shuffle_epi8(a, stay), last, stay), true};
}

// T of the reduction (crc_fold_constants.h) for the message the blocks stand for.
inline __m128i ReduceFirstFold(const Pending& m, const ReduceConstants& c) {
  const __m128i t = Fold(m.near, Pair(c.fold));
  return m.hasFar ? _mm_xor_si128(Fold(m.far, Pair(c.foldFar)), t) : t;
}

// The remainder of a block modulo G for an MSB-first CRC (crc_fold_constants.h), in the
// low bits of the 64-bit result.
inline __m128i BarrettMsbFirst(__m128i t, const ReduceConstants& c) {
  const __m128i muG = Load128(&c.mu);
  const __m128i q = _mm_xor_si128(_mm_clmulepi64_si128(t, muG, 0x01), t);  // q in the high half
  return _mm_xor_si128(_mm_clmulepi64_si128(q, muG, 0x11), t);             // T mod G' in the low half
}
inline __m128i ReduceMsbFirstInPlace(const Pending& m, const ReduceConstants& c) {
  return BarrettMsbFirst(ReduceFirstFold(m, c), c);
}
// The remainder from the top of its 64-bit half to the bottom.
inline uint64_t RemainderMsbFirst(__m128i r, const ReduceConstants& c) {
  return LowU64(_mm_srl_epi64(r, Load128(&c.shift)));
}

// The CRC-32 of a block: reflected, so the quotient's product comes out one place short
// and is moved up by one; the remainder lands in bits 64..95.
inline uint32_t ReduceReflected32(const Pending& m, const ReduceConstants& c) {
  const __m128i t = ReduceFirstFold(m, c);
  const __m128i muG = Load128(&c.mu);
  const __m128i q = _mm_xor_si128(_mm_slli_epi64(_mm_clmulepi64_si128(t, muG, 0x00), 1), t);  // q in the low half
  const __m128i r = _mm_xor_si128(_mm_clmulepi64_si128(q, muG, 0x10), t);
  return static_cast<uint32_t>(_mm_extract_epi32(r, 2));
}

// A register's worth of the message's blocks at p.
template <class Tier, bool kReflected>
inline typename Tier::T LoadBlocks(const uint8_t* p) {
  const typename Tier::T v = Tier::Load(p);
  if constexpr (kReflected) {
    return v;
  } else {
    return Tier::ReverseBytes(v);
  }
}

// The fold constant that moves a block forward by `bits`.
constexpr FoldPair FoldConstants::*FoldBy(size_t bits) {
  switch (bits) {
    case 128: return &FoldConstants::by128;
    case 256: return &FoldConstants::by256;
    case 384: return &FoldConstants::by384;
    case 512: return &FoldConstants::by512;
    case 1024: return &FoldConstants::by1024;
    default: return &FoldConstants::by2048;
  }
}

// A block standing for the message up to p, and the n bytes left from there.
struct Folded {
  __m128i a;
  const uint8_t* p;
  size_t n;
};

// kCount (four or eight) registers of the tier running side by side.
template <class Tier, int kCount>
struct Lanes {
  using T = typename Tier::T;
  static constexpr size_t kBytes = Tier::kBytes;
  static constexpr size_t kStepBytes = kCount * kBytes;
  static constexpr FoldPair FoldConstants::*kFar = FoldBy(8 * kStepBytes);  // one step on
  static constexpr FoldPair FoldConstants::*kNext = FoldBy(8 * kBytes);     // one register on

  T a0, a1, a2, a3, a4, a5, a6, a7;  // a4..a7 with eight lanes

  template <bool kReflected>
  void Start(const uint8_t* p, __m128i first) {
    a0 = Tier::Xor(LoadBlocks<Tier, kReflected>(p), Tier::Widen(first));
    a1 = LoadBlocks<Tier, kReflected>(p + kBytes);
    a2 = LoadBlocks<Tier, kReflected>(p + 2 * kBytes);
    a3 = LoadBlocks<Tier, kReflected>(p + 3 * kBytes);
    if constexpr (kCount == 8) {
      a4 = LoadBlocks<Tier, kReflected>(p + 4 * kBytes);
      a5 = LoadBlocks<Tier, kReflected>(p + 5 * kBytes);
      a6 = LoadBlocks<Tier, kReflected>(p + 6 * kBytes);
      a7 = LoadBlocks<Tier, kReflected>(p + 7 * kBytes);
    }
  }

  // Every register moved forward over the kStepBytes at q, its own bytes of them XORed in.
  template <bool kReflected>
  void Step(T far, const uint8_t* q) {
    Tier::template Step4<kReflected>(a0, a1, a2, a3, far, q);
    if constexpr (kCount == 8) Tier::template Step4<kReflected>(a4, a5, a6, a7, far, q + 4 * kBytes);
  }

  // The registers into one, pairwise (neighbours, then pairs of them...), so that the
  // products of each round run side by side; then the whole registers' worth of bytes
  // left at p (the position moved past them), then the register's blocks into one.
  template <bool kReflected>
  Folded Finish(const uint8_t* p, size_t n, const FoldConstants& k) const {
    const T next = Tier::Broadcast(k.*kNext);
    const T two = Tier::Broadcast(k.*FoldBy(16 * kBytes));
    T a;
    if constexpr (kCount == 8) {
      const T four = Tier::Broadcast(k.*FoldBy(32 * kBytes));
      const T a01 = Tier::FoldInto(a0, next, a1), a23 = Tier::FoldInto(a2, next, a3);
      const T a45 = Tier::FoldInto(a4, next, a5), a67 = Tier::FoldInto(a6, next, a7);
      a = Tier::FoldInto(Tier::FoldInto(a01, two, a23), four, Tier::FoldInto(a45, two, a67));
    } else {
      a = Tier::FoldInto(Tier::FoldInto(a0, next, a1), two, Tier::FoldInto(a2, next, a3));
    }
    if constexpr (kBytes > 16) {
      for (; n >= kBytes; p += kBytes, n -= kBytes) a = Tier::FoldInto(a, next, LoadBlocks<Tier, kReflected>(p));
    }
    return {Tier::ToBlock(a, k), p, n};
  }
};

// Runs kCount lanes of the tier over p[0, n) (n >= their step), `first` XORed into the
// first block, and folds them into one block; the position after what was read has
// n < 16 for 128-bit lanes, < the register size for wider ones.
template <class Tier, int kCount, bool kReflected>
inline Folded RunLanes(const uint8_t* p, size_t n, __m128i first, const FoldConstants& k) {
  using Running = Lanes<Tier, kCount>;
  Running lanes;
  lanes.template Start<kReflected>(p, first);
  const typename Tier::T far = Tier::Broadcast(k.*Running::kFar);
  for (p += Running::kStepBytes, n -= Running::kStepBytes; n >= Running::kStepBytes;
       p += Running::kStepBytes, n -= Running::kStepBytes) {
    lanes.template Step<kReflected>(far, p);
  }
  return lanes.template Finish<kReflected>(p, n, k);
}

// The step of four running registers (16 or 32 bytes each) over the next four
// registers' worth of the message, in three-operand (VEX) form, written out so that it
// needs seven vector registers whatever the compiler would schedule (32-bit code has
// eight): the four registers, k, one message register and one product. The high
// products are taken first and the message joins them, so each register's chain from
// one step to the next ends in one XOR after its low product. MSB-first CRCs
// byte-reverse the message with the mask as a memory operand; reflected ones XOR it in
// straight from memory. Only for tiers compiled with AVX.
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
#define CRC_FOLD_STEP4(lane, o1, o2, o3) lane("y0", "0") lane("y1", o1) lane("y2", o2) lane("y3", o3)
#define CRC_FOLD_STEP4_ASM(lane, o1, o2, o3, ...)                                                   \
  asm(CRC_FOLD_STEP4(lane, o1, o2, o3)                                                             \
      : [y0] "+x"(y0), [y1] "+x"(y1), [y2] "+x"(y2), [y3] "+x"(y3), [product] "=&x"(product) __VA_ARGS__)

struct alignas(32) ByteReverseMask {
  uint8_t bytes[32];
};
constexpr ByteReverseMask kByteReverse2 = {{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                            15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}};

template <bool kReflected, class V>
inline void Step4Vex(V& y0, V& y1, V& y2, V& y3, V k, const uint8_t* p) {
  [[maybe_unused]] V block;
  V product;
  const auto& bytes = *reinterpret_cast<const uint8_t(*)[4 * sizeof(V)]>(p);
  if constexpr (kReflected && sizeof(V) == 16) {
    CRC_FOLD_STEP4_ASM(CRC_FOLD_LANE_AS_IS, "16", "32", "48", : [k] "x"(k), [p] "r"(p), "m"(bytes));
  } else if constexpr (kReflected) {
    CRC_FOLD_STEP4_ASM(CRC_FOLD_LANE_AS_IS, "32", "64", "96", : [k] "x"(k), [p] "r"(p), "m"(bytes));
  } else if constexpr (sizeof(V) == 16) {
    CRC_FOLD_STEP4_ASM(CRC_FOLD_LANE_REVERSED, "16", "32", "48", , [block] "=&x"(block)
                       : [k] "x"(k), [p] "r"(p), [mask] "m"(kByteReverse2), "m"(bytes));
  } else {
    CRC_FOLD_STEP4_ASM(CRC_FOLD_LANE_REVERSED, "32", "64", "96", , [block] "=&x"(block)
                       : [k] "x"(k), [p] "r"(p), [mask] "m"(kByteReverse2), "m"(bytes));
  }
}

#undef CRC_FOLD_STEP4_ASM
#undef CRC_FOLD_STEP4
#undef CRC_FOLD_LANE_AS_IS
#undef CRC_FOLD_LANE_REVERSED
#undef CRC_FOLD_PRODUCTS

// Four 128-bit lanes for the wide tiers' inputs too short for their own registers,
// compiled for the wide tier's instruction set (three-operand forms).
struct NarrowLanes : Vec128 {
  static constexpr int kLanes = 4;

  static __m128i Widen(__m128i first) { return first; }
  static __m128i ReverseBytes(__m128i v) { return _mm_shuffle_epi8(v, ByteReverse()); }
  static __m128i Broadcast(const FoldPair& k) { return Pair(k); }
  static __m128i FoldInto(__m128i a, __m128i k, __m128i b) { return ::FoldInto(a, k, b); }
  template <bool kReflected>
  static void Step4(__m128i& a0, __m128i& a1, __m128i& a2, __m128i& a3, __m128i k, const uint8_t* p) {
    Step4Vex<kReflected>(a0, a1, a2, a3, k, p);
  }
  static __m128i ToBlock(__m128i a, const FoldConstants&) { return a; }
};

// The tier's four 128-bit lanes: its own registers for the 128-bit tier, NarrowLanes
// for the wide ones.
template <class Tier>
using FourBlockLanes = std::conditional_t<(Tier::kBytes > 16), NarrowLanes, Tier>;

// Lanes for inputs from 64 bytes to the tier's own step: four 128-bit ones, or the
// tier's Middle registers (narrower than its own) where there are enough bytes for them.
template <class Tier, bool kReflected>
inline Folded RunMiddleLanes(const uint8_t* p, size_t n, __m128i first, const FoldConstants& k) {
  if constexpr (requires { typename Tier::Middle; }) {
    using Middle = typename Tier::Middle;
    if (n >= Middle::kLanes * Middle::kBytes) {
      const Folded f = RunLanes<Middle, Middle::kLanes, kReflected>(p, n, first, k);
      Middle::ZeroUpper();
      return f;
    }
  }
  return RunLanes<FourBlockLanes<Tier>, 4, kReflected>(p, n, first, k);
}

// The blocks that stand for the whole of p[0, n) (n >= 16), `first` XORed into its
// first 16 bytes, the last fold left to the reduction (Pending): the tier's lanes where there are enough bytes for them (the wide
// registers cleared after), else four 128-bit lanes from 64 bytes, else one block after
// the other; then single blocks, then the last 1 to 15 bytes (AppendTail).
// Always inlined: a call from the step would cost the step a realigned frame in 32-bit
// code (see below).
template <class Tier, bool kReflected>
[[gnu::always_inline]] inline Pending FoldAll(const uint8_t* p, size_t n, __m128i first, const FoldConstants& k) {
  __m128i a;
  if (n < 64) {
    a = _mm_xor_si128(LoadBlock<kReflected>(p), first);
    p += 16;
    n -= 16;
  } else {
    Folded f;
    if (n < Tier::kLanes * Tier::kBytes) {
      f = RunMiddleLanes<Tier, kReflected>(p, n, first, k);
    } else {
      f = RunLanes<Tier, Tier::kLanes, kReflected>(p, n, first, k);
      Tier::ZeroUpper();
    }
    a = f.a;
    p = f.p;
    n = f.n;
  }
  if (n == 0) return {a, a, false};
  const __m128i by128 = Pair(k.by128);
  for (; n > 16; p += 16, n -= 16) a = FoldInto(a, by128, LoadBlock<kReflected>(p));
  if (n == 16) return {a, LoadBlock<kReflected>(p), true};
  return AppendTail<kReflected>(a, p + n, n);
}

// The tier's steps, the entries of its CrcKernels. They call nothing: 32-bit code
// keeps only the 4-byte stack alignment Windows promises, so a function that calls
// another realigns its frame first (and the compiler never turns such a call into a
// jump); the byte steps of the shortest inputs are written out here for that reason.
template <class Tier>
uint16_t CrcCcittUpdateFold(uint16_t r, const uint8_t* p, size_t n) {
  Pending a;
  if (n >= 16) {
    a = FoldAll<Tier, false>(p, n, _mm_slli_si128(_mm_cvtsi32_si128(r), 14), kCcittFold);
  } else if (n >= 2) {
    // The register (big-endian) meets the first two bytes.
    const __m128i block = PlaceShort<false>(_mm_xor_si128(LoadShort(p, n), _mm_cvtsi32_si128(__builtin_bswap16(r))), n);
    a = {block, block, false};
  } else {
    if (n == 1) r = static_cast<uint16_t>((r << 8) ^ CrcCcittTable[((r >> 8) ^ p[0]) & 0xFF]);
    return r;
  }
  return static_cast<uint16_t>(_mm_extract_epi16(ReduceMsbFirstInPlace(a, kCcittReduce), 3));
}

template <class Tier>
uint32_t Crc32UpdateFold(uint32_t r, const uint8_t* p, size_t n) {
  Pending a;
  const __m128i first = _mm_cvtsi32_si128(static_cast<int>(r));
  if (n >= 16) {
    a = FoldAll<Tier, true>(p, n, first, kCrc32Fold);
  } else if (n >= 4) {
    const __m128i block = PlaceShort<true>(_mm_xor_si128(LoadShort(p, n), first), n);
    a = {block, block, false};
  } else {
    for (size_t i = 0; i < n; ++i) r = (r >> 8) ^ Crc32Table[(r ^ p[i]) & 0xFF];
    return r;
  }
  return ReduceReflected32(a, kCrc32Reduce);
}

template <class Tier>
uint64_t CrcVantorUpdateFold(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n) {
  if (n >= 16) {
    const __m128i moved =
        _mm_clmulepi64_si128(FromU64(r), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&t.firstBlockIn)), 0x00);
    return RemainderMsbFirst(ReduceMsbFirstInPlace(FoldAll<Tier, false>(p, n, moved, t.fold), t.reduce), t.reduce);
  }
  if (n == 0) return r;
  // The register's part goes straight to T of the reduction, beside the bytes' own.
  const __m128i fromBytes = Fold(PlaceShort<false>(LoadShort(p, n), n), Pair(t.reduce.fold));
  const __m128i fromRegister =
      _mm_clmulepi64_si128(FromU64(r), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&t.shortIn[n])), 0x00);
  return RemainderMsbFirst(BarrettMsbFirst(_mm_xor_si128(fromBytes, fromRegister), t.reduce), t.reduce);
}

}  // namespace
