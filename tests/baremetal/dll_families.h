// The checks of each shipped DLL's registered functions, and the one call of each
// that shows which instruction set its dispatch chose (dll_checks.cpp lowers XCR0
// under that call).
#pragma once

#include "tests/baremetal/checks.h"
#include "tests/baremetal/plugin_host.h"

void CheckChecksumsDll(const LoadedPlugin& dll, Tally& t);
void CheckPluginDll(const LoadedPlugin& dll, Tally& t);
void CheckRtaccessDll(const LoadedPlugin& dll, Tally& t);

// One call into the DLL's widest kernel of the family; returns normally.
void ProbeChecksumsDll(const LoadedPlugin& dll);
void ProbePluginDll(const LoadedPlugin& dll);
void ProbeRtaccessDll(const LoadedPlugin& dll);

// The function the DLL registered for the method its golden listing names by owner
// (className null for a global method), name and parameter count: the declaration is
// the listing's (listed_declarations.h, generated from tests/plughost/golden/). 0 if
// the listing has no such method or the DLL did not register it.
uint32_t ListedFunction(const LoadedPlugin& dll, const char* className, const char* name, uint32_t parameters);

// The same for a function the checks cannot do without: counts a failure (and returns
// 0) when it is missing.
uint32_t Need(Tally& t, const LoadedPlugin& dll, const char* className, const char* name, uint32_t parameters);
