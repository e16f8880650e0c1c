// inputtap.dll asks Windows for exactly the calls its tracker and manager make.
#include <gtest/gtest.h>

#include <set>

#include "host/pe_file.h"

namespace {

TEST(InputTapImportsTest, OnlyTheKeyboardAndWindowCalls) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(pe::ReadFile(std::string(PLUG_DIST_DIR) + "/inputtap.dll", bytes));
  pe::Image image;
  std::string error;
  ASSERT_TRUE(pe::Parse(bytes, image, error)) << error;
  std::set<std::string> user32, kernel32, other;
  for (const pe::Import& im : image.imports) {
    std::string dll = im.dll;
    for (char& c : dll) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (dll == "msvcrt.dll") continue;  // C library helpers the compiler may call
    (dll == "user32.dll" ? user32 : dll == "kernel32.dll" ? kernel32 : other).insert(dll + "!" + im.name);
  }
  std::set<std::string> expected;
  for (const char* name : {"SetWindowsHookExA", "UnhookWindowsHookEx", "CallNextHookEx", "GetKeyState",
                           "GetKeyboardState", "ToAscii", "MapVirtualKeyA", "GetFocus", "GetActiveWindow",
                           "GetTopWindow", "GetParent", "GetWindowLongA", "SetWindowLongA", "GetClassNameA",
                           "SendMessageA", "GetPropA"}) {
    expected.insert(std::string("user32.dll!") + name);
  }
  EXPECT_EQ(user32, expected);
  EXPECT_EQ(kernel32, std::set<std::string>{"kernel32.dll!GetCurrentThreadId"});
  EXPECT_TRUE(other.empty()) << *other.begin();
}

}  // namespace
