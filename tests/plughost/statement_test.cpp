// The statement language of plughost, run in-process against plugin.dll, frame_probe
// and plughost_probe (overloads, Doubles, Booleans, setters, a class with properties,
// exceptions, nil results, a method that reads any address). Each case is a short
// script and the exact output it must print; every case also must leave the host's
// ledger clean (nothing on the error stream).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/host.h"
#include "tests/plughost/run_statements.h"
#include "tools/plughost/builtins.h"
#include "tools/plughost/value_text.h"

using plughost_test::Output;
using plughost_test::RunCommand;
using plughost_test::RunScript;
using plughost_test::TestDll;

namespace {

struct Case {
  const char* script;    // statements, one per line
  const char* expected;  // everything printed, one line per output
};

std::vector<std::string> AllDlls() {
  return {host::DistDll("plugin"), TestDll("plughost_probe"), TestDll("frame_probe")};
}

void RunTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const Output r = RunScript(AllDlls(), c.script);
    const std::string expected = c.expected;
    if (expected.empty() || expected.back() == '\n') {
      EXPECT_EQ(r.out, expected);
    } else {
      // The last line varies (a guard page's address): compare up to there.
      EXPECT_EQ(r.out.substr(0, expected.size()), expected);
      EXPECT_EQ(std::count(r.out.begin() + static_cast<long>(std::min(expected.size(), r.out.size())), r.out.end(), '\n'), 1)
          << r.out;
    }
    EXPECT_EQ(r.err, "") << "the host's ledger complained";
    EXPECT_EQ(r.failed, std::string(c.expected).find("error: ") != std::string::npos);
  }
}

TEST(PlughostStatements, Literals) {
  RunTable({
      {"5", "5\n"},
      {"-5", "-5\n"},
      {"- 5", "-5\n"},
      {"--5", "5\n"},
      {"2147483647", "2147483647\n"},
      {"-2147483648", "-2147483648\n"},
      {"&hFF", "255\n"},
      {"&hff", "255\n"},
      {"0xFF", "255\n"},
      {"0X00000000ff", "255\n"},
      {"&hFFFFFFFF", "-1\n"},
      {"0x80000000", "-2147483648\n"},
      {"-&h1", "-1\n"},
      {"-0x80000000", "-2147483648\n"},
      {"1.5", "1.5\n"},
      {"-2e3", "-2000.0\n"},
      {"2E-3", "0.002\n"},
      {"3.0", "3.0\n"},
      {"1e20", "1e+20\n"},
      {"1e+21", "1e+21\n"},
      {"0.1", "0.1\n"},
      {"0.30000000000000004", "0.30000000000000004\n"},
      {"1.7976931348623157e308", "1.7976931348623157e+308\n"},
      {"5e-324", "5e-324\n"},
      {"1e-400", "0.0\n"},
      {"-0.0", "-0.0\n"},
      {"True", "True\n"},
      {"false", "False\n"},
      {"NIL", "nil\n"},
      {"\"\"", "\"\"\n"},
      {"\"plain text ~!\"", "\"plain text ~!\"\n"},
      {"\"a\\x41\\\\\\\"b\"", "\"aA\\x5c\\x22b\"\n"},
      {"\"\\x00\\xFF\\x7f\\x20\\x1f\"", "\"\\x00\\xff\\x7f \\x1f\"\n"},
      {"\"tab\there\"", "\"tab\\x09here\"\n"},
      {"\"caf\xc3\xa9\"", "\"caf\\xc3\\xa9\"\n"},
      {"\"it's\" ' a comment after a statement", "\"it's\"\n"},
      {"(((7)))", "7\n"},
  });
}

TEST(PlughostStatements, IntegerArithmeticWrapsAt32Bits) {
  RunTable({
      {"1 + 2 - 4", "-1\n"},
      {"&h7FFFFFFF + 1", "-2147483648\n"},
      {"-2147483648 - 1", "2147483647\n"},
      {"-(-2147483648)", "-2147483648\n"},
      {"&hFFFFFFF0 + 16", "0\n"},
      {"1 - (2 - 3)", "2\n"},
      {"x = 40\nX + 2\nx - -x", "42\n80\n"},
      {"-(1.5)", "-1.5\n"},
      {"1.5 + 1", "error: '+' takes two Integers, not Double and Integer\n"},
      {"\"a\" + \"b\"", "error: '+' takes two Integers, not String and String\n"},
      {"-True", "error: '-' negates an Integer or a Double, not Boolean\n"},
  });
}

