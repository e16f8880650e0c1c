// Fuzz target: the SIMD rows of every level this machine has against the reference
// rows, on buffers of exactly the row's size (so ASan sees any byte read or written
// past either end), with the width, alignment, operator and data taken from the input.
// Combining rows also run over overlapping memory in the direction each is made for.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rtaccess/kernels/pixel_rows_tiers.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A heap copy of exactly `n` bytes at an offset of `misalign` into its allocation.
struct Exact {
  Exact(const uint8_t* data, size_t n, size_t misalign) : block(static_cast<uint8_t*>(std::malloc(n + misalign + 1))) {
    p = block + misalign;
    if (n) std::memcpy(p, data, n);
  }
  ~Exact() { std::free(block); }
  uint8_t* block;
  uint8_t* p;
};

void CheckSame(const uint8_t* a, const uint8_t* b, size_t n) {
  if (n != 0 && std::memcmp(a, b, n) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t selector = data[0], op = data[1] % kCombineOperatorCount, misalign = data[2] & 31;
  const uint8_t distance = data[3] % 80;
  data += 4;
  size -= 4;

  static std::vector<PixelRowKernels> levels;
  if (levels.empty()) {
    for (CpuLevel l : {CpuLevel::Sse2, CpuLevel::Ssse3, CpuLevel::Avx2}) {
      if (l <= CpuLevelOf(DetectedCpuFeatures())) levels.push_back(SelectPixelRowKernels(CapCpuFeatures(DetectedCpuFeatures(), l)));
    }
    // The widest rows, as this machine runs them (AVX-512BW where it has it).
    if (CpuLevelOf(DetectedCpuFeatures()) > CpuLevel::Avx2 || DetectedCpuFeatures().avx512bw) {
      levels.push_back(SelectPixelRowKernels(DetectedCpuFeatures()));
    }
  }

  if (selector & 1) {
    // A conversion row: the input is the source row; the width is what it holds.
    struct Row {
      PixelRowFunction PixelRowKernels::*member;
      PixelRowFunction reference;
      size_t in, out;
    };
    static const Row rows[] = {
        {&PixelRowKernels::pixelsToTriples32, PixelsToTriples32RowRef, 4, 3},
        {&PixelRowKernels::triplesToPixels32, TriplesToPixels32RowRef, 3, 4},
        {&PixelRowKernels::swapTriples, SwapTriplesRowRef, 3, 3},
        {&PixelRowKernels::pixels32ToPixels24, Pixels32ToPixels24RowRef, 4, 3},
        {&PixelRowKernels::pixels24ToPixels32, Pixels24ToPixels32RowRef, 3, 4},
    };
    const Row& row = rows[(selector >> 1) % 5];
    const int32_t width = static_cast<int32_t>(size / row.in);
    const size_t inBytes = width * row.in, outBytes = width * row.out;
    Bytes expected(outBytes, 0xA5);
    row.reference(data, expected.data(), width);
    for (const PixelRowKernels& set : levels) {
      Exact in(data, inBytes, misalign);
      Exact out(expected.data(), outBytes, (misalign * 7) & 31);
      std::memset(out.p, 0x5A, outBytes);
      (set.*row.member)(in.p, out.p, width);
      CheckSame(out.p, expected.data(), outBytes);
    }
    return 0;
  }

  // A combining row: the first half of the input is the source, the second the
  // destination.
  const size_t n = size / 2;
  const uint8_t* a = data;
  const uint8_t* b = data + n;
  const bool backward = selector & 2;
  const CombineRowFunction reference = (backward ? kCombineBackwardRef : kCombineForwardRef)[op];
  Bytes expected(b, b + n);
  reference(a, expected.data(), n);
  // The same over one buffer: forward with the destination `distance` bytes below the
  // source, backward with it above; the result is combining from an untouched source.
  Bytes overlapped(n + distance);
  for (size_t i = 0; i < overlapped.size() && size != 0; ++i) overlapped[i] = data[i % size];
  const size_t srcAt = backward ? 0 : distance, dstAt = backward ? distance : 0;
  Bytes overlapExpected = overlapped;
  for (size_t i = 0; i < n; ++i) {
    overlapExpected[dstAt + i] = static_cast<uint8_t>(kCombineOperators[op](overlapped[srcAt + i], overlapped[dstAt + i]));
  }
  for (const PixelRowKernels& set : levels) {
    const CombineRowFunction fn = (backward ? set.combineBackward : set.combineForward)[op];
    Exact src(a, n, misalign), dst(b, n, (misalign * 5) & 31);
    fn(src.p, dst.p, n);
    CheckSame(dst.p, expected.data(), n);
    CheckSame(src.p, a, n);
    Exact one(overlapped.data(), overlapped.size(), misalign);
    fn(one.p + srcAt, one.p + dstAt, n);
    CheckSame(one.p, overlapExpected.data(), overlapped.size());
  }
  return 0;
}
