// plughost's command line in-process: what it does with files that are not plug-in
// DLLs, statement files, option errors and exit statuses (ledger complaints included).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/host.h"
#include "tests/plughost/run_statements.h"

using plughost_test::RunCommand;

namespace {

std::string WriteTemp(const std::string& name, const std::string& bytes) {
  const std::string path = testing::TempDir() + "plughost_" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string PluginBytes() {
  std::ifstream f(host::DistDll("plugin"), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(PlughostCommandLine, FilesThatAreNotPluginDllsAreErrors) {
  std::string amd64 = PluginBytes();
  ASSERT_GT(amd64.size(), 0x100u);
  uint32_t peOffset;
  std::memcpy(&peOffset, &amd64[0x3c], 4);
  amd64[peOffset + 4] = static_cast<char>(0x64);  // machine type 0x8664
  amd64[peOffset + 5] = static_cast<char>(0x86);
  std::string noMain = PluginBytes();
  const size_t at = noMain.find("REALPluginMain");
  ASSERT_NE(at, std::string::npos);
  noMain[at + 4] = 'X';

  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {"/no/such/file.dll", "cannot read the file"},
      {WriteTemp("empty.dll", ""), "not a PE file (no MZ header)"},
      {WriteTemp("text.dll", "MZ but nothing else of a PE file\n"), "not a PE file"},
      {WriteTemp("amd64.dll", amd64), "not an i386 image (machine type 34404)"},
      {WriteTemp("nomain.dll", noMain), "no REALPluginMain export"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto r = RunCommand({"--list", c.path, host::DistDll("plugin"), "-e", "BitVal(2)"});
    EXPECT_EQ(r.status, 1);
    // The error, then the next DLL still loads and lists, then the statement runs.
    const std::string errorLine = "error: " + c.path + ": " + c.reason;
    EXPECT_EQ(r.out.rfind(errorLine, 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nplugin.dll: method \"BitVal("), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "4\n");
  }
}

TEST(PlughostCommandLine, StatementFilesAndOrder) {
  const std::string file =
      WriteTemp("statements.txt", "' comment\r\n\r\n  ' indented comment\nx = BitVal(3)\r\nx\n\tx + 1\nBitVal(\n");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
  };
  const std::string dll = host::DistDll("plugin");
  const Case cases[] = {
      {{dll, "-f", file}, "", 1, "8\n9\nerror: expected a value, found the end of the statement\n"},
      // -e and -f run in command-line order and share variables.
      {{dll, "-e", "x = 1", "-f", file, "-e", "x"}, "", 1, "8\n9\nerror: expected a value, found the end of the statement\n8\n"},
      {{dll, "-f", "-"}, "BitVal(0)\nBitVal(31)\n", 0, "1\n-2147483648\n"},
      {{dll, "-f", "/no/such/statements", "-e", "2"}, "", 1, "error: /no/such/statements: cannot read the file\n2\n"},
      // Blank -e statements do nothing.
      {{"-e", "", "-e", "Hex(\"ok\")"}, "", 0, "\"6f6b\"\n"},
      {{}, "", 0, ""},
      {{dll}, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto r = RunCommand(c.args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

// Whenever the host's ledger complains (a use after free, a leak, a count changed
// behind its back) the runner exits with 3, even when statements failed as well; the
// complaints are on the error stream and the statements' lines are unchanged.
TEST(PlughostCommandLine, LedgerComplaintsExitWithStatus3) {
  const std::string dll = host::DistDll("rtaccess");
  struct Case {
    std::vector<std::string> statements;
    int status;
    std::string out;
    std::vector<std::string> complaints;  // each found on the error stream
  };
  const Case cases[] = {
      {{"o = New Callback", "LockObject(o)", "UnlockObject(New Callback)"},
       3,
       "",
       {"(Callback) used after it was freed", "leaked object Callback with 1 reference(s)"}},
      {{"o = New Callback", "LockObject(o)"}, 3, "", {"leaked object Callback with 1 reference(s)"}},
      {{"UnlockString(\"held\")"}, 3, "", {"(\"held\") used after it was freed"}},
      {{"c = New Callback", "MemWriteLong(ObjectToAddr(c), 5)"}, 3, "", {"changed behind the host's back"}},
      {{"Nope(1)", "o = New Callback", "LockObject(o)"}, 3, "error: unknown method Nope\n", {"leaked object"}},
      {{"Nope(1)", "o = New Callback", "LockObject(o)", "UnlockObject(o)"}, 1, "error: unknown method Nope\n", {}},
      {{"o = New Callback", "LockObject(o)", "UnlockObject(o)", "ObjectRefCount(o)"}, 0, "1\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.statements));
    std::vector<std::string> args = {dll};
    for (const std::string& st : c.statements) args.insert(args.end(), {"-e", st});
    const auto r = RunCommand(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    for (const std::string& complaint : c.complaints) EXPECT_NE(r.err.find(complaint), std::string::npos) << r.err;
    if (c.complaints.empty()) {
      EXPECT_EQ(r.err, "");
    }
  }
}

// --fail CALL:N makes the N-th call of CALL (of any that can fail: any) fail as the
// host or Windows fails it, from loading on; a note on the error stream says which call
// failed and where in which DLL it was made, or how many were counted. The keyboard
// cases are the smallest runs that showed a fault of inputtap.dll before it was mended.
TEST(PlughostCommandLine, FailOnDemand) {
  const std::string rtaccess = host::DistDll("rtaccess"), inputtap = host::DistDll("inputtap");
  // A key pressed in the form and let go in another application.
  const std::string releasedAway = WriteTemp("released_away.txt",
                                             "On KeyManager.KeyDown Return True\n"
                                             "km = New KeyManager\n"
                                             "other = NewOtherWindow(\"Notepad\", WS_CAPTION)\n"
                                             "edit = New Object\n"
                                             "f = NewWindow(\"Form\", WS_CAPTION + WS_VISIBLE)\n"
                                             "SetWindowObject(f, edit)\n"
                                             "Focus(f)\nPress(\"Q\")\nFocus(other)\nRelease(\"Q\")\nFocus(f)\n");
  const std::string typed = WriteTemp("typed.txt",
                                      "On KeyManager.KeyDown Show key.Label, key.Char\n"
                                      "km = New KeyManager\n"
                                      "f = NewWindow(\"Form\", WS_CAPTION + WS_VISIBLE)\n"
                                      "SetWindowObject(f, New Object)\n"
                                      "Focus(f)\nTap(\"K\")\n");
  const std::string batch = WriteTemp("fail.batch", "#session once\n#dll " + rtaccess +
                                                        "\n#fail REALBuildString:2\nStringAlloc(1)\nStringAlloc(1)\n"
                                                        "#session unarmed\n#dll " + rtaccess + "\nStringAlloc(0)\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string note;  // what the error stream says, from its start
  };
  const Case cases[] = {
      {{"--fail", "REALBuildString:1", rtaccess, "-e", "StringCopy(\"ab\")", "-e", "StringCopy(\"ab\")"},
       0,
       "nil\n\"ab\"\n",
       "plughost: --fail REALBuildString:1: REALBuildString failed, called from rtaccess.dll+0x"},
      {{"--fail", "any:2+", rtaccess, "-e", "StringCopy(\"a\")", "-e", "StringCopy(\"b\")", "-e", "StringCopy(\"c\")"},
       0,
       "\"a\"\nnil\nnil\n",
       "plughost: --fail any:2+: REALBuildString failed, called from rtaccess.dll+0x"},
      {{"--fail", "any:3", rtaccess, "-e", "StringCopy(\"a\")"},
       0,
       "\"a\"\n",
       "plughost: --fail any:3: not reached: 1 call counted\n"},
      // The exception object cannot be made: nothing is raised.
      {{"--fail", "PluginNewInstance:1", rtaccess, "-e", "StringSetLength(nil, 1)", "-e", "StringSetLength(nil, 1)"},
       0,
       "raised OutOfBoundsException\n",
       "plughost: --fail PluginNewInstance:1: PluginNewInstance failed"},
      // The message hook cannot be installed for the press: it passes untracked, and no
      // keystroke is left held (and leaked) by a release never seen.
      {{"--fail", "SetWindowsHookExA:2", inputtap, "-f", releasedAway}, 0, "",
       "plughost: --fail SetWindowsHookExA:2: SetWindowsHookExA failed"},
      // The space bar's scan code cannot be looked up: no space is translated with 0.
      {{"--fail", "MapVirtualKeyA:1", inputtap, "-f", typed},
       0,
       "event km.KeyDown(<Object>, <Keystroke>): \"K\", \"k\" -> False\n",
       "plughost: --fail MapVirtualKeyA:1: MapVirtualKeyA failed"},
      {{"--batch", batch},
       0,
       "#session once\n\"\\xa5\"\nnil\n#stderr\nplughost: --fail REALBuildString:2: REALBuildString failed, called "
       "from rtaccess.dll+0x",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto r = RunCommand(c.args);
    EXPECT_EQ(r.status, c.status);
    if (c.args[0] == "--batch") {
      EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
      EXPECT_NE(r.out.find("\n#status 0\n#session unarmed\n\"\"\n#stderr\n#status 0\n"), std::string::npos) << r.out;
      continue;
    }
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err.substr(0, c.note.size()), c.note);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "the note alone: " << r.err;
  }
}

TEST(PlughostCommandLine, BadCommandLinesExitWithStatus2) {
  const std::vector<std::vector<std::string>> bad = {
      {"--list", "--markdown", host::DistDll("plugin")},
      {"-e"},
      {host::DistDll("plugin"), "-f"},
      {"--verbose"},
      {"-x", host::DistDll("plugin")},
      {"--fail"},
      {"--fail", "Nope:1", host::DistDll("plugin")},
      {"--fail", "any:0", host::DistDll("plugin")},
      {"--fail", "any:1", "--fail", "any:2", host::DistDll("plugin")},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(testing::PrintToString(args));
    const auto r = RunCommand(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: plughost"), std::string::npos) << r.err;
  }
  const auto help = RunCommand({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: plughost", 0), 0u);
}

}  // namespace