TEST(PlughostStatements, BadLiteralsAndSyntax) {
  RunTable({
      {"2147483648", "error: bad literal 2147483648: out of the Integer range\n"},
      {"-2147483649", "error: bad literal 2147483649: out of the Integer range\n"},
      {"&h100000000", "error: bad literal &h100000000: more than 32 bits\n"},
      {"0x", "error: bad literal 0x: hex digits expected\n"},
      {"&h", "error: bad literal &h: hex digits expected\n"},
      {"&o17", "error: bad literal &o17: '&' starts &h hex\n"},
      {"0x1G", "error: bad literal 0x1G\n"},
      {"12abc", "error: bad literal 12abc\n"},
      {"1e", "error: bad literal 1e: exponent digits expected\n"},
      {"1.5e+", "error: bad literal 1.5e: exponent digits expected\n"},
      {"1e999", "error: bad literal 1e999: out of the Double range\n"},
      {"\"abc", "error: bad literal: string without its closing '\"'\n"},
      {"\"a\\n\"", "error: bad literal: unknown escape \\n (only \\xNN, \\\\ and \\\" exist)\n"},
      {"\"\\x4\"", "error: bad literal: \\x takes two hex digits\n"},
      {"\"\\", "error: bad literal: string without its closing '\"'\n"},
      {"@", "error: unexpected character '@'\n"},
      {"\x01", "error: unexpected character \\x01\n"},
      {"\"\\\x01\"", "error: bad literal: unknown escape \\\\x01 (only \\xNN, \\\\ and \\\" exist)\n"},
      {"1 2", "error: a number where the statement should end\n"},
      {"(1", "error: expected ')', found the end of the statement\n"},
      {"Kind(1,", "error: expected a value, found the end of the statement\n"},
      {"Kind(1 2)", "error: expected ',' or ')', found a number\n"},
      {".Value", "error: expected a value, found '.'\n"},
      {"x =", "error: expected a value, found the end of the statement\n"},
      {"= 5", "error: expected a value, found '='\n"},
      {"1 = 2", "error: only a variable, a method call or a property can be assigned\n"},
      {"x + 1 = 2", "error: only a variable, a method call or a property can be assigned\n"},
      {"x = 1 = 2", "error: '=' where the statement should end\n"},
      {"True = 1", "error: only a variable, a method call or a property can be assigned\n"},
      {"New", "error: expected a class name after New, found the end of the statement\n"},
      {"New 5", "error: expected a class name after New, found a number\n"},
      {"New nil", "error: expected a class name after New, found nil\n"},
      {"New Counter(1)", "error: expected ')' (New takes no arguments), found a number\n"},
      {"x = New Counter()\nx.Value", "100\n"},
      {"Kind(1).", "error: expected a member name after '.', found the end of the statement\n"},
      // A statement that fails to parse has no effect at all: Touch() does not run.
      {"Touch() + (\nTouches", "error: expected a value, found the end of the statement\n0\n"},
  });
}

TEST(PlughostStatements, NestingIsBounded) {
  // Parentheses, unary minus, operator chains and nested calls all count; a line can
  // be made arbitrarily deep, the runner's stack cannot.
  const int deep = 100000;
  const std::string cases[] = {
      std::string(deep, '(') + "1" + std::string(deep, ')'),
      std::string(deep, '-') + "1",
      "1" + [&] {
        std::string s;
        for (int i = 0; i < deep; ++i) s += "+1";
        return s;
      }(),
      [&] {
        std::string s;
        for (int i = 0; i < deep; ++i) s += "BitwiseNot(";
        return s + "1" + std::string(deep, ')');
      }(),
      "x" + [&] {
        std::string s;
        for (int i = 0; i < deep; ++i) s += ".Value";
        return s;
      }(),
  };
  for (const std::string& line : cases) {
    const Output r = RunScript(AllDlls(), line);
    EXPECT_EQ(r.out, "error: expression nested too deeply\n") << line.substr(0, 40);
  }
  // Well within the bound, the same shapes work.
  const Output r = RunScript(AllDlls(), std::string(30, '(') + "1" + std::string(30, ')') + "\n" +
                                            std::string(30, '-') + "1\n" + "1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1\n" +
                                            "BitwiseNot(BitwiseNot(BitwiseNot(BitwiseNot(5))))");
  EXPECT_EQ(r.out, "1\n1\n20\n5\n");
}

