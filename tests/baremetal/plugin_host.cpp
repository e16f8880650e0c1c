#include "tests/baremetal/plugin_host.h"

#include "tests/baremetal/machine.h"
#include "tests/baremetal/runtime.h"

namespace {

using host::ClassRec;
using host::MethodRec;

// ---- the registered records

struct Registration {
  const LoadedPlugin* plugin;
  const char* className;  // null for a global method
  const char* declaration;
  uint32_t function;
};

Registration gRegistrations[2048];
uint32_t gRegistrationCount = 0;
LoadedPlugin* gRegistering = nullptr;  // the DLL inside REALPluginMain
int32_t gNextEventSlot = 1;
const char* gRaised = nullptr;

void Keep(const char* className, const MethodRec* methods, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (gRegistrationCount == sizeof(gRegistrations) / sizeof(gRegistrations[0])) {
      Print("too many registrations\n0 passed, 1 failed\n");
      Shutdown();
    }
    gRegistrations[gRegistrationCount++] = {gRegistering, className, methods[i].declaration, methods[i].function};
  }
}

// ---- host entries (C calling convention, as the DLLs call them)

void RegisterPluginVersion(int32_t version) { gRegistering->version = version; }

void PluginRegisterMethod(const MethodRec* method) {
  Keep(nullptr, method, 1);
  ++gRegistering->globalMethods;
}

void RegisterMembers(ClassDefRec* record) {
  Keep(record->name, record->methods, record->methodCount);
  for (uint32_t i = 0; i < record->eventCount; ++i) record->events[i].eventSlot = gNextEventSlot++;
}

void PluginRegisterClass(ClassDefRec* record) {
  record->dataOffset = host::kHeaderSize;
  RegisterMembers(record);
  ++gRegistering->classes;
}

void PluginRegisterClassExtension(ClassDefRec* record) {
  RegisterMembers(record);
  ++gRegistering->extensions;
}

StringRec* REALBuildString(const void* text, int32_t length) {
  if (length < 0) length = 0;
  auto* s = static_cast<StringRec*>(TakeMemory(sizeof(StringRec)));
  s->buffer = static_cast<uint8_t*>(TakeMemory(static_cast<size_t>(length) + 2, 4));
  s->buffer[0] = static_cast<uint8_t>(length > 255 ? 255 : length);
  if (text != nullptr) memcpy(s->buffer + 1, text, static_cast<size_t>(length));
  s->capacity = length + 2;
  s->length = length;
  s->refCount = 1;
  return s;
}

void REALLockString(StringRec* s) { ++s->refCount; }
void REALUnlockString(StringRec* s) { --s->refCount; }
void REALLockObject(ObjectRec* o) { ++o->refCount; }
void REALUnlockObject(ObjectRec* o) { --o->refCount; }
const char* StringGetCString(StringRec* s) { return reinterpret_cast<const char*>(s->buffer + 1); }
const uint8_t* StringGetPString(StringRec* s) { return s->buffer; }

// Instances only of the exception classes rtaccess raises: a header and a class whose
// name is the one asked for.
ObjectRec* PluginNewInstance(const char* className) {
  auto* c = static_cast<ClassRec*>(TakeMemory(sizeof(ClassRec)));
  c->className = REALBuildString(className, static_cast<int32_t>(strlen(className)));
  c->instanceSize = host::kHeaderSize;
  auto* o = static_cast<ObjectRec*>(TakeMemory(sizeof(ObjectRec)));
  o->refCount = 1;
  o->objectClass = c;
  o->selfObject = o;
  return o;
}

void RuntimeRaiseException(ObjectRec* exception) {
  gRaised = exception && exception->objectClass ? reinterpret_cast<const char*>(exception->objectClass->className->buffer + 1)
                                                : "(not an exception)";
}

uint8_t* memoryBlockGetPtr(MemoryBlockRec* block) { return block ? block->data : nullptr; }
int32_t memoryBlockGetSize(MemoryBlockRec* block) { return block ? block->size : 0; }

struct Entry {
  const char* name;
  const void* address;
};
#define ENTRY(f) {#f, reinterpret_cast<const void*>(&f)}
const Entry kEntries[] = {
    ENTRY(RegisterPluginVersion), ENTRY(PluginRegisterMethod), ENTRY(PluginRegisterClass),
    ENTRY(PluginRegisterClassExtension), ENTRY(REALBuildString), ENTRY(REALLockString), ENTRY(REALUnlockString),
    ENTRY(REALLockObject), ENTRY(REALUnlockObject), ENTRY(StringGetCString), ENTRY(StringGetPString),
    ENTRY(PluginNewInstance), ENTRY(RuntimeRaiseException), ENTRY(memoryBlockGetPtr), ENTRY(memoryBlockGetSize),
};
#undef ENTRY

