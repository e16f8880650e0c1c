// The CRC engines: every folding and table tier the processor runs against the
// byte-at-a-time reference steps, for all three engines. The expected register after
// every prefix of the data is carried along one byte at a time, so each length costs
// the reference one step. Lengths 0 to 600 at every start alignment modulo 16 after a
// not-present page, 0 to 1 KiB ending at one (where the alignment moves with the
// length), every width of the variable CRC, registers handed from one call to the next,
// and long inputs.
#include <initializer_list>

#include "checksums/kernels/crc_engines.h"
#include "checksums/kernels/crc_tiers.h"
#include "checksums/kernels/crc_vantor_tables.h"
#include "tests/baremetal/checks.h"
#include "tests/baremetal/guarded_bytes.h"
#include "tests/baremetal/kernel_checks.h"
#include "tests/baremetal/random_bytes.h"

namespace {

constexpr int32_t kMaxLength = 1024;
constexpr int32_t kAlignedLength = 600;  // at each start alignment
constexpr int32_t kWidths[] = {16, 17, 32, 33, 63, 64};
constexpr int kWidthCount = sizeof(kWidths) / sizeof(kWidths[0]);
constexpr int32_t kAllWidthsLength = 300;  // every width is checked up to this length
constexpr int32_t kLongLengths[] = {4096 + 5, 65536 + 64 + 15, 200000};

struct Tier {
  CrcKernels kernels;
  Tally* tally;
};

// The distinct path sets the processor runs, lowest first. The 256-bit folding is for
// processors with VPCLMULQDQ but no AVX-512; one is made to look like such a processor.
int CrcTiers(Tier* tiers) {
  const CpuFeatures& detected = DetectedCpuFeatures();
  CpuFeatures wideMultiplierOnly = CapCpuFeatures(detected, CpuLevel::Avx2);
  wideMultiplierOnly.vpclmul = detected.vpclmul;
  const CpuFeatures candidates[] = {CapCpuFeatures(detected, CpuLevel::Scalar),
                                    CapCpuFeatures(detected, CpuLevel::Sse41Pclmul),
                                    CapCpuFeatures(detected, CpuLevel::Avx2), wideMultiplierOnly, detected};
  int count = 0;
  for (const CpuFeatures& f : candidates) {
    const CrcKernels k = SelectCrcKernels(f);
    bool seen = false;
    for (int i = 0; i < count; ++i) seen |= SameText(tiers[i].kernels.name, k.name);
    if (!seen) tiers[count++] = {k, &NewTally("crc", k.name)};
  }
  return count;
}

// The results expected for each prefix of the data: the fixed widths to 1 KiB, every
// width to kAllWidthsLength.
struct Expected {
  uint16_t ccitt[kMaxLength + 1];
  uint32_t crc32[kMaxLength + 1];
  uint64_t vantor[kWidthCount][kMaxLength + 1];
  uint64_t anyWidth[65][kAllWidthsLength + 1];

  void Compute(const uint8_t* p) {
    uint16_t c = 0;
    uint32_t r = ~0u;
    for (int32_t n = 0; n <= kMaxLength; ++n) {
      ccitt[n] = c;
      crc32[n] = ~r;
      c = CrcCcittUpdateRef(c, p + n, 1);
      r = Crc32UpdateRef(r, p + n, 1);
    }
    for (int w = 0; w < kWidthCount; ++w) Chain(kWidths[w], p, vantor[w], kMaxLength);
    for (int32_t width = kVantorMinWidth; width <= kVantorMaxWidth; ++width) {
      Chain(width, p, anyWidth[width], kAllWidthsLength);
    }
  }
  static void Chain(int32_t width, const uint8_t* p, uint64_t* out, int32_t most) {
    const VantorTables& t = VantorTablesFor(width);
    uint64_t v = t.init;
    for (int32_t n = 0; n <= most; ++n) {
      out[n] = v;
      v = CrcVantorUpdateRef(t, v, p + n, 1);
    }
  }
};

void CheckLength(const CrcKernels& k, Tally& t, const uint8_t* p, const Expected& e, int32_t n, int where) {
  EXPECT_SAME(t, CrcCcittWith(k, p, n), e.ccitt[n], "ccitt length %d at %d", n, where);
  EXPECT_SAME(t, Crc32With(k, p, n), e.crc32[n], "crc32 length %d at %d", n, where);
  for (int w = 0; w < kWidthCount; ++w) {
    EXPECT_SAME(t, CrcVantorWith(k, kWidths[w], p, n), e.vantor[w][n], "width %d length %d at %d", kWidths[w],
                n, where);
  }
}

}  // namespace

