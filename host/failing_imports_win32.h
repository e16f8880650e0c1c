// plughost.exe: the calls of the real user32.dll that can fail, routed through the
// host's failure switch (failing_imports_win32.cpp).
#pragma once

#include <cstdint>

#include "host/pe_file.h"

namespace host {

// Rewrites the import address table of a plug-in the system has loaded at `base`
// (whose tables `image` holds) so that its calls of user32 functions that can fail ask
// the current host's failure switch first.
void RouteFailingImports(uint8_t* base, const pe::Image& image);

}  // namespace host
