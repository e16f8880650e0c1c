// Reads and writes of process memory at addresses user code holds as Integers, strings
// built from memory and written to it, MemoryBlocks over bare addresses, and host
// entries looked up by name.
//
// Addresses are trusted and may be unaligned, so every access goes through memcpy,
// which the compiler turns into a single load or store. Values are the machine's
// (little-endian); stores keep the low 8, 16 or 32 bits, loads widen by zero or sign
// extension as the method's name says.
#include <cstring>

#include "frame/address.h"
#include "frame/host_entry.h"
#include "frame/host_services.h"
#include "rtaccess/methods.h"

namespace {

template <class T>
T Load(const uint8_t* address) {
  T value;
  std::memcpy(&value, address, sizeof value);
  return value;
}

template <class T>
void Store(uint8_t* address, T value) {
  std::memcpy(address, &value, sizeof value);
}

}  // namespace

int32_t MemReadLong(const uint8_t* address) { return Load<int32_t>(address); }
int32_t MemReadUByte(const uint8_t* address) { return Load<uint8_t>(address); }
int32_t MemReadUShort(const uint8_t* address) { return Load<uint16_t>(address); }
int32_t MemReadSByte(const uint8_t* address) { return Load<int8_t>(address); }
int32_t MemReadSShort(const uint8_t* address) { return Load<int16_t>(address); }

// A length byte, then that many bytes of text.
HostString* MemReadPString(const uint8_t* address) { return BuildHostString(address + 1, address[0]); }

HostString* MemReadCString(const char* address) {
  return BuildHostString(address, static_cast<int32_t>(std::strlen(address)));
}

// len goes to the host as given; what a negative one means is the host's to say.
HostString* MemReadData(const uint8_t* address, int32_t len) { return BuildHostString(address, len); }

void MemWriteLong(uint8_t* address, int32_t value) { Store(address, value); }
void MemWriteByte(uint8_t* address, int32_t value) { Store(address, static_cast<uint8_t>(value)); }
void MemWriteShort(uint8_t* address, int32_t value) { Store(address, static_cast<uint16_t>(value)); }

// The length byte and the text, as the string's buffer holds them: over 255 bytes the
// length byte says 255 and all the text still follows. Nil writes one 0 byte.
void MemWritePString(uint8_t* address, const HostString* value) {
  std::memcpy(address, HostStringPascal(value), static_cast<size_t>(HostStringLength(value)) + 1);
}

// The text and its NUL. Nil writes one 0 byte.
void MemWriteCString(uint8_t* address, const HostString* value) {
  std::memcpy(address, HostStringText(value), static_cast<size_t>(HostStringLength(value)) + 1);
}

// Up to len bytes of the text, no NUL. The source is the string, so no more than its
// length is read, whatever len says; a negative len writes nothing.
void MemWriteData(uint8_t* address, int32_t len, const HostString* value) {
  const int32_t available = HostStringLength(value);
  const int32_t count = len < available ? len : available;
  if (count <= 0) return;
  std::memcpy(address, HostStringText(value), static_cast<size_t>(count));
}

// A block of size 0 over the address; it never frees the memory.
MemoryBlockInstance* AddrToPtr(uint8_t* address) { return WrapInMemoryBlock(address, 0); }

int32_t PtrToAddr(const MemoryBlockInstance* x) {
  return x ? IntegerOf(x->data) : 0;
}

// Straight to the host's resolver, every time: the answer is user code's to keep.
int32_t RuntimeResolver(const HostString* x) {
  if (resolverVariable == nullptr) return 0;
  return IntegerOf(resolverVariable(HostStringText(x)));
}

// Memory on this platform needs no preparation before native code runs from it, and
// there is no table-of-contents register or stack to report: these keep their place
// in the language and do nothing.
void MakeDataExecutable(int32_t, int32_t) {}
int32_t GetCurrentRTOC() { return 0; }
int32_t GetStackPointer() { return 0; }
