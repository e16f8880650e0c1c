// blockext.dll's MemoryBlock typed access through the stand-in host: the range test of
// every member at its boundaries, clipping, blocks without a size, and each value
// type's own rules. Block data ends at a guard page, so an access one byte too far
// would fault the test rather than pass unseen.
#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <cstring>

#include "tests/blockext/block_fixture.h"

using host::Value;

namespace {

constexpr int32_t kMax = INT32_MAX;
constexpr int32_t kMin = INT32_MIN;

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

uint64_t BitsOf(double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  return u;
}

// --- range tests of the fixed-width members

enum class Base { Zero, End, Max, Min };

struct FixedCase {
  const char* member;
  int32_t width;
  Base base;
  int32_t delta;  // offset = base + delta
  bool accepted;
};

// For each member: the first and last field that fit, one byte further, the end,
// negative offsets, and offsets whose sum with the width wraps in 32 bits.
const FixedCase kFixedCases[] = {
    {"Address", 0, Base::Zero, 0, true},      {"Address", 0, Base::End, 0, true},
    {"Address", 0, Base::End, 1, false},      {"Address", 0, Base::Zero, -1, false},
    {"Address", 0, Base::Max, 0, false},      {"Address", 0, Base::Min, 0, false},
    {"DoubleValue", 8, Base::Zero, 0, true},  {"DoubleValue", 8, Base::End, -8, true},
    {"DoubleValue", 8, Base::End, -7, false}, {"DoubleValue", 8, Base::End, 0, false},
    {"DoubleValue", 8, Base::Zero, -1, false}, {"DoubleValue", 8, Base::Max, -7, false},
    {"DoubleValue", 8, Base::Max, 0, false},  {"DoubleValue", 8, Base::Min, 0, false},
    {"Int64Str", 8, Base::Zero, 0, true},     {"Int64Str", 8, Base::End, -8, true},
    {"Int64Str", 8, Base::End, -7, false},    {"Int64Str", 8, Base::End, 0, false},
    {"Int64Str", 8, Base::Zero, -1, false},   {"Int64Str", 8, Base::Max, -7, false},
    {"Int64Str", 8, Base::Min, 0, false},
    {"OSType", 4, Base::Zero, 0, true},       {"OSType", 4, Base::End, -4, true},
    {"OSType", 4, Base::End, -3, false},      {"OSType", 4, Base::End, 0, false},
    {"OSType", 4, Base::Zero, -1, false},     {"OSType", 4, Base::Max, -3, false},
    {"OSType", 4, Base::Min, 0, false},
    {"Bool", 1, Base::Zero, 0, true},         {"Bool", 1, Base::End, -1, true},
    {"Bool", 1, Base::End, 0, false},         {"Bool", 1, Base::Zero, -1, false},
    {"Bool", 1, Base::Max, 0, false},         {"Bool", 1, Base::Min, 0, false},
};

int32_t OffsetOf(const FixedCase& c, int32_t size) {
  const int64_t base = c.base == Base::Zero ? 0 : c.base == Base::End ? size : c.base == Base::Max ? kMax : kMin;
  return static_cast<int32_t>(base + c.delta);
}

// Each member's getter on a patterned block gives the value of the bytes at the offset
// or its neutral result; its setter writes exactly the field or nothing at all.
TEST_F(BlockTest, FixedWidthMembersAtTheirBoundaries) {
  for (int32_t size : {16, 13}) {
    const Bytes pattern = Pattern(size);
    Value block = Block(pattern);
    for (const FixedCase& c : kFixedCases) {
      const int32_t offset = OffsetOf(c, size);
      SCOPED_TRACE(testing::Message() << c.member << "(" << offset << ") on size " << size);
      Fill(block, pattern);
      const Bytes field = c.accepted ? Bytes(pattern.begin() + offset, pattern.begin() + offset + c.width) : Bytes();
      Bytes written = pattern;  // what the assignment below must leave

      const std::string member = c.member;
      const Value got = Call(block, member, {Int(offset)});
      if (member == "Address") {
        EXPECT_EQ(got.AsInt(), c.accepted ? AddressOf(Data(block) + offset) : 0);
        continue;  // no assignment form
      }
      if (member == "DoubleValue") {
        double expected = 0.0;
        if (c.accepted) std::memcpy(&expected, field.data(), 8);
        EXPECT_EQ(BitsOf(got.AsDouble()), BitsOf(expected));
        Assign(block, member, {Int(offset)}, Value::Dbl(-2.5));
        const uint64_t bits = BitsOf(-2.5);
        if (c.accepted) std::memcpy(&written[offset], &bits, 8);
      } else if (member == "Int64Str") {
        int64_t v = 0;
        if (c.accepted) std::memcpy(&v, field.data(), 8);
        if (c.accepted) {
          EXPECT_EQ(got.Text(), std::to_string(v));
        } else {
          EXPECT_TRUE(got.IsNil());
        }
        Assign(block, member, {Int(offset)}, Str("-42"));
        const int64_t minus42 = -42;
        if (c.accepted) std::memcpy(&written[offset], &minus42, 8);
      } else if (member == "OSType") {
        if (c.accepted) {
          EXPECT_EQ(got.Text(), Text(field));
        } else {
          EXPECT_TRUE(got.IsNil());
        }
        Assign(block, member, {Int(offset)}, Str("TEXT"));
        if (c.accepted) std::memcpy(&written[offset], "TEXT", 4);
      } else if (member == "Bool") {
        EXPECT_EQ(got.AsBool(), c.accepted);  // every pattern byte is non-zero
        Assign(block, member, {Int(offset)}, Value::Bool(false));
        if (c.accepted) written[offset] = 0;
      }
      EXPECT_EQ(Contents(block), written);
    }
  }
}

// --- clipping

TEST_F(BlockTest, GetStringClipsAtTheEnd) {
  struct Case {
    int32_t offset, numBytes;
    int32_t first, count;  // the bytes expected; count -1: nil
  };
  const Case cases[] = {
      {10, 100, 10, 6}, {16, 5, 16, 0}, {17, 1, 0, -1}, {0, -1, 0, -1}, {-1, 1, 0, -1},
      {0, 16, 0, 16}, {0, 0, 0, 0}, {15, 1, 15, 1}, {15, kMax, 15, 1}, {kMax, 1, 0, -1},
      {kMin, 4, 0, -1}, {3, kMin, 0, -1},
  };
  const Bytes pattern = Pattern(16);
  Value block = Block(pattern);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "GetString(" << c.offset << ", " << c.numBytes << ")");
    const Value got = Call(block, "GetString", {Int(c.offset), Int(c.numBytes)});
    if (c.count < 0) {
      EXPECT_TRUE(got.IsNil());
    } else {
      ASSERT_FALSE(got.IsNil());
      EXPECT_EQ(got.Text(), Text(Bytes(pattern.begin() + c.first, pattern.begin() + c.first + c.count)));
    }
  }
}

