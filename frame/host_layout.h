// Host objects as the plug-ins read them: fixed byte offsets from the address the host
// passes. Only the fields named here are ever read; a plug-in writes none of the
// header or class fields, and changes a string's length only through SetHostStringLength.
#pragma once

#include <cstddef>
#include <cstdint>

struct HostClass;

struct HostString {
  int32_t refCount;  // changed only through the host's lock/unlock entries
  uint8_t* buffer;   // [0] length byte (min(length, 255)), then the text, then a NUL
  int32_t capacity;  // bytes in buffer: the text holds at most capacity - 2
  int32_t length;    // text bytes
};

struct HostObject {
  int32_t refCount;
  HostClass* objectClass;
  HostObject* nextObject;  // the host's list of live objects
  HostObject* prevObject;
  HostObject* selfObject;
  uint32_t hostReserved;
  // instance data follows at offset 24
};

struct HostClass {
  uint32_t hostReserved0;
  HostClass* superClass;  // null for a root class
  uint32_t hostReserved8;
  uint32_t hostReserved12;
  uint32_t hostReserved16;
  HostString* className;
  uint32_t hostReserved24;
  uint32_t hostReserved28;
  uint32_t hostReserved32;
  int32_t instanceSize;  // bytes per instance, header included
};

// The host class MemoryBlock.
struct MemoryBlockInstance {
  HostObject header;
  int32_t size;  // 0 for a block over a bare address
  uint8_t* data;
  uint8_t ownsData;
};

// The host class RGBSurface.
struct RGBSurfaceInstance {
  HostObject header;
  HostObject* pict;
  int32_t width;
  int32_t height;
  uint8_t* baseAddress;  // first byte of pixel (0, 0)
  int32_t rowBytes;
  int32_t depth;  // bits per pixel
};

constexpr int32_t kObjectHeaderSize = 24;

static_assert(sizeof(HostString) == 16);
static_assert(offsetof(HostString, buffer) == 4);
static_assert(offsetof(HostString, capacity) == 8);
static_assert(offsetof(HostString, length) == 12);
static_assert(sizeof(HostObject) == kObjectHeaderSize);
static_assert(offsetof(HostObject, objectClass) == 4);
static_assert(offsetof(HostObject, nextObject) == 8);
static_assert(offsetof(HostObject, prevObject) == 12);
static_assert(offsetof(HostObject, selfObject) == 16);
static_assert(offsetof(HostClass, superClass) == 4);
static_assert(offsetof(HostClass, className) == 20);
static_assert(offsetof(HostClass, instanceSize) == 36);
static_assert(offsetof(MemoryBlockInstance, size) == 24);
static_assert(offsetof(MemoryBlockInstance, data) == 28);
static_assert(offsetof(MemoryBlockInstance, ownsData) == 32);
static_assert(offsetof(RGBSurfaceInstance, pict) == 24);
static_assert(offsetof(RGBSurfaceInstance, width) == 28);
static_assert(offsetof(RGBSurfaceInstance, height) == 32);
static_assert(offsetof(RGBSurfaceInstance, baseAddress) == 36);
static_assert(offsetof(RGBSurfaceInstance, rowBytes) == 40);
static_assert(offsetof(RGBSurfaceInstance, depth) == 44);

// A String argument's length; nil reads as the empty string.
inline int32_t HostStringLength(const HostString* s) { return s ? s->length : 0; }

// A String argument's text, readable as HostStringLength bytes and as a C string.
const char* HostStringText(const HostString* s);

// The length-byte form of a String argument (buffer itself); nil reads as "\0".
const uint8_t* HostStringPascal(const HostString* s);

// Sets a string's length in place: `length`, the length byte (255 above 255) and the
// trailing NUL. The text and the capacity stay as they are.
void SetHostStringLength(HostString* s, int32_t length);
