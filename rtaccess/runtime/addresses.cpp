// References as Integers and back, locking by hand, and reference counts.
//
// These are thin layers over the host's lock and unlock entries and the refCount
// field. A lock or unlock passes x on exactly as it came, nil included: the host
// decides what locking nothing means. An Integer turned back into a reference gets
// one lock first, because every object or string result hands one reference to the
// host. Reading a count is the only place that looks through x, so only it tests
// for nil.
#include "frame/address.h"
#include "frame/host_entry.h"
#include "rtaccess/methods.h"

int32_t ReferenceToAddr(const void* x) { return IntegerOf(x); }

HostObject* AddrToObject(HostObject* x) {
  LockHostObject(x);
  return x;
}

HostString* AddrToString(HostString* x) {
  LockHostString(x);
  return x;
}

void LockObject(HostObject* x) { LockHostObject(x); }

void LockString(HostString* x) { LockHostString(x); }

void UnlockObject(HostObject* x) { UnlockHostObject(x); }

void UnlockString(HostString* x) { UnlockHostString(x); }

// Objects and strings both keep their count in the first word.
int32_t RefCount(const int32_t* x) { return x ? *x : 0; }
