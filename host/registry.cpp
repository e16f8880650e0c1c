// The stand-in host's registry: loading plug-ins, the records they register, and the
// resolver that answers their entry names.
#include <cstdio>
#include <cstring>

#include "host/foreign_call.h"
#include "host/host.h"
#include "host/standins.h"

namespace host {
namespace {

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

// ---------------------------------------------------------------- plug-ins

LoadedPlugin* Host::Load(const std::string& path, std::string* error) {
  std::string why;
  auto dll = LoadPluginDll(path, why);
  if (!dll) {
    if (error) *error = why;
    return nullptr;
  }
  auto plugin = std::make_unique<LoadedPlugin>();
  plugin->name = BaseName(path);
  plugin->dll = std::move(dll);
  LoadedPlugin* raw = plugin.get();
  plugins_.push_back(std::move(plugin));
  loading_ = raw;
  const uintptr_t main = raw->dll->Export("REALPluginMain");
  CallForeign32(main, reinterpret_cast<uintptr_t>(&HostResolver));
  loading_ = nullptr;
  return raw;
}

LoadedPlugin& Host::LoadOrThrow(const std::string& path) {
  std::string error;
  LoadedPlugin* p = Load(path, &error);
  if (p == nullptr) throw CallError(error);
  return *p;
}

bool Host::InWritablePluginData(const void* p) const {
  const auto address = reinterpret_cast<uintptr_t>(p);
  for (const auto& plugin : plugins_) {
    const LoadedDll& dll = *plugin->dll;
    if (!dll.Contains(address)) continue;
    const uint32_t rva = static_cast<uint32_t>(address - reinterpret_cast<uintptr_t>(dll.base()));
    for (const pe::Section& s : dll.image().sections) {
      if (rva >= s.virtualAddress && rva < s.virtualAddress + std::max(s.virtualSize, s.rawSize)) {
        return (s.characteristics & 0x80000000u) != 0;
      }
    }
  }
  return false;
}

const LoadedPlugin* Host::PluginAt(uintptr_t address) const {
  for (const auto& plugin : plugins_) {
    if (plugin->dll->Contains(address)) return plugin.get();
  }
  return nullptr;
}

std::string Host::PlaceOf(uintptr_t address) const {
  char hex[16];
  const LoadedPlugin* p = PluginAt(address);
  std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(p ? address - reinterpret_cast<uintptr_t>(p->dll->base())
                                                                    : address));
  return p ? p->name + ".dll+" + hex : hex;
}

void Host::RegisterMethodRecord(const MethodRec* rec) {
  Registration reg;
  reg.kind = Registration::Kind::Method;
  reg.plugin = loading_;
  reg.record = rec;
  if (!InWritablePluginData(rec)) ledger_.Complain("PluginRegisterMethod: record outside the plug-in's writable data");
  MemberInfo m;
  std::string error;
  if (!ParseDeclaration(rec->declaration ? rec->declaration : "", m.decl, error)) {
    ledger_.Complain(std::string("PluginRegisterMethod: bad declaration \"") +
                     (rec->declaration ? rec->declaration : "(null)") + "\": " + error);
    return;
  }
  if (rec->function == 0) ledger_.Complain("PluginRegisterMethod: no function for " + m.decl.text);
  if (rec->setter != 0 && m.decl.result.kind == TypeKind::Void) {
    ledger_.Complain("PluginRegisterMethod: a setter on a method without a result: " + m.decl.text);
  }
  m.function = rec->function;
  m.setter = rec->setter;
  m.record = rec;
  m.plugin = loading_;
  globals_.push_back(m);
  reg.name = m.decl.text;
  registrations_.push_back(reg);
}

void Host::AddMembers(ClassInfo* cls, ClassDefRec* rec, LoadedPlugin* plugin, Registration& reg) {
  const std::string where = "class " + cls->name + ": ";
  reg.firstProperty = cls->properties.size();
  reg.firstMethod = cls->methods.size();
  for (uint32_t i = 0; i < rec->propertyCount; ++i) {
    const PropertyRec& p = rec->properties[i];
    PropertyInfo info;
    info.name = p.name ? p.name : "";
    info.type = MakeType(p.type ? p.type : "");
    info.flags = p.flags;
    info.getter = p.getter;
    info.setter = p.setter;
    info.plugin = plugin;
    if (p.name == nullptr || p.type == nullptr || p.getter == 0) {
      ledger_.Complain(where + "property " + std::to_string(i) + " lacks a name, type or getter");
    }
    if (p.reserved0 || p.reserved[0] || p.reserved[1] || p.reserved[2] || p.reserved[3]) {
      ledger_.Complain(where + "property " + info.name + " has non-zero reserved fields");
    }
    cls->properties.push_back(info);
  }
  for (uint32_t i = 0; i < rec->methodCount; ++i) {
    const MethodRec& r = rec->methods[i];
    MemberInfo m;
    std::string error;
    if (!ParseDeclaration(r.declaration ? r.declaration : "", m.decl, error)) {
      ledger_.Complain(where + "bad declaration \"" + (r.declaration ? r.declaration : "(null)") + "\": " + error);
      continue;
    }
    if (r.function == 0) ledger_.Complain(where + "no function for " + m.decl.text);
    m.function = r.function;
    m.setter = r.setter;
    m.record = &r;
    m.plugin = plugin;
    cls->methods.push_back(m);
  }
  reg.propertyCount = cls->properties.size() - reg.firstProperty;
  reg.methodCount = cls->methods.size() - reg.firstMethod;
}

void Host::RegisterClassRecord(ClassDefRec* rec, bool extension) {
  const char* entry = extension ? "PluginRegisterClassExtension" : "PluginRegisterClass";
  if (!InWritablePluginData(rec)) ledger_.Complain(std::string(entry) + ": record outside the plug-in's writable data");
  const int32_t version = rec->version;
  if (version != 3 && version != 5) {
    ledger_.Complain(std::string(entry) + ": unknown record version " + std::to_string(version));
    return;
  }
  if (loading_ && loading_->announcedVersion >= 0 && loading_->announcedVersion != version) {
    ledger_.Complain(std::string(entry) + ": record version " + std::to_string(version) +
                     " differs from the announced interface version");
  }
  const std::string name = rec->name ? rec->name : "";
  // A version 3 record is 64 bytes: the two last fields are not part of it.
  const bool reservedClear = rec->reserved8 == 0 && rec->reserved52 == 0 && rec->reserved56 == 0 &&
                             rec->reserved60 == 0 && (version == 3 || (rec->reserved64 == 0 && rec->reserved68 == 0));
  if (!reservedClear) ledger_.Complain(std::string(entry) + " " + name + ": non-zero reserved fields");
  if (rec->dataOffset != 0) ledger_.Complain(std::string(entry) + " " + name + ": dataOffset not 0 in the stored record");

  Registration reg;
  reg.kind = extension ? Registration::Kind::Extension : Registration::Kind::Class;
  reg.plugin = loading_;
  reg.record = rec;
  reg.name = name;
  ClassInfo* cls;
  if (extension) {
    cls = FindClass(name);
    if (cls == nullptr || cls->pluginClass) {
      ledger_.Complain("PluginRegisterClassExtension: the host has no class " + name);
      return;
    }
    if (rec->dataSize || rec->constructor || rec->destructor || rec->events || rec->eventCount) {
      ledger_.Complain("PluginRegisterClassExtension " + name + ": data, constructor, destructor or events given");
    }
  } else {
    const int32_t dataOffset = kHeaderSize + static_cast<int32_t>(options_.pluginDataPad);
    cls = DefineClass(name, FindClass("Object"), dataOffset + static_cast<int32_t>(rec->dataSize));
    cls->pluginClass = true;
    cls->plugin = loading_;
    cls->def = rec;
    cls->version = version;
    cls->dataSize = rec->dataSize;
    cls->dataOffset = static_cast<uint32_t>(dataOffset);
    cls->constructor = rec->constructor;
    cls->destructor = rec->destructor;
    rec->dataOffset = cls->dataOffset;
    for (uint32_t i = 0; i < rec->eventCount; ++i) {
      EventRec& e = rec->events[i];
      EventInfo info;
      std::string error;
      if (e.eventSlot != 0) ledger_.Complain("PluginRegisterClass " + name + ": eventSlot not 0 in the stored record");
      if (!ParseDeclaration(e.declaration ? e.declaration : "", info.decl, error)) {
        ledger_.Complain("PluginRegisterClass " + name + ": bad event declaration: " + error);
      }
      info.slot = nextEventSlot_++;
      e.eventSlot = info.slot;
      cls->events.push_back(info);
    }
  }
  reg.cls = cls;
  AddMembers(cls, rec, loading_, reg);
  registrations_.push_back(reg);
}

// ---------------------------------------------------------------- the resolver

uintptr_t Host::Resolve(const char* name) {
  const std::string n = name ? name : "";
  resolverLog_.push_back(n);
  auto mode = entryModes_.find(n);
  if (mode != entryModes_.end()) {
    if (mode->second == EntryMode::Missing) return 0;
    if (mode->second == EntryMode::SecondRequest && ++requestCounts_[n] == 1) return 0;
  }
  auto over = overrides_.find(n);
  if (over != overrides_.end()) return over->second;
  return HostEntryAddress(n);
}

}  // namespace host
