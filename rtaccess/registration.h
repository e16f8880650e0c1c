// Each part of rtaccess hands its own records to the host; registration.cpp fixes
// the order.
#pragma once

void RegisterCallbackClass();      // callbacks/: the Callback class
void RegisterSurfaceExtensions();  // surfaces/: RGBSurface, then Window
void RegisterRuntimeMethods();     // runtime/: the global methods, first to last
