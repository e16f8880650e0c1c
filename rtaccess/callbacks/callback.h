// The members of the Callback class. On this platform the class is inert: no native
// entry point is made, Address reads 0, the methods return 0, and Action is never
// raised. None of them touches the instance or calls the host.
#pragma once

#include <cstdint>

// One word per instance, reserved by the host and never read or written here.
struct CallbackData {
  uint32_t reserved;
};

extern "C" {
void CallbackConstructor(void* instance);
int32_t CallbackGetAddress(void* instance);
void CallbackSetAddress(void* instance, int32_t value);
// Func0 to Func7 and Sub0 to Sub7. The caller removes its own arguments, so one
// function serves every arity; the Sub forms ignore the result.
int32_t CallbackMethod(void* instance);
}
