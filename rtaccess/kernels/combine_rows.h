// The 15 byte operators over runs of bytes, written once for every vector width. The
// SIMD tier files (combine_rows_sse2.cpp, combine_rows_avx2.cpp, combine_rows_avx512.cpp)
// include this inside their target regions (common/kernel_family.h) and make their row
// tables from it.
//
// Operator<V, k> is operator number k of kCombineOperators on whole registers V
// (common/simd_vec*.h). All but two are lane-wise byte operations the vector units have
// (and, or, xor, wrapping and saturating add, subtract, unsigned min and max). Multiply
// and screen work on 16-bit lanes: a * b + 255 is at most 65280, so it fits, and the
// shift by 8 gives the byte back exactly as the reference computes it. Here multiply
// widens with unpack and pack (both work within each 128-bit half, so every byte keeps
// its place) and screen is the multiply of the complements, complemented; a width that
// does better specialises Operator<V, 13> or <V, 14> in its own file.
//
// A forward row takes whole vectors from the low end, a backward row from the high end,
// kUnroll vectors a step (then one more, if one fits). Every vector, source and
// destination, is loaded before it is stored, so the order of bytes within a vector does
// not matter for the overlaps these rows are used for. The bytes left over go to the
// reference row, or, at a width with byte-masked loads and stores (V::LoadFirst), into
// one masked vector. The upper register halves are cleared (V::ZeroUpper) before the
// reference row runs and before return.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtaccess/kernels/pixel_rows_tiers.h"

namespace {

enum : int { kMultiply = 13, kScreen = 14 };

template <class V>
inline typename V::T MultiplyBytes(typename V::T a, typename V::T b) {
  const typename V::T round = V::Set16(255);
  const typename V::T lo = V::Multiply16(V::WidenLowBytes(a), V::WidenLowBytes(b));
  const typename V::T hi = V::Multiply16(V::WidenHighBytes(a), V::WidenHighBytes(b));
  return V::NarrowUnsigned16(V::ShiftDown16(V::Add16(lo, round), 8), V::ShiftDown16(V::Add16(hi, round), 8));
}

// Operator number kIndex, a the source bytes, b the destination bytes.
template <class V, int kIndex>
struct Operator {
  using T = typename V::T;
  static T Apply(T a, T b) {
    if constexpr (kIndex == 0) {  // copy
      return a;
    } else if constexpr (kIndex == 1) {  // invert
      return V::Not(a);
    } else if constexpr (kIndex == 2) {
      return V::And(a, b);
    } else if constexpr (kIndex == 3) {
      return V::Or(a, b);
    } else if constexpr (kIndex == 4) {
      return V::Xor(a, b);
    } else if constexpr (kIndex == 5) {  // add
      return V::AddBytes(a, b);
    } else if constexpr (kIndex == 6) {  // add, saturating
      return V::AddBytesSaturated(a, b);
    } else if constexpr (kIndex == 7 || kIndex == 8) {  // subtract
      return V::SubtractBytes(a, b);
    } else if constexpr (kIndex == 9 || kIndex == 10) {  // subtract reversed
      return V::SubtractBytes(b, a);
    } else if constexpr (kIndex == 11) {
      return V::MinBytes(a, b);
    } else if constexpr (kIndex == 12) {
      return V::MaxBytes(a, b);
    } else if constexpr (kIndex == kMultiply) {
      return MultiplyBytes<V>(a, b);
    } else {
      static_assert(kIndex == kScreen);
      return V::Not(MultiplyBytes<V>(V::Not(a), V::Not(b)));
    }
  }
};

template <class V, int kIndex>
inline void CombineVector(const uint8_t* src, uint8_t* dst) {
  V::Store(dst, Operator<V, kIndex>::Apply(V::Load(src), V::Load(dst)));
}

template <int kIndex, class V, int kUnroll>
void CombineForward(const uint8_t* src, uint8_t* dst, size_t count) {
  constexpr size_t kBytes = V::kBytes;
  size_t i = 0;
  if constexpr (kUnroll == 2) {
    for (; i + 2 * kBytes <= count; i += 2 * kBytes) {
      const typename V::T a0 = V::Load(src + i);
      const typename V::T b0 = V::Load(dst + i);
      const typename V::T a1 = V::Load(src + i + kBytes);
      const typename V::T b1 = V::Load(dst + i + kBytes);
      V::Store(dst + i, Operator<V, kIndex>::Apply(a0, b0));
      V::Store(dst + i + kBytes, Operator<V, kIndex>::Apply(a1, b1));
    }
    if (i + kBytes <= count) {
      CombineVector<V, kIndex>(src + i, dst + i);
      i += kBytes;
    }
  } else {
    for (; i + kBytes <= count; i += kBytes) CombineVector<V, kIndex>(src + i, dst + i);
  }
  if constexpr (requires { V::LoadFirst(src, count); }) {
    if (i < count) {
      const typename V::T a = V::LoadFirst(src + i, count - i);
      const typename V::T b = V::LoadFirst(dst + i, count - i);
      V::StoreFirst(dst + i, Operator<V, kIndex>::Apply(a, b), count - i);
    }
    V::ZeroUpper();
  } else {
    V::ZeroUpper();
    if (i < count) kCombineForwardRef[kIndex](src + i, dst + i, count - i);
  }
}

template <int kIndex, class V, int kUnroll>
void CombineBackward(const uint8_t* src, uint8_t* dst, size_t count) {
  constexpr size_t kBytes = V::kBytes;
  size_t i = count;
  if constexpr (kUnroll == 2) {
    for (; i >= 2 * kBytes; i -= 2 * kBytes) {
      const typename V::T a1 = V::Load(src + i - kBytes);
      const typename V::T b1 = V::Load(dst + i - kBytes);
      const typename V::T a0 = V::Load(src + i - 2 * kBytes);
      const typename V::T b0 = V::Load(dst + i - 2 * kBytes);
      V::Store(dst + i - kBytes, Operator<V, kIndex>::Apply(a1, b1));
      V::Store(dst + i - 2 * kBytes, Operator<V, kIndex>::Apply(a0, b0));
    }
    if (i >= kBytes) {
      CombineVector<V, kIndex>(src + i - kBytes, dst + i - kBytes);
      i -= kBytes;
    }
  } else {
    for (; i >= kBytes; i -= kBytes) CombineVector<V, kIndex>(src + i - kBytes, dst + i - kBytes);
  }
  if constexpr (requires { V::LoadFirst(src, count); }) {
    if (i > 0) {
      const typename V::T a = V::LoadFirst(src, i);
      const typename V::T b = V::LoadFirst(dst, i);
      V::StoreFirst(dst, Operator<V, kIndex>::Apply(a, b), i);
    }
    V::ZeroUpper();
  } else {
    V::ZeroUpper();
    if (i > 0) kCombineBackwardRef[kIndex](src, dst, i);
  }
}

}  // namespace
