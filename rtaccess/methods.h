// The functions rtaccess registers, for registration.cpp: the Callback class's members
// (callbacks/), the RGBSurface and Window members (surfaces/) and the global methods of
// runtime access (runtime/).
#pragma once

#include <cstdint>

#include "frame/host_layout.h"
#include "rtaccess/kernels/pixel_rects.h"

// ============================================================ callbacks/
// The members of the Callback class. On this platform the class is inert: no native
// entry point is made, Address reads 0, the methods return 0, and Action is never
// raised. None of them touches the instance or calls the host.

// One word per instance, reserved by the host and never read or written here.
struct CallbackData {
  uint32_t reserved;
};

void CallbackConstructor(void* instance);
int32_t CallbackGetAddress(void* instance);
void CallbackSetAddress(void* instance, int32_t value);
// Func0 to Func7 and Sub0 to Sub7. The caller removes its own arguments, so one
// function serves every arity; the Sub forms ignore the result.
int32_t CallbackMethod(void* instance);

// ============================================================ surfaces/
// The members rtaccess adds to the host's RGBSurface class (the instance first) and the
// Window extension's one property. They check arguments, clip rectangles and raise the
// host's exceptions; the pixels themselves are moved by the kernels of pixel_rects.h.
//
// Sizes and rectangle bounds are computed in 64 bits, so no product or sum of user
// Integers can wrap past a check. Nothing is written before every check has passed.

// A surface's pixels as the kernels walk them.
inline SurfacePixels PixelsOf(const RGBSurfaceInstance* s) { return {s->baseAddress, s->rowBytes}; }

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

// ============================================================ runtime/
// The global methods of rtaccess's runtime access: what the host calls for each of
// the declarations in registration.cpp. One function may serve several declarations
// (an object form and an address form); its comment names them all.
//
// Integers, object and string references all arrive as 32-bit values, so an address
// form receives exactly what its object form would. Addresses given by user code are
// trusted: reading and writing where they point is the feature. Only the nil and zero
// tests listed here are made.

// --- references and addresses ---
// ObjectToAddr, StringToAddr: the reference itself as an Integer (0 for nil).
int32_t ReferenceToAddr(const void* x);
// AddrToObject, CastToWindow: takes a reference on x for the result and returns x.
HostObject* AddrToObject(HostObject* x);
// AddrToString: takes a reference on x for the result and returns x.
HostString* AddrToString(HostString* x);
// LockObject, LockObjectAddr; UnlockObject, UnlockObjectAddr; and the string pairs.
// x is handed to the host's entry exactly as received, nil included.
void LockObject(HostObject* x);
void LockString(HostString* x);
void UnlockObject(HostObject* x);
void UnlockString(HostString* x);
// ObjectRefCount, StringRefCount, AddrRefCount: the count at x; 0 for nil.
int32_t RefCount(const int32_t* x);

// --- raw memory ---
int32_t MemReadLong(const uint8_t* address);
int32_t MemReadUByte(const uint8_t* address);
int32_t MemReadUShort(const uint8_t* address);
int32_t MemReadSByte(const uint8_t* address);
int32_t MemReadSShort(const uint8_t* address);
HostString* MemReadPString(const uint8_t* address);
HostString* MemReadCString(const char* address);
HostString* MemReadData(const uint8_t* address, int32_t len);
void MemWriteLong(uint8_t* address, int32_t value);
void MemWriteByte(uint8_t* address, int32_t value);
void MemWriteShort(uint8_t* address, int32_t value);
void MemWritePString(uint8_t* address, const HostString* value);
void MemWriteCString(uint8_t* address, const HostString* value);
void MemWriteData(uint8_t* address, int32_t len, const HostString* value);
MemoryBlockInstance* AddrToPtr(uint8_t* address);
int32_t PtrToAddr(const MemoryBlockInstance* x);
int32_t RuntimeResolver(const HostString* x);
void MakeDataExecutable(int32_t addr, int32_t length);
int32_t GetCurrentRTOC();
int32_t GetStackPointer();

// --- strings as buffers ---
HostString* StringAlloc(int32_t x);
HostString* StringCopy(const HostString* x);
int32_t StringMaxLength(const HostString* s);
void StringSetLength(HostString* s, int32_t length);
MemoryBlockInstance* StringToPtr(HostString* x);
// StringToCStr, StringAddrToCStr; StringToPStr, StringAddrToPStr.
int32_t StringToCStr(HostString* x);
int32_t StringToPStr(HostString* x);

// --- classes and objects ---
// ObjectClass, ObjectAddrClass.
int32_t ObjectClass(const HostObject* x);
int32_t ClassSuper(const HostClass* x);
HostString* ClassName(const HostClass* x);
HostString* ClassPath(const HostClass* x);
HostObject* NextObject(const HostObject* x);
int32_t NextObjectAddr(const HostObject* x);
HostObject* PrevObject(const HostObject* x);
int32_t PrevObjectAddr(const HostObject* x);
int32_t ClassSize(const HostClass* x);
// ObjectSize, ObjectAddrSize.
int32_t ObjectSize(const HostObject* x);
// ObjectData, ObjectAddrData.
MemoryBlockInstance* ObjectData(HostObject* x);
HostObject* ObjectSelf(const HostObject* x);
int32_t ObjectAddrSelf(const HostObject* x);
