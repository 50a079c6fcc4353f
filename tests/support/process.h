// Starts the real programs for end-to-end tests, each with its own environment.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ProcessResult {
  int exitCode = -1;  // -1 when it was killed or timed out
  bool timedOut = false;
  std::string out;
  std::string err;
};

class CProcess {
 public:
  // Environment entries "NAME=value" replace or add to the test's own.
  CProcess(const std::vector<std::string>& args, const std::vector<std::string>& env);
  ~CProcess();
  CProcess(const CProcess&) = delete;
  CProcess& operator=(const CProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Waits for the end (killing it after timeoutMs) and collects its output.
  ProcessResult Wait(int timeoutMs);
  // Output so far, without waiting.
  std::string OutputSoFar();
  void Signal(int signal);

 private:
  void Drain(int timeoutMs);

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string out_;
  std::string err_;
};

// The environment of a program run with its own runtime and data folders, so parallel
// runs neither find each other as the running instance nor share saves.
std::vector<std::string> ProgramEnv(const std::string& runtimeFolder, const std::string& dataFolder);

ProcessResult RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         int timeoutMs);