TEST_F(BlockTest, SetStringClipsAndWritesOnlyTheText) {
  struct Case {
    const char* text;  // null: a nil string
    int32_t offset;
    int32_t count;  // bytes of the text written at offset; 0: nothing changes
  };
  const Case cases[] = {
      {"abcdef", 13, 3}, {"", 0, 0}, {nullptr, 0, 0}, {"x", 16, 0}, {"x", 15, 1}, {"abc", -1, 0},
      {"abcdef", 0, 6}, {"0123456789abcdef", 0, 16}, {"0123456789abcdefXYZW", 0, 16}, {"ab", 15, 1},
      {"x", kMax, 0}, {"xyz", kMin, 0},
  };
  const Bytes pattern = Pattern(16);
  Value block = Block(pattern);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "SetString(" << (c.text ? c.text : "nil") << ", " << c.offset << ")");
    Fill(block, pattern);
    Call(block, "SetString", {c.text ? Str(c.text) : Value::Nil(), Int(c.offset)});
    Bytes expected = pattern;
    if (c.count > 0) std::memcpy(&expected[c.offset], c.text, static_cast<size_t>(c.count));
    EXPECT_EQ(Contents(block), expected);
  }
}

TEST_F(BlockTest, SwapBytesReversesTheClippedRun) {
  struct Case {
    int32_t offset, numBytes;
    int32_t first, count;  // the run expected reversed
  };
  const Case cases[] = {
      {0, 4, 0, 4}, {0, 5, 0, 5}, {14, 4, 14, 2}, {0, 2, 0, 2}, {0, 3, 0, 3}, {1, 6, 1, 6},
      {1, 7, 1, 7}, {0, 8, 0, 8}, {0, 9, 0, 9}, {0, 15, 0, 15}, {0, 16, 0, 16}, {3, kMax, 3, 13},
      {15, 2, 15, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, -1, 0, 0}, {16, 1, 0, 0}, {-1, 2, 0, 0},
      {kMax, 2, 0, 0}, {kMin, 2, 0, 0},
  };
  const Bytes pattern = Pattern(16);
  Value block = Block(pattern);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "SwapBytes(" << c.offset << ", " << c.numBytes << ")");
    Fill(block, pattern);
    Call(block, "SwapBytes", {Int(c.offset), Int(c.numBytes)});
    Bytes expected = pattern;
    std::reverse(expected.begin() + c.first, expected.begin() + c.first + c.count);
    EXPECT_EQ(Contents(block), expected);
  }
  // The worked byte orders.
  Value five = Block({1, 2, 3, 4, 5});
  Call(five, "SwapBytes", {Int(0), Int(4)});
  EXPECT_EQ(Contents(five), (Bytes{4, 3, 2, 1, 5}));
  Call(five, "SwapBytes", {Int(0), Int(5)});
  EXPECT_EQ(Contents(five), (Bytes{5, 1, 2, 3, 4}));
}

