// The CRC engines without the host: the generated tables, the reference paths against
// their check values and a bitwise model, and every fast path the machine can run
// (each dispatch level forced in turn) against the reference paths over every length
// up to 1 KiB at every start alignment, every width, long inputs, and registers handed
// from one call to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "checksums/kernels/crc_engines.h"
#include "checksums/kernels/crc_tiers.h"
#include "checksums/kernels/crc_tables.h"
#include "tests/checksums/crc_model.h"
#include "tests/support/guarded_bytes.h"

namespace {

constexpr uint8_t kCheck[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// The distinct path sets this machine can run, lowest tier first. The 256-bit folding
// is for CPUs with VPCLMULQDQ but no AVX-512; this one is made to look like such a CPU.
std::vector<CrcKernels> KernelsToTest() {
  const CpuFeatures& detected = DetectedCpuFeatures();
  CpuFeatures wideMultiplierOnly = CapCpuFeatures(detected, CpuLevel::Avx2);
  wideMultiplierOnly.vpclmul = detected.vpclmul;
  std::vector<CpuFeatures> candidates;
  for (CpuLevel level : {CpuLevel::Scalar, CpuLevel::Sse2, CpuLevel::Ssse3, CpuLevel::Sse41Pclmul, CpuLevel::Avx2}) {
    candidates.push_back(CapCpuFeatures(detected, level));
  }
  candidates.push_back(wideMultiplierOnly);
  candidates.push_back(detected);
  std::vector<CrcKernels> out;
  for (const CpuFeatures& f : candidates) {
    const CrcKernels k = SelectCrcKernels(f);
    if (out.empty() || std::string(out.back().name) != k.name) out.push_back(k);
  }
  return out;
}

TEST(CrcTables, KnownEntries) {
  EXPECT_EQ(CrcCcittTable[0], 0x0000);
  EXPECT_EQ(CrcCcittTable[1], 0x1021);
  EXPECT_EQ(CrcCcittTable[2], 0x2042);
  EXPECT_EQ(CrcCcittTable[3], 0x3063);
  EXPECT_EQ(CrcCcittTable[255], 0x1EF0);
  EXPECT_EQ(Crc32Table[0], 0u);
  EXPECT_EQ(Crc32Table[1], 0x77073096u);
  EXPECT_EQ(Crc32Table[255], 0x2D02EF8Du);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(CrcCcittSliceTables[0][i], CrcCcittTable[i]);
    EXPECT_EQ(Crc32SliceTables[0][i], Crc32Table[i]);
  }
}

TEST(CrcReference, CheckAndEmptyValues) {
  EXPECT_EQ(CrcCcittRef(kCheck, 9), 0x31C3);
  EXPECT_EQ(Crc32Ref(kCheck, 9), 0xCBF43926u);
  for (int32_t length : {0, -1, -5}) {
    EXPECT_EQ(CrcCcittRef(nullptr, length), 0);
    EXPECT_EQ(Crc32Ref(nullptr, length), 0u);
  }
  for (const crc_model::VantorCheck& c : crc_model::kVantorChecks) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(CrcVantorRef(c.width, kCheck, 9), c.check);
    EXPECT_EQ(CrcVantorRef(c.width, nullptr, 0), c.empty);
    EXPECT_EQ(CrcVantorRef(c.width, nullptr, -5), c.empty);
  }
  const uint8_t x80 = 0x80, xff = 0xFF;
  EXPECT_EQ(CrcVantorRef(16, &x80, 1), 0x6FE4u);
  EXPECT_EQ(CrcVantorRef(16, &xff, 1), 0x6F9Bu);
  EXPECT_EQ(CrcVantorRef(32, &x80, 1), 0xD7645D8Cu);
  EXPECT_EQ(CrcVantorRef(64, &xff, 1), 0xE5F3818C86CB7E21u);
}

