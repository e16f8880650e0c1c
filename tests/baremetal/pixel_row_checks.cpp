// The pixel rows: the rows chosen for each tier the processor runs (SSE2 combining,
// SSSE3 conversions, AVX2, AVX-512BW combining) against the C reference rows. Widths
// from 0 past two 512-bit steps and some larger, every source offset within a pixel,
// outputs ending at a not-present page and pre-filled so a missed or extra byte shows,
// combining rows over overlapping memory in the direction each is made for, and every
// (source, destination) byte pair through every operator.
#include <initializer_list>
#include <new>

#include "rtaccess/kernels/pixel_rows_tiers.h"
#include "tests/baremetal/checks.h"
#include "tests/baremetal/guarded_bytes.h"
#include "tests/baremetal/kernel_checks.h"
#include "tests/baremetal/random_bytes.h"

namespace {

constexpr int32_t kLargeWidths[] = {95, 96, 97, 127, 128, 129, 191, 192, 193, 255, 256, 257, 1000};
constexpr int32_t kMostWidth = 1000;
constexpr size_t kMostBytes = kMostWidth * 4 + 8;

struct Level {
  const char* name;
  PixelRowKernels rows;
};

// The rows of each tier the processor runs, lowest first. The AVX-512 combining rows
// need only F and BW, which a processor may have below the full AVX-512 tier.
int Levels(Level* levels) {
  const CpuFeatures& detected = DetectedCpuFeatures();
  int count = 0;
  if (detected.sse2) levels[count++] = {"sse2", SelectPixelRowKernels(CapCpuFeatures(detected, CpuLevel::Sse2))};
  if (detected.ssse3) levels[count++] = {"ssse3", SelectPixelRowKernels(CapCpuFeatures(detected, CpuLevel::Ssse3))};
  if (detected.avx2) levels[count++] = {"avx2", SelectPixelRowKernels(CapCpuFeatures(detected, CpuLevel::Avx2))};
  if (detected.avx2 && detected.avx512f && detected.avx512bw) levels[count++] = {"avx512", SelectPixelRowKernels(detected)};
  return count;
}

template <class F>
void ForEachWidth(F&& f) {
  for (int32_t w = 0; w <= 140; ++w) f(w);
  for (int32_t w : kLargeWidths) f(w);
}

struct Conversion {
  const char* name;
  PixelRowFunction PixelRowKernels::*member;
  PixelRowFunction reference;
  int inBytes, outBytes;
};
constexpr Conversion kConversions[] = {
    {"pixelsToTriples32", &PixelRowKernels::pixelsToTriples32, PixelsToTriples32RowRef, 4, 3},
    {"triplesToPixels32", &PixelRowKernels::triplesToPixels32, TriplesToPixels32RowRef, 3, 4},
    {"swapTriples", &PixelRowKernels::swapTriples, SwapTriplesRowRef, 3, 3},
    {"pixels32ToPixels24", &PixelRowKernels::pixels32ToPixels24, Pixels32ToPixels24RowRef, 4, 3},
    {"pixels24ToPixels32", &PixelRowKernels::pixels24ToPixels32, Pixels24ToPixels32RowRef, 3, 4},
};

struct Buffers {
  GuardedBytes in{kMostBytes}, out{kMostBytes};
  uint8_t* input = static_cast<uint8_t*>(TakeMemory(kMostBytes));
  uint8_t* want = static_cast<uint8_t*>(TakeMemory(kMostBytes));
  uint8_t* pool = static_cast<uint8_t*>(TakeMemory(kMostBytes + 4096));  // random bytes to copy from
  uint8_t* pairsStart = static_cast<uint8_t*>(TakeMemory(65536));  // destination bytes 0..255 repeated
  uint8_t* pairs = static_cast<uint8_t*>(TakeMemory(2 * 65536));
  uint8_t* pairsWant = static_cast<uint8_t*>(TakeMemory(kCombineOperatorCount * 65536));

