#include "host/desktop/us_layout.h"

#include <cstring>

namespace host::desktop {
namespace {

struct ScanEntry {
  uint8_t vk;
  uint8_t scan;
};

// Virtual keys and their scan codes; letters, digits and F1-F10 are added below.
constexpr ScanEntry kScanCodes[] = {
    {0x1B, 0x01}, {0xBD, 0x0C}, {0xBB, 0x0D}, {0x08, 0x0E}, {0x09, 0x0F}, {0xDB, 0x1A}, {0xDD, 0x1B},
    {0x0D, 0x1C}, {0x11, 0x1D}, {0xBA, 0x27}, {0xDE, 0x28}, {0xC0, 0x29}, {0x10, 0x2A}, {0xDC, 0x2B},
    {0xBC, 0x33}, {0xBE, 0x34}, {0xBF, 0x35}, {0x6A, 0x37}, {0x12, 0x38}, {0x20, 0x39}, {0x14, 0x3A},
    {0x90, 0x45}, {0x91, 0x46}, {0x67, 0x47}, {0x68, 0x48}, {0x69, 0x49}, {0x6D, 0x4A}, {0x64, 0x4B},
    {0x65, 0x4C}, {0x66, 0x4D}, {0x6B, 0x4E}, {0x61, 0x4F}, {0x62, 0x50}, {0x63, 0x51}, {0x60, 0x52},
    {0x6E, 0x53}, {0xE2, 0x56}, {0x7A, 0x57}, {0x7B, 0x58},
    // The navigation keys share the keypad's scan codes (as extended keys).
    {0x24, 0x47}, {0x26, 0x48}, {0x21, 0x49}, {0x25, 0x4B}, {0x0C, 0x4C}, {0x27, 0x4D}, {0x23, 0x4F},
    {0x28, 0x50}, {0x22, 0x51}, {0x2D, 0x52}, {0x2E, 0x53}, {0x6F, 0x35}, {0x13, 0x45},
    // The left and right modifier keys; the right Control and Alt are extended keys.
    {0xA0, 0x2A}, {0xA1, 0x36}, {0xA2, 0x1D}, {0xA3, 0x1D}, {0xA4, 0x38}, {0xA5, 0x38},
};

constexpr char kLetterRows[][11] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
constexpr uint8_t kLetterRowStart[] = {0x10, 0x1E, 0x2C};

// What a key types with no modifier, Shift, Control, and Control with Shift, as the US
// layout lists it; kNone where it types nothing. Alt alone changes nothing, Control
// with Alt types nothing (the layout has no AltGr). Caps Lock acts as Shift on the
// letters only.
constexpr uint16_t kNone = 0xFFFF;
enum Column { kPlain, kShift, kControl, kControlShift };

struct LayoutKey {
  uint8_t vk;
  uint16_t chars[4];
};

constexpr LayoutKey kLayout[] = {
    {0x03, {0x03, 0x03, 0x03, kNone}},         // Cancel (Control+Break)
    {0x08, {0x08, 0x08, 0x7F, kNone}},         // Backspace
    {0x09, {'\t', '\t', kNone, kNone}},        // Tab
    {0x0D, {'\r', '\r', '\n', kNone}},         // Enter
    {0x1B, {0x1B, 0x1B, 0x1B, kNone}},         // Esc
    {0x20, {' ', ' ', ' ', kNone}},            // Space
    {'0', {'0', ')', kNone, kNone}},           {'1', {'1', '!', kNone, kNone}},
    {'2', {'2', '@', kNone, 0x00}},            {'3', {'3', '#', kNone, kNone}},
    {'4', {'4', '$', kNone, kNone}},           {'5', {'5', '%', kNone, kNone}},
    {'6', {'6', '^', kNone, 0x1E}},            {'7', {'7', '&', kNone, kNone}},
    {'8', {'8', '*', kNone, kNone}},           {'9', {'9', '(', kNone, kNone}},
    // The keypad's digits type only without a modifier: with Shift or Control held the
    // keyboard sends the navigation key printed below the digit instead.
    {0x60, {'0', kNone, kNone, kNone}},        {0x61, {'1', kNone, kNone, kNone}},
    {0x62, {'2', kNone, kNone, kNone}},        {0x63, {'3', kNone, kNone, kNone}},
    {0x64, {'4', kNone, kNone, kNone}},        {0x65, {'5', kNone, kNone, kNone}},
    {0x66, {'6', kNone, kNone, kNone}},        {0x67, {'7', kNone, kNone, kNone}},
    {0x68, {'8', kNone, kNone, kNone}},        {0x69, {'9', kNone, kNone, kNone}},
    {0x6A, {'*', '*', kNone, kNone}},          {0x6B, {'+', '+', kNone, kNone}},
    {0x6D, {'-', '-', kNone, kNone}},          {0x6E, {'.', '.', kNone, kNone}},
    {0x6F, {'/', '/', kNone, kNone}},
    {0xBA, {';', ':', kNone, kNone}},          {0xBB, {'=', '+', kNone, kNone}},
    {0xBC, {',', '<', kNone, kNone}},          {0xBD, {'-', '_', kNone, 0x1F}},
    {0xBE, {'.', '>', kNone, kNone}},          {0xBF, {'/', '?', kNone, kNone}},
    {0xC0, {'`', '~', kNone, kNone}},          {0xDB, {'[', '{', 0x1B, kNone}},
    {0xDC, {'\\', '|', 0x1C, kNone}},          {0xDD, {']', '}', 0x1D, kNone}},
    {0xDE, {'\'', '"', kNone, kNone}},         {0xE2, {'\\', '|', 0x1C, kNone}},
};

const LayoutKey* FindKey(uint32_t vk) {
  for (const LayoutKey& k : kLayout) {
    if (k.vk == vk) return &k;
  }
  return nullptr;
}

// The accented form of a vowel under the grave accent, 0 if it has none.
uint8_t WithGrave(uint16_t c) {
  switch (c) {
    case 'a': return 0xE0;
    case 'e': return 0xE8;
    case 'i': return 0xEC;
    case 'o': return 0xF2;
    case 'u': return 0xF9;
    case 'A': return 0xC0;
    case 'E': return 0xC8;
    case 'I': return 0xCC;
    case 'O': return 0xD2;
    case 'U': return 0xD9;
    default: return 0;
  }
}

// What a key types in a column, kNone if nothing (dead key aside). A letter types its
// control character with Control, Shift or not.
uint16_t CharacterOf(uint32_t vk, Column column, bool capsLock) {
  if (vk >= 'A' && vk <= 'Z') {
    if (column >= kControl) return static_cast<uint16_t>(vk - 'A' + 1);
    return static_cast<uint16_t>((column == kShift) != capsLock ? vk : vk + 32);
  }
  const LayoutKey* k = FindKey(vk);
  return k ? k->chars[column] : kNone;
}

}  // namespace

uint32_t ScanCodeOf(uint32_t vk) {
  if (vk >= '0' && vk <= '9') return vk == '0' ? 0x0B : 0x02 + (vk - '1');
  for (int row = 0; row < 3; ++row) {
    const char* p = std::strchr(kLetterRows[row], static_cast<int>(vk));
    if (vk >= 'A' && vk <= 'Z' && p) return kLetterRowStart[row] + static_cast<uint32_t>(p - kLetterRows[row]);
  }
  if (vk >= 0x70 && vk <= 0x79) return 0x3B + (vk - 0x70);  // F1-F10
  for (const ScanEntry& e : kScanCodes) {
    if (e.vk == vk) return e.scan;
  }
  return 0;
}

uint32_t VirtualKeyOfScanCode(uint32_t scan) {
  for (uint32_t vk = 1; vk < 256; ++vk) {
    // The keypad digits answer for the scan codes they share with the navigation keys.
    if (ScanCodeOf(vk) == scan && !(IsExtendedKey(vk) && scan >= 0x47 && scan <= 0x53)) return vk;
  }
  return 0;
}

bool IsExtendedKey(uint32_t vk) {
  switch (vk) {
    case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26: case 0x27: case 0x28:
    case 0x2D: case 0x2E: case 0x6F: case 0xA3: case 0xA5:
      return true;
    default:
      return false;
  }
}

uint32_t CharOfVirtualKey(uint32_t vk) {
  if (vk == 0xC0) return 0x80000000u | kDeadGrave;
  if (vk >= 'A' && vk <= 'Z') return vk;
  const uint16_t c = CharacterOf(vk, kPlain, false);
  return c == kNone ? 0 : c;
}

int TranslateKey(uint32_t vk, const uint8_t state[256], uint16_t out[2], uint8_t& pendingDead) {
  const bool shift = state[0x10] & 0x80, control = state[0x11] & 0x80, alt = state[0x12] & 0x80;
  const bool caps = state[0x14] & 0x01;
  vk &= 0xFF;
  if (control && alt) return 0;
  const Column column = control ? (shift ? kControlShift : kControl) : (shift ? kShift : kPlain);
  if (vk == 0xC0 && column == kPlain) {  // the dead grave accent
    out[0] = kDeadGrave;
    if (pendingDead != 0) {
      pendingDead = 0;
      out[1] = kDeadGrave;
      return 2;
    }
    pendingDead = kDeadGrave;
    return -1;
  }
  const uint16_t c = CharacterOf(vk, column, caps);
  if (c == kNone) return 0;  // a pending accent waits for a key that types something
  if (pendingDead != 0) {
    const uint8_t accent = pendingDead;
    pendingDead = 0;
    if (c == ' ') {
      out[0] = accent;
      return 1;
    }
    if (uint8_t combined = WithGrave(c)) {
      out[0] = combined;
      return 1;
    }
    out[0] = accent;
    out[1] = c;
    return 2;
  }
  out[0] = c;
  return 1;
}

uint32_t KeypadVirtualKey(int digit, bool numLock) {
  static constexpr uint8_t kNavigation[10] = {0x2D, 0x23, 0x28, 0x22, 0x25, 0x0C, 0x27, 0x24, 0x26, 0x21};
  if (digit < 0 || digit > 9) return 0;
  return numLock ? 0x60 + static_cast<uint32_t>(digit) : kNavigation[digit];
}

}  // namespace host::desktop