void* Resolve(const char* name) {
  for (const Entry& e : kEntries) {
    if (SameText(e.name, name)) return const_cast<void*>(e.address);
  }
  return nullptr;
}

// ---- import stand-ins

bool SameTextIgnoringCase(const char* a, const char* b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  while (*a != 0 && lower(*a) == lower(*b)) ++a, ++b;
  return lower(*a) == lower(*b);
}

int msvcrt_strcmp(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return static_cast<uint8_t>(*a) - static_cast<uint8_t>(*b);
}
[[noreturn]] void msvcrt_abort() { __builtin_trap(); }
__attribute__((stdcall)) uint32_t kernel32_GetCurrentThreadId() { return 1; }

const Entry kImports[] = {
    {"memcpy", reinterpret_cast<const void*>(&memcpy)},   {"memmove", reinterpret_cast<const void*>(&memmove)},
    {"memset", reinterpret_cast<const void*>(&memset)},   {"memcmp", reinterpret_cast<const void*>(&memcmp)},
    {"strlen", reinterpret_cast<const void*>(&strlen)},   {"strcmp", reinterpret_cast<const void*>(&msvcrt_strcmp)},
    {"abort", reinterpret_cast<const void*>(&msvcrt_abort)},
    {"GetCurrentThreadId", reinterpret_cast<const void*>(&kernel32_GetCurrentThreadId)},
};

// Imports nobody here stands in for (user32's window functions) each get a trap of
// their own: "mov eax, index; ud2", so a call tells which one it was.
constexpr uint32_t kMaxMissing = 64;
constexpr uint32_t kTrapBytes = 8;
alignas(16) uint8_t gMissingTraps[kMaxMissing * kTrapBytes];
const char* gMissingNames[kMaxMissing];
uint32_t gMissingCount = 0;

uint32_t BindImport(const char* dll, const char* name) {
  const bool known = SameTextIgnoringCase(dll, "msvcrt.dll") || SameTextIgnoringCase(dll, "kernel32.dll");
  if (known) {
    for (const Entry& e : kImports) {
      if (SameText(e.name, name)) return reinterpret_cast<uint32_t>(e.address);
    }
  }
  for (uint32_t i = 0; i < gMissingCount; ++i) {
    if (SameText(gMissingNames[i], name)) return reinterpret_cast<uint32_t>(gMissingTraps + i * kTrapBytes);
  }
  if (gMissingCount == kMaxMissing) return 0;
  uint8_t* trap = gMissingTraps + gMissingCount * kTrapBytes;
  const uint8_t code[kTrapBytes] = {0xB8, static_cast<uint8_t>(gMissingCount), 0, 0, 0, 0x0F, 0x0B, 0x90};
  memcpy(trap, code, kTrapBytes);
  gMissingNames[gMissingCount++] = name;
  return reinterpret_cast<uint32_t>(trap);
}

uint32_t gCalls = 0;

}  // namespace

bool LoadPlugin(const char* name, const uint8_t* file, uint32_t size, LoadedPlugin& out, const char*& error) {
  out = {name, {}, 0, 0, 0, 0};
  if (!LoadPeImage(file, size, BindImport, out.image, error)) return false;
  gRegistering = &out;
  const uint32_t resolver = reinterpret_cast<uint32_t>(&Resolve);
  CallPlugin(out.image.pluginMain, &resolver, 1);
  gRegistering = nullptr;
  return true;
}

uint32_t RegisteredFunction(const LoadedPlugin& plugin, const char* className, const char* declaration) {
  for (uint32_t i = 0; i < gRegistrationCount; ++i) {
    const Registration& r = gRegistrations[i];
    if (r.plugin != &plugin || (r.className == nullptr) != (className == nullptr)) continue;
    if (className != nullptr && !SameText(r.className, className)) continue;
    if (SameText(r.declaration, declaration)) return r.function;
  }
  return 0;
}

uint32_t CallPlugin(uint32_t function, const uint32_t* args, uint32_t count) {
  return CallForeign(function, args, count, 4 * (gCalls++ & 3));
}

StringRec* MakeString(const void* bytes, int32_t size) { return REALBuildString(bytes, size); }
const uint8_t* StringBytes(const StringRec* s) { return s->buffer + 1; }

const char* TakeRaisedException() {
  const char* raised = gRaised;
  gRaised = nullptr;
  return raised;
}

const char* MissingImportAt(uint32_t eip) {
  const uint32_t start = reinterpret_cast<uint32_t>(gMissingTraps);
  if (eip < start || eip >= start + gMissingCount * kTrapBytes) return nullptr;
  return gMissingNames[(eip - start) / kTrapBytes];
}
