// plughost --processor on each processor model of the matrix (QEMU_CPU; a run without
// one gets qemu's "max"). The features each model offers are written here, from the
// models' definitions; the runner must detect exactly those and name, for each DLL,
// the table that the family's own selection picks for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "common/cpu_features.h"
#include "tests/plughost/run_statements.h"
#include "tools/plughost/processor.h"

namespace {

struct Model {
  const char* name;
  CpuFeatures features;
};

constexpr CpuFeatures kNone{};
constexpr CpuFeatures kCore2{.sse2 = true, .ssse3 = true};
constexpr CpuFeatures kWestmere{.sse2 = true, .ssse3 = true, .sse41 = true, .pclmul = true, .popcnt = true};
constexpr CpuFeatures kHaswell{.sse2 = true,  .ssse3 = true, .sse41 = true, .pclmul = true, .popcnt = true,
                               .avx = true,   .avx2 = true,  .bmi1 = true,  .bmi2 = true};

// pentium3 has SSE, which no kernel uses; qemu has no model with AVX-512 or VPCLMULQDQ.
constexpr Model kModels[] = {
    {"pentium2", kNone},     {"pentium3", kNone}, {"core2duo", kCore2},
    {"Westmere", kWestmere}, {"Haswell", kHaswell}, {"max", kHaswell},
};

TEST(PlughostProcessor, ReportsTheModelsFeaturesAndTheTablesTheySelect) {
  const char* env = std::getenv("QEMU_CPU");
  const std::string model = env && *env ? env : "max";
  const Model* m = nullptr;
  for (const Model& candidate : kModels) {
    if (model == candidate.name) m = &candidate;
  }
  ASSERT_NE(m, nullptr) << "no features written down for the model " << model;

  const auto r = plughost_test::RunCommand({"--processor"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The brand is whatever the model calls itself; everything after it follows from the
  // features alone.
  const std::string brandLine = r.out.substr(0, r.out.find('\n'));
  ASSERT_EQ(brandLine.rfind("processor: ", 0), 0u) << r.out;
  std::ostringstream expected;
  plughost::WriteProcessorReport(expected, m->features, brandLine.substr(11).c_str());
  EXPECT_EQ(r.out, expected.str()) << "on " << model;
}

TEST(PlughostProcessor, OnlyByItself) {
  const auto r = plughost_test::RunCommand({"--processor", "x.dll"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
}

TEST(PlughostProcessor, TierNamesInWords) {
  struct Case {
    const char* name;
    const char* words;
  };
  const Case cases[] = {
      {"ref", "reference code, a byte at a time"},
      {"scalar", "plain i686 code, a word or a table at a time"},
      {"sse2", "SSE2 on 128-bit registers"},
      {"pclmul", "PCLMULQDQ on 128-bit registers"},
      {"avx2", "AVX2 on 256-bit registers"},
      {"vpclmul_avx2", "VPCLMULQDQ and AVX2 on 256-bit registers"},
      {"vpclmul_avx512", "VPCLMULQDQ and AVX-512 on 512-bit registers"},
      // A part without words of its own is shown as written.
      {"gfni_sse41_avx512", "gfni, SSE4.1 and AVX-512 on 512-bit registers"},
  };
  for (const Case& c : cases) EXPECT_EQ(plughost::TierWords(c.name), c.words) << c.name;
}

}  // namespace