// --- blocks without a size

// A block reporting size 0 has no upper limit: every access lands where its offset says
// (here in foreign memory whose last byte meets a guard page); negative offsets and
// counts are still refused. Both a host-made block over an address and one from
// MacPtrToMemoryBlock behave so.
TEST_F(BlockTest, SizeZeroSwitchesOffUpperLimitsOnly) {
  constexpr int32_t kSize = 4096;
  GuardedBytes memory(kSize);
  const Bytes pattern = Pattern(kSize);
  for (bool viaPlugin : {false, true}) {
    SCOPED_TRACE(viaPlugin ? "MacPtrToMemoryBlock" : "host block over an address");
    Value block = viaPlugin ? host.Call("MacPtrToMemoryBlock", {Int(memory.address())}) : BlockOver(memory.data(), 0);
    ASSERT_FALSE(block.IsNil());
    std::memcpy(memory.data(), pattern.data(), kSize);
    EXPECT_EQ(host.Get(block, "Size").AsInt(), 0);

    EXPECT_EQ(Call(block, "Address", {Int(100000)}).AsInt(), memory.address(100000));
    EXPECT_EQ(Call(block, "Address", {Int(-1)}).AsInt(), 0);
    double d;
    std::memcpy(&d, &pattern[1000], 8);
    EXPECT_EQ(BitsOf(Call(block, "DoubleValue", {Int(1000)}).AsDouble()), BitsOf(d));
    EXPECT_EQ(Call(block, "DoubleValue", {Int(-1)}).AsDouble(), 0.0);
    EXPECT_EQ(Call(block, "OSType", {Int(kSize - 4)}).Text(), Text(memory.Read(kSize - 4, 4)));
    EXPECT_TRUE(Call(block, "OSType", {Int(-4)}).IsNil());
    EXPECT_TRUE(Call(block, "Bool", {Int(kSize - 1)}).AsBool());
    EXPECT_FALSE(Call(block, "Bool", {Int(-1)}).AsBool());
    EXPECT_EQ(Call(block, "GetString", {Int(4000), Int(96)}).Text(), Text(memory.Read(4000, 96)));
    EXPECT_TRUE(Call(block, "GetString", {Int(-1), Int(1)}).IsNil());
    EXPECT_TRUE(Call(block, "GetString", {Int(0), Int(-1)}).IsNil());
    EXPECT_TRUE(Call(block, "Int64Str", {Int(-8)}).IsNil());

    Bytes expected = pattern;
    Assign(block, "Int64Str", {Int(kSize - 8)}, Str("-2"));
    std::fill(expected.end() - 8, expected.end(), 0xFF);
    expected[kSize - 8] = 0xFE;
    Assign(block, "DoubleValue", {Int(2000)}, Value::Dbl(1.0));
    const uint64_t one = BitsOf(1.0);
    std::memcpy(&expected[2000], &one, 8);
    Call(block, "SetString", {Str("xyz"), Int(kSize - 3)});
    std::memcpy(&expected[kSize - 3], "xyz", 3);
    Call(block, "SwapBytes", {Int(3000), Int(6)});
    std::reverse(expected.begin() + 3000, expected.begin() + 3006);
    // Refused: negative offsets and counts change nothing.
    Assign(block, "DoubleValue", {Int(-8)}, Value::Dbl(1.0));
    Assign(block, "Bool", {Int(-1)}, Value::Bool(false));
    Call(block, "SetString", {Str("abc"), Int(-3)});
    Call(block, "SwapBytes", {Int(-2), Int(4)});
    Call(block, "SwapBytes", {Int(10), Int(-4)});
    EXPECT_EQ(memory.Read(0, kSize), expected);
  }
}

