// The stand-in host's own view of the objects it shares with a plug-in DLL: its
// strings, object headers, class records and built-in instances, and the plug-in's
// registration records as the host reads them. Declared here independently of the
// plug-ins' own headers, so that a plug-in that disagrees with the host is caught.
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 4, "the stand-in host is a 32-bit program");

namespace host {

struct ClassRec;

struct StringRec {
  int32_t refCount;
  uint8_t* buffer;  // length byte, text, NUL
  int32_t capacity;
  int32_t length;
};

struct ObjectRec {
  int32_t refCount;
  ClassRec* objectClass;
  ObjectRec* nextObject;
  ObjectRec* prevObject;
  ObjectRec* selfObject;
  uint32_t hostField;
};

struct ClassRec {
  uint32_t field0;
  ClassRec* superClass;
  uint32_t field8, field12, field16;
  StringRec* className;
  uint32_t field24, field28, field32;
  int32_t instanceSize;
};

struct MemoryBlockRec {
  ObjectRec header;
  int32_t size;
  uint8_t* data;
  uint8_t ownsData;
};

struct SurfaceRec {
  ObjectRec header;
  ObjectRec* pict;
  int32_t width;
  int32_t height;
  uint8_t* baseAddress;
  int32_t rowBytes;
  int32_t depth;
};

// Registration records as written by a plug-in.
struct MethodRec {
  uint32_t function;
  uint32_t setter;
  const char* declaration;
};

struct PropertyRec {
  uint32_t reserved0;
  const char* name;
  const char* type;
  uint32_t flags;
  uint32_t getter;
  uint32_t setter;
  uint32_t reserved[4];
};

struct EventRec {
  const char* declaration;
  uint32_t eventSlot;
};

struct ClassDefRec {
  int32_t version;
  const char* name;
  uint32_t reserved8;
  uint32_t dataSize;
  uint32_t dataOffset;
  uint32_t constructor;
  uint32_t destructor;
  PropertyRec* properties;
  uint32_t propertyCount;
  MethodRec* methods;
  uint32_t methodCount;
  EventRec* events;
  uint32_t eventCount;
  uint32_t reserved52, reserved56, reserved60;
  uint32_t reserved64, reserved68;  // version 5 records only
};

constexpr int32_t kHeaderSize = 24;

static_assert(sizeof(StringRec) == 16);
static_assert(sizeof(ObjectRec) == 24);
static_assert(offsetof(ClassRec, className) == 20);
static_assert(offsetof(ClassRec, instanceSize) == 36);
static_assert(offsetof(MemoryBlockRec, size) == 24);
static_assert(offsetof(MemoryBlockRec, data) == 28);
static_assert(offsetof(MemoryBlockRec, ownsData) == 32);
static_assert(offsetof(SurfaceRec, depth) == 44);
static_assert(sizeof(MethodRec) == 12);
static_assert(sizeof(PropertyRec) == 40);
static_assert(sizeof(EventRec) == 8);
static_assert(sizeof(ClassDefRec) == 72);
static_assert(offsetof(ClassDefRec, dataOffset) == 16);
static_assert(offsetof(ClassDefRec, eventCount) == 48);

}  // namespace host
