// Freestanding replacements for the C library pieces the image uses. The memory
// functions use string instructions, so the compiler cannot turn them back into calls
// to themselves.
#include "tests/baremetal/runtime.h"

#include <cstdarg>

extern "C" {

void* memcpy(void* dest, const void* src, size_t n) {
  void* d = dest;
  __asm__ volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
  return dest;
}

void* memmove(void* dest, const void* src, size_t n) {
  auto* d = static_cast<uint8_t*>(dest);
  auto* s = static_cast<const uint8_t*>(src);
  if (d <= s || d >= s + n) return memcpy(dest, src, n);
  // Overlap with the destination above: copy from the top down.
  d += n - 1;
  s += n - 1;
  __asm__ volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
  return dest;
}

void* memset(void* dest, int value, size_t n) {
  void* d = dest;
  __asm__ volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
  return dest;
}

int memcmp(const void* a, const void* b, size_t n) {
  auto* p = static_cast<const uint8_t*>(a);
  auto* q = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
  }
  return 0;
}

size_t strlen(const char* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

}  // extern "C"

bool SameText(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}

bool StartsWith(const char* text, const char* prefix) {
  while (*prefix != 0) {
    if (*text++ != *prefix++) return false;
  }
  return true;
}

void Print(const char* text) {
  while (*text != 0) OutByte(0xE9, static_cast<uint8_t>(*text++));
}

namespace {

void PutChar(char c) { OutByte(0xE9, static_cast<uint8_t>(c)); }

void PutNumber(uint64_t value, unsigned base, int width, char pad, bool negative) {
  char digits[24];
  int n = 0;
  do {
    const unsigned d = static_cast<unsigned>(value % base);
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    value /= base;
  } while (value != 0);
  if (negative) digits[n++] = '-';
  for (int i = n; i < width; ++i) PutChar(pad);
  while (n > 0) PutChar(digits[--n]);
}

}  // namespace

void Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  for (const char* f = format; *f != 0; ++f) {
    if (*f != '%') {
      PutChar(*f);
      continue;
    }
    ++f;
    char pad = ' ';
    if (*f == '0') pad = '0', ++f;
    int width = 0;
    while (*f >= '0' && *f <= '9') width = width * 10 + (*f++ - '0');
    bool wide = false;
    if (f[0] == 'l' && f[1] == 'l') wide = true, f += 2;
    switch (*f) {
      case 's': Print(va_arg(args, const char*)); break;
      case 'c': PutChar(static_cast<char>(va_arg(args, int))); break;
      case 'd': {
        const int64_t v = wide ? va_arg(args, int64_t) : va_arg(args, int);
        PutNumber(v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v), 10, width, pad, v < 0);
        break;
      }
      case 'u': PutNumber(wide ? va_arg(args, uint64_t) : va_arg(args, unsigned), 10, width, pad, false); break;
      case 'x': PutNumber(wide ? va_arg(args, uint64_t) : va_arg(args, unsigned), 16, width, pad, false); break;
      case '%': PutChar('%'); break;
      default: PutChar('?'); break;
    }
  }
  va_end(args);
}

void Shutdown() {
  for (const char* s = "Shutdown"; *s != 0; ++s) OutByte(0x8900, static_cast<uint8_t>(*s));
  for (;;) __asm__ volatile("cli; hlt");
}

namespace {
// The arena of TakeMemory: the DLL images, their strings and the test buffers.
alignas(4096) uint8_t gArena[24 << 20];
size_t gArenaUsed = 0;
}  // namespace

void* TakeMemory(size_t size, size_t alignment) {
  const size_t start = (gArenaUsed + alignment - 1) & ~(alignment - 1);
  if (start + size > sizeof(gArena)) {
    Printf("out of memory: %u bytes wanted, %u left\n", static_cast<unsigned>(size),
           static_cast<unsigned>(sizeof(gArena) - gArenaUsed));
    Print("0 passed, 1 failed\n");
    Shutdown();
  }
  gArenaUsed = start + size;
  return memset(gArena + start, 0, size);
}
