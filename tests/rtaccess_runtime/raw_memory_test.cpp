// Raw reads and writes at every width and sign, at aligned and unaligned addresses;
// strings read from and written to memory; MemoryBlocks over bare addresses; host
// entries by name; and the three methods that do nothing here. Memory comes from host
// MemoryBlocks that end at a guard page, pre-filled with a byte no case writes, so a
// store of the wrong width or a read past the end shows.
#include <climits>
#include <cstring>

#include "host/standins.h"
#include "tests/rtaccess_runtime/rtaccess_test.h"

namespace {

using host::Value;

constexpr uint8_t kFill = 0xEE;

class RawMemoryTest : public RtaccessTest {
 protected:
  void SetUp() override {
    RtaccessTest::SetUp();
    block = host.NewMemoryBlock(kSize);
    std::memset(Data(block), kFill, kSize);
  }
  void TearDown() override {
    block = Value();
    RtaccessTest::TearDown();
  }
  int32_t Address(int32_t offset) { return AddrOf(Data(block) + offset); }
  std::vector<uint8_t> Bytes(int32_t offset, int32_t n) {
    return std::vector<uint8_t>(Data(block) + offset, Data(block) + offset + n);
  }

  static constexpr int32_t kSize = 1024;
  Value block;
};

TEST_F(RawMemoryTest, ReadsAtEveryWidthAndSign) {
  const uint8_t bytes[] = {0x80, 0xFF, 0x7F, 0x01, 0x00, 0xFE, 0x12, 0x34, 0x56, 0x78};
  struct Case {
    const char* method;
    int32_t offset;
    int32_t expected;
  };
  const Case cases[] = {
      {"MemReadUByte", 0, 0x80},      {"MemReadSByte", 0, -128},     {"MemReadUByte", 2, 0x7F},
      {"MemReadSByte", 2, 127},       {"MemReadSByte", 1, -1},       {"MemReadUByte", 4, 0},
      {"MemReadUShort", 0, 0xFF80},   {"MemReadSShort", 0, -128},    {"MemReadUShort", 1, 0x7FFF},
      {"MemReadSShort", 1, 32767},    {"MemReadSShort", 5, 0x12FE}, {"MemReadSShort", 4, -512},
      {"MemReadUShort", 4, 0xFE00},   {"MemReadLong", 0, 0x017FFF80}, {"MemReadLong", 3, 0x12FE0001},
      {"MemReadLong", 6, 0x78563412}, {"MemReadLong", 1, 0x00017FFF},
      {"MemReadLong", 2, static_cast<int32_t>(0xFE00017F)},
  };
  const int32_t base = kSize - static_cast<int32_t>(sizeof bytes);  // the last byte is the block's last
  std::memcpy(Data(block) + base, bytes, sizeof bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " at +" << c.offset);
    EXPECT_EQ(host.Call(c.method, {Int(Address(base + c.offset))}).AsInt(), c.expected);
  }
  EXPECT_EQ(host.Call("MemReadUByte", {Int(Address(kSize - 1))}).AsInt(), 0x78);
  EXPECT_EQ(host.Call("MemReadSShort", {Int(Address(kSize - 2))}).AsInt(), 0x7856);
}

// Each store writes exactly its width (low bits of value) and nothing beside it;
// reading back gives the zero- and sign-extended views.
TEST_F(RawMemoryTest, WritesAtEveryWidthThenReadBack) {
  struct Case {
    const char* method;
    int32_t value;
    std::vector<uint8_t> stored;
    int32_t unsignedRead, signedRead;
  };
  const Case cases[] = {
      {"MemWriteByte", 300, {44}, 44, 44},
      {"MemWriteByte", -1, {0xFF}, 255, -1},
      {"MemWriteByte", 128, {0x80}, 128, -128},
      {"MemWriteByte", INT_MIN, {0x00}, 0, 0},
      {"MemWriteShort", -1, {0xFF, 0xFF}, 65535, -1},
      {"MemWriteShort", 0x12345, {0x45, 0x23}, 0x2345, 0x2345},
      {"MemWriteShort", 0x8000, {0x00, 0x80}, 0x8000, -32768},
      {"MemWriteShort", 0x7FFF, {0xFF, 0x7F}, 32767, 32767},
      {"MemWriteLong", INT_MIN, {0x00, 0x00, 0x00, 0x80}, INT_MIN, INT_MIN},
      {"MemWriteLong", -2, {0xFE, 0xFF, 0xFF, 0xFF}, -2, -2},
      {"MemWriteLong", 0x01020304, {0x04, 0x03, 0x02, 0x01}, 0x01020304, 0x01020304},
  };
  for (const Case& c : cases) {
    const int32_t width = static_cast<int32_t>(c.stored.size());
    const char* readU = width == 1 ? "MemReadUByte" : width == 2 ? "MemReadUShort" : "MemReadLong";
    const char* readS = width == 1 ? "MemReadSByte" : width == 2 ? "MemReadSShort" : "MemReadLong";
    for (int32_t offset : {16, 17, 18, 19, kSize - width}) {
      SCOPED_TRACE(testing::Message() << c.method << " " << c.value << " at +" << offset);
      std::memset(Data(block), kFill, kSize);
      host.Call(c.method, {Int(Address(offset)), Int(c.value)});
      EXPECT_EQ(Bytes(offset, width), c.stored);
      if (offset > 0) {
        EXPECT_EQ(Data(block)[offset - 1], kFill);
      }
      if (offset + width < kSize) {
        EXPECT_EQ(Data(block)[offset + width], kFill);
      }
      EXPECT_EQ(host.Call(readU, {Int(Address(offset))}).AsInt(), c.unsignedRead);
      EXPECT_EQ(host.Call(readS, {Int(Address(offset))}).AsInt(), c.signedRead);
    }
  }
}

