// What a key-code label should be, worked out in the test's own way: the names are
// looked up by the code's low byte (as they are listed for users), and the label is
// the modifier words and the key joined with "+".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace label_expectation {

inline const std::map<uint8_t, std::string>& NamesByLowByte() {
  static const std::map<uint8_t, std::string> names = [] {
    std::map<uint8_t, std::string> m = {
        {0xE1, "Home"},  {0xE0, "End"},     {0xDF, "PgUp"},      {0xDE, "PgDn"},    {0xDD, "Left"},
        {0xDC, "Right"}, {0xDB, "Up"},      {0xDA, "Down"},      {0xD9, "Enter"},   {0xD8, "Esc"},
        {0xD7, "Ins"},   {0xD6, "Del"},     {0xD5, "Backspace"}, {0xD4, "Tab"},     {0xD3, "Clear"},
        {0xD2, "Enter"}, {0xD1, "Play"},    {0xD0, "Pause"},     {0xCF, "PlayPause"}, {0xCE, "Stop"},
        {0xCD, "Help"},  {0xCC, "Fav"},     {0xCB, "Search"},    {0xCA, "Select"},  {0xC9, "GoHome"},
        {0xC8, "GoBack"}, {0xC7, "GoFwd"},  {0xC6, "GoNext"},    {0xC5, "GoPrev"},  {0xC4, "Refresh"},
        {0xC3, "Abort"}, {0xC2, "Mute"},    {0xC1, "VolDown"},   {0xC0, "VolUp"},
    };
    for (int n = 1; n <= 24; ++n) m[static_cast<uint8_t>(0x100 - n)] = "F" + std::to_string(n);
    return m;
  }();
  return names;
}

inline std::string Label(uint32_t keycode) {
  const uint32_t c = keycode & 0xFFFF;
  std::vector<std::string> words;
  const std::pair<uint32_t, const char*> modifiers[] = {
      {0x0800, "Cmd"}, {0x1000, "Ctrl"}, {0x2000, "Shft"}, {0x4000, "Alt"}, {0x0200, "Num"}};
  for (const auto& [bit, word] : modifiers) {
    if (c & bit) words.push_back(word);
  }
  const uint8_t low = static_cast<uint8_t>(c);
  if (c & 0x100) {
    auto it = NamesByLowByte().find(low);
    words.push_back(it == NamesByLowByte().end() ? "???" : it->second);
  } else if (low == ' ') {
    words.push_back("Space");
  } else if (low != 0) {
    words.push_back(std::string(1, static_cast<char>(low >= 'a' && low <= 'z' ? low - 32 : low)));
  }
  std::string label;
  for (size_t i = 0; i < words.size(); ++i) label += (i ? "+" : "") + words[i];
  return label;
}

}  // namespace label_expectation