TEST(PlughostStatements, OverloadsByCountAndType) {
  RunTable({
      {"Kind(1)", "\"Integer\"\n"},
      {"Kind(&hFF)", "\"Integer\"\n"},
      {"Kind(1.5)", "\"Double\"\n"},
      {"Kind(-2e3)", "\"Double\"\n"},
      {"Kind(True)", "\"Boolean\"\n"},
      {"Kind(\"x\")", "\"String\"\n"},
      {"Kind(NewMemoryBlock(2))", "\"MemoryBlock\"\n"},
      {"Kind(1, 2)", "\"Integer, Integer\"\n"},
      {"Kind()", "\"none\"\n"},
      {"Kind", "\"none\"\n"},
      {"kind(1)", "\"Integer\"\n"},
      // nil fits String and object parameters; the first such form wins.
      {"Kind(nil)", "\"String\"\n"},
      // An Integer is taken where only a Double fits, and converted.
      {"Scale(3, 2)", "6.0\n"},
      {"Scale(1.5, -2e3)", "-3000.0\n"},
      {"Scale(0.1, 3)", "0.30000000000000004\n"},
      {"Negate(False)", "True\n"},
      {"Negate(True)", "False\n"},
      {"Kind(1, 2, 3)", "error: Kind takes 0, 1 or 2 arguments, not 3\n"},
      {"Kind(1.5, 2)", "error: no form of Kind takes (Double, Integer): Kind(x as Integer, y as Integer) as String\n"},
      {"Kind(New Counter)",
       "error: no form of Kind takes (Counter): Kind(x as Integer) as String; Kind(x as Double) as String; "
       "Kind(x as Boolean) as String; Kind(x as String) as String; Kind(x as MemoryBlock) as String\n"},
      {"Negate(1)", "error: no form of Negate takes (Integer): Negate(b as Boolean) as Boolean\n"},
      {"Scale(1)", "error: Scale takes 2 arguments, not 1\n"},
      {"BitVal()", "error: BitVal takes 1 argument, not 0\n"},
      {"BitwiseRotate(&h5678, 4, 8, 8)\nBitIsSet(-1, 32)", "25976\nFalse\n"},
  });
}

TEST(PlughostStatements, VariablesAndAssignmentForms) {
  RunTable({
      {"x = 5\nx\nX = x + 1\nx", "5\n6\n"},
      {"s = \"a\\x00b\"\ns\nt = s\nt", "\"a\\x00b\"\n\"a\\x00b\"\n"},
      {"n = nil\nn\nKind(n)", "nil\n\"String\"\n"},
      {"x = 1\nx = \"now a string\"\nx", "\"now a string\"\n"},
      // A global method's assignment form: the setter gets the arguments, then the value.
      {"Slot(1) = 7\nSlot(2) = -1\nSlot(1)\nSlot(2)\nSlot(0)", "7\n-1\n0\n"},
      {"i = 3\nSlot(i) = i + 10\nslot(3)", "13\n"},
      // A property with a setter, a read-only one, a method with an assignment form.
      {"c = New Counter\nc\nc.Value\nc.Value = 5\nc.value\nc.Label", "<Counter>\n100\n5\n\"counter\"\n"},
      {"c = New Counter\nc.Add(3)\nc.Add(-1)\nc.Value", "102\n"},
      {"c = New Counter\nc.Item(1) = 42\nc.Item(0) = 7\nc.Item(1)\nc.Item(0)\nc.Item(5)", "42\n7\n-1\n"},
      {"d = New Counter\nd.Value = d.Value + d.Item(0) + 1\nd.Value", "101\n"},
      // Members of an expression, not only of a variable.
      {"(New Counter).Value", "100\n"},
      {"New Counter.Value", "100\n"},
      {"p = New ProbeThing\np.Magic\np.Ping(3)\np.Pings", "5352222\n-1\n1\n"},
      // Members a plug-in added to a host class.
      {"m = NewMemoryBlock(3)\nm.At(1) = 255\nm.At(1)\nm.Length\nBlockBytes(m)\nm.Length = 1",
       "255\n3\n\"\\x00\\xff\\x00\"\nerror: MemoryBlock.Length is read-only\n"},
      // Errors of the assignment forms.
      {"Slot(1) = \"x\"", "error: the value assigned to Slot must be of type Integer, not String\n"},
      {"Slot(1) = 2.5", "error: the value assigned to Slot must be of type Integer, not Double\n"},
      {"Slot(1, 2) = 3", "error: Slot's assignment form takes 1 argument, not 2\n"},
      {"Slot(\"a\") = 3", "error: no form of Slot takes (String): Slot(index as Integer) as Integer\n"},
      {"BitVal(1) = 2", "error: BitVal has no assignment form\n"},
      {"Nope(1) = 2", "error: unknown method Nope\n"},
      {"Hex(\"a\") = \"b\"", "error: Hex has no assignment form\n"},
      {"Slot(1) = Touch()", "error: Touch has no value (a method without a result)\n"},
      {"c = New Counter\nc.Label = \"x\"", "error: Counter.Label is read-only\n"},
      {"c = New Counter\nc.Value = \"x\"", "error: the value assigned to Counter.Value must be of type Integer, not String\n"},
      {"c = New Counter\nc.Item(1) = \"x\"", "error: the value assigned to Counter.Item must be of type Integer, not String\n"},
      {"c = New Counter\nc.Add(1) = 3", "error: Counter.Add has no assignment form\n"},
      {"c = New Counter\nc.Nope = 3", "error: Counter has no property or method Nope\n"},
      {"c = nil\nc.Value = 3", "error: .Value on nil\n"},
      {"x = Touch()", "error: Touch has no value (a method without a result)\n"},
  });
}

