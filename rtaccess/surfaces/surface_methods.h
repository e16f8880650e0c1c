// The members rtaccess adds to the host's RGBSurface class (the instance first) and the
// Window extension's one property. They check arguments, clip rectangles and raise the
// host's exceptions; the pixels themselves are moved by the kernels of pixel_rects.h.
//
// Sizes and rectangle bounds are computed in 64 bits, so no product or sum of user
// Integers can wrap past a check. Nothing is written before every check has passed.
#pragma once

#include <cstdint>

#include "frame/host_layout.h"
#include "rtaccess/surfaces/pixel_rects.h"

// A surface's pixels as the kernels walk them.
inline SurfacePixels PixelsOf(const RGBSurfaceInstance* s) { return {s->baseAddress, s->rowBytes}; }

extern "C" {

// --- properties
int32_t SurfaceGetDepth(const RGBSurfaceInstance* self);
int32_t SurfaceGetWidth(const RGBSurfaceInstance* self);
int32_t SurfaceGetHeight(const RGBSurfaceInstance* self);
// The surface's Picture with a reference of the caller's own.
HostObject* SurfaceGetPict(RGBSurfaceInstance* self);

// --- triples to and from strings. A getter returns nil for an unsupported depth and
// for a result longer than 2^31 - 1 bytes.
HostString* RGBDataGetAll(const RGBSurfaceInstance* self);
HostString* RGBDataGetRect(const RGBSurfaceInstance* self, int32_t left, int32_t top, int32_t width, int32_t height);
void RGBDataSetAll(RGBSurfaceInstance* self, const HostString* s);
void RGBDataSetRect(RGBSurfaceInstance* self, int32_t left, int32_t top, int32_t width, int32_t height,
                    const HostString* s);

// --- triples to and from memory: mb's data plus offset, or offset itself when mb is
// nil. A block with a size must hold the whole transfer from an offset of 0 or more
// (else OutOfBoundsException, nothing moved); for nil and for a block of size 0 (made
// over a bare address) the memory is the caller's to size.
void RGBDataToMemoryAll(const RGBSurfaceInstance* self, const MemoryBlockInstance* mb, int32_t offset);
void RGBDataToMemoryRect(const RGBSurfaceInstance* self, int32_t left, int32_t top, int32_t width, int32_t height,
                         const MemoryBlockInstance* mb, int32_t offset);
void RGBDataFromMemoryAll(RGBSurfaceInstance* self, const MemoryBlockInstance* mb, int32_t offset);
void RGBDataFromMemoryRect(RGBSurfaceInstance* self, int32_t left, int32_t top, int32_t width, int32_t height,
                           const MemoryBlockInstance* mb, int32_t offset);

// --- copies, combining copies and fills, clipped to the surfaces
void CopyPixelsAll(const RGBSurfaceInstance* self, RGBSurfaceInstance* dest, int32_t x, int32_t y);
void CopyPixelsRect(const RGBSurfaceInstance* self, int32_t left, int32_t top, int32_t width, int32_t height,
                    RGBSurfaceInstance* dest, int32_t x, int32_t y);
void CopyPixelsOpAll(const RGBSurfaceInstance* self, RGBSurfaceInstance* dest, int32_t x, int32_t y, int32_t op);
void CopyPixelsOpRect(const RGBSurfaceInstance* self, int32_t left, int32_t top, int32_t width, int32_t height,
                      RGBSurfaceInstance* dest, int32_t x, int32_t y, int32_t op);
// `white` is a Boolean: true when its low byte is not 0.
void ClearAll(RGBSurfaceInstance* self, uint32_t white);
void ClearRect(RGBSurfaceInstance* self, int32_t left, int32_t top, int32_t width, int32_t height, uint32_t white);

// Window.RGBSurface: always nil here.
HostObject* WindowGetRGBSurface(HostObject* window);
}
