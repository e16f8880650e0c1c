#include "tools/plughost/processor.h"

#include <cpuid.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

#include "checksums/kernels/crc_engines.h"
#include "common/cpu_features.h"
#include "plugin/kernels/bit_fields.h"
#include "rtaccess/kernels/pixel_rows.h"

namespace plughost {
namespace {

// The features the kernel families look at, as cpuid and the manuals spell them.
struct FeatureName {
  bool CpuFeatures::*flag;
  const char* name;
};
constexpr FeatureName kFeatureNames[] = {
    {&CpuFeatures::sse2, "SSE2"},         {&CpuFeatures::ssse3, "SSSE3"},        {&CpuFeatures::sse41, "SSE4.1"},
    {&CpuFeatures::pclmul, "PCLMULQDQ"},  {&CpuFeatures::popcnt, "POPCNT"},      {&CpuFeatures::avx, "AVX"},
    {&CpuFeatures::avx2, "AVX2"},         {&CpuFeatures::bmi1, "BMI1"},          {&CpuFeatures::bmi2, "BMI2"},
    {&CpuFeatures::avx512f, "AVX-512F"},  {&CpuFeatures::avx512bw, "AVX-512BW"}, {&CpuFeatures::avx512vl, "AVX-512VL"},
    {&CpuFeatures::vpclmul, "VPCLMULQDQ"},
};

// Each DLL's kernel families and the table its selection picks. The other DLLs run
// the same code on every processor.
struct Family {
  const char* dll;
  const char* what;
  const char* (*tierName)(const CpuFeatures& f);
};
constexpr Family kFamilies[] = {
    {"checksums.dll", "CRC-16, CRC-32, variable-width CRC", [](const CpuFeatures& f) { return SelectCrcKernels(f).name; }},
    {"plugin.dll", "bit fields in memory", [](const CpuFeatures& f) { return bitfield::SelectBitFieldKernels(f).name; }},
    {"rtaccess.dll", "RGBSurface pixel rows", [](const CpuFeatures& f) { return SelectPixelRowKernels(f).name; }},
};

// A tier table's name is made of the instruction sets it is compiled for, joined by
// "_" ("vpclmul_avx512"); these are their words, and the width of the registers the
// widest of them works on. A part not listed here is shown as it is written.
struct NamePart {
  const char* part;
  const char* words;
  int registerBits;
};
constexpr NamePart kNameParts[] = {
    {"ref", "reference code, a byte at a time", 0},
    {"scalar", "plain i686 code, a word or a table at a time", 0},
    {"sse2", "SSE2", 128},
    {"ssse3", "SSSE3", 128},
    {"sse41", "SSE4.1", 128},
    {"pclmul", "PCLMULQDQ", 128},
    {"vpclmul", "VPCLMULQDQ", 128},
    {"avx2", "AVX2", 256},
    {"avx512", "AVX-512", 512},
};

}  // namespace

std::string TierWords(const std::string& name) {
  std::string words;
  int bits = 0;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('_', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    std::string said = part;
    for (const NamePart& p : kNameParts) {
      if (part == p.part) {
        said = p.words;
        if (p.registerBits > bits) bits = p.registerBits;
      }
    }
    if (!words.empty()) words += end == name.size() ? " and " : ", ";
    words += said;
    start = end + 1;
  }
  if (bits > 0) words += " on " + std::to_string(bits) + "-bit registers";
  return words;
}

const char* ProcessorBrand() {
  static char brand[49];
  unsigned regs[12] = {};
  if (__get_cpuid_max(0x80000000u, nullptr) < 0x80000004u) return "";
  for (unsigned i = 0; i < 3; ++i) __get_cpuid(0x80000002u + i, &regs[4 * i], &regs[4 * i + 1], &regs[4 * i + 2], &regs[4 * i + 3]);
  std::memcpy(brand, regs, 48);
  brand[48] = '\0';
  char* text = brand;
  while (*text == ' ') ++text;
  for (size_t n = std::strlen(text); n > 0 && text[n - 1] == ' '; --n) text[n - 1] = '\0';
  return text;
}

void WriteProcessorReport(std::ostream& out, const CpuFeatures& features, const char* brand) {
  out << "processor: " << (*brand ? brand : "(no name given)") << "\n";
  std::string has, lacks;
  for (const FeatureName& f : kFeatureNames) (features.*(f.flag) ? has : lacks) += std::string(" ") + f.name;
  out << "features available:" << (has.empty() ? " none" : has) << "\n";
  out << "features missing:" << (lacks.empty() ? " none" : lacks) << "\n";
  size_t dllWidth = 0, whatWidth = 0, nameWidth = 0;
  for (const Family& f : kFamilies) {
    dllWidth = std::max(dllWidth, std::strlen(f.dll));
    whatWidth = std::max(whatWidth, std::strlen(f.what));
    nameWidth = std::max(nameWidth, std::strlen(f.tierName(features)));
  }
  for (const Family& f : kFamilies) {
    const std::string name = f.tierName(features);
    out << f.dll << std::string(dllWidth + 2 - std::strlen(f.dll), ' ') << f.what
        << std::string(whatWidth + 2 - std::strlen(f.what), ' ') << name << std::string(nameWidth + 2 - name.size(), ' ')
        << TierWords(name) << "\n";
  }
}

}  // namespace plughost
