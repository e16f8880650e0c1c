#include "tools/plughost/command_line.h"

#include <fstream>
#include <istream>
#include <ostream>

#include "common/cpu_features.h"
#include "tools/plughost/batch.h"
#include "tools/plughost/listing.h"
#include "tools/plughost/processor.h"
#include "tools/plughost/session.h"

namespace plughost {
namespace {

constexpr const char kUsage[] =
    "usage: plughost [--list | --markdown] [--fail CALL:N[+]] DLL... [-e STATEMENT]... [-f FILE]...\n"
    "       plughost --batch FILE\n"
    "       plughost --processor\n"
    "  --list        one line per registered method, class, extension and member\n"
    "  --markdown    a reference page per DLL\n"
    "  -e STATEMENT  run a statement and print its value\n"
    "  -f FILE       run every line of FILE as a statement ('-': standard input)\n"
    "  --fail CALL:N the N-th call of CALL fails as it does when the host or Windows cannot\n"
    "                serve it (CALL:N+ that call and every later one); CALL is a host entry or\n"
    "                user32 function that can fail, or any (counting all such calls); a note\n"
    "                on standard error says which failed\n"
    "  --batch FILE  run each session of FILE afresh (\"#session NAME\", \"#dll PATH\" lines, statements)\n"
    "  --processor   this processor's features and the path each DLL's kernels take on it\n"
    "exit status: 0; 1 if a DLL, file or statement failed; 2 for a bad command line;\n"
    "  3 if the host's ledger complained (a use after free, a leak...)\n";

struct Source {
  bool file = false;
  std::string text;  // the statement, or the file name
};

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  bool list = false, markdown = false, options = true;
  host::FailureSwitch failure;
  std::vector<std::string> dlls;
  std::vector<Source> sources;
  if (!args.empty() && args[0] == "--batch") {
    if (args.size() != 2) {
      err << "plughost: --batch takes one file and nothing else\n" << kUsage;
      return kStatusBadCommandLine;
    }
    return RunBatch(args[1], out, err);
  }
  if (!args.empty() && args[0] == "--processor") {
    if (args.size() != 1) {
      err << "plughost: --processor takes nothing else\n" << kUsage;
      return kStatusBadCommandLine;
    }
    WriteProcessorReport(out, DetectedCpuFeatures(), ProcessorBrand());
    return 0;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && (a == "-e" || a == "-f")) {
      if (i + 1 == args.size()) {
        err << "plughost: " << a << " needs an argument\n" << kUsage;
        return kStatusBadCommandLine;
      }
      sources.push_back({a == "-f", args[++i]});
    } else if (options && a == "--fail") {
      std::string error;
      if (i + 1 == args.size() || failure.armed() || !failure.Arm(args[i + 1], error)) {
        err << "plughost: --fail " << (i + 1 == args.size() ? "needs CALL:N"
                                       : failure.armed() ? "may be given once"
                                                         : error) << "\n" << kUsage;
        return kStatusBadCommandLine;
      }
      ++i;
    } else if (options && a == "--list") {
      list = true;
    } else if (options && a == "--markdown") {
      markdown = true;
    } else if (options && (a == "-h" || a == "--help")) {
      out << kUsage;
      return 0;
    } else if (options && a == "--") {
      options = false;
    } else if (options && a.size() > 1 && a[0] == '-') {
      err << "plughost: unknown option " << a << "\n" << kUsage;
      return kStatusBadCommandLine;
    } else {
      dlls.push_back(a);
    }
  }
  if (list && markdown) {
    err << "plughost: --list and --markdown exclude each other\n" << kUsage;
    return kStatusBadCommandLine;
  }

  Session session(out, err);
  session.host().failures() = failure;
  for (const std::string& dll : dlls) session.Load(dll);
  for (size_t i = 0; i < session.files().size(); ++i) {
    if (list) WriteListing(out, session.host(), session.files()[i]);
    if (markdown) {
      if (i > 0) out << "\n";
      WriteMarkdown(out, session.host(), session.files()[i]);
    }
  }
  out.flush();
  for (const Source& s : sources) {
    if (!s.file) {
      session.Run(s.text);
    } else if (s.text == "-") {
      session.RunLines(in);
    } else {
      std::ifstream file(s.text, std::ios::binary);
      if (!file) {
        session.Error(s.text + ": cannot read the file");
        continue;
      }
      session.RunLines(file);
    }
  }
  session.Finish();
  if (failure.armed()) err << "plughost: " << FailureNote(session.host()) << "\n";
  // A complaint of the ledger is a fault of a plug-in (or of what the statements did
  // with references) and outranks statement errors.
  if (session.complained()) return kStatusLedgerComplained;
  return session.failed() ? kStatusStatementErrors : 0;
}

}  // namespace plughost
