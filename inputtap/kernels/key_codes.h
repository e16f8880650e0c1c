// Key codes: 16-bit names for keys that do not depend on the keyboard layout.
//
//   bits 0-7  a character key's character (letters in lower case), or for a named key
//             its index in the key-name table stored inverted (index = 255 - low byte)
//   0x0100    the low byte is a name index, not a character
//   0x0200    the key is on the numeric keypad
//   0x0800 Command, 0x1000 Control, 0x2000 Shift, 0x4000 Option (the Alt key)
//
// KeyCodeTable turns a Windows virtual-key code into a key code. An entry of 0 marks a
// key that is not tracked; NamedKeyFlag alone (0x0100) stands for "the character the
// layout gives this key", looked up at the press. An entry with any bit of
// ModifierMask is a modifier key, held in the tracker's modifier state while down.
#pragma once

#include <cstdint>

constexpr uint16_t NamedKeyFlag = 0x0100;
constexpr uint16_t KeypadFlag = 0x0200;
constexpr uint16_t CommandFlag = 0x0800;
constexpr uint16_t ControlFlag = 0x1000;
constexpr uint16_t ShiftFlag = 0x2000;
constexpr uint16_t OptionFlag = 0x4000;
constexpr uint16_t ModifierMask = 0xFC00;

// The code of function key Fn (1..24): F1 is 0x01FF, F24 is 0x01E8.
constexpr uint16_t FunctionKeyCode(int n) { return static_cast<uint16_t>(0x0200 - n); }

namespace key_codes_detail {

struct Table {
  uint16_t code[256];
};

constexpr Table BuildKeyCodeTable() {
  Table t{};
  t.code[0x08] = 0x01D5;  // Backspace
  t.code[0x09] = 0x01D4;  // Tab
  t.code[0x0C] = 0x01D3;  // Clear
  t.code[0x0D] = 0x01D2;  // Enter (Return)
  t.code[0x10] = ShiftFlag;
  t.code[0x11] = ControlFlag;
  t.code[0x12] = OptionFlag;  // Alt
  t.code[0x13] = 0x01D0;      // Pause
  t.code[0x1B] = 0x01D8;      // Esc
  t.code[0x20] = 0x0020;      // Space
  t.code[0x21] = 0x01DF;      // PgUp
  t.code[0x22] = 0x01DE;      // PgDn
  t.code[0x23] = 0x01E0;      // End
  t.code[0x24] = 0x01E1;      // Home
  t.code[0x25] = 0x01DD;      // Left
  t.code[0x26] = 0x01DB;      // Up
  t.code[0x27] = 0x01DC;      // Right
  t.code[0x28] = 0x01DA;      // Down
  t.code[0x29] = 0x01CA;      // Select
  t.code[0x2D] = 0x01D7;      // Ins
  t.code[0x2E] = 0x01D6;      // Del
  t.code[0x2F] = 0x01CD;      // Help
  for (int d = 0; d <= 9; ++d) {
    t.code[0x30 + d] = static_cast<uint16_t>('0' + d);
    t.code[0x60 + d] = static_cast<uint16_t>(KeypadFlag | ('0' + d));
  }
  for (int l = 0; l < 26; ++l) t.code[0x41 + l] = static_cast<uint16_t>('a' + l);
  t.code[0x6A] = KeypadFlag | '*';
  t.code[0x6B] = KeypadFlag | '+';
  t.code[0x6C] = 0x01D2;  // the keypad separator reads as Enter
  t.code[0x6D] = KeypadFlag | '-';
  t.code[0x6E] = KeypadFlag | '.';
  t.code[0x6F] = KeypadFlag | '/';
  for (int n = 1; n <= 24; ++n) t.code[0x6F + n] = FunctionKeyCode(n);
  t.code[0x92] = KeypadFlag | '=';
  t.code[0xA6] = 0x01C8;  // GoBack
  t.code[0xA7] = 0x01C7;  // GoFwd
  t.code[0xA8] = 0x01C4;  // Refresh
  t.code[0xA9] = 0x01C3;  // Abort
  t.code[0xAA] = 0x01CB;  // Search
  t.code[0xAB] = 0x01CC;  // Fav
  t.code[0xAC] = 0x01C9;  // GoHome
  t.code[0xAD] = 0x01C2;  // Mute
  t.code[0xAE] = 0x01C1;  // VolDown
  t.code[0xAF] = 0x01C0;  // VolUp
  t.code[0xB0] = 0x01C6;  // GoNext
  t.code[0xB1] = 0x01C5;  // GoPrev
  t.code[0xB2] = 0x01CE;  // Stop
  t.code[0xB3] = 0x01CF;  // PlayPause
  // Punctuation keys: whatever character the layout puts on them.
  for (int vk = 0xBA; vk <= 0xC0; ++vk) t.code[vk] = NamedKeyFlag;
  for (int vk = 0xDB; vk <= 0xDF; ++vk) t.code[vk] = NamedKeyFlag;
  t.code[0xE2] = NamedKeyFlag;
  t.code[0xFA] = 0x01D1;  // Play
  t.code[0xFE] = 0x01D3;  // Clear
  return t;
}

}  // namespace key_codes_detail

inline constexpr key_codes_detail::Table kKeyCodeTable = key_codes_detail::BuildKeyCodeTable();

// The table code of a virtual key (only its low byte counts); 0 = not tracked.
constexpr uint16_t KeyCodeTable(uint32_t virtualKey) { return kKeyCodeTable.code[virtualKey & 0xFF]; }

static_assert(KeyCodeTable(0x41) == 0x0061 && KeyCodeTable(0x74) == 0x01FB && KeyCodeTable(0x65) == 0x0235);
static_assert(KeyCodeTable(0x87) == 0x01E8 && KeyCodeTable(0x14) == 0);
