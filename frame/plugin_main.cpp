// The library's only export and its (empty) entry point.
//
// Nothing of the plug-in's own runs at load or unload: the host calls REALPluginMain
// once, and everything the plug-in keeps comes into being there or in later calls.
#include "frame/host_entry.h"
#include "frame/plugin.h"

// The DLL entry point (stdcall, as Windows calls it): attaches without doing anything.
extern "C" int __stdcall DllEntry(void*, unsigned long, void*) { return 1; }

extern "C" __declspec(dllexport) void __cdecl REALPluginMain(EntryResolver resolver) {
  resolverVariable = resolver;
  if (resolver == nullptr) return;
  // Asked directly rather than through the entry cache: it is needed exactly once.
  auto registerVersion =
      reinterpret_cast<EntrySignature<Entry::RegisterPluginVersion>::Function>(resolver("RegisterPluginVersion"));
  if (registerVersion != nullptr) registerVersion(kPluginInterfaceVersion);
  RegisterPluginRecords();
}

void RegisterMethods(MethodDefinition* table, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) CallHost<Entry::PluginRegisterMethod>(&table[i]);
}

void RegisterPluginClass(ClassDefinition* record) { CallHost<Entry::PluginRegisterClass>(record); }

void RegisterPluginClass(ClassDefinition3* record) { CallHost<Entry::PluginRegisterClass>(record); }

void RegisterPluginClassExtension(ClassExtensionDefinition* record) {
  CallHost<Entry::PluginRegisterClassExtension>(record);
}
