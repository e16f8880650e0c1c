// Speed of the surface kernels on square depth-32 images (side 256, 1024 and 4096
// pixels), cases named <operation>/<implementation>:
//   ours    the rectangle kernels with the rows chosen for this machine
//   ref     the same kernels with the C reference rows
//   avx2    (combining only, where this machine picks a wider tier) the same kernels with
//           the rows chosen for AVX2, to show what the wider tier gains
//   sse2    (combining only) the same with the rows chosen for SSE2, the tier of the
//           processors without AVX2
//   libyuv  libyuv's function for the same conversion, or a comparable ARGB operation
//           as a speed peer (its add and subtract saturate, its multiply rounds
//           differently; its RAWToARGB writes 255 where ours writes 0)
//   memcpy  copying the 32-bit image: the memory speed to measure against
// Bytes per second always count the 32-bit image, 4 * side^2 bytes per pass, so the
// figures of one operation compare directly. Run: build/native/bench/surfaces/surfaces_bench
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "rtaccess/kernels/pixel_rects.h"
#include "rtaccess/kernels/pixel_rows_tiers.h"

namespace {

// A 64-byte aligned buffer of pseudo-random bytes.
struct Buffer {
  explicit Buffer(size_t n, uint32_t seed) : size(n), data(static_cast<uint8_t*>(std::aligned_alloc(64, (n + 63) / 64 * 64))) {
    for (size_t i = 0; i < n; ++i) {
      seed = seed * 1664525u + 1013904223u;
      data[i] = static_cast<uint8_t>(seed >> 24);
    }
  }
  ~Buffer() { std::free(data); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  size_t size;
  uint8_t* data;
};

struct Images {
  explicit Images(int side)
      : side(side), pixels(size_t(4) * side * side, 1), other(size_t(4) * side * side, 2),
        triples(size_t(3) * side * side, 3), triples2(size_t(3) * side * side, 4) {}
  SurfacePixels Surface(const Buffer& b) const { return {b.data, 4 * side}; }
  SurfacePixels Surface24(const Buffer& b) const { return {b.data, 3 * side}; }
  int side;
  Buffer pixels, other, triples, triples2;
};

template <class F>
void Run(benchmark::State& state, F&& pass) {
  const int side = static_cast<int>(state.range(0));
  Images im(side);
  for (auto _ : state) {
    pass(im);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4 * side * side);
}

template <class F>
void Add(const std::string& name, F pass) {
  benchmark::RegisterBenchmark(name.c_str(), [pass](benchmark::State& state) { Run(state, pass); })
      ->Arg(256)
      ->Arg(1024)
      ->Arg(4096)
      ->Unit(benchmark::kMicrosecond);
}

void RegisterAll() {
  const PixelRowKernels& ours = ActivePixelRowKernels();
  const PixelRowKernels& ref = kPixelRowKernelsRef;
  static const PixelRowKernels avx2 = SelectPixelRowKernels(CapCpuFeatures(DetectedCpuFeatures(), CpuLevel::Avx2));
  static const PixelRowKernels sse2 = SelectPixelRowKernels(CapCpuFeatures(DetectedCpuFeatures(), CpuLevel::Sse2));
  const bool wider = ours.combineForward[13] != avx2.combineForward[13];
  for (const auto& [impl, rows] : {std::pair{"ours", &ours}, std::pair{"ref", &ref}}) {
    Add(std::string("to_triples32/") + impl, [rows](Images& im) {
      PixelsToTriples32(im.Surface(im.pixels), 0, 0, im.side, im.side, im.triples.data, *rows);
    });
  }
  Add("to_triples32/libyuv", [](Images& im) {
    libyuv::ARGBToRAW(im.pixels.data, 4 * im.side, im.triples.data, 3 * im.side, im.side, im.side);
  });
  for (const auto& [impl, rows] : {std::pair{"ours", &ours}, std::pair{"ref", &ref}}) {
    Add(std::string("from_triples32/") + impl, [rows](Images& im) {
      TriplesToPixels32(im.Surface(im.pixels), 0, 0, im.side, im.side, im.triples.data, *rows);
    });
  }
  Add("from_triples32/libyuv", [](Images& im) {
    libyuv::RAWToARGB(im.triples.data, 3 * im.side, im.pixels.data, 4 * im.side, im.side, im.side);
  });
  for (const auto& [impl, rows] : {std::pair{"ours", &ours}, std::pair{"ref", &ref}}) {
    Add(std::string("triples24/") + impl, [rows](Images& im) {
      PixelsToTriples24(im.Surface24(im.triples2), 0, 0, im.side, im.side, im.triples.data, *rows);
    });
  }
  Add("triples24/libyuv", [](Images& im) {
    libyuv::RAWToRGB24(im.triples2.data, 3 * im.side, im.triples.data, 3 * im.side, im.side, im.side);
  });

  for (int op = 0; op < kCombineOperatorCount; ++op) {
    for (const auto& [impl, rows] : {std::pair{"ours", &ours}, std::pair{"ref", &ref}, std::pair{"avx2", &avx2},
                                     std::pair{"sse2", &sse2}}) {
      if ((rows == &avx2 && !wider) || (rows == &sse2 && ours.combineForward[13] == sse2.combineForward[13])) continue;
      Add("combine_op" + std::to_string(op) + "/" + impl, [rows, op](Images& im) {
        CombineRows(im.Surface(im.other), 0, 0, im.Surface(im.pixels), 0, 0, im.side, im.side, 4, op, *rows);
      });
    }
  }
  Add("combine_op6/libyuv", [](Images& im) {
    libyuv::ARGBAdd(im.pixels.data, 4 * im.side, im.other.data, 4 * im.side, im.other.data, 4 * im.side, im.side,
                    im.side);
  });
  Add("combine_op7/libyuv", [](Images& im) {
    libyuv::ARGBSubtract(im.pixels.data, 4 * im.side, im.other.data, 4 * im.side, im.other.data, 4 * im.side,
                         im.side, im.side);
  });
  Add("combine_op13/libyuv", [](Images& im) {
    libyuv::ARGBMultiply(im.pixels.data, 4 * im.side, im.other.data, 4 * im.side, im.other.data, 4 * im.side,
                         im.side, im.side);
  });

  Add("copy/ours", [](Images& im) {
    CopyRows(im.Surface(im.other), 0, 0, im.Surface(im.pixels), 0, 0, im.side, im.side, 4);
  });
  Add("copy/libyuv", [](Images& im) {
    libyuv::ARGBCopy(im.pixels.data, 4 * im.side, im.other.data, 4 * im.side, im.side, im.side);
  });
  Add("fill/ours", [](Images& im) { FillRows(im.Surface(im.other), 0, 0, im.side, im.side, 4, 0xFF); });
  Add("fill/memset", [](Images& im) { std::memset(im.other.data, 0xFF, im.other.size); });
  Add("memcpy", [](Images& im) { std::memcpy(im.other.data, im.pixels.data, im.pixels.size); });
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
