// Key-code labels, checked for every 16-bit code against the test's own model.
#include <gtest/gtest.h>

#include <cstring>

#include "inputtap/kernels/key_codes.h"
#include "inputtap/kernels/key_label.h"
#include "tests/inputtap/label_expectation.h"

namespace {

std::string LabelOf(uint32_t code) {
  char out[kMaxKeyLabel + 8];
  std::memset(out, '#', sizeof out);
  const int n = KeyCodeLabelText(code, out);
  EXPECT_TRUE(n >= 0 && n <= kMaxKeyLabel) << code;
  for (size_t i = kMaxKeyLabel; i < sizeof out; ++i) EXPECT_EQ(out[i], '#') << "written past the buffer";
  return std::string(out, static_cast<size_t>(n));
}

TEST(KeyLabelTest, EveryCodeMatchesTheModel) {
  size_t longest = 0;
  int mismatches = 0;
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    const std::string got = LabelOf(code);
    longest = std::max(longest, got.size());
    if (got != label_expectation::Label(code) && ++mismatches <= 10) {
      ADD_FAILURE() << "code 0x" << std::hex << code << ": \"" << got << "\" instead of \""
                    << label_expectation::Label(code) << "\"";
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(longest, 31u);
}

TEST(KeyLabelTest, NamedExamples) {
  const struct {
    int32_t code;
    const char* label;
  } cases[] = {
      {0, ""},          {97, "A"},           {91, "["},          {4096, "Ctrl"},       {12288, "Ctrl+Shft"},
      {30720, "Cmd+Ctrl+Shft+Alt"},          {512, "Num"},       {4193, "Ctrl+A"},     {8289, "Shft+A"},
      {4607, "Ctrl+F1"},  {32, "Space"},     {4128, "Ctrl+Space"}, {560, "Num+0"},      {555, "Num++"},
      {466, "Enter"},   {473, "Enter"},      {256, "???"},       {485, "???"},         {65633, "A"},
      {-1, "Cmd+Ctrl+Shft+Alt+Num+F1"},      {233, "\xE9"},      {0x0400, ""},         {0x8061, "A"},
      {0x7BD5, "Cmd+Ctrl+Shft+Alt+Num+Backspace"},               {0x01E8, "F24"},      {0x01BF, "???"},
      {0x03D2, "Num+Enter"}, {0x007F, "\x7F"}, {0x00FF, "\xFF"}, {0x007A, "Z"},        {0x0060, "`"},
  };
  for (const auto& c : cases) EXPECT_EQ(LabelOf(static_cast<uint32_t>(c.code)), c.label) << c.code;
}

// Every tracked key labels as the table says it should with no modifiers.
TEST(KeyLabelTest, TrackedKeysLabelAsListed) {
  const struct {
    uint32_t vk;
    const char* label;
  } cases[] = {
      {0x08, "Backspace"}, {0x09, "Tab"},   {0x0C, "Clear"},  {0x0D, "Enter"},  {0x10, "Shft"},   {0x11, "Ctrl"},
      {0x12, "Alt"},       {0x13, "Pause"}, {0x1B, "Esc"},    {0x20, "Space"},  {0x21, "PgUp"},   {0x22, "PgDn"},
      {0x23, "End"},       {0x24, "Home"},  {0x25, "Left"},   {0x26, "Up"},     {0x27, "Right"},  {0x28, "Down"},
      {0x29, "Select"},    {0x2D, "Ins"},   {0x2E, "Del"},    {0x2F, "Help"},   {0x35, "5"},      {0x51, "Q"},
      {0x60, "Num+0"},     {0x69, "Num+9"}, {0x6A, "Num+*"},  {0x6B, "Num++"},  {0x6C, "Enter"},  {0x6D, "Num+-"},
      {0x6E, "Num+."},     {0x6F, "Num+/"}, {0x70, "F1"},     {0x74, "F5"},     {0x87, "F24"},    {0x92, "Num+="},
      {0xA6, "GoBack"},    {0xA7, "GoFwd"}, {0xA8, "Refresh"}, {0xA9, "Abort"}, {0xAA, "Search"},  {0xAB, "Fav"},
      {0xAC, "GoHome"},    {0xAD, "Mute"},  {0xAE, "VolDown"}, {0xAF, "VolUp"}, {0xB0, "GoNext"},  {0xB1, "GoPrev"},
      {0xB2, "Stop"},      {0xB3, "PlayPause"}, {0xFA, "Play"}, {0xFE, "Clear"},
  };
  for (const auto& c : cases) EXPECT_EQ(LabelOf(KeyCodeTable(c.vk)), c.label) << std::hex << c.vk;
}

TEST(KeyLabelTest, UntrackedAndLayoutKeys) {
  int tracked = 0;
  for (uint32_t vk = 0; vk < 256; ++vk) tracked += KeyCodeTable(vk) != 0;
  // 22 single keys, 10 digits, 26 letters, 17 keypad keys, 24 function keys, 14
  // browser/media keys, 13 layout keys, Play and OEM Clear.
  EXPECT_EQ(tracked, 22 + 10 + 26 + 17 + 24 + 14 + 13 + 2);
  for (uint32_t vk : {0x14u, 0x5Bu, 0x5Cu, 0x5Du, 0x90u, 0x91u, 0x2Cu, 0xA0u, 0xA1u, 0xA2u, 0xA3u, 0xA4u, 0xA5u}) {
    EXPECT_EQ(KeyCodeTable(vk), 0) << std::hex << vk;  // locks, Windows keys, Apps, sided modifiers
  }
  for (uint32_t vk : {0xBAu, 0xC0u, 0xDBu, 0xDFu, 0xE2u}) EXPECT_EQ(KeyCodeTable(vk), NamedKeyFlag);
  EXPECT_EQ(KeyCodeTable(0x141), KeyCodeTable(0x41));  // only the low byte of wParam counts
}

}  // namespace
