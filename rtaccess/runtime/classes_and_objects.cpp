// Class records and object headers read directly: an object's class, a class's super
// class, name, path and instance size, the host's list of live objects, an object's
// fields as a MemoryBlock and the reference each header keeps.
//
// Class records travel as Integers (their addresses) and are trusted. Nil and 0 give
// 0 or nil wherever the method would otherwise read through them, and so does an
// object without a class record where its size is needed. An object result gets one
// lock first, as every result must; nil carries no reference, so it gets none.
#include <cstring>

#include "frame/address.h"
#include "frame/host_entry.h"
#include "frame/host_services.h"
#include "rtaccess/methods.h"

namespace {

HostObject* Referenced(HostObject* o) {
  if (o != nullptr) LockHostObject(o);
  return o;
}

const HostClass* ClassOf(const HostObject* x) { return x ? x->objectClass : nullptr; }

constexpr char kPathSeparator = ':';
constexpr int64_t kMaxStringLength = INT32_MAX;

}  // namespace

int32_t ObjectClass(const HostObject* x) { return IntegerOf(ClassOf(x)); }

int32_t ClassSuper(const HostClass* x) { return x ? IntegerOf(x->superClass) : 0; }

// The class's own name string, with one more reference for the caller.
HostString* ClassName(const HostClass* x) {
  if (x == nullptr || x->className == nullptr) return nullptr;
  LockHostString(x->className);
  return x->className;
}

// The names of x and its super classes, root first, joined by ':'; classes without a
// name string are left out. The length is summed first (in 64 bits, so no chain can
// overflow it), then the host makes a string of exactly that length and the names
// are copied into it from the end backwards, in the order the chain is walked. A path
// no host string could hold gives nil, as does a host that cannot build strings.
HostString* ClassPath(const HostClass* x) {
  int64_t length = -1;  // no name yet: the first one needs no separator
  for (const HostClass* c = x; c != nullptr; c = c->superClass) {
    if (c->className == nullptr) continue;
    length += 1 + HostStringLength(c->className);
    if (length > kMaxStringLength) return nullptr;
  }
  if (length < 0) length = 0;

  HostString* path = BuildHostString(nullptr, static_cast<int32_t>(length));
  if (path == nullptr) return nullptr;
  uint8_t* end = path->buffer + 1 + length;
  bool last = true;
  for (const HostClass* c = x; c != nullptr; c = c->superClass) {
    if (c->className == nullptr) continue;
    if (!last) *--end = kPathSeparator;
    last = false;
    const int32_t n = HostStringLength(c->className);
    end -= n;
    std::memcpy(end, HostStringText(c->className), static_cast<size_t>(n));
  }
  return path;
}

HostObject* NextObject(const HostObject* x) { return x ? Referenced(x->nextObject) : nullptr; }

int32_t NextObjectAddr(const HostObject* x) { return x ? IntegerOf(x->nextObject) : 0; }

HostObject* PrevObject(const HostObject* x) { return x ? Referenced(x->prevObject) : nullptr; }

int32_t PrevObjectAddr(const HostObject* x) { return x ? IntegerOf(x->prevObject) : 0; }

int32_t ClassSize(const HostClass* x) { return x ? x->instanceSize : 0; }

int32_t ObjectSize(const HostObject* x) { return ClassSize(ClassOf(x)); }

// The fields after the 24-byte header. The block holds no reference to the object.
MemoryBlockInstance* ObjectData(HostObject* x) {
  const HostClass* cls = ClassOf(x);
  if (cls == nullptr) return nullptr;
  return WrapInMemoryBlock(reinterpret_cast<uint8_t*>(x) + kObjectHeaderSize, cls->instanceSize - kObjectHeaderSize);
}

HostObject* ObjectSelf(const HostObject* x) { return x ? Referenced(x->selfObject) : nullptr; }

int32_t ObjectAddrSelf(const HostObject* x) { return x ? IntegerOf(x->selfObject) : 0; }
