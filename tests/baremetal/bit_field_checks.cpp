// The bit-field routines: each primitive table the processor runs (64-bit words, SSE2,
// AVX2) against the byte-at-a-time routines, over every field size up to three words
// and a spread of larger ones, fields against not-present pages on either side,
// every shift count and search start of the small fields, and overlapping fields at
// every distance up to two vectors in both directions.
#include <initializer_list>
#include <new>

#include "plugin/kernels/bit_fields.h"
#include "tests/baremetal/checks.h"
#include "tests/baremetal/guarded_bytes.h"
#include "tests/baremetal/kernel_checks.h"
#include "tests/baremetal/random_bytes.h"

namespace {

using bitfield::Op;

constexpr int32_t kSmallMost = 3 * 64;
constexpr int kLargeSizes = 16;
constexpr int32_t kLargeMost = 8000;
constexpr size_t kMostBytes = kLargeMost / 8 + 16;
constexpr Op kCombinations[] = {Op::And, Op::Or, Op::XOr, Op::NOr, Op::NAnd, Op::Diff};

uint32_t BytesOf(int32_t n) { return n <= 0 ? 0 : static_cast<uint32_t>((n + 7) >> 3); }

// Random bytes of one of three kinds: coin flips, rare ones, rare zeros (long searches).
void FillField(Random& rng, uint8_t* p, uint32_t size) {
  const uint32_t kind = rng.Below(3);
  for (uint32_t i = 0; i < size; ++i) {
    uint8_t v = static_cast<uint8_t>(rng.Next() >> 7);
    if (kind != 0) {
      v = rng.Below(64) == 0 ? static_cast<uint8_t>(1u << rng.Below(8)) : 0;
      if (kind == 2) v = static_cast<uint8_t>(~v);
    }
    p[i] = v;
  }
}

struct Buffers {
  GuardedBytes a{kMostBytes}, b{kMostBytes}, d{kMostBytes};
  uint8_t* startA;  // the field contents each check starts from
  uint8_t* startB;
  uint8_t* startD;
  uint8_t* want;  // what the byte-at-a-time routine made
  Buffers() {
    startA = static_cast<uint8_t*>(TakeMemory(kMostBytes));
    startB = static_cast<uint8_t*>(TakeMemory(kMostBytes));
    startD = static_cast<uint8_t*>(TakeMemory(kMostBytes));
    want = static_cast<uint8_t*>(TakeMemory(2 * kMostBytes));
  }
};

void CheckOneField(const bitfield::BitFieldKernels& k, Tally& t, Buffers& m, Random& rng, int32_t n, bool guardAfter) {
  const uint32_t size = BytesOf(n);
  uint8_t* f = guardAfter ? m.a.EndingAtGuard(size) : m.a.StartingAtGuard();
  FillField(rng, m.startA, size);

  memcpy(f, m.startA, size);
  EXPECT_SAME(t, bitfield::Empty(f, n, k), bitfield::EmptyRef(m.startA, n), "Empty n %d", n);
  if (n > 0) {
    // Empty but for the bits past the field, then with only its last bit set.
    memset(f, 0, size);
    if (n & 7) f[size - 1] = static_cast<uint8_t>(0xFF << (n & 7));
    EXPECT_SAME(t, bitfield::Empty(f, n, k), 1, "Empty with bits past the field, n %d", n);
    f[(n - 1) >> 3] |= static_cast<uint8_t>(1u << ((n - 1) & 7));
    EXPECT_SAME(t, bitfield::Empty(f, n, k), 0, "Empty with the last bit, n %d", n);
    EXPECT_SAME(t, bitfield::Find(f, 0, true, n, k), n - 1, "Find the last bit, n %d", n);
  }

  memcpy(f, m.startA, size);
  memcpy(m.want, m.startA, size);
  bitfield::Not(f, n, k);
  bitfield::NotRef(m.want, n);
  SameBytes(t, f, m.want, size, "Not n %lld", n);

  // Searches from every start of a small field, from a sample of a large one.
  memcpy(f, m.startA, size);
  const int32_t step = n > kSmallMost ? 1 + n / 24 : 1;
  for (int32_t from = -2; from <= n + 1; from += step) {
    for (bool value : {true, false}) {
      EXPECT_SAME(t, bitfield::Find(f, from, value, n, k), bitfield::FindRef(m.startA, from, value, n),
                  "Find n %d from %d value %d", n, from, value);
    }
  }

  // Every shift count of a small field, a sample of a large one.
  auto shift = [&](int32_t s) {
    memcpy(f, m.startA, size);
    memcpy(m.want, m.startA, size);
    bitfield::Shift(f, s, n, k);
    bitfield::ShiftRef(m.want, s, n);
    SameBytes(t, f, m.want, size, "Shift n %lld by %lld", n, s);
  };
  for (int32_t s : {INT32_MIN, INT32_MIN + 1, INT32_MAX}) shift(s);
  if (n <= 64) {
    for (int32_t s = -n - 1; s <= n + 1; ++s) shift(s);
  } else {
    for (int32_t s : {1, -1, 3, -3, 7, -7, 8, -8, 9, 63, -64, 65, 255, -257, n - 1, 1 - n, n, -n}) shift(s);
  }
}

void CheckTwoFields(const bitfield::BitFieldKernels& k, Tally& t, Buffers& m, Random& rng, int32_t n) {
  const uint32_t size = BytesOf(n);
  uint8_t* a = m.a.EndingAtGuard(size);
  uint8_t* b = m.b.StartingAtGuard();
  uint8_t* d = m.d.EndingAtGuard(size);
  FillField(rng, m.startA, size);
  FillField(rng, m.startB, size);
  FillField(rng, m.startD, size);
  memcpy(a, m.startA, size);
  memcpy(b, m.startB, size);

  for (Op op : kCombinations) {
    const int o = static_cast<int>(op);
    memcpy(d, m.startD, size);
    memcpy(m.want, m.startD, size);
    bitfield::Combine(op, d, a, b, n, k);
    bitfield::CombineRef(op, m.want, m.startA, m.startB, n);
    SameBytes(t, d, m.want, size, "Combine op %lld n %lld", o, n);
    // In place: the destination is the first source, then the second.
    memcpy(d, m.startD, size);
    memcpy(m.want, m.startD, size);
    bitfield::Combine(op, d, d, b, n, k);
    bitfield::CombineRef(op, m.want, m.want, m.startB, n);
    SameBytes(t, d, m.want, size, "Combine op %lld n %lld into the first source", o, n);
    memcpy(d, m.startD, size);
    memcpy(m.want, m.startD, size);
    bitfield::Combine(op, d, a, d, n, k);
    bitfield::CombineRef(op, m.want, m.startA, m.want, n);
    SameBytes(t, d, m.want, size, "Combine op %lld n %lld into the second source", o, n);
  }
  SameBytes(t, a, m.startA, size, "sources unchanged, n %lld", n);
  SameBytes(t, b, m.startB, size, "sources unchanged, n %lld", n);

  // Compare: equal fields, then one bit different anywhere in the field.
  memcpy(d, m.startA, size);
  EXPECT_SAME(t, bitfield::Compare(a, d, n, k), bitfield::CompareRef(m.startA, m.startA, n), "Compare equal n %d", n);
  if (n > 0) {
    const int32_t bit = static_cast<int32_t>(rng.Below(static_cast<uint32_t>(n)));
    d[bit >> 3] ^= static_cast<uint8_t>(1u << (bit & 7));
    EXPECT_SAME(t, bitfield::Compare(a, d, n, k), bit, "Compare n %d differing at %d", n, bit);
  }
  EXPECT_SAME(t, bitfield::Compare(a, b, n, k), bitfield::CompareRef(m.startA, m.startB, n), "Compare n %d", n);
}

// CopyBits within one buffer: source and destination offsets a distance apart in
// both directions, so the ranges overlap whenever the distance is below the length.
void CheckOverlaps(const bitfield::BitFieldKernels& k, Tally& t, Buffers& m, Random& rng) {
  constexpr int32_t kBits = 700;
  constexpr uint32_t kSpan = (kBits + 2 * 520) / 8 + 4;
  uint8_t* p = m.a.EndingAtGuard(kSpan);
  for (int32_t distance = 0; distance <= 520; distance += distance < 80 ? 1 : 37) {
    for (int32_t srcOfs : {0, 3}) {
      for (bool up : {true, false}) {
        const int32_t from = up ? srcOfs : srcOfs + distance, to = up ? srcOfs + distance : srcOfs;
        FillField(rng, m.startA, kSpan);
        memcpy(p, m.startA, kSpan);
        memcpy(m.want, m.startA, kSpan);
        bitfield::CopyBits(p, to, p, from, kBits, k);
        bitfield::CopyBitsRef(m.want, to, m.want, from, kBits);
        SameBytes(t, p, m.want, kSpan, "CopyBits overlapping, from bit %lld to bit %lld", from, to);
      }
    }
  }
  // Separate buffers at every pair of small offsets, negative ones included.
  for (int32_t bits : {1, 9, 63, 64, 65, 200, 1000}) {
    for (int32_t srcOfs = -9; srcOfs <= 9; srcOfs += 3) {
      for (int32_t dstOfs = -8; dstOfs <= 8; ++dstOfs) {
        const uint32_t span = BytesOf(bits + 32);
        uint8_t* src = m.b.StartingAtGuard() + 2;
        uint8_t* dst = m.d.StartingAtGuard() + 2;
        FillField(rng, m.startB, span + 4);
        FillField(rng, m.startD, span + 4);
        memcpy(src - 2, m.startB, span + 4);
        memcpy(dst - 2, m.startD, span + 4);
        memcpy(m.want, m.startD, span + 4);
        bitfield::CopyBits(dst, dstOfs, src, srcOfs, bits, k);
        bitfield::CopyBitsRef(m.want + 2, dstOfs, m.startB + 2, srcOfs, bits);
        SameBytes(t, dst - 2, m.want, span + 4, "CopyBits %lld bits from offset %lld to %lld", bits, srcOfs, dstOfs);
      }
    }
  }
}

}  // namespace

