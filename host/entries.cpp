// The host entries: the services a plug-in finds through the resolver. Each is a
// cdecl function that plays its part on the current Host and never throws; misuse
// is written to the ledger instead. Every call is counted by name, and those that can
// fail ask the host's failure switch first (host/failures.h).
#include <cstring>
#include <map>

#include "host/foreign_call.h"
#include "host/guard_alloc.h"
#include "host/host.h"
#include "host/standins.h"

namespace host {
namespace {

Host& H() { return *Host::Current(); }

#define COUNT_CALL(name) H().CountEntryCall(name)
// Whether this call of an entry that can fail is the one the switch fails; the
// return address is where in the plug-in it was called from.
#define FAILS(name) H().failures().Fails(FailingCall::name, __builtin_return_address(0))

void RegisterPluginVersion(int32_t version) {
  COUNT_CALL("RegisterPluginVersion");
  LoadedPlugin* p = H().loading();
  if (p == nullptr) {
    H().ledger().Complain("RegisterPluginVersion called outside REALPluginMain");
    return;
  }
  if (p->versionCalls++ > 0) H().ledger().Complain("RegisterPluginVersion called twice");
  if (!H().registrations().empty() && H().registrations().back().plugin == p) {
    H().ledger().Complain("RegisterPluginVersion called after registration began");
  }
  p->announcedVersion = version;
}

void PluginRegisterMethod(const MethodRec* rec) {
  COUNT_CALL("PluginRegisterMethod");
  H().RegisterMethodRecord(rec);
}

void PluginRegisterClass(ClassDefRec* rec) {
  COUNT_CALL("PluginRegisterClass");
  H().RegisterClassRecord(rec, false);
}

void PluginRegisterClassExtension(ClassDefRec* rec) {
  COUNT_CALL("PluginRegisterClassExtension");
  H().RegisterClassRecord(rec, true);
}

StringRec* REALBuildString(const void* text, int32_t length) {
  COUNT_CALL("REALBuildString");
  if (FAILS(REALBuildString)) return nullptr;
  return H().BuildString(text, length);
}

void REALLockObject(ObjectRec* o) {
  COUNT_CALL("REALLockObject");
  H().LockObject(o);
}

void REALUnlockObject(ObjectRec* o) {
  COUNT_CALL("REALUnlockObject");
  H().UnlockObject(o);
}

void REALLockString(StringRec* s) {
  COUNT_CALL("REALLockString");
  H().LockString(s);
}

void REALUnlockString(StringRec* s) {
  COUNT_CALL("REALUnlockString");
  H().UnlockString(s);
}

const char* StringGetCString(StringRec* s) {
  COUNT_CALL("StringGetCString");
  if (!H().ledger().Check(s, Ledger::Kind::String, "StringGetCString")) return nullptr;
  return reinterpret_cast<const char*>(s->buffer + 1);
}

const uint8_t* StringGetPString(StringRec* s) {
  COUNT_CALL("StringGetPString");
  if (!H().ledger().Check(s, Ledger::Kind::String, "StringGetPString")) return nullptr;
  return s->buffer;
}

ObjectRec* PluginNewInstance(const char* className) {
  COUNT_CALL("PluginNewInstance");
  if (FAILS(PluginNewInstance)) return nullptr;
  ClassInfo* cls = className ? H().FindClass(className) : nullptr;
  if (cls == nullptr) {
    H().ledger().Complain(std::string("PluginNewInstance: no class ") + (className ? className : "(null)"));
    return nullptr;
  }
  return H().CreateInstance(cls);  // no constructor runs
}

void RuntimeRaiseException(ObjectRec* exception) {
  COUNT_CALL("RuntimeRaiseException");
  if (exception && !H().ledger().Check(exception, Ledger::Kind::Object, "RuntimeRaiseException")) return;
  H().RecordRaise(exception);
}

uintptr_t GetEventInstance(ObjectRec* instance, uint32_t slot) {
  COUNT_CALL("GetEventInstance");
  if (FAILS(GetEventInstance)) return 0;
  if (!H().ledger().Check(instance, Ledger::Kind::Object, "GetEventInstance")) return 0;
  return H().EventHandler(instance, slot);
}

MemoryBlockRec* AsBlock(ObjectRec* o, const char* use) {
  if (!H().ledger().Check(o, Ledger::Kind::Object, use)) return nullptr;
  if (!H().IsA(H().ClassOf(o), "MemoryBlock")) {
    H().ledger().Complain(std::string(use) + ": not a MemoryBlock");
    return nullptr;
  }
  return reinterpret_cast<MemoryBlockRec*>(o);
}

uint8_t* memoryBlockGetPtr(ObjectRec* o) {
  COUNT_CALL("memoryBlockGetPtr");
  MemoryBlockRec* mb = AsBlock(o, "memoryBlockGetPtr");
  return mb ? mb->data : nullptr;
}

int32_t memoryBlockGetSize(ObjectRec* o) {
  COUNT_CALL("memoryBlockGetSize");
  MemoryBlockRec* mb = AsBlock(o, "memoryBlockGetSize");
  return mb ? mb->size : 0;
}

ObjectRec* PtrToMemoryBlock(uint8_t* address) {
  COUNT_CALL("PtrToMemoryBlock");
  if (FAILS(PtrToMemoryBlock)) return nullptr;
  return reinterpret_cast<ObjectRec*>(H().MemoryBlockOver(address, 0).Release());
}

ObjectRec* newMemoryBlock(int32_t size) {
  COUNT_CALL("newMemoryBlock");
  if (FAILS(newMemoryBlock)) return nullptr;
  return reinterpret_cast<ObjectRec*>(H().NewMemoryBlock(size).Release());
}

#undef FAILS
#undef COUNT_CALL

struct EntryRecord {
  const char* name;
  uintptr_t address;
};

#define ENTRY(f) {#f, reinterpret_cast<uintptr_t>(&f)}
const EntryRecord kEntries[] = {
    ENTRY(RegisterPluginVersion), ENTRY(PluginRegisterMethod), ENTRY(PluginRegisterClass),
    ENTRY(PluginRegisterClassExtension), ENTRY(REALBuildString), ENTRY(REALLockObject),
    ENTRY(REALUnlockObject), ENTRY(REALLockString), ENTRY(REALUnlockString),
    ENTRY(StringGetCString), ENTRY(StringGetPString), ENTRY(PluginNewInstance),
    ENTRY(RuntimeRaiseException), ENTRY(GetEventInstance), ENTRY(memoryBlockGetPtr),
    ENTRY(memoryBlockGetSize), ENTRY(PtrToMemoryBlock), ENTRY(newMemoryBlock),
};
#undef ENTRY

}  // namespace

uintptr_t HostEntryAddress(const std::string& name) {
  for (const EntryRecord& e : kEntries) {
    if (name == e.name) return e.address;
  }
  return 0;
}

void* HostResolver(const char* name) {
  Host* host = Host::Current();
  return host ? reinterpret_cast<void*>(host->Resolve(name)) : nullptr;
}

}  // namespace host
