// A DLL built on the frame only for tests: small methods that exercise the frame's
// entry cache, string readers, ClassData, events, exceptions and MemoryBlock wrapping
// from inside a real DLL.
#include "frame/address.h"
#include "frame/host_entry.h"
#include "frame/host_services.h"
#include "frame/plugin.h"

const int32_t kPluginInterfaceVersion = 5;

namespace {

struct ProbeData {
  int32_t magic;
  int32_t pings;
};

extern ClassDefinition probeClass;

ProbeData* Data(HostObject* self) { return static_cast<ProbeData*>(ClassData(self, probeClass)); }

// Echo through "REALBuildString": nil when the host lacks the entry.
HostString* ProbeEcho(HostString* s) { return BuildHostString(HostStringText(s), HostStringLength(s)); }

int32_t ProbeLength(HostString* s) { return HostStringLength(s); }

bool SameName(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}

// Whether the entry cache holds an address for the entry of that name.
int32_t ProbeCached(HostString* name) {
  for (const HostEntry& e : hostEntries) {
    if (SameName(e.name, HostStringText(name))) return e.address != nullptr;
  }
  return 0;
}

void ProbeSetLength(HostString* s, int32_t length) { SetHostStringLength(s, length); }

MemoryBlockInstance* ProbeWrap(int32_t address, int32_t size) {
  return WrapInMemoryBlock(AddressOf(address), size);
}

int32_t ProbeRaise(int32_t nil) {
  RaiseHostException(nil ? kNilObjectException : kOutOfBoundsException);
  return 0;
}

void ProbeConstruct(HostObject* self) { Data(self)->magic = 0x51ab1e; }

int32_t ProbeMagic(HostObject* self) { return Data(self)->magic; }

// Raises Ping(x) through the handler the host gives for this instance; -1 if none.
int32_t ProbePing(HostObject* self, int32_t x) {
  auto handler = reinterpret_cast<int32_t(__cdecl*)(HostObject*, int32_t)>(
      CallHost<Entry::GetEventInstance>(self, probeClass.events[0].eventSlot));
  ++Data(self)->pings;
  return handler ? handler(self, x) : -1;
}

int32_t ProbePings(HostObject* self) { return Data(self)->pings; }

MethodDefinition globalMethods[] = {
    {PLUG_FN(ProbeEcho), nullptr, "ProbeEcho(s as String) as String"},
    {PLUG_FN(ProbeLength), nullptr, "ProbeLength(s as String) as Integer"},
    {PLUG_FN(ProbeCached), nullptr, "ProbeCached(entry as String) as Integer"},
    {PLUG_FN(ProbeSetLength), nullptr, "ProbeSetLength(s as String, length as Integer)"},
    {PLUG_FN(ProbeWrap), nullptr, "ProbeWrap(address as Integer, size as Integer) as MemoryBlock"},
    {PLUG_FN(ProbeRaise), nullptr, "ProbeRaise(nil as Integer) as Integer"},
};

PropertyDefinition probeProperties[] = {
    {.name = "Magic", .type = "Integer", .flags = kPropertyFlagsNone, .getter = PLUG_FN(ProbeMagic)},
    {.name = "Pings", .type = "Integer", .flags = kPropertyFlagsNone, .getter = PLUG_FN(ProbePings)},
};

MethodDefinition probeMethods[] = {
    {PLUG_FN(ProbePing), nullptr, "Ping(x as Integer) as Integer"},
};

EventDefinition probeEvents[] = {
    {"Pinged (x as Integer) as Integer", 0},
};

ClassDefinition probeClass = {
    .version = 5,
    .name = "ProbeThing",
    .dataSize = sizeof(ProbeData),
    .constructor = PLUG_FN(ProbeConstruct),
    .properties = probeProperties,
    .propertyCount = CountOf(probeProperties),
    .methods = probeMethods,
    .methodCount = CountOf(probeMethods),
    .events = probeEvents,
    .eventCount = CountOf(probeEvents),
};

}  // namespace

void RegisterPluginRecords() {
  RegisterMethods(globalMethods);
  RegisterPluginClass(&probeClass);
}
