// The stand-ins of the system DLLs' functions, found by DLL and name for the
// stand-in loader, and that loader used the way the host loads its plug-ins.
#include "host/standins.h"

#include "host/declaration.h"
#include "host/pe_loader.h"

namespace host {

namespace {

bool SameDll(const std::string& a, const char* b) { return SameName(a, b); }

uintptr_t Find(const StandIn* table, const std::string& name) {
  for (; table->name; ++table) {
    if (name == table->name) return table->address;
  }
  return 0;
}

}  // namespace

uintptr_t BindStandIn(const std::string& dll, const std::string& name) {
  if (SameDll(dll, "msvcrt.dll")) return Find(kMsvcrtStandIns, name);
  if (SameDll(dll, "kernel32.dll")) return Find(kKernel32StandIns, name);
  if (SameDll(dll, "user32.dll")) return Find(kUser32StandIns, name);
  return 0;
}

std::unique_ptr<LoadedDll> LoadPluginDll(const std::string& path, std::string& error) {
  return LoadDll(path, BindStandIn, error);
}

}  // namespace host
