// One plughost run: a stand-in host with the DLLs loaded in command-line order, the
// variables that statements keep, and the statements themselves.
//
// Every statement writes at most one line to `out`: its value, "raised ClassName"
// when a plug-in raised an exception while it ran, or "error: reason". Complaints of
// the host's ledger (a reference dropped twice, a leak at exit...) go to `err` as
// "warning: " lines; they say something about a plug-in, not about the statement.
//
// References follow the host: a variable passed to a call (as an argument, the object
// of a member or an assigned value) is lent without a reference of its own, and a
// temporary (a literal string, the result of a nested call) is held by the statement,
// with the one reference it came with, until the statement ends.
//
// Events: "On source.Event" attaches a handler to an object's or a class's event
// (see syntax.h); the plug-in finds it through "GetEventInstance". Each raising
// writes one line to `out` (README, "plughost"): the source, the event and its
// arguments, what the Show expressions gave and what the handler answered.
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "tools/plughost/builtins.h"
#include "tools/plughost/desktop_driver.h"
#include "tools/plughost/event_thunks.h"
#include "tools/plughost/syntax.h"

namespace plughost {

struct LoadedFile {
  std::string label;  // the file name without its directory, as listings show it
  const host::LoadedPlugin* plugin = nullptr;
};

class Session {
 public:
  Session(std::ostream& out, std::ostream& err);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Loads a DLL and runs its REALPluginMain; an error line if that fails.
  bool Load(const std::string& path);
  // Runs one statement; a blank line or a comment does nothing.
  void Run(const std::string& line);
  // Runs every line of `in` as a statement.
  void RunLines(std::istream& in);
  // Writes an error line (for failures of the runner's own, such as an unreadable file).
  void Error(const std::string& reason);
  // Drops the variables and reports what the host's ledger still holds.
  void Finish();

  bool failed() const { return failed_; }
  // Whether the host's ledger complained (a count below zero, a use after free, a leak).
  bool complained() const { return complained_; }
  const std::vector<LoadedFile>& files() const { return files_; }
  host::Host& host() { return host_; }

 private:
  void Execute(const Statement& st);
  host::Value Eval(const Expr& e);
  // Eval for a value that is used: a call without a result is an error here.
  host::Value EvalUsed(const Expr& e);
  // An argument as the host passes it: a variable lent, a temporary held until the
  // statement ends and lent.
  host::Value Argument(const Expr& e);
  std::vector<host::Value> EvalArgs(const Expr& e);
  // Releases the temporaries beyond the first `keep`, newest first; each leaves the
  // list before its release.
  void ReleaseHeld(size_t keep = 0);
  host::Value CallNamed(const std::string& name, const std::vector<host::Value>& args);
  host::Value Member(const Expr& e);
  host::Value Arithmetic(const Expr& e);
  void Assign(const Statement& st);
  void CheckAssigned(const std::string& shown, const host::TypeRef& type, const host::Value& value);
  // Runs one operation on the host (a call into a plug-in) under the fault guard and
  // turns a CallError into a StatementError and a raised exception into PluginRaised.
  template <class Op>
  host::Value OnHost(Op op, const std::string& describeFailure);
  void CheckRaised();
  void ReportComplaints();

  // What an On statement attached: run each time the event is raised.
  struct Handler {
    std::vector<Expr> shows;
    bool hasAnswer = false;
    Expr answer;
  };
  void Handle(const Statement& st);
  const Handler* HandlerFor(const host::ObjectRec* self, uint32_t slot);
  EventResult Raise(uint32_t slot, const uint32_t* arguments);
  static EventResult RaiseInCurrent(uint32_t slot, const uint32_t* arguments);
  // How an event line shows a value: an object or a window handle by the name of a
  // variable that holds it, else as a statement prints it.
  std::string Shown(const host::Value& v);
  std::string ShownObject(const host::ObjectRec* o);
  // The name of a variable holding the object `o` (if not null) or else the Integer
  // `bits`; "" if none does.
  std::string VariableHolding(const host::ObjectRec* o, uint32_t bits) const;
  // A variable, or a parameter of an event being handled; null if none has the name.
  const host::Value* FindVariable(const std::string& name) const;

  std::ostream& out_;
  std::ostream& err_;
  host::Host host_;  // before everything that holds its values
  std::unique_ptr<DesktopDriver> desktop_;
  Builtins builtins_;
  std::map<std::string, host::Value> variables_;  // by lowercase name
  std::vector<host::Value> held_;                 // the statement's temporaries
  std::map<std::string, std::string> spellings_;  // by lowercase name: as first written
  // The parameters of the events being handled, innermost last; they hide variables.
  std::vector<std::map<std::string, host::Value>> eventScopes_;
  std::map<std::pair<const host::ObjectRec*, uint32_t>, Handler> objectHandlers_;
  std::map<std::pair<const host::ClassInfo*, uint32_t>, Handler> classHandlers_;
  Session* previous_ = nullptr;  // the session that raised events before this one
  static Session* current_;      // the newest session: the one whose handlers run
  std::vector<LoadedFile> files_;
  bool failed_ = false;
  bool complained_ = false;
  bool finished_ = false;
};

// What became of the failure armed on the host (host/failures.h): which call failed and
// where in which plug-in it was called from, or how many calls there were to count.
std::string FailureNote(const host::Host& host);

}  // namespace plughost
