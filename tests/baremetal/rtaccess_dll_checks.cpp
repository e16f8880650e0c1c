// rtaccess.dll: the RGBSurface members that move pixels (combining copies with every
// operator, within one surface in both directions, triples to and from memory and
// strings, copies between depths) on surfaces laid out in plain memory, against the
// image's rectangle kernels running the C reference rows; and the raw memory reads
// and writes.
#include <initializer_list>
#include <new>

#include "rtaccess/kernels/pixel_rects.h"
#include "rtaccess/kernels/pixel_rows_tiers.h"
#include "tests/baremetal/dll_families.h"
#include "tests/baremetal/guarded_bytes.h"
#include "tests/baremetal/random_bytes.h"

namespace {

constexpr int32_t kHeight = 3;
constexpr int32_t kMostWidth = 260;
constexpr int32_t kPad = 12;  // bytes after each row, so rows are walked by rowBytes
constexpr uint32_t kMostBytes = (kMostWidth * 4 + kPad) * kHeight + 64;

struct Memory {
  GuardedBytes source{kMostBytes}, dest{kMostBytes}, triples{kMostBytes};
  uint8_t* pool = static_cast<uint8_t*>(TakeMemory(kMostBytes + 4096));
  uint8_t* want = static_cast<uint8_t*>(TakeMemory(kMostBytes));
  uint8_t* copy = static_cast<uint8_t*>(TakeMemory(kMostBytes));
};
Memory* gMemory = nullptr;

Memory& Buffers() {
  if (gMemory == nullptr) {
    gMemory = new (TakeMemory(sizeof(Memory))) Memory;
    Random(51).Fill(gMemory->pool, kMostBytes + 4096);
  }
  return *gMemory;
}

int32_t RowBytes(int32_t width, int32_t depth) { return width * (depth / 8) + kPad; }
uint32_t SurfaceBytes(int32_t width, int32_t depth) { return static_cast<uint32_t>(RowBytes(width, depth) * kHeight); }

// A surface over `size` bytes of random pixels ending at the guard page.
SurfaceRec Surface(GuardedBytes& g, Random& rng, int32_t width, int32_t depth) {
  const uint32_t size = SurfaceBytes(width, depth);
  uint8_t* base = g.EndingAtGuard(size);
  memcpy(base, Buffers().pool + rng.Below(4096), size);
  SurfaceRec s = {};
  s.header.refCount = 1;
  s.header.selfObject = &s.header;
  s.width = width;
  s.height = kHeight;
  s.baseAddress = base;
  s.rowBytes = RowBytes(width, depth);
  s.depth = depth;
  return s;
}

SurfacePixels PixelsOf(const SurfaceRec& s) { return {s.baseAddress, s.rowBytes}; }
SurfacePixels At(uint8_t* p, const SurfaceRec& s) { return {p, s.rowBytes}; }

template <class F>
void ForEachWidth(F&& f) {
  for (int32_t w = 1; w <= 70; ++w) f(w);
  for (int32_t w : {127, 128, 129, 200, kMostWidth}) f(w);
}

void CheckCombining(const LoadedPlugin& dll, Tally& t, Memory& m, Random& rng) {
  const uint32_t op = Need(t, dll, "RGBSurface", "CopyPixelsOp", 4);       // the whole surface
  const uint32_t opRect = Need(t, dll, "RGBSurface", "CopyPixelsOp", 8);   // a rectangle of it
  if (op == 0 || opRect == 0) return;
  for (int32_t depth : {32, 24}) {
    const int32_t bpp = depth / 8;
    ForEachWidth([&](int32_t width) {
      for (int32_t o = 0; o < kCombineOperatorCount; ++o) {
        SurfaceRec src = Surface(m.source, rng, width, depth), dst = Surface(m.dest, rng, width, depth);
        const uint32_t size = SurfaceBytes(width, depth);
        memcpy(m.want, dst.baseAddress, size);
        NoteCase("CopyPixelsOp depth %lld width %lld op %lld", depth, width, o);
        Call(op, &src, &dst, 0, 0, o);
        CombineRows(At(m.want, dst), 0, 0, PixelsOf(src), 0, 0, width, kHeight, bpp, o, kPixelRowKernelsRef);
        SameBytes(t, dst.baseAddress, m.want, size, "CopyPixelsOp depth %lld width %lld op %lld", depth, width, o);
      }
    });
    // Within one surface, one pixel right and down (the rows run backward) and one
    // pixel left and up (forward), against the same on a copy of the memory.
    for (int32_t width : {17, 64, 65, 129, kMostWidth}) {
      for (int32_t o = 0; o < kCombineOperatorCount; ++o) {
        for (int32_t dx : {1, -1}) {
          SurfaceRec s = Surface(m.dest, rng, width, depth);
          const uint32_t size = SurfaceBytes(width, depth);
          memcpy(m.want, s.baseAddress, size);
          const int32_t left = dx > 0 ? 0 : 1, top = dx > 0 ? 0 : 1, x = dx > 0 ? 1 : 0, y = dx > 0 ? 1 : 0;
          NoteCase("CopyPixelsOp within a surface, width %lld op %lld shift %lld", width, o, dx);
          Call(opRect, &s, left, top, width - 1, kHeight - 1, &s, x, y, o);
          CombineRows(At(m.want, s), x, y, At(m.want, s), left, top, width - 1, kHeight - 1, bpp, o, kPixelRowKernelsRef);
          SameBytes(t, s.baseAddress, m.want, size, "CopyPixelsOp within a surface, width %lld op %lld shift %lld",
                    width, o, dx);
        }
      }
    }
  }
}

void CheckConversions(const LoadedPlugin& dll, Tally& t, Memory& m, Random& rng) {
  // The whole-surface forms.
  const uint32_t toMemory = Need(t, dll, "RGBSurface", "RGBDataToMemory", 2);
  const uint32_t fromMemory = Need(t, dll, "RGBSurface", "RGBDataFromMemory", 2);
  const uint32_t copyPixels = Need(t, dll, "RGBSurface", "CopyPixels", 3);
  const uint32_t rgbData = Need(t, dll, "RGBSurface", "RGBData", 0);
  if (!(toMemory && fromMemory && copyPixels && rgbData)) return;
  for (int32_t depth : {32, 24}) {
    ForEachWidth([&](int32_t width) {
      const uint32_t tripleBytes = static_cast<uint32_t>(width * kHeight * 3);
      const uint32_t size = SurfaceBytes(width, depth);
      SurfaceRec s = Surface(m.source, rng, width, depth);
      uint8_t* triples = m.triples.EndingAtGuard(tripleBytes);
      memset(triples, 0xCD, tripleBytes);
      NoteCase("RGBDataToMemory depth %lld width %lld", depth, width);
      Call(toMemory, &s, 0, triples);
      (depth == 32 ? PixelsToTriples32 : PixelsToTriples24)(PixelsOf(s), 0, 0, width, kHeight, m.want, kPixelRowKernelsRef);
      SameBytes(t, triples, m.want, tripleBytes, "RGBDataToMemory depth %lld width %lld", depth, width);

      NoteCase("RGBData depth %lld width %lld", depth, width);
      const auto* string = reinterpret_cast<const StringRec*>(Call(rgbData, &s));
      EXPECT_SAME(t, string ? string->length : -1, tripleBytes, "RGBData length, depth %d width %d", depth, width);
      if (string != nullptr && string->length == static_cast<int32_t>(tripleBytes)) {
        SameBytes(t, StringBytes(string), m.want, tripleBytes, "RGBData depth %lld width %lld", depth, width);
      }

      memcpy(triples, m.pool + rng.Below(4096), tripleBytes);
      memcpy(m.want, s.baseAddress, size);
      NoteCase("RGBDataFromMemory depth %lld width %lld", depth, width);
      Call(fromMemory, &s, 0, triples);
      (depth == 32 ? TriplesToPixels32 : TriplesToPixels24)(At(m.want, s), 0, 0, width, kHeight, triples, kPixelRowKernelsRef);
      SameBytes(t, s.baseAddress, m.want, size, "RGBDataFromMemory depth %lld width %lld", depth, width);

      // To the other depth: blue, green and red kept, the fourth byte 0.
      const int32_t other = depth == 32 ? 24 : 32;
      SurfaceRec d = Surface(m.dest, rng, width, other);
      const uint32_t otherSize = SurfaceBytes(width, other);
      memcpy(m.copy, d.baseAddress, otherSize);
      NoteCase("CopyPixels depth %lld to %lld, width %lld", depth, other, width);
      Call(copyPixels, &s, &d, 0, 0);
      (depth == 32 ? CopyRows32To24 : CopyRows24To32)(At(m.copy, d), 0, 0, PixelsOf(s), 0, 0, width, kHeight,
                                                    kPixelRowKernelsRef);
      SameBytes(t, d.baseAddress, m.copy, otherSize, "CopyPixels depth %lld to %lld, width %lld", depth, other, width);
    });
  }
}

void CheckRawMemory(const LoadedPlugin& dll, Tally& t) {
  alignas(8) uint8_t bytes[16] = {0x81, 0x02, 0xF3, 0x84, 0x75, 0x86, 0x07, 0xF8, 0x39, 0, 0, 0, 0, 0, 0, 0};
  // Reads of one address.
  struct Read {
    const char* name;
    int32_t offset;
    uint32_t expected;
  };
  const Read reads[] = {
      {"MemReadLong", 1, 0x7584F302u},  {"MemReadLong", 0, 0x84F30281u},   {"MemReadUByte", 2, 0xF3},
      {"MemReadSByte", 2, 0xFFFFFFF3u}, {"MemReadSByte", 4, 0x75},         {"MemReadUShort", 3, 0x7584},
      {"MemReadSShort", 6, 0xFFFFF807u}, {"MemReadSShort", 5, 0x0786},
  };
  for (const Read& r : reads) {
    const uint32_t fn = Need(t, dll, nullptr, r.name, 1);
    if (fn) EXPECT_SAME(t, Call(fn, bytes + r.offset), r.expected, "%s at +%d", r.name, r.offset);
  }
  const uint32_t writeLong = Need(t, dll, nullptr, "MemWriteLong", 2);
  const uint32_t writeShort = Need(t, dll, nullptr, "MemWriteShort", 2);
  const uint32_t writeByte = Need(t, dll, nullptr, "MemWriteByte", 2);
  const uint32_t readData = Need(t, dll, nullptr, "MemReadData", 2);
  const uint32_t writeData = Need(t, dll, nullptr, "MemWriteData", 3);
  const uint32_t readC = Need(t, dll, nullptr, "MemReadCString", 1);
  if (!(writeLong && writeShort && writeByte && readData && writeData && readC)) return;
  uint8_t out[12] = {};
  Call(writeLong, out + 1, 0x11223344);
  Call(writeShort, out + 6, 0x7FFF5566);
  Call(writeByte, out + 9, -2);
  const uint8_t wantOut[12] = {0, 0x44, 0x33, 0x22, 0x11, 0, 0x66, 0x55, 0, 0xFE, 0, 0};
  SameBytes(t, out, wantOut, 12, "MemWriteLong, MemWriteShort, MemWriteByte");
  const auto* data = reinterpret_cast<const StringRec*>(Call(readData, bytes + 1, 7));
  EXPECT_SAME(t, data ? data->length : -1, 7, "MemReadData length");
  if (data && data->length == 7) SameBytes(t, StringBytes(data), bytes + 1, 7, "MemReadData");
  const auto* text = reinterpret_cast<const StringRec*>(Call(readC, bytes + 4));
  EXPECT_SAME(t, text ? text->length : -1, 5, "MemReadCString length");
  const StringRec* four = MakeString("wxyz", 4);
  uint8_t written[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  Call(writeData, written + 1, 10, four);  // at most the string's length
  Call(writeData, written + 6, -1, four);  // nothing for a negative count
  const uint8_t wantWritten[8] = {1, 'w', 'x', 'y', 'z', 1, 1, 1};
  SameBytes(t, written, wantWritten, 8, "MemWriteData");
}

}  // namespace

void CheckRtaccessDll(const LoadedPlugin& dll, Tally& t) {
  Memory& m = Buffers();
  Random rng(53);
  CheckRawMemory(dll, t);
  CheckCombining(dll, t, m, rng);
  CheckConversions(dll, t, m, rng);
  if (const char* raised = TakeRaisedException()) {
    t.Expect(false);
    Printf("FAIL %s %s: the DLL raised %s\n", t.family, t.tier, raised);
  }
}

void ProbeRtaccessDll(const LoadedPlugin& dll) {
  Memory& m = Buffers();
  Random rng(55);
  SurfaceRec src = Surface(m.source, rng, 200, 32), dst = Surface(m.dest, rng, 200, 32);
  Call(ListedFunction(dll, "RGBSurface", "CopyPixelsOp", 4), &src, &dst, 0, 0, 1);
}
