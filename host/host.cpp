#include "host/host.h"

#include <cstring>

#include "host/foreign_call.h"
#include "host/guard_alloc.h"
#include "host/standins.h"

#ifndef PLUG_DIST_DIR
#define PLUG_DIST_DIR "dist"
#endif

namespace host {
namespace {

Host* gCurrent = nullptr;

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string Preview(const void* text, int32_t length) {
  if (text == nullptr) return "<uninitialised>";
  std::string s(static_cast<const char*>(text), static_cast<size_t>(std::min(length, 24)));
  for (char& c : s) {
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '.';
  }
  return "\"" + s + (length > 24 ? "...\"" : "\"");
}

// Host-side fields of the built-in classes, after the 24-byte header.
constexpr int32_t kMemoryBlockSize = 36;
constexpr int32_t kSurfaceSize = 48;

}  // namespace

std::string DistDll(const std::string& name) { return std::string(PLUG_DIST_DIR) + "/" + name + ".dll"; }

Host* Host::Current() { return gCurrent; }

Host::Host(const Options& options) : options_(options), previous_(gCurrent) {
  gCurrent = this;
  DefineBuiltinClasses();
}

Host::~Host() {
  // Exceptions and handles nobody released stay as they are: the test has failed in
  // Audit already. The DLL images go away with the plug-ins.
  gCurrent = previous_;
}

void Host::DefineBuiltinClasses() {
  ClassInfo* object = DefineClass("Object", nullptr, kHeaderSize);
  DefineClass("MemoryBlock", object, kMemoryBlockSize);
  DefineClass("Picture", object, kHeaderSize + 8);
  DefineClass("RGBSurface", object, kSurfaceSize);
  DefineClass("Window", object, kHeaderSize + 8);
  DefineClass("FolderItem", object, kHeaderSize + 4);
  ClassInfo* runtimeException = DefineClass("RuntimeException", object, kHeaderSize + 8);
  DefineClass("OutOfBoundsException", runtimeException, kHeaderSize + 8);
  DefineClass("NilObjectException", runtimeException, kHeaderSize + 8);
}

ClassInfo* Host::DefineClass(const std::string& name, ClassInfo* super, int32_t instanceSize) {
  auto cls = std::make_unique<ClassInfo>();
  cls->name = name;
  cls->super = super;
  cls->rec = new ClassRec{};
  cls->rec->superClass = super ? super->rec : nullptr;
  cls->rec->instanceSize = instanceSize;
  cls->rec->className = BuildString(name.data(), static_cast<int32_t>(name.size()));
  ledger_.Find(cls->rec->className)->permanent = true;
  ClassInfo* raw = cls.get();
  classByRec_[raw->rec] = raw;
  classes_.push_back(std::move(cls));
  return raw;
}

ClassInfo* Host::FindClass(const std::string& name) {
  // The most recent definition wins, as with a plug-in class shadowing an older one.
  for (auto it = classes_.rbegin(); it != classes_.rend(); ++it) {
    if (SameName((*it)->name, name)) return it->get();
  }
  return nullptr;
}

ClassInfo* Host::ClassOf(const ObjectRec* o) {
  if (o == nullptr) return nullptr;
  auto it = classByRec_.find(o->objectClass);
  return it == classByRec_.end() ? nullptr : it->second;
}

bool Host::IsA(const ClassInfo* cls, const std::string& className) const {
  for (const ClassInfo* c = cls; c; c = c->super) {
    if (SameName(c->name, className)) return true;
  }
  return false;
}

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

// ---------------------------------------------------------------- strings and objects

StringRec* Host::BuildString(const void* text, int32_t length, int32_t capacity) {
  // A string the host cannot hold (or a negative length) is an allocation failure: nil.
  constexpr int64_t kLargestCapacity = int64_t{1} << 30;
  const int64_t wanted = std::max<int64_t>(capacity, int64_t{length} + 2);
  if (length < 0 || wanted > kLargestCapacity) return nullptr;
  capacity = static_cast<int32_t>(wanted);
  uint8_t* header = nullptr;
  uint8_t* buffer = GuardedAlloc(static_cast<size_t>(capacity), &header, sizeof(StringRec));
  auto* s = reinterpret_cast<StringRec*>(header);
  s->refCount = 1;
  s->buffer = buffer;
  s->capacity = capacity;
  s->length = length;
  buffer[0] = static_cast<uint8_t>(std::min(length, 255));
  if (text) {
    std::memcpy(buffer + 1, text, static_cast<size_t>(length));
  } else {
    std::memset(buffer + 1, 0xA5, static_cast<size_t>(length));  // contents nobody may rely on
  }
  buffer[length + 1] = 0;
  ledger_.Add(s, Ledger::Kind::String, Preview(text, length));
  return s;
}

Value Host::NewString(std::string_view bytes, int32_t capacity) {
  return Value::AdoptString(*this, BuildString(bytes.data(), static_cast<int32_t>(bytes.size()), capacity));
}

ObjectRec* Host::CreateInstance(ClassInfo* cls) {
  auto* o = reinterpret_cast<ObjectRec*>(GuardedAlloc(static_cast<size_t>(cls->rec->instanceSize)));
  o->refCount = 1;
  o->objectClass = cls->rec;
  o->selfObject = o;
  o->prevObject = lastObject_;
  if (lastObject_) lastObject_->nextObject = o;
  lastObject_ = o;
  if (!firstObject_) firstObject_ = o;
  if (IsA(cls, "MemoryBlock")) {
    // A fresh block owns an empty run of bytes just before a guard page.
    auto* mb = reinterpret_cast<MemoryBlockRec*>(o);
    mb->data = GuardedAlloc(0);
    mb->ownsData = 1;
  }
  ledger_.Add(o, Ledger::Kind::Object, cls->name);
  return o;
}

Value Host::NewInstance(const std::string& className) {
  ClassInfo* cls = FindClass(className);
  if (cls == nullptr) throw CallError("no class " + className);
  return Value::AdoptObject(*this, CreateInstance(cls));
}

Value Host::New(const std::string& className) {
  ClassInfo* cls = FindClass(className);
  if (cls == nullptr) throw CallError("no class " + className);
  ObjectRec* o = CreateInstance(cls);
  if (cls->constructor) CallForeign32(cls->constructor, reinterpret_cast<uintptr_t>(o));
  return Value::AdoptObject(*this, o);
}

Value Host::NewMemoryBlock(int32_t size) {
  Value v = NewInstance("MemoryBlock");
  auto* mb = reinterpret_cast<MemoryBlockRec*>(v.obj());
  GuardedFree(mb->data);
  mb->data = GuardedAlloc(static_cast<size_t>(std::max(size, 0)));
  mb->size = size;
  return v;
}

Value Host::MemoryBlockOver(void* data, int32_t size) {
  Value v = NewInstance("MemoryBlock");
  auto* mb = reinterpret_cast<MemoryBlockRec*>(v.obj());
  GuardedFree(mb->data);
  mb->data = static_cast<uint8_t*>(data);
  mb->size = size;
  mb->ownsData = 0;
  return v;
}

int64_t Host::DefaultRowBytes(int32_t width, int32_t depth) {
  // Whole bytes for the row's bits, then whole 32-bit words.
  return ((int64_t{width} * depth + 7) / 8 + 3) / 4 * 4;
}

Value Host::NewSurface(int32_t width, int32_t height, int32_t depth, int32_t rowBytes) {
  if (rowBytes == 0) rowBytes = static_cast<int32_t>(DefaultRowBytes(width, depth));
  Value picture = NewInstance("Picture");
  Value v = NewInstance("RGBSurface");
  auto* s = reinterpret_cast<SurfaceRec*>(v.obj());
  s->pict = reinterpret_cast<ObjectRec*>(picture.Release());  // the surface keeps the reference
  s->width = width;
  s->height = height;
  s->depth = depth;
  s->rowBytes = rowBytes;
  s->baseAddress = GuardedAlloc(static_cast<size_t>(std::max<int64_t>(0, int64_t{rowBytes} * height)));
  return v;
}

std::vector<ObjectRec*> Host::LiveObjects() const {
  std::vector<ObjectRec*> out;
  for (ObjectRec* o = firstObject_; o; o = o->nextObject) out.push_back(o);
  return out;
}

void Host::LockString(StringRec* s, const char* use) {
  Ledger::Entry* e = ledger_.Check(s, Ledger::Kind::String, use);
  if (e == nullptr) return;
  ++s->refCount;
  ++e->expectedCount;
}

void Host::UnlockString(StringRec* s, const char* use) {
  Ledger::Entry* e = ledger_.Check(s, Ledger::Kind::String, use);
  if (e == nullptr) return;
  --e->expectedCount;
  if (--s->refCount > 0) return;
  if (e->permanent) {
    ledger_.Complain(std::string(use) + ": the host's own string " + e->label + " lost its last reference");
    return;
  }
  ledger_.MarkFreed(s);
  GuardedFree(s->buffer);
}

void Host::LockObject(ObjectRec* o, const char* use) {
  Ledger::Entry* e = ledger_.Check(o, Ledger::Kind::Object, use);
  if (e == nullptr) return;
  ++o->refCount;
  ++e->expectedCount;
}

void Host::UnlockObject(ObjectRec* o, const char* use) {
  Ledger::Entry* e = ledger_.Check(o, Ledger::Kind::Object, use);
  if (e == nullptr) return;
  --e->expectedCount;
  if (--o->refCount > 0) return;
  DestroyObject(o);
}

void Host::DestroyObject(ObjectRec* o) {
  ClassInfo* cls = ClassOf(o);
  for (ClassInfo* c = cls; c; c = c->super) {
    if (c->destructor) CallForeign32(c->destructor, reinterpret_cast<uintptr_t>(o));
  }
  if (IsA(cls, "MemoryBlock")) {
    auto* mb = reinterpret_cast<MemoryBlockRec*>(o);
    if (mb->ownsData) GuardedFree(mb->data);
  } else if (IsA(cls, "RGBSurface")) {
    auto* s = reinterpret_cast<SurfaceRec*>(o);
    GuardedFree(s->baseAddress);
    if (s->pict) UnlockObject(s->pict, "RGBSurface destruction");
  }
  if (o->prevObject) o->prevObject->nextObject = o->nextObject;
  if (o->nextObject) o->nextObject->prevObject = o->prevObject;
  if (firstObject_ == o) firstObject_ = o->nextObject;
  if (lastObject_ == o) lastObject_ = o->prevObject;
  // The handlers were the instance's; a later object at the same address has none.
  eventHandlers_.erase(eventHandlers_.lower_bound({o, 0}), eventHandlers_.upper_bound({o, UINT32_MAX}));
  ledger_.MarkFreed(o);
  GuardedFree(o);
}

// ---------------------------------------------------------------- calls

bool Host::Accepts(const TypeRef& type, const Value& v, bool exact) const {
  switch (type.kind) {
    case TypeKind::Void: return false;
    case TypeKind::Integer: return v.kind() == Value::Kind::Integer;
    case TypeKind::Double: return v.kind() == Value::Kind::Double || (!exact && v.kind() == Value::Kind::Integer);
    case TypeKind::Boolean: return v.kind() == Value::Kind::Boolean;
    case TypeKind::String: return v.kind() == Value::Kind::String || v.kind() == Value::Kind::Nil;
    case TypeKind::Object:
      if (v.kind() == Value::Kind::Nil) return true;
      if (v.kind() != Value::Kind::Object) return false;
      if (v.obj() == nullptr || SameName(type.name, "object")) return true;
      return IsA(const_cast<Host*>(this)->ClassOf(v.obj()), type.name);
  }
  return false;
}

const MemberInfo* Host::PickOverload(const std::vector<const MemberInfo*>& candidates, const std::vector<Value>& args,
                                     bool assignment) const {
  for (bool exact : {true, false}) {
    for (const MemberInfo* m : candidates) {
      if (m->decl.params.size() != args.size()) continue;
      if (assignment && m->setter == 0) continue;
      bool ok = true;
      for (size_t i = 0; i < args.size() && ok; ++i) ok = Accepts(m->decl.params[i].type, args[i], exact);
      if (ok) return m;
    }
  }
  return nullptr;
}

const MemberInfo* Host::FindMethod(const ObjectRec* self, const std::string& name, const std::vector<Value>& args,
                                   bool assignment) const {
  std::vector<const MemberInfo*> candidates;
  if (self == nullptr) {
    for (const MemberInfo& m : globals_) {
      if (SameName(m.decl.name, name)) candidates.push_back(&m);
    }
  } else {
    for (ClassInfo* c = const_cast<Host*>(this)->ClassOf(self); c; c = c->super) {
      for (const MemberInfo& m : c->methods) {
        if (SameName(m.decl.name, name)) candidates.push_back(&m);
      }
    }
  }
  return PickOverload(candidates, args, assignment);
}

const PropertyInfo* Host::FindProperty(const ObjectRec* self, const std::string& name) const {
  for (ClassInfo* c = const_cast<Host*>(this)->ClassOf(self); c; c = c->super) {
    for (const PropertyInfo& p : c->properties) {
      if (SameName(p.name, name)) return &p;
    }
  }
  return nullptr;
}

namespace {

void PushArgument(std::vector<uint32_t>& slots, const TypeRef& type, const Value& v) {
  if (type.kind == TypeKind::Double) {
    double d = v.kind() == Value::Kind::Double ? v.AsDouble() : static_cast<double>(v.AsInt());
    uint32_t halves[2];
    std::memcpy(halves, &d, sizeof d);
    slots.push_back(halves[0]);
    slots.push_back(halves[1]);
  } else if (v.kind() == Value::Kind::Nil) {
    slots.push_back(0);
  } else {
    slots.push_back(v.Bits());
  }
}

}  // namespace

Value Host::Invoke(const MemberInfo& m, const ObjectRec* self, const std::vector<Value>& args, const Value* assigned) {
  std::vector<uint32_t> slots;
  if (self) slots.push_back(reinterpret_cast<uint32_t>(self));
  for (size_t i = 0; i < m.decl.params.size() && i < args.size(); ++i) PushArgument(slots, m.decl.params[i].type, args[i]);
  if (assigned) {
    PushArgument(slots, m.decl.result, *assigned);
    CallForeign(m.setter, slots);
    return Value();
  }
  const TypeKind result = m.decl.result.kind;
  ForeignResult r = CallForeign(m.function, slots, result == TypeKind::Double);
  switch (result) {
    case TypeKind::Void: return Value();
    case TypeKind::Integer: return Value::Int(static_cast<int32_t>(r.eax));
    case TypeKind::Double: return Value::Dbl(r.st0);
    case TypeKind::Boolean:
      // The host reads only the low byte of a Boolean result.
      if ((r.eax & 0xff) > 1) ledger_.Complain(m.decl.text + ": Boolean result byte is neither 0 nor 1");
      return Value::Bool((r.eax & 0xff) != 0);
    case TypeKind::String: {
      auto* s = reinterpret_cast<StringRec*>(r.eax);
      if (s && !ledger_.Check(s, Ledger::Kind::String, (m.decl.text + " result").c_str())) return Value::Nil();
      return Value::AdoptString(*this, s);
    }
    case TypeKind::Object: {
      auto* o = reinterpret_cast<ObjectRec*>(r.eax);
      if (o && !ledger_.Check(o, Ledger::Kind::Object, (m.decl.text + " result").c_str())) return Value::Nil();
      return Value::AdoptObject(*this, o);
    }
  }
  return Value();
}

uint32_t Host::CallRaw(uintptr_t function, const std::vector<uint32_t>& slots) { return CallForeign(function, slots).eax; }

namespace {
std::string Signature(const std::string& name, const std::vector<Value>& args) {
  static const char* const kKinds[] = {"void", "nil", "Integer", "Double", "Boolean", "String", "object"};
  std::string s = name + "(";
  for (size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + std::string(kKinds[static_cast<int>(args[i].kind())]);
  return s + ")";
}
}  // namespace

Value Host::Call(const std::string& method, const std::vector<Value>& args) {
  const MemberInfo* m = FindMethod(nullptr, method, args, false);
  if (m == nullptr) throw CallError("no global method " + Signature(method, args));
  return Invoke(*m, nullptr, args);
}

Value Host::CallMethod(const Value& self, const std::string& method, const std::vector<Value>& args) {
  if (self.obj() == nullptr) throw CallError("method " + method + " called on nil");
  const MemberInfo* m = FindMethod(self.obj(), method, args, false);
  if (m == nullptr) throw CallError("no method " + Signature(method, args) + " in class " + self.ClassName());
  return Invoke(*m, self.obj(), args);
}

void Host::Assign(const std::string& method, const std::vector<Value>& args, const Value& value) {
  const MemberInfo* m = FindMethod(nullptr, method, args, true);
  if (m == nullptr || !Accepts(m->decl.result, value, false)) {
    throw CallError("no assignable global method " + Signature(method, args));
  }
  Invoke(*m, nullptr, args, &value);
}

void Host::AssignMethod(const Value& self, const std::string& method, const std::vector<Value>& args, const Value& value) {
  if (self.obj() == nullptr) throw CallError("method " + method + " assigned on nil");
  const MemberInfo* m = FindMethod(self.obj(), method, args, true);
  if (m == nullptr || !Accepts(m->decl.result, value, false)) {
    throw CallError("no assignable method " + Signature(method, args) + " in class " + self.ClassName());
  }
  Invoke(*m, self.obj(), args, &value);
}

Value Host::Get(const Value& self, const std::string& property) {
  if (self.obj() == nullptr) throw CallError("property " + property + " read on nil");
  const PropertyInfo* p = FindProperty(self.obj(), property);
  if (p == nullptr) throw CallError("no property " + property + " in class " + self.ClassName());
  MemberInfo m;
  m.decl.name = p->name;
  m.decl.text = p->name;
  m.decl.result = p->type;
  m.function = p->getter;
  return Invoke(m, self.obj(), {});
}

void Host::Set(const Value& self, const std::string& property, const Value& value) {
  if (self.obj() == nullptr) throw CallError("property " + property + " assigned on nil");
  const PropertyInfo* p = FindProperty(self.obj(), property);
  if (p == nullptr) throw CallError("no property " + property + " in class " + self.ClassName());
  if (p->setter == 0) throw CallError("property " + property + " is read-only");
  if (!Accepts(p->type, value, false)) throw CallError("property " + property + " is of type " + p->type.name);
  MemberInfo m;
  m.decl.name = p->name;
  m.decl.text = p->name;
  m.decl.result = p->type;
  m.setter = p->setter;
  Invoke(m, self.obj(), {}, &value);
}

// ---------------------------------------------------------------- events and exceptions

const EventInfo* Host::FindEvent(const ClassInfo* cls, const std::string& event) const {
  for (const ClassInfo* c = cls; c; c = c->super) {
    for (const EventInfo& e : c->events) {
      if (SameName(e.decl.name, event)) return &e;
    }
  }
  return nullptr;
}

const EventInfo* Host::EventOfSlot(uint32_t slot, const ClassInfo** cls) const {
  for (const auto& c : classes_) {
    for (const EventInfo& e : c->events) {
      if (e.slot != slot) continue;
      if (cls) *cls = c.get();
      return &e;
    }
  }
  return nullptr;
}

void Host::SetEventHandler(const Value& instance, const std::string& event, uintptr_t handler) {
  ClassInfo* cls = ClassOf(instance.obj());
  const EventInfo* e = FindEvent(cls, event);
  if (e == nullptr) throw CallError("no event " + event + " in class " + (cls ? cls->name : std::string("?")));
  if (handler) {
    eventHandlers_[{instance.obj(), e->slot}] = handler;
  } else {
    eventHandlers_.erase({instance.obj(), e->slot});
  }
}

void Host::SetClassEventHandler(ClassInfo* cls, const std::string& event, uintptr_t handler) {
  const EventInfo* e = FindEvent(cls, event);
  if (e == nullptr) throw CallError("no event " + event + " in class " + (cls ? cls->name : std::string("?")));
  if (handler) {
    classEventHandlers_[{cls, e->slot}] = handler;
  } else {
    classEventHandlers_.erase({cls, e->slot});
  }
}

uintptr_t Host::OwnEventHandler(const ObjectRec* instance, uint32_t slot) const {
  auto it = eventHandlers_.find({instance, slot});
  return it == eventHandlers_.end() ? 0 : it->second;
}

uintptr_t Host::EventHandler(const ObjectRec* instance, uint32_t slot) {
  auto it = eventHandlers_.find({instance, slot});
  if (it != eventHandlers_.end()) return it->second;
  for (const ClassInfo* c = ClassOf(instance); c; c = c->super) {
    auto byClass = classEventHandlers_.find({c, slot});
    if (byClass != classEventHandlers_.end()) return byClass->second;
  }
  return 0;
}

void Host::RecordRaise(ObjectRec* exception) { raised_.push_back(exception); }

std::vector<std::string> Host::TakeRaised() {
  std::vector<std::string> names;
  std::vector<ObjectRec*> raised;
  raised.swap(raised_);
  for (ObjectRec* o : raised) {
    ClassInfo* c = ClassOf(o);
    names.push_back(o == nullptr ? "(nil)" : c ? c->name : "(unknown class)");
    // The raise passed the plug-in's reference to the host, which drops it now.
    if (o) UnlockObject(o, "exception handling");
  }
  return names;
}

std::vector<std::string> Host::Audit() {
  std::vector<std::string> problems = ledger_.complaints();
  ledger_.ClearComplaints();
  for (const std::string& name : TakeRaised()) problems.push_back("exception " + name + " raised and not examined");
  for (const auto& [p, e] : ledger_.Live()) {
    const int32_t count = e.kind == Ledger::Kind::String ? static_cast<const StringRec*>(p)->refCount
                                                         : static_cast<const ObjectRec*>(p)->refCount;
    if (count != e.expectedCount) {
      problems.push_back("reference count of " + e.label + " changed behind the host's back: " +
                         std::to_string(count) + " instead of " + std::to_string(e.expectedCount));
    }
    problems.push_back(std::string(e.kind == Ledger::Kind::String ? "leaked string " : "leaked object ") + e.label +
                       " with " + std::to_string(count) + " reference(s)");
  }
  for (const std::string& p : ledger_.complaints()) problems.push_back(p);
  ledger_.ClearComplaints();
  return problems;
}

}  // namespace host
