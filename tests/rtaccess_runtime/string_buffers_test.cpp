// Host strings as byte buffers: allocation, copies, room, length set in place (and
// the exception that refuses a length, changing nothing), the text seen as a
// MemoryBlock, and the host's C and length-prefixed forms.
#include <climits>
#include <cstring>

#include "tests/rtaccess_runtime/rtaccess_test.h"

namespace {

using host::StringRec;
using host::Value;

class StringBuffersTest : public RtaccessTest {
 protected:
  // Everything StringSetLength may touch: the fields and every byte of the buffer.
  struct Snapshot {
    int32_t refCount, capacity, length;
    uint8_t* buffer;
    std::vector<uint8_t> bytes;
    bool operator==(const Snapshot&) const = default;
  };
  static Snapshot Take(const StringRec* s) {
    return {s->refCount, s->capacity, s->length, s->buffer,
            std::vector<uint8_t>(s->buffer, s->buffer + s->capacity)};
  }
};

TEST_F(StringBuffersTest, AllocAndCopy) {
  for (int32_t n : {0, 1, 300}) {
    SCOPED_TRACE(n);
    Value s = host.Call("StringAlloc", {Int(n)});
    ASSERT_NE(s.str(), nullptr);
    EXPECT_EQ(s.str()->length, n);
    EXPECT_GE(s.str()->capacity, n + 2);
    EXPECT_EQ(s.str()->refCount, 1);
  }
  const std::string bytes = std::string("a\0b", 3) + std::string(300, 'z');
  Value original = Str(bytes);
  Value copy = host.Call("StringCopy", {original});
  EXPECT_NE(copy.str(), original.str());
  EXPECT_EQ(copy.Text(), bytes);
  EXPECT_EQ(copy.str()->refCount, 1);
  EXPECT_EQ(original.str()->refCount, 1);

  const auto calls = host.entryCalls();
  Value fromNil = host.Call("StringCopy", {Nil()});
  ASSERT_NE(fromNil.str(), nullptr);
  EXPECT_EQ(fromNil.str()->length, 0);
  EXPECT_EQ(CallsSince(calls), (std::map<std::string, int>{{"REALBuildString", 1}}));
}

TEST_F(StringBuffersTest, MaxLengthIsTheRoomInTheBuffer) {
  EXPECT_EQ(host.Call("StringMaxLength", {Nil()}).AsInt(), 0);
  EXPECT_EQ(host.Call("StringMaxLength", {Str("abc")}).AsInt(), 3);
  EXPECT_EQ(host.Call("StringMaxLength", {host.NewString("abc", 10)}).AsInt(), 8);
  EXPECT_EQ(host.Call("StringMaxLength", {host.NewString("", 402)}).AsInt(), 400);
}

// Accepted lengths set `length`, the length byte (255 above 255) and the NUL, and
// leave the text bytes, the buffer and the capacity alone.
TEST_F(StringBuffersTest, SetLengthInPlace) {
  struct Case {
    int32_t capacity;
    int32_t length;
    uint8_t lengthByte;
  };
  const Case cases[] = {
      {10, 8, 8}, {10, 0, 0}, {10, 2, 2}, {10, 5, 5}, {5, 3, 3},
      {402, 254, 254}, {402, 255, 255}, {402, 256, 255}, {402, 300, 255}, {402, 400, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << " length " << c.length);
    Value s = host.NewString("abc", c.capacity);
    StringRec* r = s.str();
    for (int32_t i = 4; i < c.capacity; ++i) r->buffer[i] = static_cast<uint8_t>(i);  // bytes past the text
    Snapshot before = Take(r);
    host.Call("StringSetLength", {s, Int(c.length)});
    EXPECT_EQ(r->length, c.length);
    EXPECT_EQ(r->buffer[0], c.lengthByte);
    EXPECT_EQ(r->buffer[c.length + 1], 0);
    // Nothing else moved.
    Snapshot after = Take(r);
    after.length = before.length;
    after.bytes[0] = before.bytes[0];
    after.bytes[c.length + 1] = before.bytes[c.length + 1];
    EXPECT_EQ(after, before);
  }
  // nil with length 0 is accepted and does nothing.
  const auto calls = host.entryCalls();
  host.Call("StringSetLength", {Nil(), Int(0)});
  EXPECT_TRUE(CallsSince(calls).empty());
}

// A negative length, or one beyond the room, raises OutOfBoundsException and changes
// nothing: no field, no byte, no further host call.
TEST_F(StringBuffersTest, RefusedLengthRaisesAndChangesNothing) {
  struct Case {
    bool nil;
    int32_t capacity;
    int32_t length;
  };
  const Case cases[] = {
      {false, 10, 9}, {false, 10, -1}, {false, 10, INT_MIN}, {false, 10, INT_MAX}, {false, 5, 4},
      {false, 402, 401}, {true, 0, 1}, {true, 0, -1}, {true, 0, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.nil ? "nil" : "capacity ") << c.capacity << " length " << c.length);
    Value s = c.nil ? Nil() : host.NewString("abc", c.capacity);
    const Snapshot before = c.nil ? Snapshot{} : Take(s.str());
    const auto calls = host.entryCalls();
    host.Call("StringSetLength", {s, Int(c.length)});
    EXPECT_EQ(CallsSince(calls),
              (std::map<std::string, int>{{"PluginNewInstance", 1}, {"RuntimeRaiseException", 1}}));
    EXPECT_EQ(host.TakeRaised(), std::vector<std::string>{"OutOfBoundsException"});
    if (!c.nil) {
      EXPECT_EQ(Take(s.str()), before);
    }
  }
}