void RunCrcChecks() {
  Tier tiers[5];
  const int tierCount = CrcTiers(tiers);
  Tally& reference = NewTally("crc", "reference");
  const size_t dataSize = 200000 + 64;
  auto* data = static_cast<uint8_t*>(TakeMemory(dataSize));
  Random(1).Fill(data, dataSize);
  auto* expected = static_cast<Expected*>(TakeMemory(sizeof(Expected)));
  GuardedBytes guarded(kMaxLength + 64);

  RunChecks(reference, [&] {
    // The reference paths against the engines' check values, and the prefix chains
    // against the reference entry points.
    static constexpr uint8_t kCheck[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_SAME(reference, CrcCcittRef(kCheck, 9), 0x31C3, "ccitt check");
    EXPECT_SAME(reference, Crc32Ref(kCheck, 9), 0xCBF43926u, "crc32 check");
    EXPECT_SAME(reference, CrcVantorRef(17, kCheck, 9), 0x1B1C0, "width 17 check");
    EXPECT_SAME(reference, CrcVantorRef(63, kCheck, 9), 0x1BF2F241FA4F0721ull, "width 63 check");
    EXPECT_SAME(reference, CrcVantorRef(64, kCheck, 9), 0x1B439313DCFB70C0ull, "width 64 check");
    expected->Compute(data);
    for (int32_t n : {0, 1, 100, kAllWidthsLength, kMaxLength}) {
      EXPECT_SAME(reference, CrcCcittRef(data, n), expected->ccitt[n], "ccitt chain %d", n);
      EXPECT_SAME(reference, Crc32Ref(data, n), expected->crc32[n], "crc32 chain %d", n);
      EXPECT_SAME(reference, CrcVantorRef(33, data, n), expected->vantor[3][n], "width 33 chain %d", n);
    }
  });

  for (int i = 0; i < tierCount; ++i) {
    const CrcKernels& k = tiers[i].kernels;
    Tally& t = *tiers[i].tally;
    RunChecks(t, [&] {
      // Every start alignment modulo 16 after the guard page, to kAlignedLength bytes. The
      // table path has no vectors to misalign: the lengths ending at the guard page (the
      // alignment moving with the length) are enough for it.
      for (int align = 0; align < 16; ++align) {
        if (SameText(k.name, kCrcKernelsScalar.name)) break;
        uint8_t* p = guarded.StartingAtGuard() + align;
        memcpy(p, data, kAlignedLength);
        for (int32_t n = 0; n <= kAlignedLength; ++n) {
          NoteCase("length %lld at alignment %lld", n, align);
          CheckLength(k, t, p, *expected, n, align);
        }
      }
      for (int32_t n = 0; n <= kMaxLength; ++n) {
        uint8_t* p = guarded.EndingAtGuard(n);
        memcpy(p, data, n);
        NoteCase("length %lld ending at a guard page", n);
        CheckLength(k, t, p, *expected, n, -1);
      }
      // Every width of the variable CRC, the alignment moving with the length.
      for (int32_t width = kVantorMinWidth; width <= kVantorMaxWidth; ++width) {
        for (int32_t n = 0; n <= kAllWidthsLength; ++n) {
          uint8_t* p = guarded.StartingAtGuard() + (n & 15);
          memcpy(p, data, n);
          NoteCase("width %lld length %lld", width, n);
          EXPECT_SAME(t, CrcVantorWith(k, width, p, n), expected->anyWidth[width][n], "width %d length %d",
                      width, n);
        }
      }
      // A message split anywhere and run in two calls gives the one-call register: the
      // folding paths, long and short, continue from registers other than the initial
      // values.
      for (int32_t split : {1, 2, 7, 63, 64, 100, 333, 1000, 1009, 1013, 1019, 1021, 1023}) {
        const int32_t n = kMaxLength;
        NoteCase("split at %lld", split);
        EXPECT_SAME(t, k.ccitt(k.ccitt(0, data, split), data + split, n - split), expected->ccitt[n], "ccitt split %d",
                    split);
        EXPECT_SAME(t, ~k.crc32(k.crc32(~0u, data, split), data + split, n - split), expected->crc32[n],
                    "crc32 split %d", split);
        for (int w = 0; w < kWidthCount; ++w) {
          const VantorTables& vt = VantorTablesFor(kWidths[w]);
          EXPECT_SAME(t, k.vantor(vt, k.vantor(vt, vt.init, data, split), data + split, n - split),
                      expected->vantor[w][n], "width %d split %d", kWidths[w], split);
        }
      }
    });
  }

  // Long inputs: the reference once per length, every tier against it.
  for (int32_t n : kLongLengths) {
    for (int32_t align : {0, 3, 13}) {
      const uint8_t* p = data + align;
      const uint16_t c = CrcCcittRef(p, n);
      const uint32_t r = Crc32Ref(p, n);
      const uint64_t v64 = CrcVantorRef(64, p, n), v29 = CrcVantorRef(29, p, n);
      for (int i = 0; i < tierCount; ++i) {
        const CrcKernels& k = tiers[i].kernels;
        Tally& t = *tiers[i].tally;
        RunChecks(t, [&] {
          NoteCase("long input of %lld at %lld", n, align);
          EXPECT_SAME(t, CrcCcittWith(k, p, n), c, "ccitt long %d at %d", n, align);
          EXPECT_SAME(t, Crc32With(k, p, n), r, "crc32 long %d at %d", n, align);
          EXPECT_SAME(t, CrcVantorWith(k, 64, p, n), v64, "width 64 long %d at %d", n, align);
          EXPECT_SAME(t, CrcVantorWith(k, 29, p, n), v29, "width 29 long %d at %d", n, align);
        });
      }
    }
  }
}