  // n random bytes at `to`, copied from a random place in the pool.
  void Fill(Random& rng, uint8_t* to, size_t n) { memcpy(to, pool + rng.Below(4096), n); }
};

void CheckConversions(const Level& level, Tally& t, Buffers& m, Random& rng) {
  for (const Conversion& c : kConversions) {
    ForEachWidth([&](int32_t width) {
      for (int srcOffset = 0; srcOffset < 4; ++srcOffset) {
        const size_t inSize = static_cast<size_t>(width) * c.inBytes + srcOffset;
        const size_t outSize = static_cast<size_t>(width) * c.outBytes;
        uint8_t* in = m.in.EndingAtGuard(inSize);
        uint8_t* out = m.out.EndingAtGuard(outSize);
        m.Fill(rng, m.input, inSize);
        memcpy(in, m.input, inSize);
        memset(out, 0xCD, outSize);
        memset(m.want, 0xCD, outSize);
        NoteCase("conversion width %lld, source offset %lld", width, srcOffset);
        (level.rows.*c.member)(in + srcOffset, out, width);
        c.reference(m.input + srcOffset, m.want, width);
        SameBytes(t, out, m.want, static_cast<uint32_t>(outSize), "conversion width %lld source offset %lld",
                  width, srcOffset);
        SameBytes(t, in, m.input, static_cast<uint32_t>(inSize), "conversion source unchanged, width %lld", width);
      }
    });
  }
}

void CheckCombining(const Level& level, Tally& t, Buffers& m, Random& rng) {
  for (int op = 0; op < kCombineOperatorCount; ++op) {
    for (bool backward : {false, true}) {
      const CombineRowFunction fn = (backward ? level.rows.combineBackward : level.rows.combineForward)[op];
      const CombineRowFunction ref = (backward ? kCombineBackwardRef : kCombineForwardRef)[op];
      ForEachWidth([&](int32_t count) {
        for (int srcOffset : {0, 1, 3}) {
          const size_t n = static_cast<size_t>(count);
          uint8_t* src = m.in.StartingAtGuard() + srcOffset;
          uint8_t* dst = m.out.EndingAtGuard(n);
          m.Fill(rng, src, n);
          m.Fill(rng, m.want, n);
          memcpy(dst, m.want, n);
          NoteCase("combining op %lld, %lld bytes, backward %lld", op, count, backward);
          fn(src, dst, n);
          ref(src, m.want, n);
          SameBytes(t, dst, m.want, count, "combining op %lld, %lld bytes, backward %lld", op, count, backward);
        }
      });
      // In one buffer: forward rows with the destination below the source, backward
      // rows with it above, against combining from an untouched copy of the source.
      for (size_t distance : {1u, 3u, 4u, 16u, 31u, 32u, 33u, 63u, 64u, 65u, 127u, 128u, 129u}) {
        const size_t n = 300;
        uint8_t* memory = m.out.EndingAtGuard(n + distance);
        m.Fill(rng, m.input, n + distance);
        memcpy(memory, m.input, n + distance);
        memcpy(m.want, m.input, n + distance);
        const size_t srcAt = backward ? 0 : distance, dstAt = backward ? distance : 0;
        NoteCase("overlapping combining op %lld, distance %lld, backward %lld", op, static_cast<int64_t>(distance),
                 backward);
        fn(memory + srcAt, memory + dstAt, n);
        for (size_t i = 0; i < n; ++i) {
          m.want[dstAt + i] = static_cast<uint8_t>(kCombineOperators[op](m.input[srcAt + i], m.input[dstAt + i]));
        }
        SameBytes(t, memory, m.want, static_cast<uint32_t>(n + distance), "overlapping op %lld distance %lld",
                  op, static_cast<int64_t>(distance));
      }
    }
  }
}

// Every byte pair through every operator: the rounding of multiply and screen at 0,
// 255 and everything between. The expected bytes are made once for all tiers.
void CheckEveryBytePair(const Level& level, Tally& t, Buffers& m) {
  uint8_t* src = m.pairs;
  uint8_t* out = m.pairs + 65536;
  for (int op = 0; op < kCombineOperatorCount; ++op) {
    for (bool backward : {false, true}) {
      memcpy(out, m.pairsStart, 65536);
      NoteCase("every byte pair, op %lld, backward %lld", op, backward);
      (backward ? level.rows.combineBackward : level.rows.combineForward)[op](src, out, 65536);
      SameBytes(t, out, m.pairsWant + op * 65536, 65536, "every byte pair, op %lld, backward %lld", op, backward);
    }
  }
}

}  // namespace

void RunPixelRowChecks() {
  Level levels[4];
  const int levelCount = Levels(levels);
  auto* m = new (TakeMemory(sizeof(Buffers))) Buffers;
  Random(20).Fill(m->pool, kMostBytes + 4096);
  for (uint32_t i = 0; i < 65536; ++i) {
    m->pairs[i] = static_cast<uint8_t>(i >> 8);
    m->pairsStart[i] = static_cast<uint8_t>(i);
  }
  for (int op = 0; op < kCombineOperatorCount; ++op) {
    for (uint32_t i = 0; i < 65536; ++i) {
      m->pairsWant[op * 65536 + i] = static_cast<uint8_t>(kCombineOperators[op](i >> 8, i & 0xFF));
    }
  }
  for (int i = 0; i < levelCount; ++i) {
    Tally& t = NewTally("pixel rows", levels[i].name);
    RunChecks(t, [&] {
      Random rng(21);
      CheckConversions(levels[i], t, *m, rng);
      CheckCombining(levels[i], t, *m, rng);
      CheckEveryBytePair(levels[i], t, *m);
    });
  }
}
