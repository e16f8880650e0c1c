// The keyboard tracker against the scripted world, in what only that world can show:
// the records, sequence numbers and references the tracker keeps, calls Windows never
// makes, and the layout lookups it caches. The behaviours both worlds show are the
// keyboard scenarios (keyboard_scenarios.cpp, run here by tracker_world.cpp).
#include <gtest/gtest.h>

#include "inputtap/kernels/key_codes.h"
#include "tests/inputtap/fake_world.h"

namespace {

using fake::Object;
using fake::Window;
using fake::World;

constexpr uint32_t VK_A = 0x41, VK_B = 0x42, VK_S = 0x53, VK_CAPITAL = 0x14;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr int HC_NOREMOVE = 3;
constexpr uint32_t kDialogWindow = kStyleDialogFrame | 0x00800000;  // a captioned top-level window

class TrackerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& e : world.errors) ADD_FAILURE() << e;
  }

  // A form (dialog-framed host window, object found through FindWindow) holding a
  // control (child window, object found through its property); the control has focus.
  void MakeForm() {
    formObject = world.NewObject("form");
    buttonObject = world.NewObject("button");
    form = world.NewWindow("RBWindow", kDialogWindow);
    button = world.NewWindow("Button", kStyleChild, form);
    world.SetInstanceProperty(button, buttonObject);
    world.focus = button;
    world.findWindowAnswers[form] = formObject;
  }

  // Keeps a keystroke alive past its release, as user code holding it would.
  Object* Hold(KeystrokeData* k) {
    Object* o = World::Of(k);
    world.Lock(o);
    return o;
  }

  std::vector<std::string> EventKinds() const {
    std::vector<std::string> kinds;
    for (const fake::Event& e : world.events) kinds.push_back(e.kind);
    return kinds;
  }

  World world;
  Object* formObject = nullptr;
  Object* buttonObject = nullptr;
  Window* form = nullptr;
  Window* button = nullptr;
};

TEST_F(TrackerTest, SingleKeyPressAndRelease) {
  Object* manager = world.NewManager();
  EXPECT_EQ(world.Installed(kHookKeyboard), 1);
  world.nextHookResult = 7;
  EXPECT_EQ(FindFocusWindow(), nullptr);
  EXPECT_EQ(world.Press(VK_A), 7);  // no window: passed on
  KeystrokeData* k = world.Head();
  ASSERT_NE(k, nullptr);
  Object* held = Hold(k);
  EXPECT_EQ(k->keyCode, 0x0061);
  EXPECT_EQ(k->modifiers, 0);
  EXPECT_EQ(k->charCode, 'a');
  EXPECT_EQ(k->downSequence, 1);
  EXPECT_EQ(k->upSequence, 0);
  EXPECT_EQ(k->virtualKey, VK_A);
  EXPECT_EQ(world.Installed(kHookGetMessage), 1);
  EXPECT_EQ(world.Release(VK_A), 7);
  EXPECT_EQ(k->upSequence, 2);
  EXPECT_EQ(world.Head(), nullptr);
  EXPECT_EQ(world.Installed(kHookGetMessage), 0);
  EXPECT_EQ(world.Installed(kHookKeyboard), 1);  // the manager is still active
  EXPECT_EQ(held->refs, 1);                      // only ours is left
  world.Unlock(held);
  EXPECT_EQ(world.LiveKeystrokes(), 0);
  EXPECT_TRUE(world.events.empty());
  world.Unlock(manager);
  EXPECT_EQ(world.Installed(kHookKeyboard), 0);
}

TEST_F(TrackerTest, SpaceScanCodeIsLookedUpOnce) {
  Object* manager = world.NewManager();
  for (uint32_t vk : {VK_A, VK_B, VK_S}) {
    world.Press(vk);
    world.Release(vk);
  }
  EXPECT_EQ(world.mapToScanCodeCalls, 1);
  world.Unlock(manager);
}

// A lookup that fails is asked again at the next press, and meanwhile no space is
// translated with a scan code Windows did not give (the world fails ToAscii given one);
// the key's own character still comes out.
TEST_F(TrackerTest, SpaceScanCodeThatCannotBeLookedUpIsAskedAgain) {
  Object* manager = world.NewManager();
  world.failScanCodeLookups = 1;
  world.Press(VK_A);
  EXPECT_EQ(world.Head()->charCode, 'a');
  world.Release(VK_A);
  world.Press(VK_B);
  EXPECT_EQ(world.Head()->charCode, 'b');
  world.Release(VK_B);
  EXPECT_EQ(world.mapToScanCodeCalls, 2);
  world.Unlock(manager);
}