// The reference paths agree with the bitwise model for every width, no result has a
// bit at or above its width, and alternating widths (one shared table) stay right.
TEST(CrcReference, AgreesWithTheBitwiseModel) {
  const std::vector<uint8_t> data = RandomBytes(300, 1);
  for (size_t n : {1, 2, 3, 8, 17, 64, 300}) {
    EXPECT_EQ(CrcCcittRef(data.data(), static_cast<int32_t>(n)), crc_model::Ccitt(data.data(), n));
    EXPECT_EQ(Crc32Ref(data.data(), static_cast<int32_t>(n)), crc_model::Crc32(data.data(), n));
  }
  for (int32_t width = kVantorMinWidth; width <= kVantorMaxWidth; ++width) {
    for (size_t n : {1, 9, 300}) {
      const uint64_t r = CrcVantorRef(width, data.data(), static_cast<int32_t>(n));
      EXPECT_EQ(r, crc_model::Vantor(width, data.data(), n)) << width << " " << n;
      EXPECT_EQ(r & ~VantorMask(width), 0u) << width;
    }
  }
  for (int32_t width : {32, 64, 32, 16, 64, 17, 17, 63}) {
    EXPECT_EQ(CrcVantorRef(width, data.data(), 40), crc_model::Vantor(width, data.data(), 40)) << width;
  }
}

TEST(CrcEngines, WidthsOutsideTheRangeGiveZero) {
  const CrcKernels& active = ActiveCrcKernels();
  for (int32_t width : {INT32_MIN, -1, 0, 8, 15, 65, 1000, INT32_MAX}) {
    EXPECT_EQ(CrcVantorRef(width, kCheck, 9), 0u) << width;
    EXPECT_EQ(CrcVantor(width, kCheck, 9), 0u) << width;
    EXPECT_EQ(CrcVantorWith(active, width, kCheck, 9), 0u) << width;
  }
  EXPECT_EQ(CrcVantorRef(24, kCheck, 9), 0xDA8804u);  // the shared table still holds
}

TEST(CrcDispatch, PicksByFeatures) {
  CpuFeatures none;
  EXPECT_STREQ(SelectCrcKernels(none).name, "scalar");
  CpuFeatures pclmulOnly;
  pclmulOnly.pclmul = true;  // without SSE4.1 and SSSE3 it is not enough
  EXPECT_STREQ(SelectCrcKernels(pclmulOnly).name, "scalar");
  CpuFeatures sse41 = pclmulOnly;
  sse41.sse2 = sse41.ssse3 = sse41.sse41 = true;
  EXPECT_STREQ(SelectCrcKernels(sse41).name, "pclmul");
  CpuFeatures avx512 = sse41;
  avx512.avx = avx512.avx2 = avx512.avx512f = avx512.avx512bw = avx512.avx512vl = avx512.vpclmul = true;
  EXPECT_STREQ(SelectCrcKernels(avx512).name, "vpclmul_avx512");
  avx512.sse41 = false;  // the wide paths end with 128-bit code
  EXPECT_STREQ(SelectCrcKernels(avx512).name, "scalar");
  avx512.sse41 = true;
  avx512.vpclmul = false;
  EXPECT_STREQ(SelectCrcKernels(avx512).name, "pclmul");
  CpuFeatures avx2 = sse41;
  avx2.avx = avx2.avx2 = avx2.vpclmul = true;
  EXPECT_STREQ(SelectCrcKernels(avx2).name, "vpclmul_avx2");
  avx2.avx2 = false;
  EXPECT_STREQ(SelectCrcKernels(avx2).name, "pclmul");
}

// Every path against the reference: all lengths 0..1024 at all start alignments 0..15.
TEST(CrcPaths, EveryLengthAndAlignment) {
  const std::vector<uint8_t> data = RandomBytes(1024 + 16, 2);
  for (const CrcKernels& k : KernelsToTest()) {
    SCOPED_TRACE(k.name);
    for (int32_t align = 0; align < 16; ++align) {
      for (int32_t n = 0; n <= 1024; ++n) {
        const uint8_t* p = data.data() + align;
        ASSERT_EQ(CrcCcittWith(k, p, n), CrcCcittRef(p, n)) << "ccitt " << n << " at " << align;
        ASSERT_EQ(Crc32With(k, p, n), Crc32Ref(p, n)) << "crc32 " << n << " at " << align;
      }
    }
    for (int32_t width : {16, 17, 32, 33, 63, 64}) {
      for (int32_t align = 0; align < 16; ++align) {
        for (int32_t n = 0; n <= 1024; ++n) {
          const uint8_t* p = data.data() + align;
          ASSERT_EQ(CrcVantorWith(k, width, p, n), CrcVantorRef(width, p, n))
              << "width " << width << ", " << n << " at " << align;
        }
      }
    }
  }
}

