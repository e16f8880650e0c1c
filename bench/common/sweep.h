// The sizes every benchmark program sweeps, written once.
//
// Users call the plug-ins from their language one value at a time: the CRC of a short
// string, one record, a bit set of a few hundred bits, one sprite row. So each family is
// measured from a single byte up to sizes that leave the caches, with the peers in the
// same run (`./build.sh bench` interleaves them at random and keeps medians).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace bench {

// Byte counts: the odd ones (3, 31, 100) catch tails that a power of two would hide.
inline constexpr int64_t kByteSizes[] = {1, 3, 8, 16, 31, 64, 100, 256, 1024, 4096, 65536, 1 << 20, 16 << 20};

// Pixel rows (pixels per row), and small square images given by their side.
inline constexpr int64_t kRowPixels[] = {1, 7, 16, 33, 100, 256, 1024};
inline constexpr int64_t kImageSides[] = {32, 256, 1024};

inline void SweepBytes(benchmark::internal::Benchmark* b) {
  for (int64_t n : kByteSizes) b->Arg(n);
}

inline void SweepRowPixels(benchmark::internal::Benchmark* b) {
  for (int64_t n : kRowPixels) b->Arg(n);
}

}  // namespace bench
