#include "inputtap/kernels/key_label.h"

#include "inputtap/kernels/key_codes.h"

namespace {

struct Prefix {
  uint16_t bit;
  char text[6];
};

constexpr Prefix kPrefixes[] = {
    {CommandFlag, "Cmd+"}, {ControlFlag, "Ctrl+"}, {ShiftFlag, "Shft+"}, {OptionFlag, "Alt+"}, {KeypadFlag, "Num+"},
};

// Names of the named keys by index (255 minus the code's low byte). Indexes past the
// end of this array, and the empty entries, have no name. The Return key (low byte
// 0xD2, index 45) is labelled apart: it shares the name of index 38.
constexpr const char* kKeyNames[64] = {
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",  // 0-11
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24",  // 12-23
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 24-29
    "Home", "End", "PgUp", "PgDn", "Left", "Right", "Up", "Down",  // 30-37
    "Enter", "Esc", "Ins", "Del", "Backspace", "Tab", "Clear", nullptr,  // 38-45
    "Play", "Pause", "PlayPause", "Stop", "Help", "Fav", "Search", "Select",  // 46-53
    "GoHome", "GoBack", "GoFwd", "GoNext", "GoPrev", "Refresh", "Abort", "Mute",  // 54-61
    "VolDown", "VolUp",  // 62-63
};

constexpr int kEnterIndex = 38;

int Append(char* out, int length, const char* text) {
  while (*text) out[length++] = *text++;
  return length;
}

}  // namespace

int KeyCodeLabelText(uint32_t keyCode, char out[kMaxKeyLabel]) {
  const uint32_t c = keyCode & 0xFFFF;
  int length = 0;
  for (const Prefix& p : kPrefixes) {
    if (c & p.bit) length = Append(out, length, p.text);
  }
  if ((c & 0x1FF) == 0x1D2) return Append(out, length, kKeyNames[kEnterIndex]);
  if (c & NamedKeyFlag) {
    const uint32_t index = 255 - (c & 0xFF);
    const char* name = index < 64 ? kKeyNames[index] : nullptr;
    return Append(out, length, name ? name : "???");
  }
  const uint8_t ch = static_cast<uint8_t>(c);
  if (ch == 0x20) return Append(out, length, "Space");
  if (ch != 0) {
    out[length++] = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    return length;
  }
  // Modifiers only: drop the "+" of the last prefix.
  return length > 0 ? length - 1 : 0;
}
