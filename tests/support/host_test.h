// Fixture for tests that drive shipped DLLs through the stand-in host. Every test
// gets a fresh host (and fresh copies of the DLLs it loads); afterwards the ledger is
// audited and every complaint, leak or unexamined exception fails the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"

class HostTest : public ::testing::Test {
 protected:
  explicit HostTest(const host::Host::Options& options = {}) : host(options) {}

  void TearDown() override {
    for (const std::string& problem : host.Audit()) ADD_FAILURE() << "stand-in host: " << problem;
  }

  // Loads dist/<name>.dll (the shipped file) and runs its REALPluginMain.
  host::LoadedPlugin& LoadDist(const std::string& name) { return host.LoadOrThrow(host::DistDll(name)); }
  // Loads a DLL built only for the tests.
  host::LoadedPlugin& LoadTestDll(const std::string& name);

  host::Value Int(int32_t v) { return host::Value::Int(v); }
  host::Value Str(std::string_view bytes) { return host.NewString(bytes); }

  host::Host host;
};

// The declarations a plug-in registered, in order (global methods only).
std::vector<std::string> GlobalDeclarations(const host::Host& host);
