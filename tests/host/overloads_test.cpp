// The host's rule of which form of a name a call uses, which the plug-ins' methods and
// the runner's builtins both go by: the first form that takes the arguments as they
// are, else the first that takes them with a call's conversions (an Integer for a
// Double, nil for a String or an object); the argument count must match.
#include <gtest/gtest.h>

#include "host/host.h"

using host::Value;

namespace {

struct Case {
  const char* what;
  std::vector<const char*> forms;
  std::vector<Value> (*args)(host::Host& h);
  int expected;  // the form used, -1 for none
};

const Case kCases[] = {
    {"exact Integer before the conversion, whatever the order",
     {"F(x as Double)", "F(x as Integer)"},
     [](host::Host&) { return std::vector<Value>{Value::Int(1)}; },
     1},
    {"an Integer converts to Double when no form takes it as it is",
     {"F(x as String)", "F(x as Double)"},
     [](host::Host&) { return std::vector<Value>{Value::Int(1)}; },
     1},
    {"a Double never converts to Integer",
     {"F(x as Integer)"},
     [](host::Host&) { return std::vector<Value>{Value::Dbl(1.5)}; },
     -1},
    {"the argument count picks among forms",
     {"F(a as Integer)", "F(a as Integer, b as Integer)"},
     [](host::Host&) { return std::vector<Value>{Value::Int(1), Value::Int(2)}; },
     1},
    {"no form with that many parameters",
     {"F(a as Integer)"},
     [](host::Host&) { return std::vector<Value>{}; },
     -1},
    {"nil is a String",
     {"F(x as Integer)", "F(s as String)"},
     [](host::Host&) { return std::vector<Value>{Value::Nil()}; },
     1},
    {"nil is an object of any class",
     {"F(b as MemoryBlock)"},
     [](host::Host&) { return std::vector<Value>{Value::Nil()}; },
     0},
    {"an object fits its own class and Object, not another class",
     {"F(s as RGBSurface)", "F(o as Object)"},
     [](host::Host& h) { return std::vector<Value>{h.NewMemoryBlock(4)}; },
     1},
    {"a Boolean is not an Integer",
     {"F(x as Integer)"},
     [](host::Host&) { return std::vector<Value>{Value::Bool(true)}; },
     -1},
};

TEST(OverloadsTest, TheFormACallUses) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    host::Host h;
    std::vector<host::Declaration> declarations(c.forms.size());
    std::vector<const host::Declaration*> forms;
    for (size_t i = 0; i < c.forms.size(); ++i) {
      std::string error;
      ASSERT_TRUE(host::ParseDeclaration(c.forms[i], declarations[i], error)) << error;
      forms.push_back(&declarations[i]);
    }
    EXPECT_EQ(h.FittingForm(forms, c.args(h)), c.expected);
  }
}

}  // namespace
