// The QorBitSet class of plugin.dll through the stand-in host: sizing, single bits,
// the combinations with their size rules, clipping of BitsClear and BitsCopy, Clone,
// nil arguments, missing host entries and the ledger of its storage strings.
#include <cstring>
#include <functional>

#include "tests/support/host_test.h"

namespace {

using host::Value;
using Bytes = std::vector<uint8_t>;

class BitSetTest : public HostTest {
 protected:
  void SetUp() override { LoadDist("plugin"); }

  Value NewSet(int32_t bits) {
    Value s = host.New("QorBitSet");
    host.CallMethod(s, "QorBitSet", {Int(bits)});
    return s;
  }
  // A set of `bits` bits whose storage starts with `bytes`.
  Value SetOf(int32_t bits, const Bytes& bytes) {
    Value s = NewSet(bits);
    std::memcpy(Storage(s), bytes.data(), bytes.size());
    return s;
  }
  uint8_t* Storage(const Value& s) {
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(host.Get(s, "Address").AsInt())));
  }
  Bytes Contents(const Value& s) {
    const int32_t size = host.Get(s, "Size").AsInt();
    return Bytes(Storage(s), Storage(s) + size);
  }
  int32_t Bits(const Value& s) { return host.Get(s, "Bits").AsInt(); }
  bool Bool(const Value& s, const std::string& method, const std::vector<Value>& args = {}) {
    const Value r = host.CallMethod(s, method, args);
    EXPECT_EQ(r.kind(), Value::Kind::Boolean);
    return r.AsBool();
  }
  size_t LiveStrings() { return host.ledger().LiveCount(host::Ledger::Kind::String); }
};

