// checksums.dll through the stand-in host (its registration is held to its golden
// listing by tests/frame/registrations_test.cpp): the check values of every
// method, empty and negative lengths, bytes above 0x7F, widths that alternate or lie
// outside 16..64, MemoryBlock ranges refused against the block's size or for a block
// without a data address, and long inputs (the DLL's fast paths, whichever the CPU
// allows) against a bitwise model.
#include <climits>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "tests/support/guarded_bytes.h"
#include "tests/checksums/crc_model.h"
#include "tests/support/host_test.h"

using host::Value;

namespace {

constexpr char kCheck[] = "123456789";

// The 8-byte String image of a 64-bit register, least significant byte first.
std::string Image(uint64_t r) {
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[i] = static_cast<char>(r >> (8 * i));
  return s;
}


class ChecksumsTest : public HostTest {
 protected:
  void SetUp() override { LoadDist("checksums"); }

  // A MemoryBlock whose data ends at a guard page, holding `bytes`.
  Value Block(const std::string& bytes) {
    Value block = host.NewMemoryBlock(static_cast<int32_t>(bytes.size()));
    std::memcpy(reinterpret_cast<host::MemoryBlockRec*>(block.obj())->data, bytes.data(), bytes.size());
    return block;
  }

  // The three CRCs of `bytes` through each source of bytes, checked to agree.
  struct Results {
    int32_t ccitt;
    int32_t crc32;
  };
  Results ThroughEverySource(const std::string& bytes) {
    GuardedBytes mem(bytes);
    Value block = Block("\x01\x02\x03" + bytes);
    const int32_t n = static_cast<int32_t>(bytes.size());
    const int32_t ccitt = host.Call("CRC_CCITTOfStr", {Str(bytes)}).AsInt();
    const int32_t crc32 = host.Call("CRC_32OfStr", {Str(bytes)}).AsInt();
    EXPECT_EQ(host.Call("CRC_CCITTInMem", {Int(mem.address()), Int(n)}).AsInt(), ccitt);
    EXPECT_EQ(host.Call("CRC_32InMem", {Int(mem.address()), Int(n)}).AsInt(), crc32);
    EXPECT_EQ(host.CallMethod(block, "CRC_CCITT", {Int(3), Int(n)}).AsInt(), ccitt);
    EXPECT_EQ(host.CallMethod(block, "CRC_32", {Int(3), Int(n)}).AsInt(), crc32);
    return {ccitt, crc32};
  }
  std::string VantorThroughEverySource(int32_t width, const std::string& bytes) {
    GuardedBytes mem(bytes);
    Value block = Block("\x01\x02\x03" + bytes);
    const int32_t n = static_cast<int32_t>(bytes.size());
    const std::string s = host.Call("CRC_VantorOfStr", {Int(width), Str(bytes)}).Text();
    EXPECT_EQ(host.Call("CRC_VantorInMem", {Int(width), Int(mem.address()), Int(n)}).Text(), s);
    EXPECT_EQ(host.CallMethod(block, "CRC_Vantor", {Int(width), Int(3), Int(n)}).Text(), s);
    return s;
  }
};

TEST_F(ChecksumsTest, CheckValuesThroughEverySource) {
  const Results r = ThroughEverySource(kCheck);
  EXPECT_EQ(r.ccitt, 12739);        // 0x31C3
  EXPECT_EQ(r.crc32, -873187034);   // 0xCBF43926

  for (const crc_model::VantorCheck& c : crc_model::kVantorChecks) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(VantorThroughEverySource(c.width, kCheck), Image(c.check));
    EXPECT_EQ(VantorThroughEverySource(c.width, ""), Image(c.empty));
  }
  // The raw bytes, spelled out once.
  EXPECT_EQ(host.Call("CRC_VantorOfStr", {Int(32), Str(kCheck)}).Text(),
            std::string("\xE6\x2F\x75\xAD\x00\x00\x00\x00", 8));
}

