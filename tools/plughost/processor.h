// plughost --processor: what this processor offers the DLLs and which path each of
// their kernel families takes on it. The answer comes from the DLLs' own code, linked
// into the runner: the CPU detection of common/cpu_features and each family's
// SelectXxxKernels, so it cannot disagree with what a DLL picks on first use.
#pragma once

#include <iosfwd>
#include <string>

struct CpuFeatures;

namespace plughost {

// The report for `features` (DetectedCpuFeatures() on the command line); `brand` is
// the processor's name as cpuid gives it ("" if it gives none).
void WriteProcessorReport(std::ostream& out, const CpuFeatures& features, const char* brand);

// What a tier table's name says: its "_"-separated parts are the instruction sets it is
// compiled for ("vpclmul_avx512" -> "VPCLMULQDQ and AVX-512 on 512-bit registers").
std::string TierWords(const std::string& tableName);

// The processor's brand string (cpuid leaves 0x80000002 to 0x80000004), blanks trimmed.
const char* ProcessorBrand();

}  // namespace plughost
