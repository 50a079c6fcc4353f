// A host started afresh for each test, headless, with its own folders for the
// registry, saves and the single-instance lock.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "host/config.h"

// Points the host's folders into a temporary directory for one test, then shuts the host down,
// restores the environment and deletes the directory. SetUp does not start the host, so a test can
// still change config_ before it calls Start.
class CHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/quorl-host-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    temp_ = pattern;
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) {
      const char* value = getenv(name);
      // An empty optional marks a variable that was unset, so TearDown can unset it again and not
      // leave an empty string.
      saved_[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    std::filesystem::create_directories(temp_ + "/run");
    std::filesystem::create_directories(temp_ + "/home");
    SetEnv("XDG_RUNTIME_DIR", temp_ + "/run");
    SetEnv("XDG_DATA_HOME", temp_ + "/data");
    SetEnv("XDG_CONFIG_HOME", temp_ + "/config");
    SetEnv("HOME", temp_ + "/home");
    config_.backend = host::BackendKind::kHeadless;
    // The list is static and outlives each fixture object, so an earlier test's messages are
    // dropped here.
    Received().clear();
  }

  void TearDown() override {
    // The host stops first, while its folders and variables are still the test's own.
    host::Shutdown();
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    // The error_code overload keeps a failed removal from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(temp_, ignored);
  }

  static void SetEnv(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

  bool Start() { return host::Startup(config_); }

  // A registered class and a window of it whose messages land in Received().
  host::WindowHandle MakeWindow(std::uint32_t style = 0, const std::u16string& title = u"Test") {
    host::WindowClassInfo info;
    info.procedure = &CHostTest::Procedure;
    info.className = u"TestClass";
    host::RegisterWindowClass(info);
    return host::CreateTopWindow(u"TestClass", title, style);
  }

  struct Seen {
    host::WindowHandle window;
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
  };
  static std::vector<Seen>& Received() {
    static std::vector<Seen> seen;
    return seen;
  }
  static std::intptr_t Procedure(host::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam) {
    // Recorded before the default handling, so messages which that handling sends in turn come
    // later in the list.
    Received().push_back({window, message, wParam, lParam});
    return host::DefaultWindowProc(window, message, wParam, lParam);
  }

  host::HostConfig config_;
  std::string temp_;

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};
