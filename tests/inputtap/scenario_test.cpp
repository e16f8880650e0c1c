// inputtap.dll in the stand-in host, in what only the simulated desktop can show: a
// host without "GetEventInstance", and hooks that belong to one thread. The behaviours
// both worlds show are the keyboard scenarios (keyboard_scenarios.cpp, run here by
// desktop_world.cpp).
#include "tests/inputtap/desktop_fixture.h"

namespace inputtap_test {
namespace {

TEST_F(InputTapTest, ManagerStaysInertWithoutGetEventInstance) {
  host.SetEntryMode("GetEventInstance", host::EntryMode::Missing);
  MakeForm();
  Value manager = NewManager();
  EXPECT_EQ(desktop.HookCount(dt::WH_KEYBOARD), 0);
  Tap(VK_A);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(Received(control, dt::WM_KEYDOWN, VK_A), 1);
}

TEST_F(InputTapTest, HooksBelongToTheThreadThatMadeTheManager) {
  MakeForm();
  Value manager = NewManager();
  EXPECT_EQ(desktop.HookCount(dt::WH_KEYBOARD, dt::kMainThread), 1);
  Press(VK_A);
  EXPECT_EQ(desktop.HookCount(dt::WH_GETMESSAGE, dt::kMainThread), 1);
  Release(VK_A);
  // Keys typed into another application's window never reach our hooks.
  const dt::Hwnd other = desktop.CreateWindow("OtherApp", kFormStyle, 0, dt::kOtherThread);
  desktop.SetFocus(other);
  seen.clear();
  desktop.Press(VK_A);
  desktop.Release(VK_A);
  EXPECT_EQ(desktop.Pump(dt::kOtherThread), 2u);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(Received(other, dt::WM_KEYDOWN, VK_A), 1);
}

}  // namespace
}  // namespace inputtap_test
