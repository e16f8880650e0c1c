#include "rtaccess/methods.h"

void CallbackConstructor(void*) {}

int32_t CallbackGetAddress(void*) { return 0; }

void CallbackSetAddress(void*, int32_t) {}

int32_t CallbackMethod(void*) { return 0; }
