// checksums.dll: the CRC methods over memory addresses, strings and MemoryBlocks
// against the reference paths built into the image: every length to 600 bytes ending
// at a not-present page, every width of the variable CRC, widths it refuses, long
// inputs, and block ranges inside and outside their block.
#include <initializer_list>
#include <new>

#include "checksums/kernels/crc_engines.h"
#include "tests/baremetal/dll_families.h"
#include "tests/baremetal/guarded_bytes.h"
#include "tests/baremetal/random_bytes.h"

namespace {

constexpr int32_t kMostLength = 600;
constexpr int32_t kLongLength = 100000;

constexpr int32_t kPrefixWidths[] = {16, 33, 64};
constexpr int32_t kEveryWidthLengths[] = {0, 1, 9, 255, 256, 257, kMostLength};

// The data and what the reference paths give for it, made on first use and shared by
// every load of the DLL.
struct Reference {
  uint8_t data[kLongLength + 64];
  uint16_t ccitt[kMostLength + 1];  // for each prefix of data
  uint32_t crc32[kMostLength + 1];
  uint64_t vantor[3][kMostLength + 1];  // kPrefixWidths
  uint64_t everyWidth[65][7];           // kEveryWidthLengths at data + (n & 7)
  uint16_t longCcitt;                   // kLongLength bytes at data + 5
  uint32_t longCrc32;
  uint64_t longVantor;                  // width 64
  GuardedBytes guarded{kMostLength + 64};

  Reference() {
    Random(31).Fill(data, sizeof(data));
    for (int32_t n = 0; n <= kMostLength; ++n) {
      ccitt[n] = CrcCcittRef(data, n);
      crc32[n] = Crc32Ref(data, n);
    }
    for (int w = 0; w < 3; ++w) {
      for (int32_t n = 0; n <= kMostLength; ++n) vantor[w][n] = CrcVantorRef(kPrefixWidths[w], data, n);
    }
    for (int32_t width = 16; width <= 64; ++width) {
      for (int i = 0; i < 7; ++i) {
        const int32_t n = kEveryWidthLengths[i];
        everyWidth[width][i] = CrcVantorRef(width, data + (n & 7), n);
      }
    }
    longCcitt = CrcCcittRef(data + 5, kLongLength);
    longCrc32 = Crc32Ref(data + 5, kLongLength);
    longVantor = CrcVantorRef(64, data + 5, kLongLength);
  }
};
Reference* gReference = nullptr;

const Reference& Ref() {
  if (gReference == nullptr) gReference = new (TakeMemory(sizeof(Reference))) Reference;
  return *gReference;
}

// The 8-byte String of a variable-width result: the register, least significant byte first.
uint64_t RegisterOf(uint32_t string) {
  if (string == 0) return ~uint64_t{0};  // nil
  const auto* s = reinterpret_cast<const StringRec*>(string);
  if (s->length != 8) return ~uint64_t{0} - 1;
  uint64_t r = 0;
  for (int i = 7; i >= 0; --i) r = r << 8 | StringBytes(s)[i];
  return r;
}

}  // namespace

