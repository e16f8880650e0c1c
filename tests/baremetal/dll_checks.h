// The shipped DLLs, loaded from the modules GRUB passes, registered through a minimal
// host and called on fixed inputs against the reference paths built into the image.
#pragma once

#include <cstdint>

#include "tests/baremetal/multiboot.h"

void RunDllChecks(const MultibootModule* modules, uint32_t count);
