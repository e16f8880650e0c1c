// Keystroke objects made by user code, and key labels through the DLL.
#include "tests/inputtap/desktop_fixture.h"
#include "tests/inputtap/label_expectation.h"

namespace inputtap_test {
namespace {

TEST_F(InputTapTest, KeystrokeMadeByUserCodeIsEmpty) {
  Value k = host.New("Keystroke");
  EXPECT_EQ(host.Get(k, "Count").AsInt(), 1);
  EXPECT_EQ(host.Get(k, "KeyCode").AsInt(), 0);
  EXPECT_EQ(host.Get(k, "CharCode").AsInt(), 0);
  EXPECT_EQ(host.Get(k, "Label").Text(), "");
  EXPECT_FALSE(host.Get(k, "Label").IsNil());
  EXPECT_TRUE(host.Get(k, "Char").IsNil());
  EXPECT_FALSE(host.Get(k, "StillDown").AsBool());
  EXPECT_TRUE(host.Get(k, "NoModifiers").AsBool());
  for (const char* p : {"CommandKey", "ControlKey", "OptionKey", "ShiftKey", "OnlyCommandKey", "OnlyControlKey",
                        "OnlyOptionKey", "OnlyShiftKey"}) {
    EXPECT_FALSE(host.Get(k, p).AsBool()) << p;
  }
  for (int32_t i : {-1, 0, 1}) EXPECT_TRUE(host.CallMethod(k, "Key", {Int(i)}).IsNil()) << i;
}

TEST_F(InputTapTest, ModifierPropertiesOfKeystrokes) {
  struct Case {
    std::vector<uint32_t> held;
    std::vector<std::string> trueOnes;
  };
  const Case cases[] = {
      {{}, {"NoModifiers"}},
      {{dt::VK_SHIFT}, {"ShiftKey", "OnlyShiftKey"}},
      {{dt::VK_CONTROL}, {"ControlKey", "OnlyControlKey"}},
      {{dt::VK_MENU}, {"OptionKey", "OnlyOptionKey"}},
      {{dt::VK_CONTROL, dt::VK_SHIFT}, {"ControlKey", "ShiftKey"}},
      {{dt::VK_MENU, dt::VK_SHIFT, dt::VK_CONTROL}, {"ControlKey", "OptionKey", "ShiftKey"}},
  };
  const char* const all[] = {"CommandKey", "ControlKey", "OptionKey", "ShiftKey", "OnlyCommandKey",
                             "OnlyControlKey", "OnlyOptionKey", "OnlyShiftKey", "NoModifiers"};
  MakeForm();
  Value manager = NewManager();
  std::vector<std::string> trueOnes;
  during = [&](const Seen& s) {
    if (s.event != "KeyDown" || s.target != controlObject.obj() || s.keyCode % 256 != 'a') return;
    const Value key = Value::BorrowObject(host, s.key);
    for (const char* p : all) {
      if (host.Get(key, p).AsBool()) trueOnes.push_back(p);
    }
  };
  for (const Case& c : cases) {
    trueOnes.clear();
    for (uint32_t vk : c.held) Press(vk);
    Tap(VK_A);
    for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) Release(*it);
    EXPECT_EQ(trueOnes, c.trueOnes);
  }
}

TEST_F(InputTapTest, KeyCodeLabelThroughTheDll) {
  // The first two 512-code pages, every modifier combination alone and with a few
  // keys, and a spread of codes above 16 bits.
  std::vector<int32_t> codes;
  for (int32_t c = 0; c < 1024; ++c) codes.push_back(c);
  for (int32_t m = 0; m < 256; ++m) {
    for (int32_t key : {0x00, 0x61, 0x1FF, 0x1D2, 0x1D9, 0x120, 0x30}) codes.push_back((m << 8) | key);
  }
  for (int32_t c : {-1, 65633, 0x7BD5, 0x12345678, INT32_MIN, 0x7FFF0020}) codes.push_back(c);
  for (int32_t c : codes) {
    const Value label = host.Call("KeyCodeLabel", {Int(c)});
    ASSERT_EQ(label.kind(), Value::Kind::String);
    const std::string expected = label_expectation::Label(static_cast<uint32_t>(c));
    ASSERT_EQ(label.Text(), expected) << "code " << c;
    EXPECT_LE(label.Text().size(), 31u);
  }
}

}  // namespace
}  // namespace inputtap_test
