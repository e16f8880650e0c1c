// What rtaccess adds to the language, in the order the host receives it: the
// Callback class, the RGBSurface and Window extensions, then the global methods.
#include "frame/plugin.h"
#include "rtaccess/registration.h"

const int32_t kPluginInterfaceVersion = 5;

void RegisterPluginRecords() {
  RegisterCallbackClass();
  RegisterSurfaceExtensions();
  RegisterRuntimeMethods();
}
