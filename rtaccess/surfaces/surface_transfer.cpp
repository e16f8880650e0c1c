// RGBSurface geometry, and triples moved between a surface and a string or memory.
//
// Depths 32 and 24 are converted; any other depth moves nothing, but the argument
// checks still run first and still raise. A getter builds its string at the final
// length and converts straight into it; a setter converts straight from the string.
#include <climits>

#include "frame/address.h"
#include "frame/block_range.h"
#include "frame/host_entry.h"
#include "frame/host_services.h"
#include "rtaccess/kernels/pixel_rects.h"
#include "rtaccess/methods.h"

namespace {

bool Convertible(const RGBSurfaceInstance* s) { return s->depth == 32 || s->depth == 24; }

// The rectangle lies inside the surface (touching its right or bottom edge is inside).
bool RectInside(const RGBSurfaceInstance* s, int32_t left, int32_t top, int32_t width, int32_t height) {
  return width >= 0 && height >= 0 && left >= 0 && top >= 0 && int64_t{left} + width <= s->width &&
         int64_t{top} + height <= s->height;
}

int64_t TripleBytes(int32_t width, int32_t height) { return int64_t{width} * height * 3; }

// The bytes a whole-surface transfer moves (none for a surface without pixels).
int64_t SurfaceTripleBytes(const RGBSurfaceInstance* s) {
  return s->width > 0 && s->height > 0 ? TripleBytes(s->width, s->height) : 0;
}

// Whether `bytes` of triples at `offset` stay inside mb. A block that knows its size
// must hold them all from an offset of 0 or more; nil (the offset is an address) and a
// block of size 0 (made over a bare address) leave the memory to the caller.
bool FitsInBlock(const MemoryBlockInstance* mb, int32_t offset, int64_t bytes) {
  return mb == nullptr || RangeInsideBlock(mb->size, offset, bytes);
}

// Only for depth 32 or 24 and a non-empty rectangle inside the surface.
void ToTriples(const RGBSurfaceInstance* s, int32_t left, int32_t top, int32_t width, int32_t height, uint8_t* out) {
  if (s->depth == 32) PixelsToTriples32(PixelsOf(s), left, top, width, height, out);
  else PixelsToTriples24(PixelsOf(s), left, top, width, height, out);
}

void FromTriples(RGBSurfaceInstance* s, int32_t left, int32_t top, int32_t width, int32_t height, const uint8_t* in) {
  if (s->depth == 32) TriplesToPixels32(PixelsOf(s), left, top, width, height, in);
  else TriplesToPixels24(PixelsOf(s), left, top, width, height, in);
}

HostString* TriplesString(const RGBSurfaceInstance* s, int32_t left, int32_t top, int32_t width, int32_t height) {
  const int64_t bytes = TripleBytes(width, height);
  if (width < 0 || height < 0 || bytes > INT32_MAX) return nullptr;
  HostString* result = BuildHostString(nullptr, static_cast<int32_t>(bytes));
  if (result == nullptr) return nullptr;
  if (!Convertible(s)) {
    UnlockHostString(result);
    return nullptr;
  }
  if (bytes > 0) ToTriples(s, left, top, width, height, result->buffer + 1);  // the text follows the length byte
  return result;
}

// The memory forms' address: inside the block, or the offset itself for nil.
uint8_t* MemoryAddress(const MemoryBlockInstance* mb, int32_t offset) {
  return OffsetAddress(mb ? mb->data : nullptr, offset);
}

}  // namespace

int32_t SurfaceGetDepth(const RGBSurfaceInstance* self) { return self->depth; }
int32_t SurfaceGetWidth(const RGBSurfaceInstance* self) { return self->width; }
int32_t SurfaceGetHeight(const RGBSurfaceInstance* self) { return self->height; }

HostObject* SurfaceGetPict(RGBSurfaceInstance* self) {
  if (self->pict != nullptr) LockHostObject(self->pict);
  return self->pict;
}

HostString* RGBDataGetAll(const RGBSurfaceInstance* self) {
  return TriplesString(self, 0, 0, self->width, self->height);
}

HostString* RGBDataGetRect(const RGBSurfaceInstance* self, int32_t left, int32_t top, int32_t width, int32_t height) {
  if (width == 0 || height == 0) return nullptr;
  if (!RectInside(self, left, top, width, height)) {
    RaiseHostException(kOutOfBoundsException);
    return nullptr;
  }
  return TriplesString(self, left, top, width, height);
}

void RGBDataSetAll(RGBSurfaceInstance* self, const HostString* s) {
  if (s == nullptr || HostStringLength(s) != TripleBytes(self->width, self->height)) {
    RaiseHostException(kOutOfBoundsException);
    return;
  }
  if (!Convertible(self) || self->width <= 0 || self->height <= 0) return;
  FromTriples(self, 0, 0, self->width, self->height, reinterpret_cast<const uint8_t*>(HostStringText(s)));
}

void RGBDataSetRect(RGBSurfaceInstance* self, int32_t left, int32_t top, int32_t width, int32_t height,
                    const HostString* s) {
  if (s == nullptr && (width == 0 || height == 0)) return;
  if (s == nullptr || width < 0 || height < 0 || HostStringLength(s) != TripleBytes(width, height) ||
      !RectInside(self, left, top, width, height)) {
    RaiseHostException(kOutOfBoundsException);
    return;
  }
  if (!Convertible(self) || width == 0 || height == 0) return;
  FromTriples(self, left, top, width, height, reinterpret_cast<const uint8_t*>(HostStringText(s)));
}

void RGBDataToMemoryAll(const RGBSurfaceInstance* self, const MemoryBlockInstance* mb, int32_t offset) {
  if (!FitsInBlock(mb, offset, SurfaceTripleBytes(self))) {
    RaiseHostException(kOutOfBoundsException);
    return;
  }
  if (!Convertible(self) || self->width <= 0 || self->height <= 0) return;
  ToTriples(self, 0, 0, self->width, self->height, MemoryAddress(mb, offset));
}

void RGBDataToMemoryRect(const RGBSurfaceInstance* self, int32_t left, int32_t top, int32_t width, int32_t height,
                         const MemoryBlockInstance* mb, int32_t offset) {
  if (width == 0 || height == 0) return;
  if (!RectInside(self, left, top, width, height) || !FitsInBlock(mb, offset, TripleBytes(width, height))) {
    RaiseHostException(kOutOfBoundsException);
    return;
  }
  if (Convertible(self)) ToTriples(self, left, top, width, height, MemoryAddress(mb, offset));
}

void RGBDataFromMemoryAll(RGBSurfaceInstance* self, const MemoryBlockInstance* mb, int32_t offset) {
  if (!FitsInBlock(mb, offset, SurfaceTripleBytes(self))) {
    RaiseHostException(kOutOfBoundsException);
    return;
  }
  if (!Convertible(self) || self->width <= 0 || self->height <= 0) return;
  FromTriples(self, 0, 0, self->width, self->height, MemoryAddress(mb, offset));
}

void RGBDataFromMemoryRect(RGBSurfaceInstance* self, int32_t left, int32_t top, int32_t width, int32_t height,
                           const MemoryBlockInstance* mb, int32_t offset) {
  if (width == 0 || height == 0) return;
  if (!RectInside(self, left, top, width, height) || !FitsInBlock(mb, offset, TripleBytes(width, height))) {
    RaiseHostException(kOutOfBoundsException);
    return;
  }
  if (Convertible(self)) FromTriples(self, left, top, width, height, MemoryAddress(mb, offset));
}

HostObject* WindowGetRGBSurface(HostObject*) { return nullptr; }
