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

// Every host entry name the frame knows, in the host's own order. Only some are
// called; the others are carried so a plug-in can be grown without touching the frame.
#define PLUG_HOST_ENTRIES(X)                                                            \
  X(REALinRuntime) X(RuntimeGraphicsDrawLine) X(PluginRegisterMethod)                   \
  X(PluginRegisterControl) X(PluginRegisterClassExtension) X(PluginRegisterDBEngine)     \
  X(PluginRegisterDBTable) X(PluginRegisterDBCursor) X(PluginRegisterClass)             \
  X(StringGetCString) X(StringGetPString) X(PluginInterpretConstantValue)               \
  X(PluginDefaultControlFont) X(PluginDefaultControlCaption)                            \
  X(PluginDefaultControlFontSize) X(REALBuildString) X(REALLockObject)                  \
  X(REALUnlockObject) X(REALLockString) X(REALUnlockString) X(GetInterfaceRoutine)      \
  X(REALBuildPictureFromPictureDescription) X(lockPictureDescription)                   \
  X(unlockPictureDescription) X(REALPictureClearCache) X(drawPicturePrimitive)          \
  X(REALdbCursorFromDBCursor) X(REALdbDatabaseFromDBDatabase) X(GetEventInstance)       \
  X(GetControlBounds) X(GetControlVisible) X(controlEnabledGetter) X(SetControlVisible) \
  X(REALGetControlGraphics) X(REALGetWin32Charset) X(FolderItemFromPath)                \
  X(REALpathFromFolderItem) X(REALGraphicsDC) X(GetControlHWND) X(REALInvalidateControl) \
  X(REALInvalidateControlRect) X(REALSetSpecialBackground) X(getControlWindow)          \
  X(getMoviePlayerController) X(getMovieMovie) X(REALenterMovies) X(PluginNewInstance)  \
  X(PluginMarkSocketUsage) X(socketDirectConnect) X(socketClose)                        \
  X(pluginSocketReadAll) X(pluginSocketRead) X(SocketWrite) X(socketLastErrorCode)      \
  X(pluginSocketLookahead) X(socketLookahead) X(socketPoll) X(socketGetEvents)          \
  X(RegisterDataSourceInterface) X(RegisterDataSource) X(DesignAddDataSource)           \
  X(RuntimeMsgBox) X(REALBuildPictureFromDIB) X(controlEnabledSetter) X(ctlPosGetter)   \
  X(ctlPosSetter) X(pluginPictureGraphicsGetter) X(newPicture) X(newMemoryBlock)        \
  X(memoryBlockGetPtr) X(memoryBlockGetSize) X(PtrToMemoryBlock) X(REALSetAccelerator)  \
  X(RuntimeRaiseException) X(RegisterPluginVersion)

enum class Entry : int {
#define PLUG_ENTRY_ENUM(name) name,
  PLUG_HOST_ENTRIES(PLUG_ENTRY_ENUM)
#undef PLUG_ENTRY_ENUM
  Count
};
static_assert(static_cast<int>(Entry::Count) == 75);

extern HostEntry hostEntries[static_cast<int>(Entry::Count)];

// The entry's address, looked up now if the cache is empty; null if the host lacks it.
void* HostEntryAddress(Entry entry);

// The signature of every entry a plug-in calls, declared here once (the C calling
// convention). An entry without a signature cannot be called at all, and a call site
// cannot choose another signature: the arguments convert to these parameter types or
// the call does not compile.
template <Entry E>
struct EntrySignature;

#define PLUG_ENTRY_SIGNATURE(entry, Result, ...)         \
  template <>                                            \
  struct EntrySignature<Entry::entry> {                  \
    using Return = Result;                               \
    using Function = Result(__cdecl*)(__VA_ARGS__);      \
  };

PLUG_ENTRY_SIGNATURE(PluginRegisterMethod, void, MethodDefinition* record)
PLUG_ENTRY_SIGNATURE(PluginRegisterClass, void, void* classRecord)  // a version 5 or version 3 record
PLUG_ENTRY_SIGNATURE(PluginRegisterClassExtension, void, ClassExtensionDefinition* record)
PLUG_ENTRY_SIGNATURE(RegisterPluginVersion, void, int32_t version)
PLUG_ENTRY_SIGNATURE(REALBuildString, HostString*, const void* text, int32_t length)
PLUG_ENTRY_SIGNATURE(REALLockString, void, HostString* string)
PLUG_ENTRY_SIGNATURE(REALUnlockString, void, HostString* string)
PLUG_ENTRY_SIGNATURE(REALLockObject, void, HostObject* object)
PLUG_ENTRY_SIGNATURE(REALUnlockObject, void, HostObject* object)
PLUG_ENTRY_SIGNATURE(StringGetCString, void*, HostString* string)
PLUG_ENTRY_SIGNATURE(StringGetPString, void*, HostString* string)
PLUG_ENTRY_SIGNATURE(PluginNewInstance, HostObject*, const char* className)
PLUG_ENTRY_SIGNATURE(RuntimeRaiseException, void, HostObject* exception)
PLUG_ENTRY_SIGNATURE(GetEventInstance, void*, HostObject* instance, uint32_t eventSlot)
PLUG_ENTRY_SIGNATURE(memoryBlockGetPtr, uint8_t*, HostObject* block)
PLUG_ENTRY_SIGNATURE(memoryBlockGetSize, int32_t, HostObject* block)
PLUG_ENTRY_SIGNATURE(PtrToMemoryBlock, HostObject*, void* address)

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
