// CopyPixels, CopyPixelsOp and Clear: rectangles clipped to the surfaces, then handed
// to the row kernels as raw bytes.
//
// Only a nil destination (NilObjectException) and an operator index outside 0..14
// (OutOfBoundsException) are errors, checked in that order; every other rectangle is
// clipped, and one that vanishes does nothing. Clipping runs in 64 bits, so extreme
// Integers clip to nothing instead of wrapping into range.
//
// Equal depths are copied as bytes, bytes per pixel taken from the destination. A
// copy between depth 32 and depth 24 converts each pixel (blue, green and red kept,
// the fourth byte written as 0), so no read leaves the source surface; any other
// mismatch of depths, and every combining copy between different depths, does nothing.
#include "frame/host_services.h"
#include "rtaccess/kernels/pixel_rects.h"
#include "rtaccess/kernels/pixel_rows.h"
#include "rtaccess/methods.h"

namespace {

int32_t BytesPerPixel(const RGBSurfaceInstance* s) { return s->depth > 0 ? s->depth / 8 : 0; }

// A copy's source rectangle and target position after clipping to both surfaces.
struct CopyArea {
  int64_t left, top, width, height, x, y;
};

// Clips `a` (source rectangle, target position) to `src` and `dest`; false when
// nothing is left. `rectangle` says whether the source rectangle came from user code.
bool ClipCopy(const RGBSurfaceInstance* src, const RGBSurfaceInstance* dest, bool rectangle, CopyArea& a) {
  if (rectangle) {
    if (a.left < 0) {
      a.width += a.left;
      a.left = 0;
    }
    if (a.top < 0) {
      a.height += a.top;
      a.top = 0;
    }
    if (a.width > src->width - a.left) a.width = src->width - a.left;
    if (a.height > src->height - a.top) a.height = src->height - a.top;
  }
  // Columns and rows that fall off the destination's left or top edge are dropped
  // from the source as well.
  if (a.x < 0) {
    a.width += a.x;
    a.left -= a.x;
    a.x = 0;
  }
  if (a.y < 0) {
    a.height += a.y;
    a.top -= a.y;
    a.y = 0;
  }
  if (a.width > dest->width - a.x) a.width = dest->width - a.x;
  if (a.height > dest->height - a.y) a.height = dest->height - a.y;
  return a.width > 0 && a.height > 0;
}

void Copy(const RGBSurfaceInstance* src, RGBSurfaceInstance* dest, bool rectangle, CopyArea a) {
  if (dest == nullptr) {
    RaiseHostException(kNilObjectException);
    return;
  }
  if (!ClipCopy(src, dest, rectangle, a)) return;
  // After clipping every value lies within the surfaces' own Integer sizes.
  const auto left = static_cast<int32_t>(a.left), top = static_cast<int32_t>(a.top);
  const auto width = static_cast<int32_t>(a.width), height = static_cast<int32_t>(a.height);
  const auto x = static_cast<int32_t>(a.x), y = static_cast<int32_t>(a.y);
  if (src->depth == dest->depth) {
    const int32_t bpp = BytesPerPixel(dest);
    if (bpp > 0) CopyRows(PixelsOf(dest), x, y, PixelsOf(src), left, top, width, height, bpp);
  } else if (src->depth == 32 && dest->depth == 24) {
    CopyRows32To24(PixelsOf(dest), x, y, PixelsOf(src), left, top, width, height);
  } else if (src->depth == 24 && dest->depth == 32) {
    CopyRows24To32(PixelsOf(dest), x, y, PixelsOf(src), left, top, width, height);
  }
}

void Combine(const RGBSurfaceInstance* src, RGBSurfaceInstance* dest, bool rectangle, CopyArea a, int32_t op) {
  if (dest == nullptr) {
    RaiseHostException(kNilObjectException);
    return;
  }
  if (op < 0 || op >= kCombineOperatorCount) {
    RaiseHostException(kOutOfBoundsException);
    return;
  }
  if (!ClipCopy(src, dest, rectangle, a) || src->depth != dest->depth) return;
  const int32_t bpp = BytesPerPixel(dest);
  if (bpp == 0) return;
  CombineRows(PixelsOf(dest), static_cast<int32_t>(a.x), static_cast<int32_t>(a.y), PixelsOf(src),
              static_cast<int32_t>(a.left), static_cast<int32_t>(a.top), static_cast<int32_t>(a.width),
              static_cast<int32_t>(a.height), bpp, op);
}

CopyArea Whole(const RGBSurfaceInstance* src, int32_t x, int32_t y) { return {0, 0, src->width, src->height, x, y}; }

uint8_t FillByte(uint32_t white) { return (white & 0xFF) != 0 ? 0xFF : 0x00; }

void Fill(RGBSurfaceInstance* self, int32_t left, int32_t top, int32_t width, int32_t height, uint32_t white) {
  const int32_t bpp = BytesPerPixel(self);
  if (width <= 0 || height <= 0 || bpp == 0) return;
  FillRows(PixelsOf(self), left, top, width, height, bpp, FillByte(white));
}

}  // namespace

void CopyPixelsAll(const RGBSurfaceInstance* self, RGBSurfaceInstance* dest, int32_t x, int32_t y) {
  Copy(self, dest, false, Whole(self, x, y));
}

void CopyPixelsRect(const RGBSurfaceInstance* self, int32_t left, int32_t top, int32_t width, int32_t height,
                    RGBSurfaceInstance* dest, int32_t x, int32_t y) {
  Copy(self, dest, true, {left, top, width, height, x, y});
}

void CopyPixelsOpAll(const RGBSurfaceInstance* self, RGBSurfaceInstance* dest, int32_t x, int32_t y, int32_t op) {
  Combine(self, dest, false, Whole(self, x, y), op);
}

void CopyPixelsOpRect(const RGBSurfaceInstance* self, int32_t left, int32_t top, int32_t width, int32_t height,
                      RGBSurfaceInstance* dest, int32_t x, int32_t y, int32_t op) {
  Combine(self, dest, true, {left, top, width, height, x, y}, op);
}

void ClearAll(RGBSurfaceInstance* self, uint32_t white) { Fill(self, 0, 0, self->width, self->height, white); }

void ClearRect(RGBSurfaceInstance* self, int32_t left, int32_t top, int32_t width, int32_t height, uint32_t white) {
  int64_t l = left, t = top, w = width, h = height;
  if (l < 0) {
    w += l;
    l = 0;
  }
  if (t < 0) {
    h += t;
    t = 0;
  }
  if (w > self->width - l) w = self->width - l;
  if (h > self->height - t) h = self->height - t;
  if (w <= 0 || h <= 0) return;
  Fill(self, static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(w), static_cast<int32_t>(h),
       white);
}