TEST_F(TrackerTest, UntrackedKeysAndNegativeCodesPassUntouched) {
  Object* manager = world.NewManager();
  world.nextHookResult = 5;
  EXPECT_EQ(world.Press(VK_CAPITAL), 5);
  EXPECT_EQ(world.Release(VK_CAPITAL), 5);
  EXPECT_EQ(KeyboardHookProc(-1, VK_A, 0), 5);
  EXPECT_EQ(world.callNextCount, 3);
  EXPECT_EQ(world.LiveKeystrokes(), 0);
  EXPECT_EQ(world.Installed(kHookGetMessage), 0);
  world.Unlock(manager);
}

TEST_F(TrackerTest, PressesSeenWithoutHcActionAreRecordedTwice) {
  MakeForm();
  world.answers = {{buttonObject, 1}};
  Object* manager = world.NewManager();
  EXPECT_EQ(world.Press(VK_A, HC_NOREMOVE), 1);  // a target exists: swallowed, nothing raised
  EXPECT_TRUE(world.events.empty());
  EXPECT_EQ(world.Press(VK_A), 1);  // the same press, now taken from the queue
  EXPECT_EQ(world.LiveKeystrokes(), 2);
  EXPECT_EQ(EventKinds(), std::vector<std::string>{"KeyDown"});
  EXPECT_EQ(world.Release(VK_A, HC_NOREMOVE), 1);  // only looked at: nothing changes
  EXPECT_EQ(world.LiveKeystrokes(), 2);
  EXPECT_EQ(world.Release(VK_A), 1);  // the newest goes, with its KeyUp
  EXPECT_EQ(EventKinds().back(), "KeyUp");
  ASSERT_NE(world.Head(), nullptr);
  world.Retrieve(WM_TIMER);  // the older one is released once the key is up
  EXPECT_EQ(world.Head(), nullptr);
  EXPECT_EQ(world.LiveKeystrokes(), 0);
  EXPECT_EQ(world.Installed(kHookGetMessage), 0);
  EXPECT_EQ(EventKinds().size(), 2u);
  world.Unlock(manager);
}

TEST_F(TrackerTest, MessageHookActsOnlyOnHcAction) {
  // A call with any other code (the thread's message retrieval never makes one) is
  // passed on and releases nothing, though the key is up.
  MakeForm();
  world.answers = {{buttonObject, 1}};
  Object* manager = world.NewManager();
  world.nextHookResult = 4;
  world.Press(VK_A);
  world.down.erase(VK_A);  // let go while another application had the focus
  EXPECT_EQ(world.Retrieve(WM_TIMER, kPeekRemove, HC_NOREMOVE), 4);
  EXPECT_EQ(world.LiveKeystrokes(), 1);
  EXPECT_EQ(EventKinds(), std::vector<std::string>{"KeyDown"});
  EXPECT_EQ(world.Retrieve(WM_TIMER), 4);
  EXPECT_EQ(EventKinds(), (std::vector<std::string>{"KeyDown", "KeyUp"}));
  EXPECT_EQ(world.LiveKeystrokes(), 0);
  world.Unlock(manager);
}

TEST_F(TrackerTest, OverlappingKeysKeepTheirPredecessorsAlive) {
  Object* manager = world.NewManager();
  world.Press(VK_A);
  KeystrokeData* a = world.Head();
  world.Press(VK_B);
  KeystrokeData* b = world.Head();
  EXPECT_EQ(b->previous, a);
  EXPECT_EQ(World::Of(a)->refs, 1);  // through b's previous
  EXPECT_EQ(World::Of(b)->refs, 1);  // through the list
  world.Release(VK_A);  // not the head: no reference moves
  EXPECT_EQ(world.Head(), b);
  EXPECT_EQ(b->nextHeld, nullptr);
  EXPECT_FALSE(World::Of(a)->destroyed);
  EXPECT_EQ(a->upSequence, 3);
  world.Release(VK_B);
  EXPECT_EQ(world.LiveKeystrokes(), 0);
  EXPECT_EQ(world.Installed(kHookGetMessage), 0);

  // The other order: releasing the head hands the list's reference to the next one.
  world.Press(VK_A);
  a = world.Head();
  world.Press(VK_B);
  world.Release(VK_B);
  EXPECT_EQ(world.Head(), a);
  EXPECT_EQ(World::Of(a)->refs, 1);
  EXPECT_EQ(world.LiveKeystrokes(), 1);
  world.Release(VK_A);
  EXPECT_EQ(world.LiveKeystrokes(), 0);
  world.Unlock(manager);
}

TEST_F(TrackerTest, EventNumbersRestartWithAnEmptyList) {
  Object* manager = world.NewManager();
  world.Press(VK_A);
  Object* a = Hold(world.Head());
  world.Release(VK_A);
  world.Press(VK_B);
  Object* b = Hold(world.Head());
  world.Release(VK_B);
  EXPECT_EQ(a->data.downSequence, 1);
  EXPECT_EQ(a->data.upSequence, 2);
  EXPECT_EQ(b->data.downSequence, 1);
  EXPECT_EQ(b->data.upSequence, 2);
  world.Unlock(a);
  world.Unlock(b);
  world.Unlock(manager);
}


}  // namespace
