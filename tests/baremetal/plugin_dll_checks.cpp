// plugin.dll: the bit-field methods at raw addresses against the byte-at-a-time
// routines built into the image (fields ending at a not-present page, sizes around
// every word and vector boundary, overlapping copies), and the Integer bit functions
// against the image's own.
#include <initializer_list>
#include <new>

#include "plugin/kernels/bit_fields.h"
#include "plugin/kernels/int_bits.h"
#include "tests/baremetal/dll_families.h"
#include "tests/baremetal/guarded_bytes.h"
#include "tests/baremetal/random_bytes.h"

namespace {

using bitfield::Op;

constexpr int32_t kSizes[] = {0, 1, 7, 8, 9, 31, 32, 33, 63, 64, 65, 127, 128, 129, 255, 256,
                              257, 511, 512, 513, 1000, 2047, 2048, 4099, 20000};
constexpr int32_t kMostBits = 20000 + 2048;
constexpr uint32_t kMostBytes = kMostBits / 8 + 16;

struct Memory {
  GuardedBytes a{kMostBytes}, b{kMostBytes}, d{kMostBytes};
  uint8_t* startA = static_cast<uint8_t*>(TakeMemory(kMostBytes));
  uint8_t* startB = static_cast<uint8_t*>(TakeMemory(kMostBytes));
  uint8_t* want = static_cast<uint8_t*>(TakeMemory(kMostBytes));
};
Memory* gMemory = nullptr;

Memory& Buffers() {
  if (gMemory == nullptr) gMemory = new (TakeMemory(sizeof(Memory))) Memory;
  return *gMemory;
}

uint32_t BytesOf(int32_t n) { return n <= 0 ? 0 : static_cast<uint32_t>((n + 7) >> 3); }

// The combining methods, each of four parameters: two sources, the size, the destination.
struct Combination {
  const char* name;
  Op op;
};
const Combination kCombinations[] = {
    {"BitfieldAnd", Op::And}, {"BitfieldOr", Op::Or},     {"BitfieldXOr", Op::XOr},
    {"BitfieldNOr", Op::NOr}, {"BitfieldNAnd", Op::NAnd}, {"BitfieldDiff", Op::Diff},
};

// Sparse fields half the time, so searches and comparisons run long.
void FillField(Random& rng, uint8_t* p, uint32_t size) {
  const bool sparse = rng.Below(2) == 0;
  for (uint32_t i = 0; i < size; ++i) {
    p[i] = sparse ? (rng.Below(200) == 0 ? static_cast<uint8_t>(1u << rng.Below(8)) : 0)
                  : static_cast<uint8_t>(rng.Next() >> 9);
  }
}

void CheckIntegerFunctions(const LoadedPlugin& dll, Tally& t) {
  // Functions of two Integers.
  struct Binary {
    const char* name;
    int32_t (*reference)(int32_t, int32_t);
  };
  const Binary binaries[] = {
      {"ArithmeticShift", ArithmeticShift}, {"LogicalShift", LogicalShift}, {"BitIncl", BitIncl},
      {"BitExcl", BitExcl},                 {"BitwiseDiff", BitwiseDiff},   {"BitwiseNOr", BitwiseNOr},
      {"BitwiseNAnd", BitwiseNAnd},
  };
  const int32_t values[] = {0, 1, -1, 0x5678, INT32_MIN, INT32_MAX, 0x12345678, -0x10000};
  const int32_t counts[] = {INT32_MIN, -33, -32, -31, -1, 0, 1, 7, 31, 32, 33, INT32_MAX};
  for (const Binary& b : binaries) {
    const uint32_t fn = Need(t, dll, nullptr, b.name, 2);
    if (fn == 0) continue;
    for (int32_t v : values) {
      for (int32_t c : counts) EXPECT_SAME(t, Call(fn, v, c), static_cast<uint32_t>(b.reference(v, c)), "%s %d, %d", b.name, v, c);
    }
  }
  const uint32_t isSet = Need(t, dll, nullptr, "BitIsSet", 2);
  const uint32_t rotate = Need(t, dll, nullptr, "BitwiseRotate", 4);
  for (int32_t v : values) {
    for (int32_t c : counts) {
      if (isSet) EXPECT_SAME(t, Call(isSet, v, c) & 0xFF, BitIsSet(v, c) & 0xFF, "BitIsSet %d, %d", v, c);
      for (int32_t offset : {-1, 0, 4, 31}) {
        for (int32_t width : {0, 1, 8, 28, 32, 33}) {
          if (rotate) EXPECT_SAME(t, Call(rotate, v, c, offset, width), static_cast<uint32_t>(BitwiseRotate(v, c, offset, width)),
                                  "BitwiseRotate %d, %d, %d, %d", v, c, offset, width);
        }
      }
    }
  }
}

}  // namespace