TEST_F(RawMemoryTest, StringsReadFromMemory) {
  std::string text(255, '\0');
  for (int i = 0; i < 255; ++i) text[i] = static_cast<char>('A' + i % 26);
  // Length-prefixed: the length byte is unsigned, and the text may hold NULs.
  for (int n : {0, 1, 200, 255}) {
    SCOPED_TRACE(n);
    const int32_t at = kSize - 1 - n;  // the text ends with the block
    Data(block)[at] = static_cast<uint8_t>(n);
    std::memcpy(Data(block) + at + 1, text.data(), n);
    if (n > 2) Data(block)[at + 2] = 0;
    std::string expected = text.substr(0, n);
    if (n > 2) expected[1] = '\0';
    EXPECT_EQ(host.Call("MemReadPString", {Int(Address(at))}).Text(), expected);
  }
  // C string: up to the first NUL.
  const char c[] = "abc\0def";
  std::memcpy(Data(block) + kSize - sizeof c, c, sizeof c);
  EXPECT_EQ(host.Call("MemReadCString", {Int(Address(kSize - sizeof c))}).Text(), "abc");
  EXPECT_EQ(host.Call("MemReadCString", {Int(Address(kSize - 1))}).Text(), "");
  // Data: exactly len bytes, NULs included.
  const int32_t at = kSize - static_cast<int32_t>(sizeof c);
  EXPECT_EQ(host.Call("MemReadData", {Int(Address(at)), Int(sizeof c)}).Text(), std::string(c, sizeof c));
  EXPECT_EQ(host.Call("MemReadData", {Int(Address(at)), Int(0)}).Text(), "");
  Value zero = host.Call("MemReadData", {Int(Address(at)), Int(0)});
  ASSERT_NE(zero.str(), nullptr);
  EXPECT_EQ(zero.str()->length, 0);
}

TEST_F(RawMemoryTest, StringsWrittenToMemory) {
  const std::string long300(300, 'x');
  struct Case {
    const char* method;
    bool nil;
    std::string text;
    std::vector<uint8_t> written;
  };
  std::vector<uint8_t> long300Pascal(301, 'x');
  long300Pascal[0] = 255;  // the length byte stops at 255; all 300 text bytes follow
  const Case cases[] = {
      {"MemWritePString", true, "", {0}},
      {"MemWritePString", false, "", {0}},
      {"MemWritePString", false, "abc", {3, 'a', 'b', 'c'}},
      {"MemWritePString", false, long300, long300Pascal},
      {"MemWriteCString", true, "", {0}},
      {"MemWriteCString", false, "", {0}},
      {"MemWriteCString", false, "abc", {'a', 'b', 'c', 0}},
      {"MemWriteCString", false, std::string("a\0b", 3), {'a', 0, 'b', 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << (c.nil ? " nil" : " ") << c.text.size());
    std::memset(Data(block), kFill, kSize);
    const int32_t at = 8;
    host.Call(c.method, {Int(Address(at)), c.nil ? Nil() : Str(c.text)});
    EXPECT_EQ(Bytes(at, static_cast<int32_t>(c.written.size())), c.written);
    EXPECT_EQ(Data(block)[at + c.written.size()], kFill);
    EXPECT_EQ(Data(block)[at - 1], kFill);
  }
}

// MemWriteData copies min(len, length) bytes and never reads past the string's text
// (which ends at a guard page here); a negative len writes nothing.
TEST_F(RawMemoryTest, WriteDataCopiesAtMostTheText) {
  struct Case {
    bool nil;
    int32_t len;
    int32_t written;
  };
  const Case cases[] = {
      {false, 3, 3}, {false, 6, 6},       {false, 7, 6},       {false, 100, 6}, {false, INT_MAX, 6},
      {false, 0, 0}, {false, -1, 0},      {false, INT_MIN, 0}, {true, 5, 0},    {true, -5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.nil ? "nil " : "\"abcdef\" ") << c.len);
    std::memset(Data(block), kFill, kSize);
    Value s = c.nil ? Nil() : Str("abcdef");
    host.Call("MemWriteData", {Int(Address(8)), Int(c.len), s});
    EXPECT_EQ(Bytes(8, c.written), std::vector<uint8_t>(std::begin("abcdef"), std::begin("abcdef") + c.written));
    EXPECT_EQ(Data(block)[8 + c.written], kFill);  // no NUL, nothing beyond
    EXPECT_EQ(Data(block)[7], kFill);
  }
}