TEST_F(BitSetTest, Sizing) {
  struct Case {
    int32_t bits;
    int32_t expectBits, expectSize;
  };
  const Case cases[] = {{10, 10, 2}, {8, 8, 1}, {1, 1, 1}, {9, 9, 2}, {0, 0, 0}, {-5, 0, 0}, {INT32_MIN, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    Value s = NewSet(c.bits);
    EXPECT_EQ(Bits(s), c.expectBits);
    EXPECT_EQ(host.Get(s, "Size").AsInt(), c.expectSize);
    EXPECT_NE(host.Get(s, "Address").AsInt(), 0);
    EXPECT_TRUE(Bool(s, "Empty"));
    EXPECT_FALSE(Bool(s, "Bit", {Int(0)}) && c.expectBits == 0);
    EXPECT_EQ(Contents(s), Bytes(static_cast<size_t>(c.expectSize), 0));  // zeroed storage
    if (c.expectBits == 0) {
      EXPECT_TRUE(host.CallMethod(s, "Clone", {}).IsNil());
    }
  }
}

// The largest count needs 2^28 bytes: the byte count must not overflow on the way.
TEST_F(BitSetTest, LargestSetSizesWithoutOverflow) {
  Value s = NewSet(INT32_MAX);
  EXPECT_EQ(Bits(s), INT32_MAX);
  EXPECT_EQ(host.Get(s, "Size").AsInt(), 1 << 28);
  host.AssignMethod(s, "Bit", {Int(INT32_MAX - 1)}, Value::Bool(true));
  EXPECT_EQ(Storage(s)[(1 << 28) - 1], 0x40);
  EXPECT_EQ(host.CallMethod(s, "Equals", {Value::Nil()}).AsBool(), false);
}

// The largest set worked over its whole range through the members and the global
// methods on its Address: on the way, offset + count passes 2^31 - 1. After each step,
// sample bits and the first 1 bit from bit 1 on (found by scanning the whole set).
TEST_F(BitSetTest, WholeRangesOfTheLargestSet) {
  constexpr int32_t kMost = INT32_MAX;
  Value s = NewSet(kMost);
  const Value address = host.Get(s, "Address");
  struct Step {
    const char* what;
    std::function<void()> run;
    std::vector<std::pair<int32_t, bool>> bits;
    int32_t firstOneFrom1;
  };
  const Step steps[] = {
      {"Invert", [&] { host.CallMethod(s, "Invert", {}); }, {{0, true}, {5000, true}, {kMost - 1, true}}, 1},
      {"BitfieldClearBits(Address, 1, 2^31 - 1)",
       [&] { host.Call("BitfieldClearBits", {address, Int(1), Int(kMost)}); },
       {{0, true}, {1, false}, {5000, false}, {kMost - 1, false}}, -1},
      {"Invert again", [&] { host.CallMethod(s, "Invert", {}); }, {{0, false}, {1, true}, {kMost - 1, true}}, 1},
      {"BitsClear(1, 2^31 - 1)", [&] { host.CallMethod(s, "BitsClear", {Int(1), Int(kMost)}); },
       {{0, false}, {1, false}, {kMost - 1, false}}, -1},
      {"Bit(0) = True, BitsShift(2^31 - 2)",
       [&] {
         host.AssignMethod(s, "Bit", {Int(0)}, Value::Bool(true));
         host.CallMethod(s, "BitsShift", {Int(kMost - 1)});
       },
       {{0, false}, {kMost - 2, false}, {kMost - 1, true}}, kMost - 1},
      {"BitfieldShift(Address, 2^31 - 1, -(2^31 - 2))",
       [&] { host.Call("BitfieldShift", {address, Int(kMost), Int(-(kMost - 1))}); },
       {{0, true}, {1, false}, {kMost - 1, false}}, -1},
      {"BitsCopy(0, 7, 2^31 - 1)", [&] { host.CallMethod(s, "BitsCopy", {Int(0), Int(7), Int(kMost)}); },
       {{0, true}, {7, true}, {kMost - 1, false}}, 7},
      {"BitfieldCopyBits(Address, 7, Address, 0, 2^31 - 8)",
       [&] { host.Call("BitfieldCopyBits", {address, Int(7), address, Int(0), Int(kMost - 7)}); },
       {{0, true}, {7, false}, {kMost - 1, false}}, -1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    for (const auto& [bit, value] : step.bits) EXPECT_EQ(Bool(s, "Bit", {Int(bit)}), value) << "Bit(" << bit << ")";
    EXPECT_EQ(host.Call("BitfieldFind", {address, Int(kMost), Int(1), Value::Bool(true)}).AsInt(), step.firstOneFrom1);
  }
  EXPECT_FALSE(Bool(s, "Empty"));
  host.CallMethod(s, "BitsClear", {Int(INT32_MIN), Int(kMost)});  // the range ends below bit 0
  EXPECT_TRUE(Bool(s, "Bit", {Int(0)}));
  host.CallMethod(s, "BitsClear", {Int(-1), Int(kMost)});
  EXPECT_TRUE(Bool(s, "Empty"));
}

TEST_F(BitSetTest, SingleBits) {
  Value s = NewSet(10);
  host.AssignMethod(s, "Bit", {Int(9)}, Value::Bool(true));
  EXPECT_TRUE(Bool(s, "Bit", {Int(9)}));
  EXPECT_EQ(Contents(s), (Bytes{0x00, 0x02}));
  for (int32_t outside : {10, -1, INT32_MAX, INT32_MIN}) {
    host.AssignMethod(s, "Bit", {Int(outside)}, Value::Bool(true));
    EXPECT_FALSE(Bool(s, "Bit", {Int(outside)}));
  }
  EXPECT_EQ(Contents(s), (Bytes{0x00, 0x02}));
  EXPECT_FALSE(Bool(s, "Empty"));
  // The assigned Boolean is read on all 32 bits.
  host.AssignMethod(s, "Bit", {Int(0)}, Value::BoolBits(0x100));
  host.AssignMethod(s, "Bit", {Int(9)}, Value::BoolBits(0));
  EXPECT_EQ(Contents(s), (Bytes{0x01, 0x00}));
}

TEST_F(BitSetTest, SizingTwiceKeepsTheFirstSize) {
  Value s = NewSet(10);
  host.AssignMethod(s, "Bit", {Int(3)}, Value::Bool(true));
  const size_t strings = LiveStrings();
  host.CallMethod(s, "QorBitSet", {Int(20)});
  EXPECT_EQ(Bits(s), 10);
  EXPECT_EQ(Contents(s), (Bytes{0x08, 0x00}));
  EXPECT_EQ(LiveStrings(), strings);
}

TEST_F(BitSetTest, Equals) {
  struct Case {
    int32_t bits1;
    Bytes bytes1;
    int32_t bits2;  // -1: nil
    Bytes bytes2;
    bool expected;
  };
  const Case cases[] = {
      {10, {}, 12, {}, false},
      {10, {}, 10, {}, true},
      {0, {}, 0, {}, true},
      {10, {0x00, 0x02}, 10, {0x00, 0x02}, true},
      {10, {0x00, 0x02}, 10, {0x00, 0x00}, false},
      {12, {0x00, 0x00}, 12, {0x00, 0xF0}, true},  // bits past the set do not count
      {0, {}, -1, {}, true},
      {10, {}, -1, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits1 << " vs " << c.bits2);
    Value a = SetOf(c.bits1, c.bytes1);
    Value b = c.bits2 < 0 ? Value::Nil() : SetOf(c.bits2, c.bytes2);
    EXPECT_EQ(Bool(a, "Equals", {b}), c.expected);
  }
}

// Combinations of sets of different sizes: only the bits every set involved has
// change; the one-source forms combine (source, this).
TEST_F(BitSetTest, Combinations) {
  struct Case {
    const char* method;
    int32_t bitsThis;
    Bytes startThis;
    int32_t bits1;  // the source, or src1
    Bytes start1;
    int32_t bits2;  // src2 for the two-source form, 0 for none
    Bytes start2;
    Bytes expected;
  };
  const Case cases[] = {
      {"BitsAnd", 16, {0xFF, 0xFF}, 8, {0x0F}, 0, {}, {0x0F, 0xFF}},
      {"BitsOr", 16, {0x00, 0x00}, 12, {0xFF, 0xFF}, 0, {}, {0xFF, 0x0F}},
      {"BitsXOr", 8, {0xF0}, 16, {0xFF, 0xFF}, 0, {}, {0x0F}},
      {"BitsNOr", 4, {0x0C}, 4, {0x0A}, 0, {}, {0x07}},
      {"BitsNAnd", 4, {0x0C}, 4, {0x0A}, 0, {}, {0x01}},
      {"BitsDiff", 4, {0x06}, 4, {0x03}, 0, {}, {0x01}},  // source AND NOT this
      {"BitsDiff", 4, {0x06}, 4, {0x06}, 4, {0x03}, {0x04}},
      {"BitsAnd", 16, {0xFF, 0xFF}, 16, {0xF0, 0xFF}, 12, {0x3C, 0xFF}, {0x30, 0xFF}},
      {"BitsOr", 16, {0x00, 0x00}, 16, {0x0F, 0x0F}, 16, {0xF0, 0x00}, {0xFF, 0x0F}},
      {"BitsXOr", 10, {0x00, 0xFC}, 16, {0xFF, 0x00}, 16, {0x0F, 0xFF}, {0xF0, 0xFF}},
      {"BitsNOr", 8, {0x00}, 8, {0xF0}, 8, {0x3C}, {0xCF}},
      {"BitsNAnd", 8, {0x00}, 8, {0xF0}, 8, {0x3C}, {0x03}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << (c.bits2 ? " two sources" : " one source"));
    Value t = SetOf(c.bitsThis, c.startThis);
    Value a = SetOf(c.bits1, c.start1);
    if (c.bits2) {
      Value b = SetOf(c.bits2, c.start2);
      host.CallMethod(t, c.method, {a, b});
      EXPECT_EQ(Contents(b), c.start2);
    } else {
      host.CallMethod(t, c.method, {a});
    }
    EXPECT_EQ(Contents(t), c.expected);
    EXPECT_EQ(Contents(a), c.start1);
  }
  // A set combined with itself.
  Value s = SetOf(12, {0x5A, 0x0A});
  host.CallMethod(s, "BitsXOr", {s});
  EXPECT_EQ(Contents(s), (Bytes{0x00, 0x00}));
}

TEST_F(BitSetTest, CopyClearInvertShift) {
  Value t = SetOf(16, {0x00, 0xF0});
  host.CallMethod(t, "Copy", {SetOf(12, {0xAB, 0xCD})});
  EXPECT_EQ(Contents(t), (Bytes{0xAB, 0xFD}));
  host.CallMethod(t, "Invert", {});
  EXPECT_EQ(Contents(t), (Bytes{0x54, 0x02}));
  host.CallMethod(t, "Clear", {});
  EXPECT_EQ(Contents(t), (Bytes{0x00, 0x00}));

  struct Case {
    int32_t shift;
    Bytes expected;
  };
  for (const Case& c : {Case{3, {0x08}}, Case{8, {0x81}}, Case{-7, {0x01}}, Case{-8, {0x81}}, Case{0, {0x81}}}) {
    SCOPED_TRACE(c.shift);
    Value s = SetOf(8, {0x81});
    host.CallMethod(s, "BitsShift", {Int(c.shift)});
    EXPECT_EQ(Contents(s), c.expected);
  }
}

TEST_F(BitSetTest, BitsClearClips) {
  struct Case {
    int32_t start, count;
    Bytes expected;
  };
  const Case cases[] = {
      {-3, 5, {0xFC, 0xFF}},   {14, 10, {0xFF, 0x3F}},  {16, 1, {0xFF, 0xFF}},
      {0, 16, {0x00, 0x00}},   {4, 4, {0x0F, 0xFF}},    {3, 0, {0xFF, 0xFF}},
      {3, -5, {0xFF, 0xFF}},   {INT32_MIN, INT32_MAX, {0xFF, 0xFF}},
      {-1, INT32_MAX, {0x00, 0x00}}, {5, INT32_MAX, {0x1F, 0x00}}, {INT32_MAX, 10, {0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "BitsClear(" << c.start << ", " << c.count << ")");
    Value s = SetOf(16, {0xFF, 0xFF});
    host.CallMethod(s, "BitsClear", {Int(c.start), Int(c.count)});
    EXPECT_EQ(Contents(s), c.expected);
  }
}

TEST_F(BitSetTest, BitsCopyClips) {
  struct Case {
    int32_t src, dest, count;
    Bytes start, expected;  // of a 16-bit set
  };
  const Bytes ff00 = {0xFF, 0x00};
  const Case cases[] = {
      {0, 4, 8, ff00, {0xFF, 0x0F}},
      {-2, 3, 4, {0x03, 0x00}, {0x63, 0x00}},  // bits 0 and 1 go to 5 and 6
      {4, 0, 12, ff00, {0x0F, 0x00}},
      {0, 8, 100, ff00, {0xFF, 0xFF}},
      {0, 16, 1, ff00, ff00},
      {3, -2, 3, {0x20, 0x00}, {0x21, 0x00}},  // bit 5 to bit 0
      {8, 0, 4, ff00, {0xF0, 0x00}},
      {0, 0, 16, ff00, ff00},
      {0, 4, 0, ff00, ff00},
      {INT32_MIN, INT32_MAX, INT32_MAX, ff00, ff00},
      {INT32_MAX, INT32_MIN, INT32_MAX, ff00, ff00},
      {-5, 2, INT32_MAX, ff00, {0xFF, 0x7F}},  // bits 0..8 to 7..15
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "BitsCopy(" << c.src << ", " << c.dest << ", " << c.count << ")");
    Value s = SetOf(16, c.start);
    host.CallMethod(s, "BitsCopy", {Int(c.src), Int(c.dest), Int(c.count)});
    EXPECT_EQ(Contents(s), c.expected);
  }
  // From another set: limited by the smaller one.
  Value t = SetOf(16, {0x00, 0x00});
  host.CallMethod(t, "BitsCopy", {SetOf(8, {0xA5}), Int(0), Int(0), Int(100)});
  EXPECT_EQ(Contents(t), (Bytes{0xA5, 0x00}));
  host.CallMethod(t, "BitsCopy", {SetOf(16, {0x00, 0xFF}), Int(8), Int(0), Int(8)});
  EXPECT_EQ(Contents(t), (Bytes{0xFF, 0x00}));
}

// A nil set argument counts as a set of 0 bits: nothing changes.
TEST_F(BitSetTest, NilSetArguments) {
  const Value nil = Value::Nil();
  Value t = SetOf(12, {0x5A, 0x0A});
  for (const char* method : {"Copy", "BitsOr", "BitsAnd", "BitsNOr", "BitsNAnd", "BitsXOr", "BitsDiff"}) {
    SCOPED_TRACE(method);
    host.CallMethod(t, method, {nil});
    EXPECT_EQ(Contents(t), (Bytes{0x5A, 0x0A}));
    if (std::string(method) != "Copy") {
      host.CallMethod(t, method, {nil, t});
      host.CallMethod(t, method, {t, nil});
      EXPECT_EQ(Contents(t), (Bytes{0x5A, 0x0A}));
    }
  }
  host.CallMethod(t, "BitsCopy", {nil, Int(0), Int(0), Int(8)});
  EXPECT_EQ(Contents(t), (Bytes{0x5A, 0x0A}));
  EXPECT_FALSE(Bool(t, "Equals", {nil}));
  EXPECT_TRUE(Bool(NewSet(0), "Equals", {nil}));
}

TEST_F(BitSetTest, CloneCopiesIntoItsOwnStorage) {
  Value s = SetOf(12, {0x5A, 0x0A});
  Value c = host.CallMethod(s, "Clone", {});
  ASSERT_EQ(c.ClassName(), "QorBitSet");
  EXPECT_EQ(Bits(c), 12);
  EXPECT_EQ(Contents(c), (Bytes{0x5A, 0x0A}));
  EXPECT_TRUE(Bool(c, "Equals", {s}));
  EXPECT_NE(host.Get(c, "Address").AsInt(), host.Get(s, "Address").AsInt());
  host.AssignMethod(c, "Bit", {Int(0)}, Value::Bool(true));
  EXPECT_EQ(Contents(s), (Bytes{0x5A, 0x0A}));
  EXPECT_EQ(c.obj()->refCount, 1);  // only the caller's reference
}

// Every storage string goes with its set, and a failed Clone leaves nothing behind.
TEST_F(BitSetTest, LedgerStaysClean) {
  const size_t before = LiveStrings();
  const size_t objects = host.ledger().LiveCount(host::Ledger::Kind::Object);
  {
    Value a = NewSet(100);
    Value b = host.CallMethod(a, "Clone", {});
    EXPECT_EQ(LiveStrings(), before + 2);
    Value none = host.CallMethod(NewSet(0), "Clone", {});
    EXPECT_TRUE(none.IsNil());
  }
  EXPECT_EQ(LiveStrings(), before);
  EXPECT_EQ(host.ledger().LiveCount(host::Ledger::Kind::Object), objects);
}

// "REALBuildString" as the host has it, or failing like a host out of memory.
bool gFailBuilds = false;
extern "C" host::StringRec* BuildOrFail(const void* text, int32_t length) {
  return gFailBuilds ? nullptr : host::Host::Current()->BuildString(text, length);
}

// A host that builds no string: sizing fails and leaves an empty set, Clone answers nil
// and releases the object it made. A host without "PluginNewInstance": Clone is nil.
TEST_F(BitSetTest, HostEntriesFailingOrMissing) {
  host.OverrideEntry("REALBuildString", reinterpret_cast<uintptr_t>(&BuildOrFail));
  gFailBuilds = false;
  Value sized = SetOf(12, {0x5A, 0x0A});
  // Before the first Clone, while the entry is not yet cached.
  host.SetEntryMode("PluginNewInstance", host::EntryMode::Missing);
  EXPECT_TRUE(host.CallMethod(sized, "Clone", {}).IsNil());
  host.SetEntryMode("PluginNewInstance", host::EntryMode::Normal);

  gFailBuilds = true;
  Value s = NewSet(10);
  EXPECT_EQ(Bits(s), 0);
  EXPECT_EQ(host.Get(s, "Size").AsInt(), 0);
  EXPECT_TRUE(Bool(s, "Empty"));
  host.AssignMethod(s, "Bit", {Int(0)}, Value::Bool(true));
  EXPECT_FALSE(Bool(s, "Bit", {Int(0)}));
  const size_t objects = host.ledger().LiveCount(host::Ledger::Kind::Object);
  EXPECT_TRUE(host.CallMethod(sized, "Clone", {}).IsNil());
  EXPECT_EQ(host.ledger().LiveCount(host::Ledger::Kind::Object), objects);
  gFailBuilds = false;
  EXPECT_EQ(Contents(host.CallMethod(sized, "Clone", {})), (Bytes{0x5A, 0x0A}));
}

}  // namespace
