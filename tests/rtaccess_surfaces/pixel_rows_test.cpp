// Every row function at every CPU level this machine has, against the C reference
// rows: widths and byte counts from 0 past two vector steps and some larger, every
// alignment of source and destination, buffers that end at a guard page (a read or
// write past the end faults) with output pre-filled so a missed or extra byte shows.
// Combining rows are also run over overlapping memory in the direction each is made
// for, and the rectangle kernels over one surface shifted every way.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rtaccess/kernels/pixel_rects.h"
#include "rtaccess/kernels/pixel_rows_tiers.h"
#include "tests/support/guarded_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;


Bytes Random(size_t n, uint32_t seed) {
  Bytes out(n);
  for (auto& b : out) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return out;
}

std::vector<int32_t> Widths() {
  std::vector<int32_t> w;
  for (int32_t i = 0; i <= 70; ++i) w.push_back(i);
  for (int32_t i : {95, 96, 97, 127, 128, 129, 191, 192, 193, 255, 256, 257, 1000}) w.push_back(i);
  return w;
}

// The levels this machine can run, each with the rows chosen for it.
struct Level {
  CpuLevel level;
  PixelRowKernels rows;
};
std::vector<Level> Levels() {
  std::vector<Level> out;
  const CpuFeatures& detected = DetectedCpuFeatures();
  for (CpuLevel l : {CpuLevel::Scalar, CpuLevel::Sse2, CpuLevel::Ssse3, CpuLevel::Avx2, CpuLevel::Avx512}) {
    if (l <= CpuLevelOf(detected)) out.push_back({l, SelectPixelRowKernels(CapCpuFeatures(detected, l))});
  }
  // The AVX-512 rows need only F and BW, which a processor may have below the full
  // AVX-512 level: test what this machine would run.
  if (CpuLevelOf(detected) < CpuLevel::Avx512 && detected.avx512bw) out.push_back({CpuLevel::Avx512, SelectPixelRowKernels(detected)});
  return out;
}

TEST(PixelRowsTest, EveryLevelChoosesItsRows) {
  const PixelRowKernels ssse3 = SelectPixelRowKernels(CapCpuFeatures(DetectedCpuFeatures(), CpuLevel::Ssse3));
  if (DetectedCpuFeatures().ssse3) {
    EXPECT_EQ(ssse3.pixelsToTriples32, &PixelsToTriples32RowSsse3);
    EXPECT_EQ(ssse3.combineForward[13], kCombineForwardSse2[13]);
  }
  const PixelRowKernels scalar = SelectPixelRowKernels(CapCpuFeatures(DetectedCpuFeatures(), CpuLevel::Scalar));
  EXPECT_EQ(scalar.swapTriples, &SwapTriplesRowRef);
  EXPECT_EQ(scalar.combineBackward[0], kCombineBackwardRef[0]);
  if (DetectedCpuFeatures().avx2) {
    const PixelRowKernels avx2 = SelectPixelRowKernels(CapCpuFeatures(DetectedCpuFeatures(), CpuLevel::Avx2));
    EXPECT_EQ(avx2.triplesToPixels32, &TriplesToPixels32RowAvx2);
    EXPECT_EQ(avx2.combineBackward[14], kCombineBackwardAvx2[14]);
  }
  if (DetectedCpuFeatures().avx512bw) {
    const PixelRowKernels avx512 = SelectPixelRowKernels(DetectedCpuFeatures());
    EXPECT_EQ(avx512.combineForward[13], kCombineForwardAvx512[13]);
    EXPECT_EQ(avx512.combineBackward[14], kCombineBackwardAvx512[14]);
    EXPECT_EQ(avx512.pixelsToTriples32, &PixelsToTriples32RowAvx2);
  }
  std::printf("rows tested at: ");
  for (const Level& l : Levels()) std::printf("%s ", CpuLevelName(l.level));
  std::printf("\n");
}

