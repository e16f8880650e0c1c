// The functions a plug-in DLL reaches in the stand-in host: the resolver handed to
// REALPluginMain with the host entries behind it, and the stand-ins its imports from
// system DLLs bind to.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The EntryResolver passed to REALPluginMain (cdecl): asks the current Host.
void* HostResolver(const char* name);

// The host's entry of that name, or 0 if the host has none.
uintptr_t HostEntryAddress(const std::string& name);

// The stand-in for an import dll!name (dll compared without case), or 0.
uintptr_t BindStandIn(const std::string& dll, const std::string& name);

// One stand-in of a system DLL.
struct StandIn {
  const char* name;
  uintptr_t address;
};

// Stand-in tables, one per system DLL (each defined in its own file); each ends
// with a record whose name is null.
extern const StandIn kMsvcrtStandIns[];
extern const StandIn kKernel32StandIns[];
extern const StandIn kUser32StandIns[];

}  // namespace host