// Every path next to inaccessible pages: every length to 600 bytes at each start
// alignment modulo 16, starting just after a guard page and ending just before one, so
// a load that strays outside the bytes (a short input's gathering, an overlapping tail)
// faults.
TEST(CrcPaths, EveryLengthAtGuardPages) {
  constexpr int32_t kMost = 600;
  const std::vector<uint8_t> data = RandomBytes(kMost, 6);
  GuardedBytes after(kMost + 16, GuardedBytes::Guard::Before);
  GuardedBytes before(kMost + 16, GuardedBytes::Guard::After);
  for (const CrcKernels& k : KernelsToTest()) {
    SCOPED_TRACE(k.name);
    for (int32_t align = 0; align < 16; ++align) {
      for (int32_t n = 0; n <= kMost; ++n) {
        for (uint8_t* p : {after.data() + align, before.Against(static_cast<size_t>(n + align))}) {
          std::copy(data.begin(), data.begin() + n, p);
          ASSERT_EQ(CrcCcittWith(k, p, n), CrcCcittRef(p, n)) << "ccitt " << n << " at " << align;
          ASSERT_EQ(Crc32With(k, p, n), Crc32Ref(p, n)) << "crc32 " << n << " at " << align;
          for (int32_t width : {16, 33, 64}) {
            ASSERT_EQ(CrcVantorWith(k, width, p, n), CrcVantorRef(width, p, n)) << width << ": " << n << " at " << align;
          }
        }
      }
    }
  }
}

// Every width 16..64, every length to 1 KiB (the alignment moving with the length).
TEST(CrcPaths, EveryWidth) {
  const std::vector<uint8_t> data = RandomBytes(1024 + 16, 3);
  for (const CrcKernels& k : KernelsToTest()) {
    SCOPED_TRACE(k.name);
    for (int32_t width = kVantorMinWidth; width <= kVantorMaxWidth; ++width) {
      for (int32_t n = 0; n <= 1024; ++n) {
        const uint8_t* p = data.data() + n % 16;
        ASSERT_EQ(CrcVantorWith(k, width, p, n), CrcVantorRef(width, p, n)) << "width " << width << ", " << n;
      }
    }
  }
}

TEST(CrcPaths, LongInputs) {
  const std::vector<uint8_t> data = RandomBytes((3 << 20) + 64, 4);
  for (const CrcKernels& k : KernelsToTest()) {
    SCOPED_TRACE(k.name);
    for (int32_t n : {4096 + 5, 65536 + 64 + 15, 1 << 20, 3 << 20}) {
      for (int32_t align : {0, 3, 8, 13}) {
        const uint8_t* p = data.data() + align;
        EXPECT_EQ(CrcCcittWith(k, p, n), CrcCcittRef(p, n)) << n << " at " << align;
        EXPECT_EQ(Crc32With(k, p, n), Crc32Ref(p, n)) << n << " at " << align;
        for (int32_t width : {16, 29, 64}) {
          EXPECT_EQ(CrcVantorWith(k, width, p, n), CrcVantorRef(width, p, n)) << width << ": " << n << " at " << align;
        }
      }
    }
  }
}

// The paths continue from any register: a message split anywhere and run in two calls
// gives the one-call result. This reaches the folding paths, long and short, with
// registers other than the engines' initial values.
TEST(CrcPaths, RegistersCarryAcrossCalls) {
  const std::vector<uint8_t> data = RandomBytes(3000, 5);
  const uint8_t* p = data.data();
  const size_t n = data.size();
  for (const CrcKernels& k : KernelsToTest()) {
    SCOPED_TRACE(k.name);
    // The second call short too (n - 1 .. n - 31): the short paths from any register.
    for (size_t split : {size_t{1}, size_t{2}, size_t{7}, size_t{63}, size_t{64}, size_t{100}, size_t{1000}, n - 70,
                         n - 31, n - 16, n - 15, n - 8, n - 5, n - 3, n - 1}) {
      SCOPED_TRACE(split);
      EXPECT_EQ(k.ccitt(k.ccitt(0, p, split), p + split, n - split), CrcCcittUpdateRef(0, p, n));
      EXPECT_EQ(k.crc32(k.crc32(~0u, p, split), p + split, n - split), Crc32UpdateRef(~0u, p, n));
      for (int32_t width : {16, 41, 64}) {
        const VantorTables& t = VantorTablesFor(width);
        EXPECT_EQ(k.vantor(t, k.vantor(t, t.init, p, split), p + split, n - split), CrcVantorUpdateRef(t, t.init, p, n))
            << width;
      }
    }
  }
}

}  // namespace
