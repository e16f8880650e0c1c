// plugin.dll's bit-field global methods through the stand-in host (their declarations
// and order are the golden listing's, held by int_bits_test.cpp): the worked cases as
// bytes in and out, Booleans read on all 32 bits, and long random fields against the
// bit-at-a-time model. Fields lie in host MemoryBlocks whose data ends at a guard
// page; the fields end with the block.
#include <cstring>
#include <random>

#include "tests/plugin/bit_field_model.h"
#include "tests/support/host_test.h"

namespace {

using host::Value;
using Bytes = std::vector<uint8_t>;

class BitFieldMethodsTest : public HostTest {
 protected:
  void SetUp() override { LoadDist("plugin"); }
  void TearDown() override {
    blocks.clear();
    HostTest::TearDown();
  }

  // A block holding `bytes` at its very end; returns the address of the first.
  int32_t Place(const Bytes& bytes) {
    Value block = host.NewMemoryBlock(static_cast<int32_t>(bytes.size()) + 16);
    uint8_t* data = reinterpret_cast<host::MemoryBlockRec*>(block.obj())->data + 16;
    std::memset(data - 16, 0xEE, 16);
    std::memcpy(data, bytes.data(), bytes.size());
    blocks.push_back(block);
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(data));
  }
  static uint8_t* At(int32_t address) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(address))); }
  static Bytes Read(int32_t address, size_t n) { return Bytes(At(address), At(address) + n); }
  int32_t CallInt(const std::string& name, const std::vector<Value>& args) {
    const Value r = host.Call(name, args);
    return r.kind() == Value::Kind::Boolean ? (r.AsBool() ? 1 : 0) : r.AsInt();
  }

  std::vector<Value> blocks;
};

