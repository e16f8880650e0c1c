#include "tools/plughost/key_names.h"

#include <cstdio>

namespace plughost {
namespace {

struct NamedKey {
  const char* name;
  uint8_t vk;
};

// Named keys other than letters, digits, F1-F24 and Num0-Num9, which are built from
// their names. Where two names share a key, the first is the one shown.
constexpr NamedKey kNamedKeys[] = {
    {"Backspace", 0x08}, {"Tab", 0x09},    {"Clear", 0x0C},    {"Enter", 0x0D},     {"Shift", 0x10},
    {"Ctrl", 0x11},      {"Control", 0x11}, {"Alt", 0x12},     {"Pause", 0x13},     {"CapsLock", 0x14},
    {"Esc", 0x1B},       {"Escape", 0x1B}, {"Space", 0x20},    {"PgUp", 0x21},      {"PgDn", 0x22},
    {"End", 0x23},       {"Home", 0x24},   {"Left", 0x25},     {"Up", 0x26},        {"Right", 0x27},
    {"Down", 0x28},      {"Ins", 0x2D},    {"Insert", 0x2D},   {"Del", 0x2E},       {"Delete", 0x2E},
    {"Help", 0x2F},      {"Num*", 0x6A},   {"Num+", 0x6B},     {"Num-", 0x6D},      {"Num.", 0x6E},
    {"Num/", 0x6F},      {"NumLock", 0x90}, {"ScrollLock", 0x91}, {"LShift", 0xA0}, {"RShift", 0xA1},
    {"LCtrl", 0xA2},     {"RCtrl", 0xA3},  {"LAlt", 0xA4},     {"RAlt", 0xA5},      {";", 0xBA},
    {"=", 0xBB},         {",", 0xBC},      {"-", 0xBD},        {".", 0xBE},         {"/", 0xBF},
    {"`", 0xC0},         {"[", 0xDB},      {"\\", 0xDC},       {"]", 0xDD},         {"'", 0xDE},
};

// Punctuation of a US keyboard: the unshifted and shifted character of each key.
struct PunctuationKey {
  uint8_t vk;
  char normal, shifted;
};
constexpr PunctuationKey kPunctuation[] = {
    {0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'},  {0xBE, '.', '>'}, {0xBF, '/', '?'},
    {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'},
};
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameText(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return i == a.size() && b[i] == 0;
}

// The number after `prefix` in `name` (any case), within [low, high]; -1 if none.
int NumberAfter(const std::string& name, const char* prefix, int low, int high) {
  size_t n = 0;
  while (prefix[n]) {
    if (n >= name.size() || Upper(name[n]) != Upper(prefix[n])) return -1;
    ++n;
  }
  if (n == name.size() || name.size() - n > 2) return -1;
  int v = 0;
  for (size_t i = n; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    v = v * 10 + (name[i] - '0');
  }
  if (name.size() - n == 2 && name[n] == '0') return -1;
  return v >= low && v <= high ? v : -1;
}

}  // namespace

bool VirtualKeyOfName(const std::string& name, uint32_t& vk) {
  if (name.size() == 1) {
    const char c = Upper(name[0]);
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      vk = static_cast<uint8_t>(c);
      return true;
    }
  }
  if (const int f = NumberAfter(name, "F", 1, 24); f > 0) {
    vk = 0x70 + static_cast<uint32_t>(f - 1);
    return true;
  }
  if (const int d = NumberAfter(name, "Num", 0, 9); d >= 0) {
    vk = kKeypadDigit + static_cast<uint32_t>(d);
    return true;
  }
  for (const NamedKey& k : kNamedKeys) {
    if (SameText(name, k.name)) {
      vk = k.vk;
      return true;
    }
  }
  return false;
}

std::string NameOfVirtualKey(uint32_t vk) {
  if (vk >= kKeypadDigit && vk <= kKeypadDigit + 9) return "Num" + std::to_string(vk - kKeypadDigit);
  vk &= 0xFF;
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk));
  if (vk >= 0x70 && vk <= 0x87) return "F" + std::to_string(vk - 0x70 + 1);
  if (vk >= 0x60 && vk <= 0x69) return "Num" + std::to_string(vk - 0x60);
  for (const NamedKey& k : kNamedKeys) {
    if (k.vk == vk) return k.name;
  }
  char text[8];
  std::snprintf(text, sizeof text, "&h%02X", vk);
  return text;
}

bool KeysOfText(const std::string& text, std::vector<TypedKey>& keys, char& untypable) {
  keys.clear();
  for (char c : text) {
    TypedKey k{0, false};
    if (c >= 'a' && c <= 'z') {
      k.vk = static_cast<uint8_t>(Upper(c));
    } else if (c >= 'A' && c <= 'Z') {
      k = {static_cast<uint8_t>(c), true};
    } else if (c >= '0' && c <= '9') {
      k.vk = static_cast<uint8_t>(c);
    } else if (c == ' ') {
      k.vk = 0x20;
    } else if (c == '\t') {
      k.vk = 0x09;
    } else if (c == '\n') {
      k.vk = 0x0D;
    } else {
      for (int d = 0; d < 10 && k.vk == 0; ++d) {
        if (kShiftedDigits[d] == c) k = {static_cast<uint32_t>('0' + d), true};
      }
      for (const PunctuationKey& p : kPunctuation) {
        if (k.vk != 0) break;
        if (p.normal == c) k = {p.vk, false};
        if (p.shifted == c) k = {p.vk, true};
      }
    }
    if (k.vk == 0) {
      untypable = c;
      return false;
    }
    keys.push_back(k);
  }
  return true;
}

}  // namespace plughost