void CheckPluginDll(const LoadedPlugin& dll, Tally& t) {
  CheckIntegerFunctions(dll, t);
  const uint32_t notFn = Need(t, dll, nullptr, "BitfieldNot", 2), empty = Need(t, dll, nullptr, "BitfieldEmpty", 2);
  const uint32_t copy = Need(t, dll, nullptr, "BitfieldCopy", 3), shift = Need(t, dll, nullptr, "BitfieldShift", 3);
  const uint32_t find = Need(t, dll, nullptr, "BitfieldFind", 4), compare = Need(t, dll, nullptr, "BitfieldCompare", 3);
  const uint32_t copyBits = Need(t, dll, nullptr, "BitfieldCopyBits", 5);
  const uint32_t clearBits = Need(t, dll, nullptr, "BitfieldClearBits", 3);
  if (!(notFn && empty && copy && shift && find && compare && copyBits && clearBits)) return;
  Memory& m = Buffers();
  Random rng(41);

  for (int32_t n : kSizes) {
    const uint32_t size = BytesOf(n);
    uint8_t* a = m.a.EndingAtGuard(size);
    uint8_t* b = m.b.StartingAtGuard();
    uint8_t* d = m.d.EndingAtGuard(size);
    FillField(rng, m.startA, size);
    FillField(rng, m.startB, size);
    NoteCase("bit fields of %lld bits", n);

    memcpy(a, m.startA, size);
    memcpy(b, m.startB, size);
    for (const Combination& c : kCombinations) {
      const uint32_t fn = Need(t, dll, nullptr, c.name, 4);
      if (fn == 0) continue;
      memset(d, 0x5A, size);
      memset(m.want, 0x5A, size);
      Call(fn, a, n, b, d);
      bitfield::CombineRef(c.op, m.want, m.startA, m.startB, n);
      SameBytes(t, d, m.want, size, "combination %lld of %lld bits", static_cast<int>(c.op), n);
    }
    memset(d, 0xA5, size);
    memset(m.want, 0xA5, size);
    Call(copy, a, n, d);
    bitfield::CopyRef(m.want, m.startA, n);
    SameBytes(t, d, m.want, size, "BitfieldCopy of %lld bits", n);

    memcpy(m.want, m.startA, size);
    Call(notFn, a, n);
    bitfield::NotRef(m.want, n);
    SameBytes(t, a, m.want, size, "BitfieldNot of %lld bits", n);

    for (int32_t s : {1, -1, 3, -5, 8, -8, 13, 64, -65, 255, n - 1, 1 - n, n}) {
      memcpy(a, m.startA, size);
      memcpy(m.want, m.startA, size);
      Call(shift, a, n, s);
      bitfield::ShiftRef(m.want, s, n);
      SameBytes(t, a, m.want, size, "BitfieldShift of %lld bits by %lld", n, s);
    }

    memcpy(a, m.startA, size);
    EXPECT_SAME(t, Call(empty, a, n) & 0xFF, bitfield::EmptyRef(m.startA, n), "BitfieldEmpty of %d bits", n);
    for (int32_t from : {-1, 0, 1, n / 3, n / 2, n - 1, n}) {
      for (int32_t value : {0, 1}) {
        EXPECT_SAME(t, Call(find, a, n, from, value), static_cast<uint32_t>(bitfield::FindRef(m.startA, from, value != 0, n)),
                    "BitfieldFind of %d bits from %d for %d", n, from, value);
      }
    }
    memcpy(b, m.startA, size);
    EXPECT_SAME(t, Call(compare, a, n, b), static_cast<uint32_t>(-1), "BitfieldCompare of %d equal bits", n);
    if (n > 0) {
      const int32_t bit = static_cast<int32_t>(rng.Below(static_cast<uint32_t>(n)));
      b[bit >> 3] ^= static_cast<uint8_t>(1u << (bit & 7));
      EXPECT_SAME(t, Call(compare, a, n, b), static_cast<uint32_t>(bit), "BitfieldCompare of %d bits differing at %d",
                  n, bit);
    }

    // Copies within one buffer, up and down by small and vector-sized distances.
    for (int32_t distance : {1, 7, 8, 9, 100, 255, 256, 257, 1000}) {
      for (bool up : {true, false}) {
        const uint32_t span = BytesOf(n + distance + 8);
        uint8_t* p = m.d.EndingAtGuard(span);
        FillField(rng, m.startB, span);
        memcpy(p, m.startB, span);
        const int32_t from = up ? 3 : 3 + distance, to = up ? 3 + distance : 3;
        Call(copyBits, p, from, p, to, n);
        bitfield::CopyBitsRef(m.startB, to, m.startB, from, n);
        SameBytes(t, p, m.startB, span, "BitfieldCopyBits of %lld bits from %lld to %lld", n, from, to);
      }
    }
    for (int32_t ofs : {-9, 0, 5}) {
      uint8_t* p = m.b.StartingAtGuard() + 2;
      const uint32_t span = BytesOf(n + 32);
      FillField(rng, m.startB, span);
      memcpy(p - 2, m.startB, span);
      Call(clearBits, p, ofs, n);
      bitfield::ClearBitsRef(m.startB + 2, ofs, n);
      SameBytes(t, p - 2, m.startB, span, "BitfieldClearBits of %lld bits at %lld", n, ofs);
    }
  }
}

void ProbePluginDll(const LoadedPlugin& dll) {
  Memory& m = Buffers();
  Call(ListedFunction(dll, nullptr, kCombinations[0].name, 4), m.startA, 8000, m.startB, m.want);
}