// The AVX-512 combining rows only where F and BW are both usable (cpu_features clears
// them when the OS does not save the wide registers); checked on made-up features, so
// it holds on machines without AVX-512 too. Nothing here is called.
TEST(PixelRowsTest, WidestCombiningRowsNeedAvx512FAndBw) {
  CpuFeatures avx2;
  avx2.sse2 = avx2.ssse3 = avx2.sse41 = avx2.avx = avx2.avx2 = true;
  struct Case {
    bool f, bw, vl;
    const CombineRowFunction* expected;
  };
  const Case cases[] = {
      {false, false, false, kCombineForwardAvx2},
      {true, false, true, kCombineForwardAvx2},
      {false, true, true, kCombineForwardAvx2},
      {true, true, false, kCombineForwardAvx512},
      {true, true, true, kCombineForwardAvx512},
  };
  for (const Case& c : cases) {
    CpuFeatures f = avx2;
    f.avx512f = c.f;
    f.avx512bw = c.bw;
    f.avx512vl = c.vl;
    const PixelRowKernels rows = SelectPixelRowKernels(f);
    for (int op = 0; op < kCombineOperatorCount; ++op) {
      EXPECT_EQ(rows.combineForward[op], c.expected[op]) << "f " << c.f << " bw " << c.bw << " op " << op;
    }
    EXPECT_EQ(rows.combineBackward[13], c.expected == kCombineForwardAvx2 ? kCombineBackwardAvx2[13] : kCombineBackwardAvx512[13]);
    EXPECT_EQ(SelectPixelRowKernels(CapCpuFeatures(f, CpuLevel::Avx2)).combineForward[14], kCombineForwardAvx2[14]);
  }
}

TEST(PixelRowsTest, ConversionsMatchTheReference) {
  struct Row {
    const char* name;
    PixelRowFunction PixelRowKernels::*member;
    PixelRowFunction reference;
    int inBytes, outBytes;
  };
  const Row rows[] = {
      {"pixelsToTriples32", &PixelRowKernels::pixelsToTriples32, PixelsToTriples32RowRef, 4, 3},
      {"triplesToPixels32", &PixelRowKernels::triplesToPixels32, TriplesToPixels32RowRef, 3, 4},
      {"swapTriples", &PixelRowKernels::swapTriples, SwapTriplesRowRef, 3, 3},
      {"pixels32ToPixels24", &PixelRowKernels::pixels32ToPixels24, Pixels32ToPixels24RowRef, 4, 3},
      {"pixels24ToPixels32", &PixelRowKernels::pixels24ToPixels32, Pixels24ToPixels32RowRef, 3, 4},
  };
  for (const Level& level : Levels()) {
    for (const Row& row : rows) {
      for (int32_t width : Widths()) {
        for (int srcOffset = 0; srcOffset < 4; ++srcOffset) {
          for (int dstOffset = 0; dstOffset < 4; dstOffset += (width > 70 ? 3 : 1)) {
            SCOPED_TRACE(testing::Message() << CpuLevelName(level.level) << " " << row.name << " width " << width
                                            << " offsets " << srcOffset << ", " << dstOffset);
            const size_t inSize = static_cast<size_t>(width) * row.inBytes + srcOffset;
            const size_t outSize = static_cast<size_t>(width) * row.outBytes + dstOffset;
            const Bytes input = Random(inSize, width * 7 + srcOffset);
            GuardedBytes in(inSize), out(outSize);
            std::memcpy(in.data(), input.data(), inSize);
            std::memset(out.data(), 0xCD, outSize);
            (level.rows.*row.member)(in.data() + srcOffset, out.data() + dstOffset, width);
            Bytes expected(outSize, 0xCD);
            row.reference(input.data() + srcOffset, expected.data() + dstOffset, width);
            ASSERT_EQ(out.Contents(), expected);
            ASSERT_EQ(in.Contents(), input);
          }
        }
      }
    }
  }
}

TEST(PixelRowsTest, CombiningRowsMatchTheReference) {
  for (const Level& level : Levels()) {
    for (int op = 0; op < kCombineOperatorCount; ++op) {
      for (int32_t count : Widths()) {
        for (int srcOffset = 0; srcOffset < 4; ++srcOffset) {
          for (bool backward : {false, true}) {
            SCOPED_TRACE(testing::Message() << CpuLevelName(level.level) << " op " << op << " count " << count
                                            << " offset " << srcOffset << (backward ? " backward" : " forward"));
            const size_t n = static_cast<size_t>(count);
            const Bytes a = Random(n + srcOffset, count * 31 + op), b = Random(n + 1, count * 17 + srcOffset);
            GuardedBytes src(n + srcOffset), dst(n + 1);
            std::memcpy(src.data(), a.data(), a.size());
            std::memcpy(dst.data(), b.data(), b.size());
            const CombineRowFunction fn = backward ? level.rows.combineBackward[op] : level.rows.combineForward[op];
            fn(src.data() + srcOffset, dst.data() + 1, n);
            Bytes expected = b;
            (backward ? kCombineBackwardRef : kCombineForwardRef)[op](a.data() + srcOffset, expected.data() + 1, n);
            ASSERT_EQ(dst.Contents(), expected);
            ASSERT_EQ(src.Contents(), a);
          }
        }
      }
    }
  }
}