// Lengths of zero or less read nothing: the address is 0, which faults if touched.
TEST_F(ChecksumsTest, EmptyAndNegativeLengthsGiveTheEmptyValue) {
  for (int32_t length : {0, -1, -5, INT_MIN}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(host.Call("CRC_CCITTInMem", {Int(0), Int(length)}).AsInt(), 0);
    EXPECT_EQ(host.Call("CRC_32InMem", {Int(0), Int(length)}).AsInt(), 0);
    EXPECT_EQ(host.Call("CRC_VantorInMem", {Int(16), Int(0), Int(length)}).Text(), Image(0xE44A));
    EXPECT_EQ(host.Call("CRC_VantorInMem", {Int(32), Int(0), Int(length)}).Text(), Image(0x0CD5E44A));
  }
  for (const Value& s : {Value::Nil(), Str("")}) {
    EXPECT_EQ(host.Call("CRC_CCITTOfStr", {s}).AsInt(), 0);
    EXPECT_EQ(host.Call("CRC_32OfStr", {s}).AsInt(), 0);
    EXPECT_EQ(host.Call("CRC_VantorOfStr", {Int(16), s}).Text(), Image(0xE44A));
    EXPECT_EQ(host.Call("CRC_VantorOfStr", {Int(64), s}).Text(), Image(0xFAC432B10CD5E44A));
  }
}