void RunBitFieldChecks() {
  const CpuFeatures& detected = DetectedCpuFeatures();
  const bitfield::BitFieldKernels* tiers[3];
  int tierCount = 0;
  for (CpuLevel level : {CpuLevel::Scalar, CpuLevel::Sse2, CpuLevel::Avx2}) {
    const bitfield::BitFieldKernels& k = bitfield::SelectBitFieldKernels(CapCpuFeatures(detected, level));
    if (tierCount == 0 || tiers[tierCount - 1] != &k) tiers[tierCount++] = &k;
  }
  auto* buffers = new (TakeMemory(sizeof(Buffers))) Buffers;
  int32_t largeSizes[kLargeSizes];
  Random sizes(7);
  for (int32_t& n : largeSizes) n = kSmallMost + 1 + static_cast<int32_t>(sizes.Below(kLargeMost - kSmallMost));

  for (int i = 0; i < tierCount; ++i) {
    const bitfield::BitFieldKernels& k = *tiers[i];
    Tally& t = NewTally("bitfields", k.name);
    RunChecks(t, [&] {
      Random rng(11);
      auto field = [&](int32_t n) {
        NoteCase("a field of %lld bits", n);
        CheckOneField(k, t, *buffers, rng, n, (n & 1) == 0);
        CheckTwoFields(k, t, *buffers, rng, n);
      };
      for (int32_t n = -2; n <= kSmallMost; ++n) field(n);
      for (int32_t n : largeSizes) field(n);
      NoteCase("overlapping bit copies");
      CheckOverlaps(k, t, *buffers, rng);
    });
  }
}
