// plughost's command line:
//   plughost [--list | --markdown] DLL... [-e STATEMENT]... [-f FILE]...
// The DLLs are loaded in command-line order, then the listing or reference pages are
// written, then the statements run in command-line order (-f - reads standard input).
// Exit status: 0, 1 if any DLL, file or statement failed, 2 for a bad command line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace plughost {

int RunCommandLine(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace plughost
