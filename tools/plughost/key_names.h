// The names by which plughost's statements press keys, and how it types text on a US
// keyboard. Names follow the labels of the keys ("A", "5", "F5", "Enter", "Esc",
// "Left", "Num5", ";"...) plus the modifiers "Shift", "Ctrl" and "Alt"; they ignore
// case. Every key has a Windows virtual-key code; a code without a name is written
// as &hNN.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plughost {

constexpr uint32_t kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;

// The names Num0 to Num9 stand for the keypad's digit keys, which send what Num Lock
// selects: VirtualKeyOfName gives kKeypadDigit + the digit for them.
constexpr uint32_t kKeypadDigit = 0x1000;

// The virtual key of a name (or kKeypadDigit + digit); false if the name is none of them.
bool VirtualKeyOfName(const std::string& name, uint32_t& vk);
// The name of a virtual key (or of a keypad digit key), or "&hNN".
std::string NameOfVirtualKey(uint32_t vk);

// One key stroke of typed text: the key, and whether Shift is held for it.
struct TypedKey {
  uint32_t vk;
  bool shift;
};
// The keys that type `text` on a US keyboard (letters, digits, punctuation, space,
// tab and newline as Enter); false and the first character it cannot type in
// `untypable` otherwise.
bool KeysOfText(const std::string& text, std::vector<TypedKey>& keys, char& untypable);

}  // namespace plughost
