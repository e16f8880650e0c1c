// Failures on demand: the switch counts the calls that can fail and fails the one it
// was armed for, and every entry and stand-in that can fail answers as the real one
// does when it fails, without doing anything else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "host/desktop/desktop.h"
#include "host/guard_alloc.h"
#include "host/host.h"
#include "host/standins.h"

namespace {

using host::FailingCall;
using host::FailureSwitch;

TEST(FailureSwitchTest, ReadsWhatTheCommandLineGives) {
  const struct {
    const char* spec;
    bool valid;
  } cases[] = {
      {"any:1", true},          {"any:12+", true},      {"REALBuildString:3", true}, {"GetPropA:1+", true},
      {"any:999999999", true},  {"any", false},         {"any:", false},             {"any:0", false},
      {"any:-1", false},        {"any:+", false},       {"any:1++", false},          {"any:1x", false},
      {"any: 1", false},        {"any:1000000000", false}, {":1", false},           {"nope:1", false},
      {"realbuildstring:1", false}, {"REALLockString:1", false}, {"GetKeyState:1", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    FailureSwitch s;
    s.Arm(FailingCall::GetFocus, 7);
    std::string error;
    EXPECT_EQ(s.Arm(c.spec, error), c.valid);
    if (c.valid) {
      EXPECT_EQ(s.Spec(), c.spec);
      EXPECT_EQ(error, "");
    } else {
      EXPECT_EQ(s.Spec(), "GetFocus:7") << "a spec that is refused changes nothing";
      EXPECT_NE(error, "");
    }
  }
}

TEST(FailureSwitchTest, FailsTheCallItWasArmedFor) {
  static const char kSite[] = "a call site";
  const void* const site = kSite;
  const FailingCall a = FailingCall::REALBuildString, b = FailingCall::GetFocus;
  const struct {
    const char* spec;
    std::vector<FailingCall> calls;
    std::vector<bool> fails;  // for each call
    int counted;
  } cases[] = {
      {"any:1", {a, b, a}, {true, false, false}, 1},
      {"any:3", {a, b, a, b}, {false, false, true, false}, 3},
      {"any:5", {a, b, a}, {false, false, false}, 3},
      {"GetFocus:2", {a, b, a, b, b}, {false, false, false, true, false}, 2},
      {"GetFocus:2+", {b, a, b, a, b}, {false, false, true, false, true}, 2},
      {"any:2+", {a, b, a, b}, {false, true, true, true}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    FailureSwitch s;
    std::string error;
    ASSERT_TRUE(s.Arm(c.spec, error));
    int failures = 0;
    for (size_t i = 0; i < c.calls.size(); ++i) {
      EXPECT_EQ(s.Fails(c.calls[i], site), c.fails[i]) << "call " << i + 1;
      failures += c.fails[i];
    }
    EXPECT_EQ(s.counted(), c.counted);
    EXPECT_EQ(s.reached(), failures > 0);
    EXPECT_EQ(s.failures(), failures);
    if (failures > 0) {
      const size_t first = static_cast<size_t>(std::find(c.fails.begin(), c.fails.end(), true) - c.fails.begin());
      EXPECT_EQ(s.failed(), c.calls[first]);
      EXPECT_EQ(s.caller(), reinterpret_cast<uintptr_t>(site));
    }
  }
  FailureSwitch unarmed;
  EXPECT_FALSE(unarmed.Fails(a, site));
  EXPECT_EQ(unarmed.counted(), 0);
}

// --- every call that can fail, failing through the host's own boundary ---

#define WINAPI __attribute__((stdcall))

uintptr_t Entry(const char* name) { return host::HostEntryAddress(name); }
uintptr_t User32(const char* name) { return host::BindStandIn("user32.dll", name); }

int32_t WINAPI PassingHook(int32_t, uint32_t, int32_t) { return 0; }

class FailingCallTest : public ::testing::Test {
 protected:
  FailingCallTest() {
    form = desktop.CreateWindow("RBWindow", host::desktop::WS_DLGFRAME | host::desktop::WS_VISIBLE);
    field = desktop.CreateWindow("Edit", host::desktop::WS_CHILD | host::desktop::WS_VISIBLE, form);
    desktop.SetProp(field, "RBInstance", 0x1234);
    desktop.SetUserData(form, 77);
    client = desktop.CreateWindow("MDIClient", host::desktop::WS_CHILD | host::desktop::WS_VISIBLE, form);
    desktop.SetMdiActive(client, desktop.CreateWindow("Document", host::desktop::WS_CHILD, client));
    desktop.SetFocus(field);
  }

  host::Host h;
  host::desktop::Desktop desktop;
  host::desktop::Hwnd form = 0, field = 0, client = 0;
};

// Each case makes the call once with the switch armed for it and once without: the
// failing call gives the failure's answer and leaves what it would have changed as it
// was; the next call of it works.
TEST_F(FailingCallTest, EachAnswersAsTheRealOneDoesWhenItFails) {
  struct Case {
    FailingCall call;
    std::function<uint32_t()> make;           // the call's answer, as 32 bits
    std::function<bool()> untouched = nullptr;  // after the failing call: nothing changed
  };
  uint8_t keys[256];
  uint16_t chars[2];
  char name[16];
  int installed = 0;
  const Case cases[] = {
      {FailingCall::REALBuildString,
       [&] { return reinterpret_cast<uint32_t>(reinterpret_cast<void* (*)(const void*, int32_t)>(Entry("REALBuildString"))("ab", 2)); }},
      {FailingCall::PluginNewInstance,
       [&] { return reinterpret_cast<uint32_t>(reinterpret_cast<void* (*)(const char*)>(Entry("PluginNewInstance"))("Picture")); }},
      {FailingCall::newMemoryBlock,
       [&] { return reinterpret_cast<uint32_t>(reinterpret_cast<void* (*)(int32_t)>(Entry("newMemoryBlock"))(8)); }},
      {FailingCall::PtrToMemoryBlock,
       [&] { return reinterpret_cast<uint32_t>(reinterpret_cast<void* (*)(void*)>(Entry("PtrToMemoryBlock"))(keys)); }},
      {FailingCall::SetWindowsHookExA,
       [&] {
         installed = desktop.HookCount(host::desktop::WH_KEYBOARD);
         return reinterpret_cast<uint32_t(WINAPI*)(int32_t, uint32_t, uint32_t, uint32_t)>(User32("SetWindowsHookExA"))(
             host::desktop::WH_KEYBOARD, reinterpret_cast<uint32_t>(&PassingHook), 0, host::desktop::kMainThread);
       },
       [&] { return desktop.HookCount(host::desktop::WH_KEYBOARD) == installed; }},
      {FailingCall::GetKeyboardState,
       [&] {
         std::memset(keys, 0x5A, sizeof keys);
         return static_cast<uint32_t>(reinterpret_cast<int32_t(WINAPI*)(uint8_t*)>(User32("GetKeyboardState"))(keys));
       },
       [&] { return keys[0] == 0x5A && keys[255] == 0x5A; }},
      {FailingCall::ToAscii,
       [&] {
         chars[0] = chars[1] = 0x5A5A;
         return static_cast<uint32_t>(reinterpret_cast<int32_t(WINAPI*)(uint32_t, uint32_t, const uint8_t*, uint16_t*, uint32_t)>(
             User32("ToAscii"))('A', 0x1E, keys, chars, 0));
       },
       [&] { return chars[0] == 0x5A5A && chars[1] == 0x5A5A; }},
      {FailingCall::MapVirtualKeyA,
       [&] { return reinterpret_cast<uint32_t(WINAPI*)(uint32_t, uint32_t)>(User32("MapVirtualKeyA"))(' ', 0); }},
      {FailingCall::GetFocus, [&] { return reinterpret_cast<uint32_t(WINAPI*)()>(User32("GetFocus"))(); }},
      {FailingCall::GetActiveWindow, [&] { return reinterpret_cast<uint32_t(WINAPI*)()>(User32("GetActiveWindow"))(); }},
      {FailingCall::GetTopWindow,
       [&] { return reinterpret_cast<uint32_t(WINAPI*)(uint32_t)>(User32("GetTopWindow"))(form); }},
      {FailingCall::GetParent, [&] { return reinterpret_cast<uint32_t(WINAPI*)(uint32_t)>(User32("GetParent"))(field); }},
      {FailingCall::GetWindowLongA,
       [&] {
         return static_cast<uint32_t>(
             reinterpret_cast<int32_t(WINAPI*)(uint32_t, int32_t)>(User32("GetWindowLongA"))(form, host::desktop::GWL_USERDATA));
       }},
      {FailingCall::SetWindowLongA,
       [&] {
         return static_cast<uint32_t>(reinterpret_cast<int32_t(WINAPI*)(uint32_t, int32_t, int32_t)>(User32("SetWindowLongA"))(
             form, host::desktop::GWL_USERDATA, 78));
       },
       [&] { return desktop.UserData(form) == 77; }},
      {FailingCall::GetClassNameA,
       [&] {
         std::memset(name, 0x5A, sizeof name);
         return static_cast<uint32_t>(
             reinterpret_cast<int32_t(WINAPI*)(uint32_t, char*, int32_t)>(User32("GetClassNameA"))(field, name, sizeof name));
       },
       [&] { return name[0] == 0x5A && name[15] == 0x5A; }},
      {FailingCall::SendMessageA,
       [&] {
         return static_cast<uint32_t>(reinterpret_cast<int32_t(WINAPI*)(uint32_t, uint32_t, uint32_t, int32_t)>(
             User32("SendMessageA"))(client, host::desktop::WM_MDIGETACTIVE, 0, 0));
       }},
      {FailingCall::GetPropA,
       [&] { return reinterpret_cast<uint32_t(WINAPI*)(uint32_t, const char*)>(User32("GetPropA"))(field, "RBInstance"); }},
  };
  std::set<FailingCall> covered;
  for (const Case& c : cases) {
    const char* const callName = host::InfoOf(c.call).name;
    SCOPED_TRACE(callName);
    covered.insert(c.call);
    h.failures().Arm(c.call, 1);
    EXPECT_EQ(c.make(), 0u) << "answers " << host::InfoOf(c.call).answer;
    EXPECT_TRUE(h.failures().reached());
    if (c.untouched) {
      EXPECT_TRUE(c.untouched());
    }
    EXPECT_NE(c.make(), 0u) << "the next call works";
    if (c.untouched) {
      EXPECT_FALSE(c.untouched()) << "the next call does its work";
    }
    h.failures().Disarm();
  }
  // GetEventInstance answers "no handler", which is also what it answers normally for
  // an event nobody handles: it is checked through a plug-in (the campaign).
  EXPECT_EQ(covered.size(), static_cast<size_t>(FailingCall::Count) - 1) << "a call that can fail without a case";
  // The strings, objects and blocks the working calls made, and the hook installed.
  for (const auto& [p, e] : h.ledger().Live()) {
    if (e.kind == host::Ledger::Kind::String) h.UnlockString(static_cast<host::StringRec*>(const_cast<void*>(p)));
  }
  for (host::ObjectRec* o : h.LiveObjects()) h.UnlockObject(o);
  EXPECT_TRUE(h.Audit().empty());
}

// Freed regions are kept from reuse for a while, but not without bound: a process that
// allocates and frees large regions again and again does not run out of address space.
TEST(GuardedAllocTest, FreedRegionsDoNotExhaustTheAddressSpace) {
  constexpr size_t kLarge = size_t{64} << 20;
  for (int i = 0; i < 96; ++i) {  // 6 GiB in all, more than a 32-bit process can map
    uint8_t* p = host::GuardedAlloc(kLarge);
    p[0] = p[kLarge - 1] = 1;
    host::GuardedFree(p);
  }
}

}  // namespace