// --- the value types

TEST_F(BlockTest, BoolReadsAnyNonZeroByteAndTestsOnlyTheLowByteOfItsArgument) {
  Value block = Block({0x00, 0x80, 0x01, 0xFF});
  EXPECT_FALSE(Call(block, "Bool", {Int(0)}).AsBool());
  EXPECT_TRUE(Call(block, "Bool", {Int(1)}).AsBool());
  EXPECT_TRUE(Call(block, "Bool", {Int(2)}).AsBool());
  EXPECT_TRUE(Call(block, "Bool", {Int(3)}).AsBool());
  EXPECT_FALSE(Call(block, "Bool", {Int(4)}).AsBool());

  struct Case {
    uint32_t bits;
    uint8_t stored;
  };
  const Case cases[] = {{1, 1}, {0, 0}, {0xFF, 1}, {0x80, 1}, {0x100, 0}, {0xFFFFFF00, 0}, {0xFFFFFF01, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "Boolean slot 0x" << c.bits);
    Fill(block, {0x5A, 0x5A, 0x5A, 0x5A});
    Assign(block, "Bool", {Int(2)}, Value::BoolBits(c.bits));
    EXPECT_EQ(Contents(block), (Bytes{0x5A, 0x5A, c.stored, 0x5A}));
  }
}

// Short text is padded with blanks, empty text changes nothing, and nothing past the
// text is read: a host string's text ends with its NUL at a guard page.
TEST_F(BlockTest, OSTypeFromStringsOfZeroToFiveBytes) {
  struct Case {
    const char* text;  // null: nil
    const char* stored;  // the five bytes at 0..4 afterwards
  };
  const Case cases[] = {
      {nullptr, "*****"}, {"", "*****"}, {"A", "A   *"}, {"AB", "AB  *"},
      {"ABC", "ABC *"}, {"TEXT", "TEXT*"}, {"TEXTS", "TEXT*"},
  };
  Value block = Block(Bytes(5, '*'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "nil");
    Fill(block, Bytes(5, '*'));
    Assign(block, "OSType", {Int(0)}, c.text ? Str(c.text) : Value::Nil());
    EXPECT_EQ(Text(Contents(block)), c.stored);
    EXPECT_EQ(Call(block, "OSType", {Int(0)}).Text(), std::string(c.stored, 4));
  }
  Fill(block, Bytes(5, 0));
  Assign(block, "OSType", {Int(1)}, Str("TEXT"));
  EXPECT_EQ(Contents(block), (Bytes{0, 0x54, 0x45, 0x58, 0x54}));
}