TEST(PlughostStatements, RaisedExceptionsPrintOneLine) {
  RunTable({
      {"Slot(9)", "raised OutOfBoundsException\n"},
      {"Slot(-1) = 1", "raised OutOfBoundsException\n"},
      {"New Grumpy", "raised NilObjectException\n"},
      {"g = New Grumpy\ng", "raised NilObjectException\nerror: unknown name g (neither a variable nor a method)\n"},
      {"c = New Counter\nc.Value = -1\nc.Value", "raised OutOfBoundsException\n100\n"},
      {"ProbeRaise(0)", "raised OutOfBoundsException\n"},
      // The exception ends the statement: the outer call and the assignment never happen.
      {"x = Slot(9)\nx", "raised OutOfBoundsException\nerror: unknown name x (neither a variable nor a method)\n"},
      {"Slot(0) = Slot(9)\nSlot(0)", "raised OutOfBoundsException\n0\n"},
      {"Kind(Slot(9), Touch())\nTouches", "raised OutOfBoundsException\n0\n"},
  });
}

TEST(PlughostStatements, ErrorsAndTheStatementsAfterThem) {
  RunTable({
      {"Nope(1)\n1", "error: unknown method Nope\n1\n"},
      {"nope", "error: unknown name nope (neither a variable nor a method)\n"},
      {"x = 1\nx(2)", "error: x is a variable, not a method\n"},
      {"Touch()\nTouch\nTouches", "2\n"},
      {"Touch() + 1", "error: Touch has no value (a method without a result)\n"},
      {"Kind(Touch())", "error: Touch has no value (a method without a result)\n"},
      {"NilBlock()\nNilString\nNilBlock().Size", "nil\nnil\nerror: .Size on nil\n"},
      {"5.Value", "error: .Value on a value of type Integer\n"},
      {"\"s\".Length", "error: .Length on a value of type String\n"},
      {"New Nope", "error: unknown class Nope\n"},
      {"c = New Counter\nc.Nope", "error: Counter has no property or method Nope\n"},
      {"c = New Counter\nc.Nope(1)", "error: Counter has no method Nope\n"},
      {"c = New Counter\nc.Add()", "error: Counter.Add takes 1 argument, not 0\n"},
      {"c = New Counter\nc.Add(\"x\")", "error: no form of Counter.Add takes (String): Add(n as Integer)\n"},
      {"Join(\"a\", 3)", "error: no form of Join takes (String, Integer): Join(a as String, b as String) as String\n"},
      // A plug-in that faults on a bad address ends only its statement.
      {"ReadAt(0)\nReadAt(16)\nBitVal(3)",
       "error: ReadAt faulted: segmentation fault at address 0x00000000\n"
       "error: ReadAt faulted: segmentation fault at address 0x00000010\n8\n"},
      {"a = Alloc(4)\nPoke(a, \"\\x78\\x56\\x34\\x12\")\nReadAt(a)\nReadAt(a + 1)",
       "305419896\nerror: ReadAt faulted: segmentation fault at address 0x" /* the guard page */},
  });
}