TEST_F(ChecksumsTest, BytesAbove0x7FCountAsUnsigned) {
  struct Case {
    int32_t width;
    std::string bytes;
    uint64_t expected;
  };
  const Case cases[] = {
      {16, "\x80", 0x6FE4},
      {16, "\xFF", 0x6F9B},
      {32, "\x80", 0xD7645D8C},
      {64, "\xFF", 0xE5F3818C86CB7E21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(VantorThroughEverySource(c.width, c.bytes), Image(c.expected));
  }
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
  const auto* p = reinterpret_cast<const uint8_t*>(high.data());
  const Results r = ThroughEverySource(high);
  EXPECT_EQ(static_cast<uint32_t>(r.ccitt), crc_model::Ccitt(p, high.size()));
  EXPECT_EQ(static_cast<uint32_t>(r.crc32), crc_model::Crc32(p, high.size()));
}

// Each call gives what a first call with its width gives, whatever came before.
TEST_F(ChecksumsTest, AlternatingWidths) {
  const std::pair<int32_t, uint64_t> sequence[] = {
      {32, 0xAD752FE6}, {64, 0x1B439313DCFB70C0}, {32, 0xAD752FE6}, {16, 0x11B7},
      {16, 0x11B7},     {63, 0x1BF2F241FA4F0721}, {64, 0x1B439313DCFB70C0}, {17, 0x1B1C0},
  };
  for (const auto& [width, expected] : sequence) {
    SCOPED_TRACE(width);
    EXPECT_EQ(host.Call("CRC_VantorOfStr", {Int(width), Str(kCheck)}).Text(), Image(expected));
  }
}

// A width outside 16..64 gives nil, builds no string, and leaves later calls right.
TEST_F(ChecksumsTest, WidthsOutsideTheRangeGiveNil) {
  GuardedBytes mem(kCheck);
  Value block = Block(kCheck);
  EXPECT_EQ(host.Call("CRC_VantorOfStr", {Int(48), Str(kCheck)}).Text(), Image(0xD8BE7F28C577));
  for (int32_t width : {INT_MIN, -16, -1, 0, 1, 8, 15, 65, 128, INT_MAX}) {
    SCOPED_TRACE(width);
    const auto before = host.entryCalls();
    EXPECT_TRUE(host.Call("CRC_VantorOfStr", {Int(width), Str(kCheck)}).IsNil());
    EXPECT_TRUE(host.Call("CRC_VantorInMem", {Int(width), Int(mem.address()), Int(9)}).IsNil());
    EXPECT_TRUE(host.CallMethod(block, "CRC_Vantor", {Int(width), Int(0), Int(9)}).IsNil());
    EXPECT_TRUE(host.Call("CRC_VantorOfStr", {Int(width), Value::Nil()}).IsNil());
    EXPECT_EQ(host.entryCalls(), before);
    EXPECT_EQ(host.Call("CRC_VantorOfStr", {Int(48), Str(kCheck)}).Text(), Image(0xD8BE7F28C577));
  }
}

TEST_F(ChecksumsTest, WithoutREALBuildStringTheVantorMethodsGiveNil) {
  host.SetEntryMode("REALBuildString", host::EntryMode::Missing);
  GuardedBytes mem(kCheck);
  Value block = Block(kCheck);
  EXPECT_TRUE(host.Call("CRC_VantorOfStr", {Int(32), Str(kCheck)}).IsNil());
  EXPECT_TRUE(host.Call("CRC_VantorInMem", {Int(32), Int(mem.address()), Int(9)}).IsNil());
  EXPECT_TRUE(host.CallMethod(block, "CRC_Vantor", {Int(32), Int(0), Int(9)}).IsNil());
  EXPECT_EQ(host.Call("CRC_32OfStr", {Str(kCheck)}).AsInt(), -873187034);
}

// On a block with a size, a range outside it is refused with the empty value and no
// byte is read (the data ends at a guard page); a block of size 0 is trusted.
TEST_F(ChecksumsTest, MemoryBlockRangesOutsideTheBlockAreRefused) {
  const std::string bytes = std::string("abc") + kCheck + "defg";  // 16 bytes
  Value block = Block(bytes);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  struct Case {
    int32_t offset, numBytes;
    bool reads;
  };
  const Case cases[] = {
      {0, 16, true},  {3, 9, true},        {15, 1, true},       {16, 0, false},      {0, 0, false},
      {5, -1, false}, {-1, 4, false},      {13, 4, false},      {16, 1, false},      {0, 17, false},
      {-1, 0, false}, {INT_MAX, 1, false}, {1, INT_MAX, false}, {INT_MIN, 8, false}, {INT_MAX, INT_MAX, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << ", " << c.numBytes);
    const size_t n = c.reads ? static_cast<size_t>(c.numBytes) : 0;
    const uint8_t* at = c.reads ? p + c.offset : p;
    EXPECT_EQ(host.CallMethod(block, "CRC_CCITT", {Int(c.offset), Int(c.numBytes)}).AsInt(),
              crc_model::Ccitt(at, n));
    EXPECT_EQ(static_cast<uint32_t>(host.CallMethod(block, "CRC_32", {Int(c.offset), Int(c.numBytes)}).AsInt()),
              n ? crc_model::Crc32(at, n) : 0u);
    for (int32_t width : {16, 33, 64}) {
      EXPECT_EQ(host.CallMethod(block, "CRC_Vantor", {Int(width), Int(c.offset), Int(c.numBytes)}).Text(),
                Image(crc_model::Vantor(width, at, n)));
    }
  }

  // Size 0: the offset and count are the caller's, even a negative offset.
  GuardedBytes mem(bytes);
  Value bare = host.MemoryBlockOver(mem.data() + 8, 0);
  EXPECT_EQ(host.CallMethod(bare, "CRC_32", {Int(-5), Int(9)}).AsInt(), -873187034);
  EXPECT_EQ(host.CallMethod(bare, "CRC_CCITT", {Int(-5), Int(9)}).AsInt(), 12739);
  EXPECT_EQ(host.CallMethod(bare, "CRC_Vantor", {Int(64), Int(-5), Int(9)}).Text(), Image(0x1B439313DCFB70C0));
  EXPECT_EQ(host.CallMethod(bare, "CRC_32", {Int(-5), Int(0)}).AsInt(), 0);
}

// A block whose data address is 0 has no memory: every range of it is refused with the
// empty value, whatever its size and offset, and no address is read (reading near 0
// would fault).
TEST_F(ChecksumsTest, BlocksWithoutADataAddressAreRefused) {
  GuardedBytes mem(kCheck);
  struct Case {
    int32_t size, offset, numBytes;
  };
  const Case cases[] = {
      {0, 0, 4},  {0, 16, 9},  {0, mem.address(), 9}, {0, -5, 9},
      {16, 0, 4}, {16, 15, 1}, {0, INT_MAX, 1},       {0, 0, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << ": " << c.offset << ", " << c.numBytes);
    Value none = host.MemoryBlockOver(nullptr, c.size);
    EXPECT_EQ(host.CallMethod(none, "CRC_CCITT", {Int(c.offset), Int(c.numBytes)}).AsInt(), 0);
    EXPECT_EQ(host.CallMethod(none, "CRC_32", {Int(c.offset), Int(c.numBytes)}).AsInt(), 0);
    for (int32_t width : {16, 32, 64}) {
      EXPECT_EQ(host.CallMethod(none, "CRC_Vantor", {Int(width), Int(c.offset), Int(c.numBytes)}).Text(),
                Image(crc_model::Vantor(width, nullptr, 0)));
    }
  }
}

// Lengths around every internal block size and a few long runs, at odd addresses:
// whatever path the CPU gets, the result is the bitwise model's.
TEST_F(ChecksumsTest, LongAndOddInputsAgreeWithABitwiseModel) {
  std::mt19937 rng(20261212);
  std::string data(70000, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  const size_t lengths[] = {1, 7, 8, 15, 16, 17, 31, 63, 64, 65, 127, 128, 129, 255, 256, 257, 511, 1000, 4099, 65536 + 3};
  for (size_t n : lengths) {
    for (size_t start : {size_t{0}, size_t{5}}) {
      SCOPED_TRACE(testing::Message() << n << " bytes from " << start);
      const std::string bytes = data.substr(start, n);
      const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
      const Results r = ThroughEverySource(bytes);
      EXPECT_EQ(static_cast<uint16_t>(r.ccitt), crc_model::Ccitt(p, n));
      EXPECT_EQ(static_cast<uint32_t>(r.crc32), crc_model::Crc32(p, n));
      for (int32_t width : {16, 23, 40, 64}) {
        EXPECT_EQ(VantorThroughEverySource(width, bytes), Image(crc_model::Vantor(width, p, n))) << width;
      }
    }
  }
}

// Every length to 600 bytes, the start alignment modulo 16 moving with the length (so
// that each alignment meets every path), the bytes starting just after an inaccessible
// page and ending just before one: the DLL's short, single-block, lane and tail paths
// (whichever the processor model gets) read nothing outside the range and agree with
// the bitwise model. The kernel tests run every length at every alignment.
TEST_F(ChecksumsTest, EveryLengthAtGuardPages) {
  constexpr int32_t kMost = 600;
  constexpr int32_t kWidths[] = {16, 33, 64};
  std::mt19937 rng(24);
  std::string data(kMost, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  struct Expected {
    int32_t ccitt, crc32;
    uint64_t vantor[std::size(kWidths)];
  };
  std::vector<Expected> expected(kMost + 1);
  for (int32_t n = 0; n <= kMost; ++n) {
    expected[n].ccitt = crc_model::Ccitt(bytes, n);
    expected[n].crc32 = static_cast<int32_t>(n ? crc_model::Crc32(bytes, n) : 0u);
    for (size_t w = 0; w < std::size(kWidths); ++w) expected[n].vantor[w] = crc_model::Vantor(kWidths[w], bytes, n);
  }
  GuardedBytes after(kMost + 16, GuardedBytes::Guard::Before);
  GuardedBytes before(kMost, GuardedBytes::Guard::After);
  for (int32_t n = 0; n <= kMost; ++n) {
    const int32_t align = (n * 7) % 16;
    uint8_t* const places[] = {after.data() + align, before.Against(static_cast<size_t>(n))};
    for (uint8_t* p : places) {
      std::memcpy(p, bytes, static_cast<size_t>(n));
      const int32_t address = static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)));
      SCOPED_TRACE(testing::Message() << n << " bytes " << (p == places[0] ? "after" : "before") << " a guard page");
      ASSERT_EQ(host.Call("CRC_CCITTInMem", {Int(address), Int(n)}).AsInt(), expected[n].ccitt);
      ASSERT_EQ(host.Call("CRC_32InMem", {Int(address), Int(n)}).AsInt(), expected[n].crc32);
      for (size_t w = 0; w < std::size(kWidths); ++w) {
        ASSERT_EQ(host.Call("CRC_VantorInMem", {Int(kWidths[w]), Int(address), Int(n)}).Text(),
                  Image(expected[n].vantor[w]))
            << "width " << kWidths[w];
      }
    }
  }
}

}  // namespace
