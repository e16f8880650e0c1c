// Host entries: services of the host found by name through the resolver it handed to
// REALPluginMain, looked up on first use and cached.
//
// A lookup that finds nothing leaves the cache empty, so the name is asked for again
// on the next call, and the call itself is skipped: an entry with a result yields 0
// (nil for strings and objects). Every entry goes through this rule, including those a
// plug-in needs to register itself, so a host lacking one never makes a plug-in jump
// to address 0.
#pragma once

#include <cstdint>
#include <type_traits>

#include "frame/host_layout.h"
#include "frame/records.h"

using EntryResolver = void* (__cdecl*)(const char* name);

// The resolver given to REALPluginMain; empty until then, never changed afterwards.
extern EntryResolver resolverVariable;

struct HostEntry {
  const char* name;
  void* address;  // null until a lookup finds the entry
};

// Every host entry a plug-in calls, each with its one signature (the C calling
// convention): X(entry, result, parameters...). An entry not listed here cannot be
// called at all, and a call site cannot choose another signature: the arguments
// convert to these parameter types or the call does not compile. A plug-in that needs
// another of the host's entries adds its line here.
#define PLUG_HOST_ENTRIES(X)                                                                  \
  X(RegisterPluginVersion, void, int32_t version)                                             \
  X(PluginRegisterMethod, void, MethodDefinition* record)                                     \
  X(PluginRegisterClass, void, void* classRecord) /* a version 5 or version 3 record */       \
  X(PluginRegisterClassExtension, void, ClassExtensionDefinition* record)                     \
  X(REALBuildString, HostString*, const void* text, int32_t length)                           \
  X(REALLockString, void, HostString* string)                                                 \
  X(REALUnlockString, void, HostString* string)                                               \
  X(REALLockObject, void, HostObject* object)                                                 \
  X(REALUnlockObject, void, HostObject* object)                                               \
  X(StringGetCString, void*, HostString* string)                                              \
  X(StringGetPString, void*, HostString* string)                                              \
  X(PluginNewInstance, HostObject*, const char* className)                                    \
  X(RuntimeRaiseException, void, HostObject* exception)                                       \
  X(GetEventInstance, void*, HostObject* instance, uint32_t eventSlot)                        \
  X(memoryBlockGetPtr, uint8_t*, HostObject* block)                                           \
  X(memoryBlockGetSize, int32_t, HostObject* block)                                           \
  X(PtrToMemoryBlock, HostObject*, void* address)

enum class Entry : int {
#define PLUG_ENTRY_ENUM(entry, ...) entry,
  PLUG_HOST_ENTRIES(PLUG_ENTRY_ENUM)
#undef PLUG_ENTRY_ENUM
  Count
};

extern HostEntry hostEntries[static_cast<int>(Entry::Count)];

// The entry's address, looked up now if the cache is empty; null if the host lacks it.
void* HostEntryAddress(Entry entry);

template <Entry E>
struct EntrySignature;

#define PLUG_ENTRY_SIGNATURE(entry, Result, ...)         \
  template <>                                            \
  struct EntrySignature<Entry::entry> {                  \
    using Return = Result;                               \
    using Function = Result(__cdecl*)(__VA_ARGS__);      \
  };
PLUG_HOST_ENTRIES(PLUG_ENTRY_SIGNATURE)
#undef PLUG_ENTRY_SIGNATURE

// Calls host entry E; 0 / nil when the host lacks it.
template <Entry E, class... Args>
inline typename EntrySignature<E>::Return CallHost(Args... args) {
  using Signature = EntrySignature<E>;
  void* address = HostEntryAddress(E);
  if (address == nullptr) {
    if constexpr (std::is_void_v<typename Signature::Return>) {
      return;
    } else {
      return typename Signature::Return{};
    }
  }
  return reinterpret_cast<typename Signature::Function>(address)(args...);
}

// The entries under the names the deliverables use.
inline HostString* BuildHostString(const void* text, int32_t length) {
  return CallHost<Entry::REALBuildString>(text, length);
}
inline void LockHostObject(HostObject* object) { CallHost<Entry::REALLockObject>(object); }
inline void UnlockHostObject(HostObject* object) { CallHost<Entry::REALUnlockObject>(object); }
inline void LockHostString(HostString* s) { CallHost<Entry::REALLockString>(s); }
inline void UnlockHostString(HostString* s) { CallHost<Entry::REALUnlockString>(s); }
inline HostObject* NewHostInstance(const char* className) { return CallHost<Entry::PluginNewInstance>(className); }
// A MemoryBlock as the host reports it: its data address, and its size in bytes (0
// when the host has no size for it).
inline uint8_t* MemoryBlockData(HostObject* block) { return CallHost<Entry::memoryBlockGetPtr>(block); }
inline int32_t MemoryBlockSize(HostObject* block) { return CallHost<Entry::memoryBlockGetSize>(block); }
// A new MemoryBlock of the host's over `address`; its one reference passes to the caller.
inline HostObject* MemoryBlockAtAddress(void* address) { return CallHost<Entry::PtrToMemoryBlock>(address); }
