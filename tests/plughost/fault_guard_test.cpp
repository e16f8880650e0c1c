// The fault guard: every kind of fault it survives, nested guards, exceptions passing
// through, and the floating-point state put back after a fault.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "tools/plughost/fault_guard.h"

using plughost::RunCatchingFaults;

namespace {

int* volatile gNowhere = nullptr;

TEST(PlughostFaultGuard, SurvivesEachKindOfFault) {
  struct Case {
    const char* name;
    void (*body)();
    const char* description;  // how the fault is described, up to " at address"
  };
  const Case cases[] = {
      {"write through null", [] { *gNowhere = 1; }, "segmentation fault"},
      {"integer division by zero",
       [] { asm volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" : : : "eax", "ecx", "edx"); },
       "arithmetic fault"},
      {"abort, as the host does when it cannot map memory", [] { std::abort(); }, "abort (the host ran out of memory?)"},
      {"illegal instruction", [] { asm volatile("ud2"); }, "illegal instruction"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 2; ++round) {  // and again: the handlers stay in place
      std::string fault;
      EXPECT_FALSE(RunCatchingFaults(c.body, fault));
      EXPECT_EQ(fault.rfind(std::string(c.description) + " at address 0x", 0), 0u) << fault;
    }
  }
}

TEST(PlughostFaultGuard, NestedGuardsAndExceptions) {
  std::string inner, outer;
  bool innerRan = true;
  EXPECT_TRUE(RunCatchingFaults([&] { innerRan = RunCatchingFaults([] { *gNowhere = 1; }, inner); }, outer));
  EXPECT_FALSE(innerRan);
  EXPECT_EQ(outer, "");
  EXPECT_THROW(RunCatchingFaults([] { throw std::runtime_error("passes"); }, outer), std::runtime_error);
  // After the exception the guard is gone from the stack: a later fault is caught by
  // a new guard, not by the abandoned one.
  EXPECT_FALSE(RunCatchingFaults([] { *gNowhere = 1; }, outer));
  EXPECT_TRUE(RunCatchingFaults([] {}, outer));
}

TEST(PlughostFaultGuard, RestoresTheFloatingPointState) {
  uint16_t before = 0, after = 0;
  asm volatile("fnstcw %0" : "=m"(before));
  std::string fault;
  EXPECT_FALSE(RunCatchingFaults(
      [] {
        // What a plug-in call leaves when it is cut short: the Windows control word
        // and a value on the x87 stack.
        const uint16_t windows = 0x27F;
        asm volatile("fldcw %0" : : "m"(windows));
        asm volatile("fld1");
        *gNowhere = 1;
      },
      fault));
  asm volatile("fnstcw %0" : "=m"(after));
  EXPECT_EQ(after, before);
  // The x87 register stack is empty again: every tag says "empty" (binary 11).
  uint16_t environment[14];
  asm volatile("fnstenv %0\n\tfldenv %0" : "+m"(environment));
  EXPECT_EQ(environment[4], 0xFFFF);
}

}  // namespace
