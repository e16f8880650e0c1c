// Host strings used as byte buffers: made at a length without text, copied, measured
// by the room their buffer has, shortened or lengthened in place, seen as a
// MemoryBlock, and handed to native code in C and length-prefixed form.
//
// A string's buffer holds a length byte, the text and a NUL, so its room for text is
// capacity - 2. StringSetLength is the only method that reports an error: it checks
// the new length against that room before it writes anything.
#include "frame/address.h"
#include "frame/host_entry.h"
#include "frame/host_services.h"
#include "rtaccess/methods.h"

HostString* StringAlloc(int32_t x) { return BuildHostString(nullptr, x); }

HostString* StringCopy(const HostString* x) { return BuildHostString(HostStringText(x), HostStringLength(x)); }

int32_t StringMaxLength(const HostString* s) { return s ? s->capacity - 2 : 0; }

// The text bytes stay as they are: a longer length shows whatever the buffer held.
void StringSetLength(HostString* s, int32_t length) {
  const int32_t room = s ? s->capacity - 2 : 0;
  if (length < 0 || length > room) {
    RaiseHostException(kOutOfBoundsException);
    return;
  }
  if (s == nullptr) return;  // nil and length 0: nothing to set
  SetHostStringLength(s, length);
}

// The block borrows the text: it holds no reference and lives no longer than the
// string's buffer does. Nil gives an empty block over a static empty text.
MemoryBlockInstance* StringToPtr(HostString* x) {
  return WrapInMemoryBlock(const_cast<char*>(HostStringText(x)), HostStringLength(x));
}

int32_t StringToCStr(HostString* x) {
  return IntegerOf(CallHost<Entry::StringGetCString>(x));
}

int32_t StringToPStr(HostString* x) {
  return IntegerOf(CallHost<Entry::StringGetPString>(x));
}