TEST_F(BlockTest, Int64StrAssignmentReadsLeadingNumbers) {
  constexpr uint8_t kOld = 0x77;
  struct Case {
    std::string text;
    bool stored;
    int64_t value;
  };
  const Case cases[] = {
      {"0", true, 0}, {"-1", true, -1}, {"-42", true, -42}, {"+42", true, 42},
      {"9223372036854775807", true, INT64_MAX}, {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", true, INT64_MAX}, {"-9223372036854775809", true, INT64_MIN},
      {"123456789012345678901234567890", true, INT64_MAX},
      {"  17xyz", true, 17}, {"\t\r\n 8", true, 8}, {"  -0012 ", true, -12}, {"3.9", true, 3},
      {"abc", false, 0}, {"", false, 0}, {" ", false, 0}, {"-", false, 0}, {"+-5", false, 0},
      {"- 5", false, 0}, {std::string("\0" "5", 2), false, 0},
  };
  Value block = Block(Bytes(8, kOld));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    Fill(block, Bytes(8, kOld));
    Assign(block, "Int64Str", {Int(0)}, Str(c.text));
    Bytes expected(8, kOld);
    if (c.stored) std::memcpy(expected.data(), &c.value, 8);
    EXPECT_EQ(Contents(block), expected);
  }
  Fill(block, Bytes(8, kOld));
  Assign(block, "Int64Str", {Int(0)}, Value::Nil());
  EXPECT_EQ(Contents(block), Bytes(8, kOld));

  Assign(block, "Int64Str", {Int(0)}, Str("-42"));
  EXPECT_EQ(Contents(block), (Bytes{0xD6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Call(block, "Int64Str", {Int(0)}).Text(), "-42");
}

TEST_F(BlockTest, Int64StrReadsAsDecimalText) {
  struct Case {
    int64_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"}, {-1, "-1"}, {1, "1"}, {INT64_MAX, "9223372036854775807"}, {INT64_MIN, "-9223372036854775808"},
      {1000000000000000000LL, "1000000000000000000"}, {-4294967296LL, "-4294967296"}, {4294967295LL, "4294967295"},
  };
  Value block = Block(Bytes(11, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Bytes bytes(11, 0xEE);
    std::memcpy(&bytes[3], &c.value, 8);  // unaligned, at the very end
    Fill(block, bytes);
    EXPECT_EQ(Call(block, "Int64Str", {Int(3)}).Text(), c.text);
    Fill(block, Bytes(11, 0xEE));
    Assign(block, "Int64Str", {Int(3)}, Str(c.text));
    EXPECT_EQ(Contents(block), bytes);
  }
}

// Doubles are stored as their eight bytes, unaligned; the assignment keeps every bit
// pattern, a signalling NaN's included (given to the setter as raw argument slots, so
// that nothing on the way can quiet it).
TEST_F(BlockTest, DoubleValueBitPatterns) {
  Value block = Block(Bytes(16, 0));
  const uint64_t patterns[] = {
      BitsOf(1.5), BitsOf(-0.0), 0x0000000000000001ULL /* smallest subnormal */, 0x7FF0000000000000ULL /* inf */,
      0x7FF8000000000123ULL /* quiet NaN with payload */, 0x7FF0000000000001ULL /* signalling NaN */,
  };
  const host::MemberInfo* setter = host.FindMethod(block.obj(), "DoubleValue", {Int(0)}, true);
  ASSERT_NE(setter, nullptr);
  for (uint64_t bits : patterns) {
    SCOPED_TRACE(testing::Message() << std::hex << bits);
    Fill(block, Bytes(16, 0));
    host.CallRaw(setter->setter, {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block.obj())), 5,
                                  static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)});
    Bytes expected(16, 0);
    std::memcpy(&expected[5], &bits, 8);
    EXPECT_EQ(Contents(block), expected);
  }
  Fill(block, Bytes(16, 0));
  const double third = 1.0 / 3.0;
  std::memcpy(Data(block) + 8, &third, 8);
  EXPECT_EQ(BitsOf(Call(block, "DoubleValue", {Int(8)}).AsDouble()), BitsOf(third));
  Assign(block, "DoubleValue", {Int(0)}, Value::Dbl(third));
  EXPECT_EQ(Bytes(Data(block), Data(block) + 8), Bytes(Data(block) + 8, Data(block) + 16));
}

TEST_F(BlockTest, SizeIsReadOnlyAndFSSpecIsInert) {
  Value block = Block(Pattern(16));
  EXPECT_EQ(host.Get(block, "Size").AsInt(), 16);
  EXPECT_THROW(host.Set(block, "Size", Int(4)), host::CallError);
  EXPECT_EQ(host.Get(Block({}), "Size").AsInt(), 0);

  for (int32_t offset : {0, 8, 16, -1, kMax}) {
    EXPECT_TRUE(Call(block, "FSSpec", {Int(offset)}).IsNil());
    Assign(block, "FSSpec", {Int(offset)}, Value::Nil());
    Assign(block, "FSSpec", {Int(offset)}, host.NewInstance("FolderItem"));
  }
  EXPECT_EQ(Contents(block), Pattern(16));
}

// --- how members reach the block

class SpiedBlockTest : public BlockTest {
 protected:
  void PrepareHost() override { InstallSpy(); }
};

