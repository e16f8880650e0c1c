// The bit-field routines against the bit-at-a-time model: the word-at-a-time routines at
// every CPU tier this machine has, and the byte-at-a-time ones. Fields are filled with
// random bits (dense, sparse and nearly full, so searches run long), sized from empty up
// to three 64-bit words exhaustively and far beyond at random, and placed against
// inaccessible pages so that a byte read or written outside a field faults. Overlapping
// fields are checked at every distance in both directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "plugin/kernels/bit_fields.h"
#include "tests/plugin/bit_field_model.h"
#include "tests/support/guarded_bytes.h"

namespace {

using bitfield::Op;
using Bytes = std::vector<uint8_t>;
using Guard = GuardedBytes::Guard;

// One set of routines under test.
struct Impl {
  std::string name;
  std::function<void(uint8_t*, int32_t)> clear;
  std::function<bool(const uint8_t*, int32_t)> empty;
  std::function<void(uint8_t*, int32_t)> invert;
  std::function<void(Op, const uint8_t*, int32_t, const uint8_t*, uint8_t*)> combine;
  std::function<void(const uint8_t*, int32_t, uint8_t*)> copy;
  std::function<void(uint8_t*, int32_t, int32_t)> shift;
  std::function<int32_t(const uint8_t*, int32_t, int32_t, bool)> find;
  std::function<int32_t(const uint8_t*, int32_t, const uint8_t*)> compare;
  std::function<void(const uint8_t*, int32_t, uint8_t*, int32_t, int32_t)> copyBits;
  std::function<void(uint8_t*, int32_t, int32_t)> clearBits;
};

void PrintTo(const Impl& impl, std::ostream* os) { *os << impl.name; }

// The routines' arguments in the order Impl takes them.
Impl Words(const bitfield::BitFieldKernels& k) {
  namespace bf = bitfield;
  return {
      k.name,
      bf::Clear,
      [&k](const uint8_t* p, int32_t n) { return bf::Empty(p, n, k); },
      [&k](uint8_t* p, int32_t n) { bf::Not(p, n, k); },
      [&k](Op op, const uint8_t* a, int32_t n, const uint8_t* b, uint8_t* d) { bf::Combine(op, d, a, b, n, k); },
      [](const uint8_t* s, int32_t n, uint8_t* d) { bf::Copy(d, s, n); },
      [&k](uint8_t* p, int32_t n, int32_t s) { bf::Shift(p, s, n, k); },
      [&k](const uint8_t* p, int32_t n, int32_t s, bool v) { return bf::Find(p, s, v, n, k); },
      [&k](const uint8_t* a, int32_t n, const uint8_t* b) { return bf::Compare(a, b, n, k); },
      [&k](const uint8_t* s, int32_t so, uint8_t* d, int32_t dof, int32_t n) { bf::CopyBits(d, dof, s, so, n, k); },
      bf::ClearBits,
  };
}

Impl Reference() {
  namespace bf = bitfield;
  return {
      "ref",
      bf::ClearRef,
      bf::EmptyRef,
      bf::NotRef,
      [](Op op, const uint8_t* a, int32_t n, const uint8_t* b, uint8_t* d) { bf::CombineRef(op, d, a, b, n); },
      [](const uint8_t* s, int32_t n, uint8_t* d) { bf::CopyRef(d, s, n); },
      [](uint8_t* p, int32_t n, int32_t s) { bf::ShiftRef(p, s, n); },
      [](const uint8_t* p, int32_t n, int32_t s, bool v) { return bf::FindRef(p, s, v, n); },
      [](const uint8_t* a, int32_t n, const uint8_t* b) { return bf::CompareRef(a, b, n); },
      [](const uint8_t* s, int32_t so, uint8_t* d, int32_t dof, int32_t n) { bf::CopyBitsRef(d, dof, s, so, n); },
      bf::ClearBitsRef,
  };
}

std::vector<Impl> AllImpls() {
  std::vector<Impl> impls;
  const bitfield::BitFieldKernels* previous = nullptr;
  for (CpuLevel level : {CpuLevel::Scalar, CpuLevel::Sse2, CpuLevel::Avx2, CpuLevel::Avx512}) {
    const bitfield::BitFieldKernels& k = bitfield::SelectBitFieldKernels(CapCpuFeatures(DetectedCpuFeatures(), level));
    if (&k != previous) impls.push_back(Words(k));
    previous = &k;
  }
  impls.push_back(Reference());
  return impls;
}

constexpr Op kCombinations[] = {Op::And, Op::Or, Op::XOr, Op::NOr, Op::NAnd, Op::Diff};

const char* OpName(Op op) {
  static const char* const names[] = {"And", "Or", "XOr", "NOr", "NAnd", "Diff", "Copy", "Not"};
  return names[static_cast<int>(op)];
}

// Random bytes of one of three kinds: coin flips, rare ones, rare zeros.
Bytes RandomBytes(std::mt19937& rng, size_t size) {
  Bytes b(size);
  const int kind = static_cast<int>(rng() % 3);
  for (uint8_t& v : b) {
    if (kind == 0) {
      v = static_cast<uint8_t>(rng());
    } else {
      v = rng() % 64 == 0 ? static_cast<uint8_t>(1u << (rng() % 8)) : 0;
      if (kind == 2) v = static_cast<uint8_t>(~v);
    }
  }
  return b;
}

size_t BytesOf(int32_t n) { return n <= 0 ? 0 : static_cast<size_t>((int64_t{n} + 7) >> 3); }


// Field sizes: every size up to three words, then a spread of larger ones that reach the
// vector loops and their tails.
std::vector<int32_t> FieldSizes(std::mt19937& rng) {
  std::vector<int32_t> sizes;
  for (int32_t n = -2; n <= 3 * 64; ++n) sizes.push_back(n);
  for (int i = 0; i < 60; ++i) sizes.push_back(200 + static_cast<int32_t>(rng() % 9000));
  return sizes;
}

class BitFieldsTest : public testing::TestWithParam<Impl> {
 protected:
  const Impl& impl() const { return GetParam(); }
  std::mt19937 rng{12345};
};

TEST_P(BitFieldsTest, SingleFieldRoutines) {
  for (int32_t n : FieldSizes(rng)) {
    for (Guard guard : {Guard::After, Guard::Before}) {
      SCOPED_TRACE(testing::Message() << "n " << n << (guard == Guard::After ? " guard after" : " guard before"));
      GuardedBytes g(BytesOf(n), guard);
      const Bytes start = RandomBytes(rng, g.size());
      Bytes expected = start;

      g.Fill(start.data());
      impl().clear(g.data(), n);
      bitmodel::Clear(expected.data(), n);
      EXPECT_EQ(g.Contents(), expected) << "Clear";

      g.Fill(start.data());
      expected = start;
      impl().invert(g.data(), n);
      bitmodel::Not(expected.data(), n);
      EXPECT_EQ(g.Contents(), expected) << "Not";

      g.Fill(start.data());
      EXPECT_EQ(impl().empty(g.data(), n), bitmodel::Empty(start.data(), n)) << "Empty";
      // A field that is empty but for its last bit, and the bits just past the field set.
      if (n > 0) {
        Bytes lone(g.size(), 0);
        if (n & 7) lone.back() = static_cast<uint8_t>(0xFF << (n & 7));
        g.Fill(lone.data());
        EXPECT_TRUE(impl().empty(g.data(), n)) << "Empty, bits past the field";
        bitmodel::Put(lone.data(), n - 1, true);
        g.Fill(lone.data());
        EXPECT_FALSE(impl().empty(g.data(), n)) << "Empty, last bit";
        EXPECT_EQ(impl().find(g.data(), n, 0, true), n - 1);
      }

      // Searches from every start for small fields, from a sample for large ones.
      g.Fill(start.data());
      const int32_t step = n > 3 * 64 ? 1 + n / 40 : 1;
      for (int32_t from = -2; from <= n + 1; from += step) {
        for (bool value : {true, false}) {
          ASSERT_EQ(impl().find(g.data(), n, from, value), bitmodel::Find(start.data(), n, from, value))
              << "Find from " << from << " value " << value;
        }
      }

      // Every shift count for small fields, a sample for large ones.
      std::vector<int32_t> shifts = {INT32_MIN, INT32_MAX, INT32_MIN + 1};
      if (n <= 3 * 64) {
        for (int32_t s = -n - 1; s <= n + 1; ++s) shifts.push_back(s);
      } else {
        for (int32_t s : {1, -1, 3, -3, 7, 8, -8, 9, 63, 64, -65, n - 1, 1 - n, n, -n, n + 1}) shifts.push_back(s);
      }
      for (int32_t s : shifts) {
        g.Fill(start.data());
        expected = start;
        impl().shift(g.data(), n, s);
        bitmodel::Shift(expected.data(), n, s);
        ASSERT_EQ(g.Contents(), expected) << "Shift " << s;
      }

      if (n > 0) {
        std::vector<int32_t> bitNums = {INT32_MIN, -1, 0, n / 2, n - 1, n, INT32_MAX};
        if (n <= 3 * 64) {
          for (int32_t b = 1; b < n - 1; ++b) bitNums.push_back(b);
        }
        for (int32_t bitNum : bitNums) {
          g.Fill(start.data());
          expected = start;
          EXPECT_EQ(bitfield::Bit(g.data(), bitNum, n), bitmodel::Bit(start.data(), n, bitNum));
          bitfield::Set(g.data(), bitNum, !bitmodel::Bit(start.data(), n, bitNum), n);
          bitmodel::Set(expected.data(), n, bitNum, !bitmodel::Bit(start.data(), n, bitNum));
          EXPECT_EQ(g.Contents(), expected) << "Set " << bitNum;
        }
      }
    }
  }
}

// ClearBits at every bit offset, negative ones included, on a buffer that is exactly
// the bytes the range covers.
TEST_P(BitFieldsTest, ClearBits) {
  constexpr size_t kMost = (7 + 3 * 64) / 8 + 2;
  GuardedBytes after(kMost, Guard::After), before(kMost, Guard::Before);
  for (int32_t ofs = -17; ofs <= 17; ++ofs) {
    for (int32_t bits = -1; bits <= 3 * 64; ++bits) {
      SCOPED_TRACE(testing::Message() << "bitOfs " << ofs << " bits " << bits);
      const int64_t firstByte = ofs >> 3;
      const int64_t lastByte = bits > 0 ? (int64_t{ofs} + bits - 1) >> 3 : firstByte - 1;
      const size_t size = static_cast<size_t>(lastByte - firstByte + 1);
      for (GuardedBytes* g : {&after, &before}) {
        uint8_t* p = g->Against(size);
        const Bytes start = RandomBytes(rng, size);
        std::copy(start.begin(), start.end(), p);
        Bytes expected = start;
        // The base address is the one the offset is counted from.
        impl().clearBits(p - firstByte, ofs, bits);
        bitmodel::ClearBits(expected.data() - firstByte, ofs, bits);
        ASSERT_EQ(Bytes(p, p + size), expected);
      }
    }
  }
}

// Combinations, Copy and Compare of separate fields, and with the destination the
// same field as a source.
TEST_P(BitFieldsTest, TwoFieldRoutines) {
  for (int32_t n : FieldSizes(rng)) {
    SCOPED_TRACE(testing::Message() << "n " << n);
    const size_t size = BytesOf(n);
    GuardedBytes a(size, Guard::After), b(size, Guard::Before), d(size, Guard::After);
    const Bytes sa = RandomBytes(rng, size), sb = RandomBytes(rng, size), sd = RandomBytes(rng, size);
    a.Fill(sa.data());
    b.Fill(sb.data());
    for (Op op : kCombinations) {
      d.Fill(sd.data());
      Bytes expected = sd;
      impl().combine(op, a.data(), n, b.data(), d.data());
      bitmodel::Combine(op, sa.data(), n, sb.data(), expected.data());
      ASSERT_EQ(d.Contents(), expected) << OpName(op);
      EXPECT_EQ(a.Contents(), sa);
      EXPECT_EQ(b.Contents(), sb);

      // In place: dest is the first source, then the second.
      d.Fill(sd.data());
      expected = sd;
      impl().combine(op, d.data(), n, b.data(), d.data());
      bitmodel::Combine(op, sd.data(), n, sb.data(), expected.data());
      ASSERT_EQ(d.Contents(), expected) << OpName(op) << " into src1";
      d.Fill(sd.data());
      expected = sd;
      impl().combine(op, a.data(), n, d.data(), d.data());
      Bytes model = sd;
      bitmodel::Combine(op, sa.data(), n, sd.data(), model.data());
      ASSERT_EQ(d.Contents(), model) << OpName(op) << " into src2";
    }
    d.Fill(sd.data());
    Bytes expected = sd;
    impl().copy(a.data(), n, d.data());
    bitmodel::Copy(sa.data(), n, expected.data());
    ASSERT_EQ(d.Contents(), expected) << "Copy";

    ASSERT_EQ(impl().compare(a.data(), n, b.data()), bitmodel::Compare(sa.data(), n, sb.data()));
    // Equal but for one bit, at each end and in the middle; equal fields.
    if (n > 0) {
      for (int32_t at : {0, n / 2, n - 1}) {
        d.Fill(sa.data());
        bitmodel::Put(d.data(), at, !bitmodel::Get(sa.data(), at));
        EXPECT_EQ(impl().compare(a.data(), n, d.data()), at);
      }
      d.Fill(sa.data());
      if (n & 7) d.data()[size - 1] ^= static_cast<uint8_t>(0xFF << (n & 7));  // past the field
      EXPECT_EQ(impl().compare(a.data(), n, d.data()), -1);
    }
  }
}

// A destination that overlaps a source at every byte distance, below and above, for
// every combination and Copy: the word routines give what the byte run gives.
TEST_P(BitFieldsTest, OverlappingCombinations) {
  std::vector<int32_t> sizes = {1, 7, 8, 9, 63, 64, 65, 127, 128, 129, 3 * 64};
  for (int i = 0; i < 12; ++i) sizes.push_back(300 + static_cast<int32_t>(rng() % 4000));
  constexpr int32_t kMaxDistance = 80;
  for (int32_t n : sizes) {
    const int32_t bytes = static_cast<int32_t>(BytesOf(n));
    const size_t arenaSize = static_cast<size_t>(bytes + 2 * kMaxDistance);
    GuardedBytes arena(arenaSize, Guard::After);
    const Bytes other = RandomBytes(rng, static_cast<size_t>(bytes));
    for (int32_t distance = -kMaxDistance; distance <= kMaxDistance; ++distance) {
      SCOPED_TRACE(testing::Message() << "n " << n << " dest - src " << distance);
      const Bytes start = RandomBytes(rng, arenaSize);
      uint8_t* src = arena.data() + kMaxDistance;
      const ptrdiff_t srcAt = kMaxDistance;
      for (Op op : {Op::And, Op::Or, Op::XOr, Op::NOr, Op::NAnd, Op::Diff, Op::Copy}) {
        for (int which = 0; which < 2; ++which) {  // overlap the first or the second source
          arena.Fill(start.data());
          Bytes expected = start;
          if (op == Op::Copy && which == 1) continue;
          if (op == Op::Copy) {
            impl().copy(src, n, src + distance);
            bitmodel::Copy(expected.data() + srcAt, n, expected.data() + srcAt + distance);
          } else if (which == 0) {
            impl().combine(op, src, n, other.data(), src + distance);
            bitmodel::Combine(op, expected.data() + srcAt, n, other.data(), expected.data() + srcAt + distance);
          } else {
            impl().combine(op, other.data(), n, src, src + distance);
            bitmodel::Combine(op, other.data(), n, expected.data() + srcAt, expected.data() + srcAt + distance);
          }
          ASSERT_EQ(arena.Contents(), expected) << OpName(op) << " overlapping source " << which + 1;
        }
      }
    }
  }
}

// CopyBits between separate buffers that hold exactly the bytes of each range, at all
// pairs of bit offsets from -16 to 16 and every length up to three words.
TEST_P(BitFieldsTest, CopyBitsSeparate) {
  constexpr size_t kMost = (7 + 3 * 64) / 8 + 1;
  GuardedBytes after1(kMost, Guard::After), before1(kMost, Guard::Before);
  GuardedBytes after2(kMost, Guard::After), before2(kMost, Guard::Before);
  for (int32_t so = -16; so <= 16; so += 1) {
    for (int32_t dof = -16; dof <= 16; dof += 1) {
      for (int32_t bits = -1; bits <= 3 * 64; ++bits) {
        SCOPED_TRACE(testing::Message() << "src bit " << so << " dest bit " << dof << " bits " << bits);
        const size_t srcSize = bits > 0 ? static_cast<size_t>(((so & 7) + bits - 1) / 8 + 1) : 0;
        const size_t destSize = bits > 0 ? static_cast<size_t>(((dof & 7) + bits - 1) / 8 + 1) : 0;
        const bool flip = (so + dof + bits) & 1;
        uint8_t* src = (flip ? after1 : before1).Against(srcSize);
        uint8_t* dest = (flip ? before2 : after2).Against(destSize);
        const Bytes ss = RandomBytes(rng, srcSize), sd = RandomBytes(rng, destSize);
        std::copy(ss.begin(), ss.end(), src);
        std::copy(sd.begin(), sd.end(), dest);
        Bytes expected = sd;
        impl().copyBits(src - (so >> 3), so, dest - (dof >> 3), dof, bits);
        bitmodel::CopyBits(ss.data() - (so >> 3), so, expected.data() - (dof >> 3), dof, bits);
        ASSERT_EQ(Bytes(dest, dest + destSize), expected);
        ASSERT_EQ(Bytes(src, src + srcSize), ss);
      }
    }
  }
}

// CopyBits within one buffer at every distance between source and destination bits
// (both directions, offsets counted from a base in the middle so that many are
// negative), with lengths up to three words and a sample of long ones.
TEST_P(BitFieldsTest, CopyBitsOverlapping) {
  std::vector<int32_t> lengths;
  for (int32_t bits = 1; bits <= 3 * 64; bits += 1) lengths.push_back(bits);
  for (int i = 0; i < 8; ++i) lengths.push_back(400 + static_cast<int32_t>(rng() % 6000));
  for (int32_t bits : lengths) {
    const int32_t reach = bits + 20;  // distances beyond the length no longer overlap
    const int32_t step = bits > 3 * 64 ? 1 + bits / 97 : 1;
    const size_t arenaBytes = static_cast<size_t>((bits + 2 * reach) / 8 + 4);
    GuardedBytes arena(arenaBytes, Guard::After);
    uint8_t* base = arena.data() + arenaBytes / 2;  // offsets are counted from here
    const int32_t low = -static_cast<int32_t>(arenaBytes / 2) * 8;  // the arena's first bit
    for (int32_t srcOfs : {low + reach, low + reach + 3, low + reach + 7}) {
      for (int32_t distance = -reach; distance <= reach; distance += step) {
        SCOPED_TRACE(testing::Message() << "bits " << bits << " src bit " << srcOfs << " distance " << distance);
        const int32_t destOfs = srcOfs + distance;
        const Bytes start = RandomBytes(rng, arenaBytes);
        arena.Fill(start.data());
        Bytes expected = start;
        impl().copyBits(base, srcOfs, base, destOfs, bits);
        bitmodel::CopyBits(expected.data() + arenaBytes / 2, srcOfs, expected.data() + arenaBytes / 2, destOfs, bits);
        ASSERT_EQ(arena.Contents(), expected);
      }
    }
  }
}

// Fields and ranges of the largest sizes the Integer arguments allow: 2^31 - 1 bits (2^28
// bytes), started at bit offsets 0 to 7 and at the lowest offset, so that every sum of
// an offset and a count passes 2^31 - 1. One buffer of 2^28 + 1 bytes ends at a guard
// page; each case fills it, pokes a few bytes, runs one routine and lists what every
// byte must hold afterwards as runs of equal bytes.
TEST_P(BitFieldsTest, LargestCountsAndOffsets) {
  // A quarter of a gigabyte per case: the emulated 32-bit build runs the tier this
  // machine picks (the one the plug-in runs); the native build runs every tier.
  if (sizeof(size_t) == 4 && impl().name != bitfield::ActiveBitFieldKernels().name) {
    GTEST_SKIP() << "the 32-bit build runs this for the " << bitfield::ActiveBitFieldKernels().name << " tier only";
  }
  constexpr int32_t kMost = INT32_MAX;        // bits; the last field bit is kMost - 1
  constexpr size_t kBytes = size_t{1} << 28;  // bytes of a kMost-bit field
  GuardedBytes g(kBytes + 1, Guard::After);
  uint8_t* const p = g.data();
  struct Run {
    size_t from, to;  // bytes [from, to)
    uint8_t value;
  };
  struct Case {
    const char* what;
    uint8_t fill;
    std::vector<std::pair<size_t, uint8_t>> pokes;
    std::function<void(uint8_t*)> run;
    std::vector<Run> after;
  };
  const Impl& f = impl();
  const size_t K = kBytes;
  // Every field bit cleared; the bit past the field (the top of byte K - 1) and byte K kept.
  const std::vector<Run> fieldCleared = {{0, K - 1, 0x00}, {K - 1, K, 0x80}, {K, K + 1, 0xFF}};
  const Case cases[] = {
      {"ClearBits(1, most)", 0xFF, {}, [&](uint8_t* a) { f.clearBits(a, 1, kMost); },
       {{0, 1, 0x01}, {1, K, 0x00}, {K, K + 1, 0xFF}}},
      {"ClearBits(7, most)", 0xFF, {}, [&](uint8_t* a) { f.clearBits(a, 7, kMost); },
       {{0, 1, 0x7F}, {1, K, 0x00}, {K, K + 1, 0xC0}}},
      {"ClearBits(lowest offset + 1, most) from the top", 0xFF, {},
       [&](uint8_t* a) { f.clearBits(a + K, INT32_MIN + 1, kMost); }, {{0, 1, 0x01}, {1, K, 0x00}, {K, K + 1, 0xFF}}},
      {"ClearBits(0, most)", 0xFF, {}, [&](uint8_t* a) { f.clearBits(a, 0, kMost); }, fieldCleared},
      {"Clear", 0xFF, {}, [&](uint8_t* a) { f.clear(a, kMost); }, fieldCleared},
      {"Not", 0xFF, {}, [&](uint8_t* a) { f.invert(a, kMost); }, fieldCleared},
      {"Diff with itself", 0xFF, {}, [&](uint8_t* a) { f.combine(Op::Diff, a, kMost, a, a); }, fieldCleared},
      // One byte up onto itself: the first byte over the whole field.
      {"Copy one byte up", 0x00, {{0, 0x5A}}, [&](uint8_t* a) { f.copy(a, kMost - 8, a + 1); },
       {{0, K, 0x5A}, {K, K + 1, 0x00}}},
      {"Shift(most - 1)", 0x00, {{0, 0x01}, {K - 1, 0x80}}, [&](uint8_t* a) { f.shift(a, kMost, kMost - 1); },
       {{0, K - 1, 0x00}, {K - 1, K, 0xC0}, {K, K + 1, 0x00}}},
      {"Shift(-(most - 1))", 0x00, {{K - 1, 0xC0}}, [&](uint8_t* a) { f.shift(a, kMost, -(kMost - 1)); },
       {{0, 1, 0x01}, {1, K - 1, 0x00}, {K - 1, K, 0x80}, {K, K + 1, 0x00}}},
      {"Shift(1)", 0x00, {{0, 0x01}, {K - 1, 0x40}}, [&](uint8_t* a) { f.shift(a, kMost, 1); },
       {{0, 1, 0x02}, {1, K + 1, 0x00}}},
      {"Shift(-1)", 0x00, {{0, 0x03}, {K - 1, 0xC0}}, [&](uint8_t* a) { f.shift(a, kMost, -1); },
       {{0, 1, 0x01}, {1, K - 1, 0x00}, {K - 1, K, 0xA0}, {K, K + 1, 0x00}}},
      // Down one bit, the source named from the top with the lowest offset.
      {"CopyBits(lowest offset + 1 -> 0, most)", 0x00, {{0, 0x02}, {K - 1, 0x80}},
       [&](uint8_t* a) { f.copyBits(a + K, INT32_MIN + 1, a, 0, kMost); },
       {{0, 1, 0x01}, {1, K - 1, 0x00}, {K - 1, K, 0xC0}, {K, K + 1, 0x00}}},
      {"CopyBits(0 -> 7, most)", 0x00, {{0, 0x01}, {K - 1, 0x40}}, [&](uint8_t* a) { f.copyBits(a, 0, a, 7, kMost); },
       {{0, 1, 0x81}, {1, K, 0x00}, {K, K + 1, 0x20}}},
      {"CopyBits(7 -> 0, most)", 0x00, {{0, 0x80}, {K, 0x20}}, [&](uint8_t* a) { f.copyBits(a, 7, a, 0, kMost); },
       {{0, 1, 0x01}, {1, K - 1, 0x00}, {K - 1, K, 0x40}, {K, K + 1, 0x20}}},
  };
  // The index of the first byte of [from, to) that is not v, or `to`; sixteen bytes a
  // step, so that the emulated 32-bit build scans 2^28 bytes quickly.
  auto firstOther = [p](size_t from, size_t to, uint8_t v) {
    const uint32_t w = v * 0x01010101u;
    size_t at = from;
    for (; at + 16 <= to; at += 16) {
      uint32_t x[4];
      std::memcpy(x, p + at, sizeof x);
      if (((x[0] ^ w) | (x[1] ^ w) | (x[2] ^ w) | (x[3] ^ w)) != 0) break;
    }
    while (at < to && p[at] == v) ++at;
    return at;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(p, c.fill, K + 1);
    for (const auto& [at, v] : c.pokes) p[at] = v;
    c.run(p);
    for (const Run& r : c.after) {
      const size_t at = firstOther(r.from, r.to, r.value);
      EXPECT_EQ(at, r.to) << "byte " << at << " is " << (at < r.to ? int{p[at]} : -1) << ", not " << int{r.value};
    }
  }

  // Searches, the comparison and single bits over the whole field; its last bit is bit 6
  // of byte K - 1.
  std::memset(p, 0x00, K + 1);
  p[K - 1] = 0x40;
  EXPECT_FALSE(f.empty(p, kMost));
  EXPECT_TRUE(f.empty(p, kMost - 1));
  EXPECT_EQ(f.find(p, kMost, 0, true), kMost - 1);
  EXPECT_EQ(f.find(p, kMost, INT32_MIN, true), kMost - 1);
  EXPECT_EQ(f.find(p, kMost, kMost - 1, true), kMost - 1);
  EXPECT_EQ(f.find(p, kMost - 1, 0, true), -1);
  EXPECT_EQ(f.find(p, kMost, kMost - 2, false), kMost - 2);
  EXPECT_EQ(f.compare(p, kMost, p), -1);
  EXPECT_EQ(f.compare(p, kMost, p + 1), kMost - 9);  // byte K - 2 against byte K - 1
  EXPECT_TRUE(bitfield::Bit(p, kMost - 1, kMost));
  bitfield::Set(p, kMost - 1, false, kMost);
  EXPECT_EQ(p[K - 1], 0x00);
  std::memset(p, 0xFF, K + 1);
  p[K - 1] = 0xBF;
  EXPECT_EQ(f.find(p, kMost, 0, false), kMost - 1);
}

// The cases the routines are usually explained with, as bytes in and out.
TEST_P(BitFieldsTest, WorkedExamples) {
  struct Case {
    const char* what;
    Bytes before;
    std::function<void(uint8_t*)> run;
    Bytes after;
  };
  const Impl& f = impl();
  const Case cases[] = {
      {"Clear 12", {0xFF, 0xFF, 0xFF}, [&](uint8_t* a) { f.clear(a, 12); }, {0x00, 0xF0, 0xFF}},
      {"Not 4", {0x0F}, [&](uint8_t* a) { f.invert(a, 4); }, {0x00}},
      {"And 10", {0xFF, 0xFF, 0x0F, 0x01, 0x00, 0xFC},
       [&](uint8_t* a) { f.combine(Op::And, a, 10, a + 2, a + 4); }, {0xFF, 0xFF, 0x0F, 0x01, 0x0F, 0xFD}},
      {"NOr of ones", {0xFF, 0xFF, 0x55}, [&](uint8_t* a) { f.combine(Op::NOr, a, 8, a + 1, a + 2); },
       {0xFF, 0xFF, 0x00}},
      {"NAnd of zeros", {0x00, 0x00, 0x55}, [&](uint8_t* a) { f.combine(Op::NAnd, a, 8, a + 1, a + 2); },
       {0x00, 0x00, 0xFF}},
      {"ClearBits 4,12", {0xFF, 0xFF, 0xFF}, [&](uint8_t* a) { f.clearBits(a, 4, 12); }, {0x0F, 0x00, 0xFF}},
      {"ClearBits 4,3", {0xFF}, [&](uint8_t* a) { f.clearBits(a, 4, 3); }, {0x8F}},
      {"ClearBits -1,2", {0xFF, 0xFF}, [&](uint8_t* a) { f.clearBits(a + 1, -1, 2); }, {0x7F, 0xFE}},
      {"Shift 4", {0x34, 0x12}, [&](uint8_t* a) { f.shift(a, 16, 4); }, {0x40, 0x23}},
      {"Shift -4", {0x34, 0x12}, [&](uint8_t* a) { f.shift(a, 16, -4); }, {0x23, 0x01}},
      {"Shift -12", {0x34, 0x12}, [&](uint8_t* a) { f.shift(a, 16, -12); }, {0x01, 0x00}},
      {"Shift 16", {0x34, 0x12}, [&](uint8_t* a) { f.shift(a, 16, 16); }, {0x34, 0x12}},
      {"Shift -20", {0x34, 0x12}, [&](uint8_t* a) { f.shift(a, 16, -20); }, {0x34, 0x12}},
      {"CopyBits up 3", {0xFF, 0x00, 0x00}, [&](uint8_t* a) { f.copyBits(a, 0, a, 3, 16); }, {0xFF, 0x07, 0x00}},
      {"CopyBits onto itself", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66},
       [&](uint8_t* a) { f.copyBits(a, 5, a, 5, 100); },
       {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
      // Copy forward one byte up: every byte becomes the first.
      {"Copy smears", {0x5A, 0x01, 0x02, 0x03, 0x04, 0xF0}, [&](uint8_t* a) { f.copy(a, 36, a + 1); },
       {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0xFA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuardedBytes g(c.before.size(), Guard::After);
    g.Fill(c.before.data());
    c.run(g.data());
    EXPECT_EQ(g.Contents(), c.after);
  }

  struct Query {
    Bytes bytes;
    std::function<int32_t(const uint8_t*)> run;
    int32_t expected;
  };
  const Query queries[] = {
      {{0x00, 0x10}, [&](const uint8_t* a) { return f.find(a, 16, 0, true); }, 12},
      {{0x00, 0x10}, [&](const uint8_t* a) { return f.find(a, 16, 13, true); }, -1},
      {{0xFF, 0xEF}, [&](const uint8_t* a) { return f.find(a, 16, 0, false); }, 12},
      {{0x00, 0x10}, [&](const uint8_t* a) { return f.find(a, 16, -5, true); }, 12},
      {{0x00, 0x10}, [&](const uint8_t* a) { return f.find(a, 16, 16, true); }, -1},
      {{0x00, 0x08}, [&](const uint8_t* a) { return f.find(a, 12, 0, true); }, 11},
      {{0x00, 0x08}, [&](const uint8_t* a) { return f.find(a, 11, 0, true); }, -1},
      // A search that starts inside the partial last byte finds nothing below its start.
      {{0x00, 0x01}, [&](const uint8_t* a) { return f.find(a, 12, 10, true); }, -1},
      {{0x00, 0x05}, [&](const uint8_t* a) { return f.find(a, 12, 9, true); }, 10},
      {{0x00, 0xF0}, [&](const uint8_t* a) { return f.empty(a, 12); }, 1},
      {{0x00, 0xF8}, [&](const uint8_t* a) { return f.empty(a, 12); }, 0},
      {{0x00, 0x00, 0x00, 0x04}, [&](const uint8_t* a) { return f.compare(a, 16, a + 2); }, 10},
      {{0x00, 0x00, 0x00, 0x04}, [&](const uint8_t* a) { return f.compare(a, 10, a + 2); }, -1},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(testing::PrintToString(q.bytes));
    GuardedBytes g(q.bytes.size(), Guard::After);
    g.Fill(q.bytes.data());
    EXPECT_EQ(q.run(g.data()), q.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Tiers, BitFieldsTest, testing::ValuesIn(AllImpls()),
                         [](const testing::TestParamInfo<Impl>& info) { return info.param.name; });

}  // namespace
