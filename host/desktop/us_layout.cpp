#include "host/desktop/us_layout.h"

#include <cstring>

namespace host::desktop {
namespace {

struct ScanEntry {
  uint8_t vk;
  uint8_t scan;
};

// Virtual keys and their scan codes; letters and digits are added below.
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
};

constexpr char kLetterRows[][11] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
constexpr uint8_t kLetterRowStart[] = {0x10, 0x1E, 0x2C};

struct Punctuation {
  uint8_t vk;
  char normal;
  char shifted;
  uint8_t control;  // the control character with Control held, 0 for none
};

constexpr Punctuation kPunctuation[] = {
    {0xBA, ';', ':', 0},    {0xBB, '=', '+', 0},    {0xBC, ',', '<', 0},    {0xBD, '-', '_', 0},
    {0xBE, '.', '>', 0},    {0xBF, '/', '?', 0},    {0xC0, '`', '~', 0},    {0xDB, '[', '{', 0x1B},
    {0xDC, '\\', '|', 0x1C}, {0xDD, ']', '}', 0x1D}, {0xDE, '\'', '"', 0},  {0xE2, '\\', '|', 0x1C},
};

constexpr char kShiftedDigits[] = ")!@#$%^&*(";

const Punctuation* FindPunctuation(uint32_t vk) {
  for (const Punctuation& p : kPunctuation) {
    if (p.vk == vk) return &p;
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

// The character a key gives with the given modifiers, 0 if none (dead key aside).
uint16_t CharacterOf(uint32_t vk, bool shift, bool caps, bool control) {
  if (vk >= 'A' && vk <= 'Z') {
    if (control) return static_cast<uint16_t>(vk - 'A' + 1);
    return static_cast<uint16_t>(shift != caps ? vk : vk + 32);
  }
  if (vk >= '0' && vk <= '9') {
    if (control) return 0;
    return static_cast<uint16_t>(shift ? kShiftedDigits[vk - '0'] : vk);
  }
  if (vk >= 0x60 && vk <= 0x69) return static_cast<uint16_t>('0' + vk - 0x60);
  switch (vk) {
    case 0x20: return ' ';
    case 0x0D: return control ? '\n' : '\r';
    case 0x08: return control ? 0x7F : 0x08;
    case 0x09: return control ? 0 : '\t';
    case 0x1B: return 0x1B;
    case 0x6A: return '*';
    case 0x6B: return '+';
    case 0x6D: return '-';
    case 0x6E: return '.';
    case 0x6F: return '/';
    default: break;
  }
  if (const Punctuation* p = FindPunctuation(vk)) {
    if (control) return p->control;
    return static_cast<uint8_t>(shift ? p->shifted : p->normal);
  }
  return 0;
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
    case 0x2D: case 0x2E: case 0x6F:
      return true;
    default:
      return false;
  }
}

uint32_t CharOfVirtualKey(uint32_t vk) {
  if (vk == 0xC0) return 0x80000000u | kDeadGrave;
  if (vk >= 'A' && vk <= 'Z') return vk;
  return CharacterOf(vk, false, false, false);
}

int TranslateKey(uint32_t vk, const uint8_t state[256], uint16_t out[2], uint8_t& pendingDead) {
  const bool shift = state[0x10] & 0x80, control = state[0x11] & 0x80, alt = state[0x12] & 0x80;
  const bool caps = state[0x14] & 0x01;
  vk &= 0xFF;
  if (control && alt) return 0;
  if (vk == 0xC0 && !shift && !control) {  // the dead grave accent
    out[0] = kDeadGrave;
    if (pendingDead != 0) {
      pendingDead = 0;
      out[1] = kDeadGrave;
      return 2;
    }
    pendingDead = kDeadGrave;
    return -1;
  }
  const uint16_t c = CharacterOf(vk, shift, caps, control);
  if (c == 0) return 0;  // a pending accent waits for a key that gives a character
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
