#include "rtaccess/registration.h"

void RegisterSurfaceExtensions() {}
