// A minimal registering host for the shipped DLLs: the resolver handed to
// REALPluginMain, the entries the DLLs call (registration, strings, references, the
// MemoryBlock accessors, exceptions), stand-ins for their imports, and the records
// each DLL registered, found again by declaration.
#pragma once

#include <cstdint>
#include <type_traits>

#include "host/layouts.h"
#include "tests/baremetal/pe_image.h"

using host::ClassDefRec;
using host::MemoryBlockRec;
using host::ObjectRec;
using host::StringRec;
using host::SurfaceRec;

struct LoadedPlugin {
  const char* name;  // e.g. "checksums.dll"
  PeImage image;
  int32_t version;   // announced through RegisterPluginVersion
  uint32_t globalMethods;
  uint32_t classes;
  uint32_t extensions;
};

// Loads the DLL file bytes, calls REALPluginMain with the host's resolver and keeps
// what it registers. False (with a reason) when the DLL cannot be loaded.
bool LoadPlugin(const char* name, const uint8_t* file, uint32_t size, LoadedPlugin& out, const char*& error);

// The function of a registered method: `className` null for a global method, else
// the class or extended class; the declaration exactly as registered. 0 if none.
uint32_t RegisteredFunction(const LoadedPlugin& plugin, const char* className, const char* declaration);

// Calls a registered function with 32-bit arguments (the stack misaligned differently
// on each call, as the host promises only 4 bytes).
uint32_t CallPlugin(uint32_t function, const uint32_t* args, uint32_t count);
// One argument slot: an Integer, a Boolean or an address (of a string, an object or
// raw memory).
template <class T>
uint32_t ArgumentSlot(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<uint32_t>(value);
  } else {
    return static_cast<uint32_t>(value);
  }
}
template <class... A>
uint32_t Call(uint32_t function, A... args) {
  const uint32_t values[] = {ArgumentSlot(args)..., 0};
  return CallPlugin(function, values, sizeof...(A));
}

// A host string holding a copy of `size` bytes (one reference, never freed).
StringRec* MakeString(const void* bytes, int32_t size);
const uint8_t* StringBytes(const StringRec* s);

// The exception class raised since the last call, or null; clears it.
const char* TakeRaisedException();
// Where a call into an import without a stand-in ends: the import's name, if `eip`
// is one of the traps standing in for them, else null.
const char* MissingImportAt(uint32_t eip);