TEST_F(StringBuffersTest, StringToPtrViewsTheTextInPlace) {
  Value s = Str("abc");
  Value block = host.Call("StringToPtr", {s});
  ASSERT_EQ(block.ClassName(), "MemoryBlock");
  EXPECT_EQ(Block(block)->size, 3);
  EXPECT_EQ(Block(block)->data, s.str()->buffer + 1);
  EXPECT_EQ(Block(block)->ownsData, 0);
  EXPECT_EQ(s.str()->refCount, 1);  // the block holds no reference
  // Writes through the block's address reach the string.
  const Value data = host.Call("PtrToAddr", {block});
  host.Call("MemWriteByte", {data, Int('X')});
  host.Call("MemWriteData", {Int(data.AsInt() + 1), Int(2), Str("yz")});
  EXPECT_EQ(s.Text(), "Xyz");
  EXPECT_EQ(host.Call("MemReadData", {data, Int(3)}).Text(), "Xyz");

  Value empty = host.Call("StringToPtr", {Nil()});
  EXPECT_EQ(Block(empty)->size, 0);
  ASSERT_NE(Block(empty)->data, nullptr);
  EXPECT_EQ(Block(empty)->data[0], 0);
}

TEST_F(StringBuffersTest, CAndPascalFormsComeFromTheHost) {
  Value s = Str("hello");
  struct Case {
    const char* method;
    bool byAddress;
    const uint8_t* expected;
  };
  const Case cases[] = {
      {"StringToCStr", false, s.str()->buffer + 1}, {"StringAddrToCStr", true, s.str()->buffer + 1},
      {"StringToPStr", false, s.str()->buffer},     {"StringAddrToPStr", true, s.str()->buffer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const auto calls = host.entryCalls();
    EXPECT_EQ(host.Call(c.method, {c.byAddress ? AddrArg(s) : s}).AsInt(), AddrOf(c.expected));
    EXPECT_EQ(CallsSince(calls).size(), 1u);
  }
  EXPECT_EQ(host.Call("MemReadCString", {host.Call("StringToCStr", {s})}).Text(), "hello");
  EXPECT_EQ(host.Call("MemReadPString", {host.Call("StringToPStr", {s})}).Text(), "hello");
}

}  // namespace
