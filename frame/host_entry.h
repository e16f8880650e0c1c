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

// Calls a host entry with the C calling convention; 0 / nil when the host lacks it.
template <class Result = void, class... Args>
inline Result CallHost(Entry entry, Args... args) {
  void* address = HostEntryAddress(entry);
  if (address == nullptr) {
    if constexpr (std::is_void_v<Result>) {
      return;
    } else {
      return Result{};
    }
  }
  return reinterpret_cast<Result(__cdecl*)(Args...)>(address)(args...);
}

// The entries the plug-ins call, typed.
inline HostString* BuildHostString(const void* text, int32_t length) {
  return CallHost<HostString*>(Entry::REALBuildString, text, length);
}
inline void LockHostObject(HostObject* object) { CallHost(Entry::REALLockObject, object); }
inline void UnlockHostObject(HostObject* object) { CallHost(Entry::REALUnlockObject, object); }
inline void LockHostString(HostString* s) { CallHost(Entry::REALLockString, s); }
inline void UnlockHostString(HostString* s) { CallHost(Entry::REALUnlockString, s); }
inline HostObject* NewHostInstance(const char* className) {
  return CallHost<HostObject*>(Entry::PluginNewInstance, className);
}
// A MemoryBlock as the host reports it: its data address, and its size in bytes (0
// when the host has no size for it).
inline uint8_t* MemoryBlockData(HostObject* block) {
  return CallHost<uint8_t*>(Entry::memoryBlockGetPtr, block);
}
inline int32_t MemoryBlockSize(HostObject* block) {
  return CallHost<int32_t>(Entry::memoryBlockGetSize, block);
}
// A new MemoryBlock of the host's over `address`; its one reference passes to the caller.
inline HostObject* MemoryBlockAtAddress(void* address) {
  return CallHost<HostObject*>(Entry::PtrToMemoryBlock, address);
}