// References as the host keeps them, seen through rtaccess.dll's counts: a variable is
// lent to a call (as an argument or as the object of a member) without a reference of
// its own, so every count of one string or object agrees; a temporary keeps the one
// reference it came with until its statement ends, so an address taken from it is
// still good for the rest of the statement. Nothing is left for the ledger.
TEST(PlughostStatements, VariablesAreLentAndTemporariesLastTheStatement) {
  const std::vector<std::string> dlls = {host::DistDll("rtaccess"), TestDll("plughost_probe")};
  const Case cases[] = {
      {"x = \"hello\"\nStringRefCount(x)\nAddrRefCount(StringToAddr(x))", "1\n1\n"},
      {"c = New Callback\nObjectRefCount(c)\nAddrRefCount(ObjectToAddr(c))", "1\n1\n"},
      {"c = New Callback\nd = c\nObjectRefCount(c)\nAddrRefCount(ObjectToAddr(d))", "2\n2\n"},
      {"c = New Callback\nLockObject(c)\nObjectRefCount(c)\nUnlockObject(c)\nObjectRefCount(c)", "2\n1\n"},
      {"x = \"a\"\nx = StringCopy(x)\nStringRefCount(x)", "1\n"},
      {"StringRefCount(\"abc\")\nObjectRefCount(New Callback)", "1\n1\n"},
      {"AddrRefCount(StringToAddr(\"abc\"))\nAddrRefCount(ObjectToAddr(New Callback))", "1\n1\n"},
      {"AddrRefCount(ObjectToAddr(New Callback)) + AddrRefCount(StringToAddr(StringCopy(\"abc\")))", "2\n"},
      // The object of a member call: a block made to hold its own header (size 4 at
      // its own address) reads its count from inside the call.
      {"b = AddrToPtr(0)\nMemWriteLong(ObjectToAddr(b) + 24, 4)\nMemWriteLong(ObjectToAddr(b) + 28, ObjectToAddr(b))\n"
       "b.At(0)",
       "1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const Output r = RunScript(dlls, c.script);
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(r.err, "") << "the host's ledger complained";
  }
}

TEST(PlughostStatements, FaultingDestructorEndsOnlyItsStatement) {
  // The instance is released when the statement is done with it, when a variable is
  // overwritten, during error handling, and at exit; each fault is one error line (or
  // a warning at exit), and the object it was destroying is reported as leaked.
  const Output r = RunScript(AllDlls(),
                             "New Fragile\nf = New Fragile\nf = 1\nf\nKind(New Fragile)\nkeep = New Fragile\nBitVal(2)");
  EXPECT_EQ(r.out,
            "error: a plug-in faulted: segmentation fault at address 0x00000000\n"
            "error: a plug-in faulted: segmentation fault at address 0x00000000\n"
            "1\n"
            "error: a plug-in faulted: segmentation fault at address 0x00000000\n"
            "4\n");
  EXPECT_EQ(r.err,
            "warning: a plug-in faulted while a variable was released: segmentation fault at address 0x00000000\n"
            "warning: host: leaked object Fragile with 0 reference(s)\n"
            "warning: host: leaked object Fragile with 0 reference(s)\n"
            "warning: host: leaked object Fragile with 0 reference(s)\n"
            "warning: host: leaked object Fragile with 0 reference(s)\n");
}

TEST(PlughostStatements, Builtins) {
  RunTable({
      {"a = Alloc(8)\nPeek(a, 8)\nPoke(a + 2, \"\\x01\\\"\\\\\")\nPeek(a, 8)\nHex(Peek(a, 8))\nPeek(a + 8, 0)",
       "\"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\"\n\"\\x00\\x00\\x01\\x22\\x5c\\x00\\x00\\x00\"\n"
       "\"000001225c000000\"\n\"\"\n"},
      {"Hex(\"\")\nHex(nil)\nHex(\"\\xAB\\x0f\")", "\"\"\n\"\"\n\"ab0f\"\n"},
      {"m = NewMemoryBlock(3)\nm\nBlockBytes(m)\nBlockBytes(NewMemoryBlock(0))", "<MemoryBlock>\n\"\\x00\\x00\\x00\"\n\"\"\n"},
      {"a = Alloc(4)\nPoke(a, \"wxyz\")\nBlockBytes(ProbeWrap(a + 1, 3))", "\"xyz\"\n"},
      {"NewSurface(3, 2, 24)", "<RGBSurface>\n"},
      // Memory that is not there is an error, not a crash.
      {"Poke(0, \"x\")\nPeek(16, 1)\n1",
       "error: Poke: segmentation fault at address 0x00000000\nerror: Peek: segmentation fault at address 0x00000010\n1\n"},
      {"a = Alloc(2)\nPoke(a + 1, \"xy\")", "error: Poke: segmentation fault at address 0x"},
      {"a = Alloc(2)\nPeek(a, 3)", "error: Peek: segmentation fault at address 0x"},
      {"BlockBytes(ProbeWrap(16, 4))", "error: BlockBytes: segmentation fault at address 0x00000010\n"},
      // Arguments are checked.
      {"Alloc(-1)", "error: Alloc: a size cannot be negative\n"},
      {"Alloc(&h7FFFFFFF)", "error: Alloc: more than 67108864 bytes\n"},
      {"Alloc(\"8\")", "error: Alloc: size must be an Integer, not String (Alloc(size as Integer) as Integer)\n"},
      {"Alloc(1, 2)", "error: Alloc takes 1 argument, not 2\n"},
      {"Alloc", "error: Alloc takes 1 argument, not 0\n"},
      {"Peek(16, -1)", "error: Peek: a count cannot be negative\n"},
      {"Peek(16, &h7FFFFFFF)", "error: Peek: more than 67108864 bytes\n"},
      // What the builtins allocate, strings included, counts towards one budget.
      {"a = Alloc(67108864)\nPoke(a + 67108863, \"z\")\n"
       "b = Peek(a, 67108864)\nb = Peek(a, 67108864)\nb = Peek(a, 67108864)\nb = Peek(a, 67108864)\n"
       "b = Peek(a, 67108864)\nb = Peek(a, 67108864)\nb = Peek(a, 67108864)\nb = Peek(a, 67108864)\n"
       "b = Peek(a, 67108864)\nb = Peek(a, 67108864)\nb = Peek(a, 67108864)\nb = Peek(a, 67108864)\n"
       "b = Peek(a, 67108864)\nb = Peek(a, 67108864)\nb = Peek(a, 67108864)\nb = Peek(a, 67108864)\n"
       "Peek(a + 67108863, 1)",
       "error: Peek: this session has allocated 1073741824 bytes already\n"
       "error: Peek: this session has allocated 1073741824 bytes already\n"},
      {"NewMemoryBlock(-5)", "error: NewMemoryBlock: a size cannot be negative\n"},
      {"NewSurface(1, 1, 0)", "error: NewSurface: depth must be 1 to 32 bits per pixel\n"},
      {"NewSurface(-1, 1, 32)", "error: NewSurface: width and height cannot be negative\n"},
      {"NewSurface(&h7FFFFFFF, 1, 32)", "error: NewSurface: rows of more than 67108864 bytes\n"},
      {"NewSurface(4096, 8192, 32)", "error: NewSurface: more than 67108864 bytes\n"},
      {"BlockBytes(nil)",
       "error: BlockBytes: block must be a MemoryBlock, not nil (BlockBytes(block as MemoryBlock) as String)\n"},
      {"BlockBytes(New Counter)",
       "error: BlockBytes: block must be a MemoryBlock, not Counter (BlockBytes(block as MemoryBlock) as String)\n"},
      {"Hex(1)", "error: Hex: bytes must be a String, not Integer (Hex(bytes as String) as String)\n"},
      {"SavePNG(NewSurface(2, 2, 16), \"x.png\")", "error: SavePNG: a surface of depth 16 has no R,G,B pixels to save\n"},
      {"SavePNG(NewSurface(0, 2, 32), \"x.png\")", "error: SavePNG: the surface has no pixels\n"},
      {"SavePNG(NewSurface(1, 1, 32), \"/nonexistent/x.png\")",
       "error: SavePNG: /nonexistent/x.png: cannot write the file\n"},
      {"SavePNG(nil, \"x.png\")",
       "error: SavePNG: surface must be a RGBSurface, not nil (SavePNG(surface as RGBSurface, path as String))\n"},
  });
}

TEST(PlughostStatements, EveryByteRoundTripsThroughAPlugin) {
  // All 256 bytes written as escapes go through the DLL and come back printed in the
  // canonical form: printable ASCII as is, everything else (and '"', '\\') as \xNN.
  std::string literal, canonical;
  for (int b = 0; b < 256; ++b) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02X", b);
    literal += escape;
    const bool plain = b >= 0x20 && b <= 0x7e && b != '"' && b != '\\';
    std::snprintf(escape, sizeof escape, "\\x%02x", b);
    canonical += plain ? std::string(1, static_cast<char>(b)) : std::string(escape);
  }
  const Output r = RunScript(AllDlls(), "s = ProbeEcho(\"" + literal + "\")\ns\nProbeLength(s)\nHex(s)\nProbeEcho(\"" +
                                            canonical + "\") = s");
  std::string hex;
  for (int b = 0; b < 256; ++b) hex += plughost::HexText(std::string(1, static_cast<char>(b)));
  EXPECT_EQ(r.out, "\"" + canonical + "\"\n256\n\"" + hex + "\"\nerror: ProbeEcho has no assignment form\n");
  // Printed text reads back as the same value.
  const Output again = RunScript(AllDlls(), "ProbeEcho(\"" + canonical + "\")");
  EXPECT_EQ(again.out, "\"" + canonical + "\"\n");
}