TEST_F(RawMemoryTest, BlocksOverBareAddresses) {
  const int32_t address = Address(40);
  Value p = host.Call("AddrToPtr", {Int(address)});
  ASSERT_EQ(p.ClassName(), "MemoryBlock");
  EXPECT_EQ(Block(p)->size, 0);
  EXPECT_EQ(AddrOf(Block(p)->data), address);
  EXPECT_EQ(Block(p)->ownsData, 0);
  EXPECT_EQ(p.obj()->refCount, 1);
  EXPECT_EQ(host.Call("PtrToAddr", {p}).AsInt(), address);
  EXPECT_EQ(host.Call("PtrToAddr", {block}).AsInt(), Address(0));
  // Address 0 wraps like any other.
  Value zero = host.Call("AddrToPtr", {Int(0)});
  EXPECT_EQ(Block(zero)->data, nullptr);
  EXPECT_EQ(host.Call("PtrToAddr", {zero}).AsInt(), 0);
}

TEST_F(RawMemoryTest, RuntimeResolverAsksTheHostEveryTime) {
  const int32_t own = AddrOf(reinterpret_cast<void*>(host::HostEntryAddress("REALBuildString")));
  ASSERT_NE(own, 0);
  host.ClearResolverLog();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(host.Call("RuntimeResolver", {Str("REALBuildString")}).AsInt(), own);
    EXPECT_EQ(host.Call("RuntimeResolver", {Str("NoSuchEntry")}).AsInt(), 0);
    EXPECT_EQ(TimesAsked("REALBuildString"), i);
    EXPECT_EQ(TimesAsked("NoSuchEntry"), i);
  }
  // An entry the host answers only on its second request: nothing is kept in between.
  host.SetEntryMode("PtrToMemoryBlock", host::EntryMode::SecondRequest);
  EXPECT_EQ(host.Call("RuntimeResolver", {Str("PtrToMemoryBlock")}).AsInt(), 0);
  EXPECT_EQ(host.Call("RuntimeResolver", {Str("PtrToMemoryBlock")}).AsInt(),
            AddrOf(reinterpret_cast<void*>(host::HostEntryAddress("PtrToMemoryBlock"))));
  // The name ends at its first NUL; nil asks for the empty name.
  EXPECT_EQ(host.Call("RuntimeResolver", {Str(std::string("REALBuildString\0x", 17))}).AsInt(), own);
  EXPECT_EQ(host.Call("RuntimeResolver", {Nil()}).AsInt(), 0);
  EXPECT_EQ(host.resolverLog().back(), "");
}

TEST_F(RawMemoryTest, PlatformMethodsDoNothing) {
  const auto calls = host.entryCalls();
  EXPECT_EQ(host.Call("GetCurrentRTOC", {}).AsInt(), 0);
  EXPECT_EQ(host.Call("GetStackPointer", {}).AsInt(), 0);
  for (int32_t len : {0, 16, -1, kSize}) {
    EXPECT_TRUE(host.Call("MakeDataExecutable", {Int(Address(0)), Int(len)}).IsVoid());
  }
  host.Call("MakeDataExecutable", {Int(0), Int(INT_MAX)});
  EXPECT_EQ(Bytes(0, kSize), std::vector<uint8_t>(kSize, kFill));
  EXPECT_TRUE(CallsSince(calls).empty());
}

}  // namespace
