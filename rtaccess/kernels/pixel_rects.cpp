/*
 * Works on rectangles of surface pixels one row at a time, starting each pass at the rectangle's
 * top-left pixel and stepping each pointer by its own row stride. Conversions to or from packed
 * triples and between depths hand every row to a row function from the given PixelRowKernels
 * table, while plain copies and fills use memmove and memset. Copies and combines pick the walking
 * order from the start addresses, so that overlapping rows within one surface are read before they
 * are overwritten.
 */
#include "rtaccess/kernels/pixel_rects.h"

#include <cstddef>
#include <cstring>

namespace {

// Offsets are widened to ptrdiff_t before multiplying, so y * rowBytes cannot overflow int32; x=2,
// y=3, rowBytes=100 and 4 bytes per pixel give baseAddress + 308.
uint8_t* PixelAt(SurfacePixels s, int32_t x, int32_t y, int32_t bytesPerPixel) {
  return s.baseAddress + static_cast<ptrdiff_t>(y) * s.rowBytes + static_cast<ptrdiff_t>(x) * bytesPerPixel;
}

// Pixel rows to a packed buffer of triples (3 bytes per pixel), or the buffer to rows.
void RowsToPacked(SurfacePixels s, int32_t left, int32_t top, int32_t width, int32_t height, int32_t bytesPerPixel,
                  uint8_t* packed, PixelRowFunction row) {
  const uint8_t* p = PixelAt(s, left, top, bytesPerPixel);
  // The packed buffer has no row padding: width 10 advances it 30 bytes per row while the surface
  // advances rowBytes.
  const ptrdiff_t packedRow = static_cast<ptrdiff_t>(width) * 3;
  for (int32_t r = 0; r < height; ++r, p += s.rowBytes, packed += packedRow) row(p, packed, width);
}

void PackedToRows(SurfacePixels s, int32_t left, int32_t top, int32_t width, int32_t height, int32_t bytesPerPixel,
                  const uint8_t* packed, PixelRowFunction row) {
  uint8_t* p = PixelAt(s, left, top, bytesPerPixel);
  const ptrdiff_t packedRow = static_cast<ptrdiff_t>(width) * 3;
  for (int32_t r = 0; r < height; ++r, p += s.rowBytes, packed += packedRow) row(packed, p, width);
}

}  // namespace

void PixelsToTriples32(SurfacePixels surface, int32_t left, int32_t top, int32_t width, int32_t height,
                       uint8_t* triples, const PixelRowKernels& rows) {
  RowsToPacked(surface, left, top, width, height, 4, triples, rows.pixelsToTriples32);
}

// Depth-24 pixels are B,G,R and triples are R,G,B, so the same outer-byte swap serves this
// direction and TriplesToPixels24.
void PixelsToTriples24(SurfacePixels surface, int32_t left, int32_t top, int32_t width, int32_t height,
                       uint8_t* triples, const PixelRowKernels& rows) {
  RowsToPacked(surface, left, top, width, height, 3, triples, rows.swapTriples);
}

void TriplesToPixels32(SurfacePixels surface, int32_t left, int32_t top, int32_t width, int32_t height,
                       const uint8_t* triples, const PixelRowKernels& rows) {
  PackedToRows(surface, left, top, width, height, 4, triples, rows.triplesToPixels32);
}

void TriplesToPixels24(SurfacePixels surface, int32_t left, int32_t top, int32_t width, int32_t height,
                       const uint8_t* triples, const PixelRowKernels& rows) {
  PackedToRows(surface, left, top, width, height, 3, triples, rows.swapTriples);
}

