// A test that runs the real program: every run gets its own runtime and data folders,
// so parallel tests neither find each other as the running instance nor share saves.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

class ProgramRunTest : public ::testing::Test {
 protected:
  CTempDir runtime;
  CTempDir data;
  std::vector<std::string> Env() const { return EnvWithData(data.Path()); }
  std::vector<std::string> EnvWithData(const std::string& dataPath) const {
    return ProgramEnv(runtime.Path(), dataPath);
  }
};

// A run that ended normally: exit status 0 and none of the messages of a failed
// start, a missing picture or a screen the game could not show.
inline void ExpectCleanRun(const ProcessResult& result, const std::string& name) {
  EXPECT_EQ(result.exitCode, 0) << name << ": " << result.err;
  for (const char* fault : {"cannot load", "loading stopped", "start-up failed", "could not be made",
                            "no screen can be shown"}) {
    EXPECT_EQ(result.err.find(fault), std::string::npos) << name << ": " << result.err;
  }
}