// The cases the methods are explained with. Each lays out bytes, runs one call with
// addresses into them (a +k names byte k of the bytes) and checks the bytes after.
TEST_F(BitFieldMethodsTest, ChangingMethods) {
  struct Arg {
    bool address;  // an address into the bytes, or a plain Integer
    int32_t v;
  };
  auto A = [](int32_t k) { return Arg{true, k}; };
  auto I = [](int32_t v) { return Arg{false, v}; };
  struct Case {
    const char* method;
    Bytes before;
    std::vector<Arg> args;
    Bytes after;
  };
  const Case cases[] = {
      {"BitfieldClear", {0xFF, 0xFF, 0xFF}, {A(0), I(12)}, {0x00, 0xF0, 0xFF}},
      {"BitfieldClear", {0xFF}, {A(0), I(-3)}, {0xFF}},
      {"BitfieldNot", {0x0F}, {A(0), I(4)}, {0x00}},
      {"BitfieldNot", {0x0F, 0x0F}, {A(0), I(10)}, {0xF0, 0x0C}},
      {"BitfieldAnd", {0xFF, 0xFF, 0x0F, 0x01, 0x00, 0xFC}, {A(0), I(10), A(2), A(4)},
       {0xFF, 0xFF, 0x0F, 0x01, 0x0F, 0xFD}},
      {"BitfieldOr", {0xF0, 0x0F, 0x00}, {A(0), I(8), A(1), A(2)}, {0xF0, 0x0F, 0xFF}},
      {"BitfieldXOr", {0xFF, 0x0F, 0x00}, {A(0), I(8), A(1), A(2)}, {0xFF, 0x0F, 0xF0}},
      {"BitfieldNOr", {0xFF, 0xFF, 0x55}, {A(0), I(8), A(1), A(2)}, {0xFF, 0xFF, 0x00}},
      {"BitfieldNOr", {0xF0, 0x3C, 0x00}, {A(0), I(8), A(1), A(2)}, {0xF0, 0x3C, 0xCF}},
      {"BitfieldNAnd", {0x00, 0x00, 0x55}, {A(0), I(8), A(1), A(2)}, {0x00, 0x00, 0xFF}},
      {"BitfieldNAnd", {0xF0, 0x3C, 0x00}, {A(0), I(8), A(1), A(2)}, {0xF0, 0x3C, 0x03}},
      {"BitfieldDiff", {0xF0, 0x3C, 0x00}, {A(0), I(8), A(1), A(2)}, {0xF0, 0x3C, 0xC0}},
      {"BitfieldCopy", {0xAB, 0xCD, 0x00, 0xF0}, {A(0), I(12), A(2)}, {0xAB, 0xCD, 0xAB, 0xFD}},
      // Forward byte order: one byte up, every byte becomes a copy of the first.
      {"BitfieldCopy", {0x5A, 0x01, 0x02, 0x03, 0x04, 0xF0}, {A(0), I(36), A(1)}, {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0xFA}},
      {"BitfieldShift", {0x34, 0x12}, {A(0), I(16), I(4)}, {0x40, 0x23}},
      {"BitfieldShift", {0x34, 0x12}, {A(0), I(16), I(-4)}, {0x23, 0x01}},
      {"BitfieldShift", {0x34, 0x12}, {A(0), I(16), I(-12)}, {0x01, 0x00}},
      {"BitfieldShift", {0x34, 0x12}, {A(0), I(16), I(16)}, {0x34, 0x12}},
      {"BitfieldShift", {0x34, 0x12}, {A(0), I(16), I(-20)}, {0x34, 0x12}},
      {"BitfieldShift", {0x34, 0x12}, {A(0), I(16), I(INT32_MIN)}, {0x34, 0x12}},
      {"BitfieldCopyBits", {0xFF, 0x00, 0x00}, {A(0), I(0), A(0), I(3), I(16)}, {0xFF, 0x07, 0x00}},
      {"BitfieldCopyBits", {0x12, 0x34, 0x56}, {A(0), I(5), A(0), I(5), I(19)}, {0x12, 0x34, 0x56}},
      // Offsets counted from an address in the middle, negative ones included.
      {"BitfieldCopyBits", {0x80, 0x00, 0x00}, {A(2), I(-9), A(1), I(-8), I(1)}, {0x81, 0x00, 0x00}},
      {"BitfieldClearBits", {0xFF, 0xFF, 0xFF}, {A(0), I(4), I(12)}, {0x0F, 0x00, 0xFF}},
      {"BitfieldClearBits", {0xFF}, {A(0), I(4), I(3)}, {0x8F}},
      {"BitfieldClearBits", {0xFF, 0xFF}, {A(1), I(-1), I(2)}, {0x7F, 0xFE}},
      {"BitfieldClearBits", {0xFF, 0xFF, 0xFF}, {A(0), I(8), I(8)}, {0xFF, 0x00, 0xFF}},
      {"BitfieldSet", {0x00, 0x00}, {A(0), I(16), I(9), I(1)}, {0x00, 0x02}},
      {"BitfieldSet", {0x00, 0x00}, {A(0), I(9), I(9), I(1)}, {0x00, 0x00}},
      {"BitfieldSet", {0xFF, 0xFF}, {A(0), I(16), I(0), I(0)}, {0xFE, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " on " << testing::PrintToString(c.before));
    const int32_t base = Place(c.before);
    std::vector<Value> args;
    for (size_t i = 0; i < c.args.size(); ++i) {
      const int32_t v = c.args[i].address ? base + c.args[i].v : c.args[i].v;
      // BitfieldSet's last argument is its Boolean.
      args.push_back(std::string(c.method) == "BitfieldSet" && i == 3 ? Value::Bool(v != 0) : Value::Int(v));
    }
    const Value r = host.Call(c.method, args);
    EXPECT_TRUE(r.IsVoid());
    EXPECT_EQ(Read(base, c.before.size()), c.after);
    EXPECT_EQ(At(base)[-1], 0xEE);
  }
}

TEST_F(BitFieldMethodsTest, QueryMethods) {
  struct Case {
    const char* method;
    Bytes bytes;
    std::vector<int32_t> args;  // after the address; Compare's second field is byte 2 on
    int32_t expected;
  };
  const Case cases[] = {
      {"BitfieldBit", {0x01, 0x80}, {16, 0}, 1},
      {"BitfieldBit", {0x01, 0x80}, {16, 15}, 1},
      {"BitfieldBit", {0x01, 0x80}, {16, 7}, 0},
      {"BitfieldBit", {0x01, 0x80}, {15, 15}, 0},
      {"BitfieldBit", {0x01, 0x80}, {16, -1}, 0},
      {"BitfieldBit", {0x01, 0x80}, {0, 0}, 0},
      {"BitfieldEmpty", {0x00}, {0}, 1},
      {"BitfieldEmpty", {0x00, 0xF0}, {12}, 1},
      {"BitfieldEmpty", {0x00, 0xF8}, {12}, 0},
      {"BitfieldFind", {0x00, 0x10}, {16, 0, 1}, 12},
      {"BitfieldFind", {0x00, 0x10}, {16, 13, 1}, -1},
      {"BitfieldFind", {0xFF, 0xEF}, {16, 0, 0}, 12},
      {"BitfieldFind", {0x00, 0x10}, {16, -5, 1}, 12},
      {"BitfieldFind", {0x00, 0x10}, {16, 16, 1}, -1},
      {"BitfieldFind", {0x00, 0x08}, {12, 0, 1}, 11},
      {"BitfieldFind", {0x00, 0x08}, {11, 0, 1}, -1},
      {"BitfieldFind", {0x00, 0x01}, {12, 10, 1}, -1},  // nothing below the start, even in the last byte
      {"BitfieldFind", {0x00, 0x00}, {0, 0, 0}, -1},
      {"BitfieldCompare", {0x00, 0x00, 0x00, 0x04}, {16}, 10},
      {"BitfieldCompare", {0x00, 0x00, 0x00, 0x04}, {10}, -1},
      {"BitfieldCompare", {0x12, 0x34, 0x12, 0x34}, {16}, -1},
      {"BitfieldCompare", {0x12, 0x34, 0x13, 0x34}, {16}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " " << testing::PrintToString(c.args));
    const int32_t base = Place(c.bytes);
    std::vector<Value> args = {Int(base)};
    const std::string name = c.method;
    for (size_t i = 0; i < c.args.size(); ++i) {
      if (name == "BitfieldFind" && i == 2) {
        args.push_back(Value::Bool(c.args[i] != 0));
      } else {
        args.push_back(Int(c.args[i]));
      }
    }
    if (name == "BitfieldCompare") args.push_back(Int(base + 2));
    EXPECT_EQ(CallInt(c.method, args), c.expected);
  }
}

// Any non-zero Boolean slot is True, including patterns with a zero low byte.
TEST_F(BitFieldMethodsTest, BooleanArgumentsReadAll32Bits) {
  for (uint32_t bits : {1u, 0x100u, 0x10000u, 0x80000000u, 0xFFFFFF00u}) {
    SCOPED_TRACE(bits);
    const int32_t base = Place({0x00, 0x00});
    host.Call("BitfieldSet", {Int(base), Int(16), Int(9), Value::BoolBits(bits)});
    EXPECT_EQ(Read(base, 2), (Bytes{0x00, 0x02}));
    EXPECT_EQ(CallInt("BitfieldFind", {Int(base), Int(16), Int(0), Value::BoolBits(bits)}), 9);
  }
  const int32_t base = Place({0xFF, 0xFF});
  host.Call("BitfieldSet", {Int(base), Int(16), Int(3), Value::BoolBits(0)});
  EXPECT_EQ(Read(base, 2), (Bytes{0xF7, 0xFF}));
  EXPECT_EQ(CallInt("BitfieldFind", {Int(base), Int(16), Int(0), Value::BoolBits(0)}), 3);
}

// Long fields (beyond a vector) ending at the guard page, random bits, against the model:
// the DLL's fast paths on whatever CPU the host runs.
TEST_F(BitFieldMethodsTest, LongFieldsAgainstTheModel) {
  std::mt19937 rng(99);
  auto random = [&](size_t n) {
    Bytes b(n);
    for (uint8_t& v : b) v = rng() % 8 == 0 ? static_cast<uint8_t>(rng()) : 0;
    return b;
  };
  const char* const combinations[] = {"BitfieldAnd", "BitfieldOr", "BitfieldXOr", "BitfieldNOr", "BitfieldNAnd",
                                      "BitfieldDiff"};
  const bitfield::Op ops[] = {bitfield::Op::And, bitfield::Op::Or, bitfield::Op::XOr, bitfield::Op::NOr,
                              bitfield::Op::NAnd, bitfield::Op::Diff};
  for (int32_t n : {255, 256, 1001, 4096 + 5, 20000}) {
    SCOPED_TRACE(n);
    const size_t size = static_cast<size_t>((n + 7) / 8);
    const Bytes a = random(size), b = random(size), d = random(size);
    const int32_t pa = Place(a), pb = Place(b);
    for (int i = 0; i < 6; ++i) {
      const int32_t pd = Place(d);
      host.Call(combinations[i], {Int(pa), Int(n), Int(pb), Int(pd)});
      Bytes expected = d;
      bitmodel::Combine(ops[i], a.data(), n, b.data(), expected.data());
      EXPECT_EQ(Read(pd, size), expected) << combinations[i];
    }
    for (int32_t from : {0, n / 3, n - 9}) {
      for (int value : {0, 1}) {
        EXPECT_EQ(CallInt("BitfieldFind", {Int(pa), Int(n), Int(from), Value::Bool(value)}),
                  bitmodel::Find(a.data(), n, from, value));
      }
    }
    EXPECT_EQ(CallInt("BitfieldCompare", {Int(pa), Int(n), Int(pb)}), bitmodel::Compare(a.data(), n, b.data()));
    for (int32_t shift : {3, -3, 61, -200}) {
      const int32_t p = Place(a);
      host.Call("BitfieldShift", {Int(p), Int(n), Int(shift)});
      Bytes expected = a;
      bitmodel::Shift(expected.data(), n, shift);
      EXPECT_EQ(Read(p, size), expected) << "shift " << shift;
    }
    // CopyBits within one field, both directions, at several bit distances.
    for (int32_t distance : {-77, -8, -3, 1, 5, 64, 300}) {
      const int32_t p = Place(a);
      const int32_t bits = n - 300;
      const int32_t from = distance < 0 ? 300 : 0;
      if (bits <= 0) continue;
      host.Call("BitfieldCopyBits", {Int(p), Int(from), Int(p), Int(from + distance), Int(bits)});
      Bytes expected = a;
      bitmodel::CopyBits(expected.data(), from, expected.data(), from + distance, bits);
      EXPECT_EQ(Read(p, size), expected) << "distance " << distance;
    }
  }
}

}  // namespace