void CheckChecksumsDll(const LoadedPlugin& dll, Tally& t) {
  const uint32_t ccitt = Need(t, dll, nullptr, "CRC_CCITTInMem", 2), crc32 = Need(t, dll, nullptr, "CRC_32InMem", 2);
  const uint32_t vantor = Need(t, dll, nullptr, "CRC_VantorInMem", 3);
  const uint32_t ccittStr = Need(t, dll, nullptr, "CRC_CCITTOfStr", 1);
  const uint32_t crc32Str = Need(t, dll, nullptr, "CRC_32OfStr", 1);
  const uint32_t vantorStr = Need(t, dll, nullptr, "CRC_VantorOfStr", 2);
  const uint32_t blockCcitt = Need(t, dll, "MemoryBlock", "CRC_CCITT", 2);
  const uint32_t blockCrc32 = Need(t, dll, "MemoryBlock", "CRC_32", 2);
  const uint32_t blockVantor = Need(t, dll, "MemoryBlock", "CRC_Vantor", 3);
  if (!(ccitt && crc32 && vantor && ccittStr && crc32Str && vantorStr && blockCcitt && blockCrc32 && blockVantor)) {
    return;
  }
  const Reference& ref = Ref();
  const uint8_t* data = ref.data;

  // Every length ending at the guard page; the fixed engines and three widths.
  for (int32_t n = 0; n <= kMostLength; ++n) {
    uint8_t* p = gReference->guarded.EndingAtGuard(n);
    memcpy(p, data, n);
    NoteCase("InMem length %lld", n);
    EXPECT_SAME(t, Call(ccitt, p, n), ref.ccitt[n], "CRC_CCITTInMem length %d", n);
    EXPECT_SAME(t, Call(crc32, p, n), ref.crc32[n], "CRC_32InMem length %d", n);
    for (int w = 0; w < 3; ++w) {
      EXPECT_SAME(t, RegisterOf(Call(vantor, kPrefixWidths[w], p, n)), ref.vantor[w][n],
                  "CRC_VantorInMem width %d length %d", kPrefixWidths[w], n);
    }
  }
  // Every width at a few lengths; widths outside 16..64 give nil.
  for (int i = 0; i < 7; ++i) {
    const int32_t n = kEveryWidthLengths[i];
    const uint8_t* p = data + (n & 7);
    for (int32_t width = 16; width <= 64; ++width) {
      NoteCase("InMem width %lld length %lld", width, n);
      EXPECT_SAME(t, RegisterOf(Call(vantor, width, p, n)), ref.everyWidth[width][i],
                  "CRC_VantorInMem width %d length %d", width, n);
    }
    for (int32_t width : {-1, 0, 15, 65, 1000}) {
      EXPECT_SAME(t, Call(vantor, width, p, n), 0, "CRC_VantorInMem refused width %d", width);
    }
  }
  // A long input, unaligned.
  NoteCase("InMem long input");
  EXPECT_SAME(t, Call(ccitt, data + 5, kLongLength), ref.longCcitt, "CRC_CCITTInMem long");
  EXPECT_SAME(t, Call(crc32, data + 5, kLongLength), ref.longCrc32, "CRC_32InMem long");
  EXPECT_SAME(t, RegisterOf(Call(vantor, 64, data + 5, kLongLength)), ref.longVantor, "CRC_VantorInMem long");

  // Strings, nil reading as empty.
  for (int32_t n : {-1, 0, 1, 15, 16, 63, 64, 255, 256, 257, 1000, 4097}) {
    const StringRec* s = n < 0 ? nullptr : MakeString(data, n);
    const int32_t length = n < 0 ? 0 : n;
    NoteCase("OfStr length %lld", n);
    EXPECT_SAME(t, Call(ccittStr, s), CrcCcittRef(data, length), "CRC_CCITTOfStr length %d", n);
    EXPECT_SAME(t, Call(crc32Str, s), Crc32Ref(data, length), "CRC_32OfStr length %d", n);
    for (int32_t width : {16, 41, 64}) {
      EXPECT_SAME(t, RegisterOf(Call(vantorStr, width, s)), CrcVantorRef(width, data, length),
                  "CRC_VantorOfStr width %d length %d", width, n);
    }
  }

  // MemoryBlock ranges: inside the block, refused outside it (the empty-range result),
  // and a block of size 0 trusted whatever the range.
  struct BlockCase {
    int32_t size, offset, numBytes, expectedLength;
  };
  const BlockCase cases[] = {
      {1000, 0, 1000, 1000}, {1000, 3, 500, 500}, {1000, 999, 1, 1},  {1000, 0, 0, 0},      {1000, 0, -1, 0},
      {1000, -1, 10, 0},     {1000, 1, 1000, 0},  {1000, 990, 11, 0}, {1000, 2000000000, 2000000000, 0},
      {0, 7, 300, 300},
  };
  MemoryBlockRec block = {};
  block.data = const_cast<uint8_t*>(data);
  for (const BlockCase& c : cases) {
    block.size = c.size;
    const uint8_t* start = data + (c.expectedLength ? c.offset : 0);
    const int32_t n = c.expectedLength;
    NoteCase("block offset %lld, %lld bytes", c.offset, c.numBytes);
    EXPECT_SAME(t, Call(blockCcitt, &block, c.offset, c.numBytes), CrcCcittRef(start, n), "block CRC_CCITT %d, %d",
                c.offset, c.numBytes);
    EXPECT_SAME(t, Call(blockCrc32, &block, c.offset, c.numBytes), Crc32Ref(start, n), "block CRC_32 %d, %d",
                c.offset, c.numBytes);
    EXPECT_SAME(t, RegisterOf(Call(blockVantor, &block, 48, c.offset, c.numBytes)), CrcVantorRef(48, start, n),
                "block CRC_Vantor %d, %d", c.offset, c.numBytes);
  }
}

void ProbeChecksumsDll(const LoadedPlugin& dll) {
  Call(ListedFunction(dll, nullptr, "CRC_32InMem", 2), Ref().data, 4096);
}