// A red and an orange pixel, R,G,B = ff 00 00 and 00 80 ff, at depth 24 and 32 (the
// fourth byte and the bytes that pad a row are not part of the picture): the same PNG,
// an 8-bit RGB image whose one row, unfiltered, is those six bytes.
TEST(PlughostBuiltins, SavePngWritesThePixelsAsRgb) {
  const std::string expectedHex =
      "89504e470d0a1a0a0000000d49484452000000020000000108020000007b40e8dd0000000f49444154785e63f8cfc0c0d0f01f00"
      "0800027fbfe19cf00000000049454e44ae426082";
  host::Host h;
  const auto desktop = plughost::MakeDesktopDriver();
  plughost::Builtins builtins(h, *desktop);
  for (const int32_t depth : {24, 32}) {
    SCOPED_TRACE(depth);
    host::Value v = builtins.Call("NewSurface", {host::Value::Int(2), host::Value::Int(1), host::Value::Int(depth)});
    auto* surface = reinterpret_cast<host::SurfaceRec*>(v.obj());
    const uint8_t pixels24[] = {0x00, 0x00, 0xff, 0xff, 0x80, 0x00, 0x5a, 0x5a};  // B,G,R B,G,R, padding
    const uint8_t pixels32[] = {0x00, 0x00, 0xff, 0x77, 0xff, 0x80, 0x00, 0x99};  // B,G,R,x B,G,R,x
    std::memcpy(surface->baseAddress, depth == 24 ? pixels24 : pixels32, 8);
    const std::string path = testing::TempDir() + "savepng_" + std::to_string(depth) + ".png";
    builtins.Call("SavePNG", {v, h.NewString(path)});
    std::ifstream file(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(plughost::HexText(written), expectedHex);
    std::remove(path.c_str());
  }
}

TEST(PlughostBuiltins, SurfaceRowsAreRoundedUpToFourBytes) {
  struct Shape {
    int32_t width, height, depth, rowBytes;
  };
  const Shape shapes[] = {{3, 2, 24, 12}, {4, 1, 24, 12}, {5, 1, 32, 20}, {1, 1, 1, 4}, {33, 1, 1, 8}, {32, 1, 1, 4},
                          {0, 3, 24, 0},  {7, 0, 16, 16}, {2, 2, 8, 4}};
  host::Host h;
  const auto desktop = plughost::MakeDesktopDriver();
  plughost::Builtins builtins(h, *desktop);
  for (const Shape& s : shapes) {
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << "x" << s.depth);
    host::Value v = builtins.Call("NewSurface", {host::Value::Int(s.width), host::Value::Int(s.height),
                                                 host::Value::Int(s.depth)});
    const auto* surface = reinterpret_cast<const host::SurfaceRec*>(v.obj());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width, s.width);
    EXPECT_EQ(surface->height, s.height);
    EXPECT_EQ(surface->depth, s.depth);
    EXPECT_EQ(surface->rowBytes, s.rowBytes);
    // Zeroed pixels, the last row ending at a guard page.
    const uint8_t* pixels = surface->baseAddress;
    EXPECT_EQ(std::count(pixels, pixels + s.rowBytes * s.height, 0), s.rowBytes * s.height);
  }
  EXPECT_EQ(h.Audit(), std::vector<std::string>{});  // each surface and its Picture were freed
}

