// plughost's command line:
//   plughost [--list | --markdown] DLL... [-e STATEMENT]... [-f FILE]...
//   plughost --batch FILE
//   plughost --processor
// The DLLs are loaded in command-line order, then the listing or reference pages are
// written, then the statements run in command-line order (-f - reads standard input).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace plughost {

// Exit statuses. A ledger complaint outranks statement errors: 3 whenever the host's
// ledger complained, else 1 if any DLL, file or statement failed, else 0.
constexpr int kStatusStatementErrors = 1;
constexpr int kStatusBadCommandLine = 2;
constexpr int kStatusLedgerComplained = 3;

int RunCommandLine(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace plughost
