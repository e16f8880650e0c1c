/*
 * Models the combining operators and the rectangle combine in plain C, and gives the surface
 * fixture its helpers: seeded byte patterns, patterned surfaces, snapshots, restoring and
 * duplicating. Snapshot and Restore move rowBytes times height bytes from and to the surface's
 * base address. Duplicate uses them to fill a new surface of the same shape with the source's
 * bytes.
 */
#include "tests/rtaccess_surfaces/surface_fixture.h"

#include <cstring>

// Operators 7 and 8 give the same result, as do 9 and 10; an op outside 0 to 14 gives -1.
int ModelOperator(int op, int a, int b) {
  switch (op) {
    case 0: return a;
    case 1: return 255 - a;
    case 2: return a & b;
    case 3: return a | b;
    case 4: return a ^ b;
    case 5: return (a + b) & 255;
    case 6: return a + b > 255 ? 255 : a + b;
    case 7:
    case 8: return (a - b) & 255;
    case 9:
    case 10: return (b - a) & 255;
    case 11: return a < b ? a : b;
    case 12: return a > b ? a : b;
    // Rounds up: 255 and 255 give (65025 + 255) >> 8 = 255, and 0 with anything gives 255 >> 8 =
    // 0.
    case 13: return (a * b + 255) >> 8;
    case 14: return 255 - (((255 - a) * (255 - b) + 255) >> 8);
  }
  return -1;
}

Image ModelCombine(const Image& src, Image dest, const Area& area, int op) {
  const int32_t bpp = dest.Bpp();
  for (int32_t r = 0; r < area.height; ++r) {
    const uint8_t* s = src.bytes.data() + static_cast<size_t>(area.top + r) * src.rowBytes + static_cast<size_t>(area.left) * bpp;
    uint8_t* d = dest.bytes.data() + static_cast<size_t>(area.y + r) * dest.rowBytes + static_cast<size_t>(area.x) * bpp;
    // A negative op copies the source bytes; otherwise each of the width times bpp bytes combines
    // the source byte a with the destination byte b.
    for (int32_t i = 0; i < area.width * bpp; ++i) d[i] = static_cast<uint8_t>(op < 0 ? s[i] : ModelOperator(op, s[i], d[i]));
  }
  return dest;
}

Bytes PatternBytes(size_t count, uint32_t seed) {
  Bytes out(count);
  // The seed is mixed first; each byte is then the top byte of one linear congruential step.
  uint32_t state = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    out[i] = static_cast<uint8_t>(state >> 24);
  }
  return out;
}

host::Value SurfaceTest::Surface(int32_t width, int32_t height, int32_t depth, int32_t rowBytes, uint32_t seed) {
  host::Value v = host.NewSurface(width, height, depth, rowBytes);
  host::SurfaceRec* s = Rec(v);
  const size_t size = static_cast<size_t>(s->rowBytes) * static_cast<size_t>(s->height);
  const Bytes pattern = PatternBytes(size, seed);
  // An empty surface gets no copy.
  if (size) std::memcpy(s->baseAddress, pattern.data(), size);
  return v;
}

Image SurfaceTest::Snapshot(const host::Value& surface) {
  const host::SurfaceRec* s = Rec(surface);
  Image image{s->width, s->height, s->depth, s->rowBytes, {}};
  image.bytes.assign(s->baseAddress, s->baseAddress + static_cast<size_t>(s->rowBytes) * s->height);
  return image;
}

void SurfaceTest::Restore(const host::Value& surface, const Image& image) {
  if (!image.bytes.empty()) std::memcpy(Rec(surface)->baseAddress, image.bytes.data(), image.bytes.size());
}

host::Value SurfaceTest::Duplicate(const host::Value& surface) {
  const host::SurfaceRec* s = Rec(surface);
  host::Value copy = host.NewSurface(s->width, s->height, s->depth, s->rowBytes);
  Restore(copy, Snapshot(surface));
  return copy;
}
