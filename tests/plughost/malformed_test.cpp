// No input line can crash plughost. A few hundred malformed lines (every prefix of
// valid statements, valid statements with one token replaced or one byte changed,
// and lines of random bytes) run in one session; each one prints at most one line,
// and the session still works afterwards.
#include <gtest/gtest.h>

#include <random>

#include "host/host.h"
#include "tests/plughost/run_statements.h"

using plughost_test::Output;
using plughost_test::RunScript;
using plughost_test::TestDll;

namespace {

const char* const kValid[] = {
    "BitwiseRotate(&h5678, 4, 8, 8)",
    "c = New Counter",
    "c.Item(1) = c.Value + -2147483648",
    "Slot(0) = Slot(1) - 0x7FFFFFFF",
    "Kind(Scale(1.5e-3, -2), \"a\\x41\\\\\\\"\")",
    "Poke(Alloc(4) + 1, \"xyz\")",
    "BlockBytes(ProbeWrap(Alloc(8), 8))",
    "(New Counter).Label",
    "Hex(Peek(Alloc(2), 2))",
};

// Tokens and bytes that, put in the wrong place, make a statement wrong in every way
// the language knows: bad literals, stray operators, wrong types and counts, members
// of non-objects, setters that do not exist, memory that is not there.
const char* const kIntruders[] = {
    "(", ")", ",", ".", "=", "+", "-", "&h", "0x", "&hFFFFFFFFF", "2147483648", "1e999", "\"", "\"\\q\"",
    "\\x", "nil", "True", "New", "New Nope", "Touch()", "ReadAt(0)", "Peek(0, 4)", "Poke(16, \"a\")",
    "Alloc(-1)", "NewSurface(1, 1, 99)", "@", "'", "\x01", "\xff", "nil.Value", "5.Value", "Kind(1,2,3)",
    "Slot(99)", "New Grumpy", "BitVal", "Nope", "c.Nope", "x", "1.5", "\"s\"",
};

std::vector<std::string> Tokens(const std::string& line) {
  // Good enough to replace one token: split at blanks and punctuation, keep both.
  std::vector<std::string> out;
  std::string cur;
  for (char c : line) {
    if (c == ' ' || c == '(' || c == ')' || c == ',' || c == '.' || c == '=' || c == '+') {
      if (!cur.empty()) out.push_back(cur);
      out.push_back(std::string(1, c));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

TEST(PlughostMalformed, NoLineCrashesTheRunner) {
  std::vector<std::string> lines;
  for (const std::string valid : kValid) {
    for (size_t n = 1; n < valid.size(); ++n) lines.push_back(valid.substr(0, n));
  }
  std::mt19937 rng(1234);
  for (const std::string valid : kValid) {
    const std::vector<std::string> tokens = Tokens(valid);
    for (int k = 0; k < 12; ++k) {
      std::string line;
      const size_t replaced = rng() % tokens.size();
      for (size_t i = 0; i < tokens.size(); ++i) {
        line += i == replaced ? kIntruders[rng() % std::size(kIntruders)] : tokens[i];
      }
      lines.push_back(line);
      std::string flipped = valid;
      flipped[rng() % flipped.size()] = static_cast<char>(rng() % 256);
      lines.push_back(flipped);
    }
  }
  for (int k = 0; k < 60; ++k) {
    std::string junk(1 + rng() % 40, ' ');
    for (char& c : junk) c = static_cast<char>(rng() % 256);
    lines.push_back(junk);
  }
  ASSERT_GE(lines.size(), 300u);

  std::string script;
  for (std::string line : lines) {
    for (char& c : line) c = c == '\n' || c == '\r' ? ' ' : c;  // one statement per line
    script += line + "\n";
  }
  script += "BitwiseRotate(&h5678, 4, 8, 8)\n";
  const Output r = RunScript({host::DistDll("plugin"), TestDll("plughost_probe"), TestDll("frame_probe")}, script);
  EXPECT_TRUE(r.failed);
  // At most one output line per statement, each a value, a raised exception or an error.
  size_t count = 0;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);) ++count;
  EXPECT_LE(count, lines.size() + 1);
  EXPECT_GE(count, lines.size() / 2) << "most malformed lines must say why";
  // The session survived: the last statement ran.
  ASSERT_GE(r.out.size(), 6u);
  EXPECT_EQ(r.out.substr(r.out.size() - 6), "25976\n");
}

}  // namespace
