#include "rtaccess/registration.h"

void RegisterRuntimeMethods() {}