TEST(PlughostListing, ClassesPropertiesMethodsEventsInRegistrationOrder) {
  const auto r = RunCommand({"--list", host::DistDll("plugin"), TestDll("plughost_probe")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string probe =
      "plughost_probe.dll: interface version 5\n"
      "plughost_probe.dll: method \"Kind(x as Integer) as String\"\n"
      "plughost_probe.dll: method \"Kind(x as Double) as String\"\n"
      "plughost_probe.dll: method \"Kind(x as Boolean) as String\"\n"
      "plughost_probe.dll: method \"Kind(x as String) as String\"\n"
      "plughost_probe.dll: method \"Kind(x as MemoryBlock) as String\"\n"
      "plughost_probe.dll: method \"Kind(x as Integer, y as Integer) as String\"\n"
      "plughost_probe.dll: method \"Kind() as String\"\n"
      "plughost_probe.dll: method \"Scale(x as Double, factor as Double) as Double\"\n"
      "plughost_probe.dll: method \"Negate(b as Boolean) as Boolean\"\n"
      "plughost_probe.dll: method \"Join(a as String, b as String) as String\"\n"
      "plughost_probe.dll: method \"Slot(index as Integer) as Integer\" [assignable]\n"
      "plughost_probe.dll: method \"Touch()\"\n"
      "plughost_probe.dll: method \"Touches() as Integer\"\n"
      "plughost_probe.dll: method \"NilBlock() as MemoryBlock\"\n"
      "plughost_probe.dll: method \"NilString() as String\"\n"
      "plughost_probe.dll: method \"ReadAt(address as Integer) as Integer\"\n"

      "plughost_probe.dll: class Counter\n"
      "plughost_probe.dll:   record version 5, data 12, constructor\n"
      "plughost_probe.dll:   property Value as Integer, flags 0 [assignable]\n"
      "plughost_probe.dll:   property Label as String, flags 0\n"
      "plughost_probe.dll:   method \"Add(n as Integer)\"\n"
      "plughost_probe.dll:   method \"Item(i as Integer) as Integer\" [assignable]\n"
      "plughost_probe.dll:   event \"Changed (value as Integer)\"\n"
      "plughost_probe.dll: class Grumpy\n"
      "plughost_probe.dll:   record version 5, data 4, constructor\n"
      "plughost_probe.dll: class Fragile\n"
      "plughost_probe.dll:   record version 5, data 4, destructor\n"
      "plughost_probe.dll: extension MemoryBlock\n"
      "plughost_probe.dll:   record version 5, data 0\n"
      "plughost_probe.dll:   property Length as Integer, flags 0\n"
      "plughost_probe.dll:   method \"At(offset as Integer) as Integer\" [assignable]\n";
  // plugin.dll first (command-line order), every line prefixed by its own DLL.
  const size_t split = r.out.find("plughost_probe.dll:");
  ASSERT_NE(split, std::string::npos);
  EXPECT_EQ(r.out.substr(split), probe);
  const std::string first = r.out.substr(0, split);
  EXPECT_EQ(first.rfind("plugin.dll: interface version 3\nplugin.dll: method \"ArithmeticShift(", 0), 0u) << first;
  std::istringstream lines(first);
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("plugin.dll: ", 0), 0u) << line;
}

TEST(PlughostListing, MarkdownPageOfAClass) {
  const auto r = RunCommand({"--markdown", TestDll("plughost_probe")});
  EXPECT_EQ(r.status, 0);
  const std::string& page = r.out;
  const char* const expected[] = {
      "# plughost_probe.dll\n",
      "Interface version: 5. Registers 16 global methods, 3 classes and 1 class extension.\n",
      "## Global methods\n\n| Method | Declaration | Assignable |\n|---|---|---|\n",
      "| `Slot` | `Slot(index as Integer) as Integer` | yes |\n",
      "| `Touch` | `Touch()` |  |\n",
      "## Class `Counter`\n\nA plug-in class with 12 bytes of instance data, a constructor and no destructor.\n",
      "### Properties\n\n| Property | Type | Assignable |\n|---|---|---|\n| `Value` | `Integer` | yes |\n"
      "| `Label` | `String` |  |\n",
      "### Methods\n\n| Method | Declaration | Assignable |\n|---|---|---|\n| `Add` | `Add(n as Integer)` |  |\n"
      "| `Item` | `Item(i as Integer) as Integer` | yes |\n",
      "### Events\n\n| Event | Declaration |\n|---|---|\n| `Changed` | `Changed (value as Integer)` |\n",
      "## Class `Grumpy`\n\nA plug-in class with 4 bytes of instance data, a constructor and no destructor.\n",
      "## Class `Fragile`\n\nA plug-in class with 4 bytes of instance data, no constructor and a destructor.\n",
      "## Extension of `MemoryBlock`\n\nMembers added to the host's class `MemoryBlock`.\n\n### Properties\n\n"
      "| Property | Type | Assignable |\n|---|---|---|\n| `Length` | `Integer` |  |\n\n### Methods\n\n"
      "| Method | Declaration | Assignable |\n|---|---|---|\n| `At` | `At(offset as Integer) as Integer` | yes |\n",
  };
  size_t at = 0;
  for (const char* part : expected) {
    const size_t found = page.find(part, at);
    EXPECT_NE(found, std::string::npos) << "missing or out of order:\n" << part << "\nin:\n" << page;
    if (found != std::string::npos) at = found;
  }
}

}  // namespace