// Every (source, destination) byte pair through every operator in one run of 65536
// bytes: the rounding of multiply and screen at 0, 255 and everything between.
TEST(PixelRowsTest, CombiningRowsCoverEveryBytePair) {
  Bytes src(65536), dst(65536);
  for (size_t i = 0; i < src.size(); ++i) {
    src[i] = static_cast<uint8_t>(i >> 8);
    dst[i] = static_cast<uint8_t>(i);
  }
  for (const Level& level : Levels()) {
    for (int op = 0; op < kCombineOperatorCount; ++op) {
      for (bool backward : {false, true}) {
        SCOPED_TRACE(testing::Message() << CpuLevelName(level.level) << " op " << op << (backward ? " backward" : " forward"));
        Bytes out = dst;
        (backward ? level.rows.combineBackward : level.rows.combineForward)[op](src.data(), out.data(), out.size());
        for (size_t i = 0; i < out.size(); ++i) {
          ASSERT_EQ(out[i], static_cast<uint8_t>(kCombineOperators[op](src[i], dst[i]))) << "a " << (i >> 8) << " b " << (i & 255);
        }
      }
    }
  }
}

// In one buffer: a forward row with the destination below the source and a backward
// row with it above give the result of combining from an untouched copy of the source.
TEST(PixelRowsTest, CombiningRowsOverlapInTheirDirection) {
  const size_t n = 300;
  for (const Level& level : Levels()) {
    for (int op = 0; op < kCombineOperatorCount; ++op) {
      for (size_t distance : {1u, 2u, 3u, 4u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 127u, 128u, 129u}) {
        for (bool backward : {false, true}) {
          SCOPED_TRACE(testing::Message() << CpuLevelName(level.level) << " op " << op << " distance " << distance
                                          << (backward ? " backward" : " forward"));
          const Bytes initial = Random(n + distance, static_cast<uint32_t>(op * 100 + distance));
          Bytes memory = initial;
          const size_t srcAt = backward ? 0 : distance, dstAt = backward ? distance : 0;
          const CombineRowFunction fn = backward ? level.rows.combineBackward[op] : level.rows.combineForward[op];
          fn(memory.data() + srcAt, memory.data() + dstAt, n);
          Bytes expected = initial;
          for (size_t i = 0; i < n; ++i) {
            expected[dstAt + i] = static_cast<uint8_t>(kCombineOperators[op](initial[srcAt + i], initial[dstAt + i]));
          }
          ASSERT_EQ(memory, expected);
        }
      }
    }
  }
}

// The rectangle kernels over one surface: every shift gives what the reference rows
// give, and what copying from an untouched duplicate gives.
TEST(PixelRectsTest, ShiftedWithinOneSurface) {
  const int32_t width = 45, height = 7, bpp = 4, rowBytes = width * bpp + 12;
  const Bytes initial = Random(static_cast<size_t>(rowBytes) * height, 99);
  for (const Level& level : Levels()) {
    for (int op = -1; op < kCombineOperatorCount; ++op) {
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {5, 2}, {-3, -2}, {2, -1}, {-2, 1}}) {
        SCOPED_TRACE(testing::Message() << CpuLevelName(level.level) << " op " << op << " shift " << dx << ", " << dy);
        const int32_t w = width - (dx < 0 ? -dx : dx), h = height - (dy < 0 ? -dy : dy);
        const int32_t sx = dx < 0 ? -dx : 0, sy = dy < 0 ? -dy : 0, tx = dx > 0 ? dx : 0, ty = dy > 0 ? dy : 0;
        Bytes memory = initial, duplicate = initial, viaDuplicate = initial;
        const SurfacePixels self{memory.data(), rowBytes}, source{duplicate.data(), rowBytes},
            target{viaDuplicate.data(), rowBytes};
        if (op < 0) {
          CopyRows(self, tx, ty, self, sx, sy, w, h, bpp);
          CopyRows(target, tx, ty, source, sx, sy, w, h, bpp);
        } else {
          CombineRows(self, tx, ty, self, sx, sy, w, h, bpp, op, level.rows);
          CombineRows(target, tx, ty, source, sx, sy, w, h, bpp, op, kPixelRowKernelsRef);
        }
        ASSERT_EQ(memory, viaDuplicate);
      }
    }
  }
}

}  // namespace
