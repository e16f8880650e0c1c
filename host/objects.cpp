// The stand-in host's object model: classes, strings and objects laid out as plug-ins
// read them, against guard pages, and their references counted in the ledger.
#include <algorithm>
#include <cstring>

#include "host/foreign_call.h"
#include "host/guard_alloc.h"
#include "host/host.h"

namespace host {
namespace {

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

}  // namespace host
