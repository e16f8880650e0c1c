#include "rtaccess/registration.h"

void RegisterCallbackClass() {}
