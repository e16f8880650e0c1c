#include "tools/plughost/batch.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "tools/plughost/command_line.h"
#include "tools/plughost/session.h"

namespace plughost {
namespace {

struct BatchSession {
  std::string name;
  std::vector<std::string> dlls;
  host::FailureSwitch failure;
  std::string script;
};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

int RunBatch(const std::string& file, std::ostream& out, std::ostream& err) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err << "plughost: " << file << ": cannot read the file\n";
    return kStatusBadCommandLine;
  }
  std::vector<BatchSession> sessions;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (StartsWith(line, "#session ")) {
      sessions.push_back({line.substr(9), {}, {}, {}});
    } else if (sessions.empty()) {
      if (line.empty()) continue;
      err << "plughost: " << file << ":" << number << ": \"#session NAME\" expected first\n";
      return kStatusBadCommandLine;
    } else if (StartsWith(line, "#dll ")) {
      sessions.back().dlls.push_back(line.substr(5));
    } else if (StartsWith(line, "#fail ")) {
      std::string error;
      if (sessions.back().failure.armed() || !sessions.back().failure.Arm(line.substr(6), error)) {
        err << "plughost: " << file << ":" << number << ": "
            << (error.empty() ? "one \"#fail CALL:N\" per session" : error) << "\n";
        return kStatusBadCommandLine;
      }
    } else {
      sessions.back().script += line + "\n";
    }
  }
  for (const BatchSession& b : sessions) {
    std::ostringstream sessionOut, sessionErr;
    int status = 0;
    {
      Session session(sessionOut, sessionErr);
      session.host().failures() = b.failure;
      for (const std::string& dll : b.dlls) session.Load(dll);
      std::istringstream script(b.script);
      session.RunLines(script);
      session.Finish();
      if (b.failure.armed()) sessionErr << "plughost: " << FailureNote(session.host()) << "\n";
      status = session.complained() ? kStatusLedgerComplained : session.failed() ? kStatusStatementErrors : 0;
    }
    out << "#session " << b.name << "\n" << sessionOut.str() << "#stderr\n" << sessionErr.str() << "#status " << status
        << "\n";
    out.flush();
  }
  return 0;
}

}  // namespace plughost
