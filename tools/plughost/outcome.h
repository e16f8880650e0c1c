// How a statement can stop short, besides running to the end: with an error of its
// own (an unknown method, a wrong argument, a fault...), printed as "error: reason",
// or because the plug-in raised an exception, printed as "raised ClassName".
#pragma once

#include <stdexcept>
#include <string>

namespace plughost {

struct StatementError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PluginRaised {
  std::string className;
};

}  // namespace plughost