// Members see a block only as the host's entries report it: here the entries answer
// with other memory and another size than the instance's own fields hold. Each call
// asks for the size once and for the address at most once.
TEST_F(SpiedBlockTest, MembersUseOnlyTheHostEntries) {
  const Bytes own = Pattern(16);
  Value block = Block(own);
  GuardedBytes other(8);
  const Bytes otherBytes = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(other.data(), otherBytes.data(), 8);
  spy.dataAnswers[block.obj()] = other.data();
  spy.sizeAnswers[block.obj()] = 8;

  struct Step {
    std::function<void()> run;
    int addressCalls;
  };
  double d;
  std::memcpy(&d, otherBytes.data(), 8);
  const Step steps[] = {
      {[&] { EXPECT_EQ(host.Get(block, "Size").AsInt(), 8); }, 0},
      {[&] { EXPECT_EQ(BitsOf(Call(block, "DoubleValue", {Int(0)}).AsDouble()), BitsOf(d)); }, 1},
      {[&] { EXPECT_EQ(Call(block, "DoubleValue", {Int(1)}).AsDouble(), 0.0); }, 0},
      {[&] { EXPECT_EQ(Call(block, "Address", {Int(8)}).AsInt(), other.address(8)); }, 1},
      {[&] { EXPECT_EQ(Call(block, "Address", {Int(9)}).AsInt(), 0); }, 0},
      {[&] { EXPECT_EQ(Call(block, "OSType", {Int(4)}).Text(), "\5\6\7\10"); }, 1},
      {[&] { EXPECT_EQ(Call(block, "GetString", {Int(6), Int(100)}).Text(), "\7\10"); }, 1},
      {[&] { EXPECT_TRUE(Call(block, "Bool", {Int(7)}).AsBool()); }, 1},
      {[&] { EXPECT_FALSE(Call(block, "Bool", {Int(8)}).AsBool()); }, 0},
      {[&] { EXPECT_EQ(Call(block, "Int64Str", {Int(0)}).Text(), "578437695752307201"); }, 1},
      {[&] { Call(block, "SwapBytes", {Int(6), Int(10)}); }, 1},
      {[&] { Call(block, "SetString", {Str("xyz"), Int(0)}); }, 1},
      {[&] { Call(block, "SetString", {Str("xyz"), Int(8)}); }, 0},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(testing::Message() << "step " << i);
    spy.calls.clear();
    steps[i].run();
    EXPECT_EQ(spy.Count("memoryBlockGetSize"), 1);
    EXPECT_EQ(spy.Count("memoryBlockGetPtr"), steps[i].addressCalls);
    for (const EntrySpy::Call& c : spy.calls) EXPECT_EQ(c.block, block.obj());
  }
  EXPECT_EQ(other.Read(0, 8), (Bytes{'x', 'y', 'z', 4, 5, 6, 8, 7}));
  EXPECT_EQ(Contents(block), own);
}

// A host that gives a block no data address (here it lacks the entry, which reads as
// null) gets neutral results from every member, never an access near address 0.
class NoAddressEntryTest : public BlockTest {
 protected:
  void PrepareHost() override { host.SetEntryMode("memoryBlockGetPtr", host::EntryMode::Missing); }
};

TEST_F(NoAddressEntryTest, EveryMemberIsRefused) {
  Value block = Block(Pattern(16));
  GuardedBytes foreign(16, 0x33);
  int32_t handle = foreign.address();
  EXPECT_EQ(Call(block, "Address", {Int(4)}).AsInt(), 0);
  EXPECT_EQ(Call(block, "DoubleValue", {Int(0)}).AsDouble(), 0.0);
  EXPECT_FALSE(Call(block, "Bool", {Int(0)}).AsBool());
  EXPECT_TRUE(Call(block, "OSType", {Int(0)}).IsNil());
  EXPECT_TRUE(Call(block, "GetString", {Int(0), Int(0)}).IsNil());
  EXPECT_TRUE(Call(block, "Int64Str", {Int(0)}).IsNil());
  Assign(block, "DoubleValue", {Int(0)}, Value::Dbl(1.0));
  Assign(block, "Bool", {Int(0)}, Value::Bool(true));
  Assign(block, "OSType", {Int(0)}, Str("TEXT"));
  Assign(block, "Int64Str", {Int(0)}, Str("5"));
  Call(block, "SetString", {Str("abc"), Int(0)});
  Call(block, "SwapBytes", {Int(0), Int(4)});
  Call(block, "CopyBytes", {Int(0), Int(4), Int(8)});
  Call(block, "CopyBytes", {Int(0), Int(4), block, Int(8)});
  Call(block, "CopyBytesToMacPtr", {Int(0), Int(4), Int(foreign.address())});
  Call(block, "CopyBytesFromMacPtr", {Int(foreign.address()), Int(4), Int(0)});
  Call(block, "CopyBytesToMacHandle", {Int(0), Int(4), Int(AddressOf(&handle))});
  Call(block, "CopyBytesFromMacHandle", {Int(AddressOf(&handle)), Int(4), Int(0)});
  EXPECT_EQ(Contents(block), Pattern(16));
  EXPECT_EQ(foreign.Read(0, 16), Bytes(16, 0x33));
}

}  // namespace
