// The little the test image needs of a C runtime, without one: output through the
// emulator's debug port, formatted numbers, a bump allocator and the shutdown port.
#pragma once

#include <cstddef>
#include <cstdint>

// Text to the debug port (0xE9), which the emulator copies to its standard output.
void Print(const char* text);
// A small printf: %s %c %d %u %x %llx %llu, optional '0' and a field width ("%08x").
void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends the emulation ("Shutdown" to port 0x8900); never returns.
[[noreturn]] void Shutdown();

// Zeroed memory that is never given back, `alignment` a power of two; shuts down with
// a message when the arena is used up.
void* TakeMemory(size_t size, size_t alignment = 16);

inline void OutByte(uint16_t port, uint8_t value) { __asm__ volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }

// Text helpers for the image's own use (the C library's names are kept for the
// functions the compiler and the DLLs' imports may call, in runtime.cpp).
bool SameText(const char* a, const char* b);
bool StartsWith(const char* text, const char* prefix);

extern "C" {
void* memcpy(void* dest, const void* src, size_t n);
void* memmove(void* dest, const void* src, size_t n);
void* memset(void* dest, int value, size_t n);
int memcmp(const void* a, const void* b, size_t n);
size_t strlen(const char* s);
}
