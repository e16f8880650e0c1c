// plughost: loads plug-in DLLs into the stand-in host, lists what they add to the
// language and runs statements against them (see command_line.h).
#include <iostream>

#include "tools/plughost/command_line.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return plughost::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout, std::cerr);
}
