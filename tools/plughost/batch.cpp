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
      sessions.push_back({line.substr(9), {}, {}});
    } else if (sessions.empty()) {
      if (line.empty()) continue;
      err << "plughost: " << file << ":" << number << ": \"#session NAME\" expected first\n";
      return kStatusBadCommandLine;
    } else if (StartsWith(line, "#dll ")) {
      sessions.back().dlls.push_back(line.substr(5));
    } else {
      sessions.back().script += line + "\n";
    }
  }
  for (const BatchSession& b : sessions) {
    std::ostringstream sessionOut, sessionErr;
    int status = 0;
    {
      Session session(sessionOut, sessionErr);
      for (const std::string& dll : b.dlls) session.Load(dll);
      std::istringstream script(b.script);
      session.RunLines(script);
      session.Finish();
      status = session.complained() ? kStatusLedgerComplained : session.failed() ? kStatusStatementErrors : 0;
    }
    out << "#session " << b.name << "\n" << sessionOut.str() << "#stderr\n" << sessionErr.str() << "#status " << status
        << "\n";
    out.flush();
  }
  return 0;
}

}  // namespace plughost
