// plughost: loads plug-in DLLs into the stand-in host, lists what they add to the
// language and runs statements against them (see command_line.h).
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "tools/plughost/command_line.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  // Lines end in "\n" on every platform, and a fault outside the runner's guards ends
  // the program instead of opening a dialog.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
#endif
  std::ios::sync_with_stdio(false);
  return plughost::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout, std::cerr);
}
