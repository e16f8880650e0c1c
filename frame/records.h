// Registration records handed to the host.
//
// Every record is a plain run of 32-bit little-endian fields with no gaps, kept in
// writable static storage for the life of the library: the host writes `dataOffset`
// into class records and `eventSlot` into event records while it registers them, and
// the plug-in reads those fields back later. Tables are filled by constant
// initialisation only (the DLL runs no static constructors), so every function field
// is set with PLUG_FN, which the compiler folds to an address constant.
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 4, "the host's records are 32-bit: build for i386");

// A function address stored in a record. The host calls it with the C calling
// convention and the arguments its declaration implies.
using PlugFunction = void*;
#define PLUG_FN(f) (reinterpret_cast<void*>(&(f)))

struct MethodDefinition {
  PlugFunction function = {};    // called for the method
  PlugFunction setter = {};      // called for the assignment form, or null
  const char* declaration = {};  // e.g. "MemReadLong(address as integer) as integer"
};

// The host-defined bits of PropertyDefinition::flags, as the class tables use them:
// none, or bit 1 alone. Which value a property carries is fixed by its class's table.
constexpr uint32_t kPropertyFlagsNone = 0;
constexpr uint32_t kPropertyFlagsBit1 = 2;

struct PropertyDefinition {
  uint32_t reserved0 = {};
  const char* name = {};   // e.g. "Size"
  const char* type = {};   // e.g. "Integer"
  uint32_t flags = {};     // kPropertyFlagsNone or kPropertyFlagsBit1
  PlugFunction getter = {};
  PlugFunction setter = {};  // null for a read-only property
  uint32_t reserved24 = {};
  uint32_t reserved28 = {};
  uint32_t reserved32 = {};
  uint32_t reserved36 = {};
};

struct EventDefinition {
  const char* declaration = {};  // e.g. "KeyUp (target as Object, key as Keystroke)"
  uint32_t eventSlot = {};       // written by the host during registration
};

// Fields shared by both class record layouts (the first 64 bytes).
#define PLUG_CLASS_RECORD_FIELDS                                              \
  int32_t version = {};       /* record layout version: 5, or 3 */                 \
  const char* name = {};      /* class name, or the host class being extended */   \
  uint32_t reserved8 = {};                                                         \
  uint32_t dataSize = {};     /* plug-in data bytes per instance */                \
  uint32_t dataOffset = {};   /* written by the host: where that data starts */    \
  PlugFunction constructor = {};                                                   \
  PlugFunction destructor = {};                                                    \
  PropertyDefinition* properties = {};                                             \
  uint32_t propertyCount = {};                                                     \
  MethodDefinition* methods = {};                                                  \
  uint32_t methodCount = {};                                                       \
  EventDefinition* events = {};                                                    \
  uint32_t eventCount = {};                                                        \
  uint32_t reserved52 = {};                                                        \
  uint32_t reserved56 = {};                                                        \
  uint32_t reserved60 = {};

// Version 5 class record (72 bytes); also the layout of a class extension.
struct ClassDefinition {
  static constexpr int32_t kLayoutVersion = 5;  // what its `version` field says
  PLUG_CLASS_RECORD_FIELDS
  uint32_t reserved64 = {};
  uint32_t reserved68 = {};
};

// Version 3 class record: the first 16 fields of version 5 (64 bytes).
struct ClassDefinition3 {
  static constexpr int32_t kLayoutVersion = 3;
  PLUG_CLASS_RECORD_FIELDS
};

#undef PLUG_CLASS_RECORD_FIELDS

// Extra members for a class the host already has; `name` is that class.
using ClassExtensionDefinition = ClassDefinition;

static_assert(sizeof(MethodDefinition) == 12);
static_assert(offsetof(MethodDefinition, setter) == 4);
static_assert(offsetof(MethodDefinition, declaration) == 8);

static_assert(sizeof(PropertyDefinition) == 40);
static_assert(offsetof(PropertyDefinition, name) == 4);
static_assert(offsetof(PropertyDefinition, type) == 8);
static_assert(offsetof(PropertyDefinition, flags) == 12);
static_assert(offsetof(PropertyDefinition, getter) == 16);
static_assert(offsetof(PropertyDefinition, setter) == 20);
static_assert(offsetof(PropertyDefinition, reserved36) == 36);

static_assert(sizeof(EventDefinition) == 8);
static_assert(offsetof(EventDefinition, eventSlot) == 4);

static_assert(sizeof(ClassDefinition) == 72);
static_assert(sizeof(ClassDefinition3) == 64);
static_assert(offsetof(ClassDefinition, name) == 4);
static_assert(offsetof(ClassDefinition, reserved8) == 8);
static_assert(offsetof(ClassDefinition, dataSize) == 12);
static_assert(offsetof(ClassDefinition, dataOffset) == 16);
static_assert(offsetof(ClassDefinition, constructor) == 20);
static_assert(offsetof(ClassDefinition, destructor) == 24);
static_assert(offsetof(ClassDefinition, properties) == 28);
static_assert(offsetof(ClassDefinition, propertyCount) == 32);
static_assert(offsetof(ClassDefinition, methods) == 36);
static_assert(offsetof(ClassDefinition, methodCount) == 40);
static_assert(offsetof(ClassDefinition, events) == 44);
static_assert(offsetof(ClassDefinition, eventCount) == 48);
static_assert(offsetof(ClassDefinition, reserved52) == 52);
static_assert(offsetof(ClassDefinition, reserved60) == 60);
static_assert(offsetof(ClassDefinition, reserved64) == 64);
static_assert(offsetof(ClassDefinition, reserved68) == 68);
static_assert(offsetof(ClassDefinition3, dataOffset) == 16);
static_assert(offsetof(ClassDefinition3, eventCount) == 48);
static_assert(offsetof(ClassDefinition3, reserved60) == 60);

// The address of a plug-in class's own data inside an instance: the instance plus
// the offset the host wrote into the class record when it registered it.
template <class ClassRecord>
inline void* ClassData(void* instance, const ClassRecord& record) {
  return static_cast<char*>(instance) + record.dataOffset;
}

template <class T, uint32_t N>
constexpr uint32_t CountOf(T (&)[N]) {
  return N;
}
