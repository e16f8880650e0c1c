// The kernel families checked by the test image, each at every tier the processor runs
// against the family's reference path.
#pragma once

void RunCrcChecks();
void RunBitFieldChecks();
void RunPixelRowChecks();