void CopyRows(SurfacePixels dest, int32_t dx, int32_t dy, SurfacePixels src, int32_t sx, int32_t sy, int32_t width,
              int32_t height, int32_t bytesPerPixel) {
  const size_t rowLength = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
  const uint8_t* s = PixelAt(src, sx, sy, bytesPerPixel);
  uint8_t* d = PixelAt(dest, dx, dy, bytesPerPixel);
  // With the same start address each byte would be rewritten with itself, so nothing is done.
  if (d == s) return;
  // A destination below the source goes top-down, since each source row is read before the lower
  // destination reaches it; otherwise rows go last to first, and memmove covers overlap within one
  // row.
  if (reinterpret_cast<uintptr_t>(d) < reinterpret_cast<uintptr_t>(s)) {
    for (int32_t r = 0; r < height; ++r, s += src.rowBytes, d += dest.rowBytes) std::memmove(d, s, rowLength);
  } else {
    // Pointers start one row past the rectangle and step back before each copy; height 2 visits
    // row 1, then row 0.
    s += static_cast<ptrdiff_t>(height) * src.rowBytes;
    d += static_cast<ptrdiff_t>(height) * dest.rowBytes;
    for (int32_t r = 0; r < height; ++r) {
      s -= src.rowBytes;
      d -= dest.rowBytes;
      std::memmove(d, s, rowLength);
    }
  }
}

void CombineRows(SurfacePixels dest, int32_t dx, int32_t dy, SurfacePixels src, int32_t sx, int32_t sy,
                 int32_t width, int32_t height, int32_t bytesPerPixel, int op, const PixelRowKernels& rows) {
  const size_t rowLength = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
  const uint8_t* s = PixelAt(src, sx, sy, bytesPerPixel);
  uint8_t* d = PixelAt(dest, dx, dy, bytesPerPixel);
  if (d == s || rowLength == 0) return;
  // Backward only when both share a base address and the destination lies higher; those rows also
  // run bytes high to low, so each source byte is combined before it is overwritten. Different
  // surfaces always go forward.
  const bool backward = dest.baseAddress == src.baseAddress &&
                        reinterpret_cast<uintptr_t>(d) > reinterpret_cast<uintptr_t>(s);
  if (!backward) {
    const CombineRowFunction row = rows.combineForward[op];
    for (int32_t r = 0; r < height; ++r, s += src.rowBytes, d += dest.rowBytes) row(s, d, rowLength);
  } else {
    const CombineRowFunction row = rows.combineBackward[op];
    s += static_cast<ptrdiff_t>(height) * src.rowBytes;
    d += static_cast<ptrdiff_t>(height) * dest.rowBytes;
    for (int32_t r = 0; r < height; ++r) {
      s -= src.rowBytes;
      d -= dest.rowBytes;
      row(s, d, rowLength);
    }
  }
}

void FillRows(SurfacePixels surface, int32_t x, int32_t y, int32_t width, int32_t height, int32_t bytesPerPixel,
              uint8_t fill) {
  const size_t rowLength = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
  uint8_t* d = PixelAt(surface, x, y, bytesPerPixel);
  // Only rowLength bytes per row are set; any bytes between rowLength and rowBytes keep their
  // values.
  for (int32_t r = 0; r < height; ++r, d += surface.rowBytes) std::memset(d, fill, rowLength);
}

void CopyRows32To24(SurfacePixels dest, int32_t dx, int32_t dy, SurfacePixels src, int32_t sx, int32_t sy,
                    int32_t width, int32_t height, const PixelRowKernels& rows) {
  // The source steps 4 bytes per pixel and the destination 3; the row function drops each pixel's
  // fourth byte.
  const uint8_t* s = PixelAt(src, sx, sy, 4);
  uint8_t* d = PixelAt(dest, dx, dy, 3);
  for (int32_t r = 0; r < height; ++r, s += src.rowBytes, d += dest.rowBytes) rows.pixels32ToPixels24(s, d, width);
}

void CopyRows24To32(SurfacePixels dest, int32_t dx, int32_t dy, SurfacePixels src, int32_t sx, int32_t sy,
                    int32_t width, int32_t height, const PixelRowKernels& rows) {
  // The row function writes 0 into the fourth byte of each destination pixel.
  const uint8_t* s = PixelAt(src, sx, sy, 3);
  uint8_t* d = PixelAt(dest, dx, dy, 4);
  for (int32_t r = 0; r < height; ++r, s += src.rowBytes, d += dest.rowBytes) rows.pixels24ToPixels32(s, d, width);
}
