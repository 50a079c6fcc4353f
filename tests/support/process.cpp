/*
 * Forks a child with stdout and stderr on two pipes and gathers both streams into strings. Drain
 * moves what the pipes hold into out_ and err_; Wait calls it in its loop, so a child that prints
 * a lot does not stall on a full pipe. A pid_ above zero means a child not yet reaped, and Wait
 * resets it to -1 so that neither Signal nor the destructor reaches a reused process id.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>

extern char** environ;

namespace {

// Keyed by the text before '=', so the later entry wins: A=1 inherited and A=2 in extra leave only
// A=2.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    merged[entry.substr(0, entry.find('='))] = entry;
  }
  for (const std::string& entry : extra) merged[entry.substr(0, entry.find('='))] = entry;
  std::vector<std::string> out;
  for (const auto& [name, entry] : merged) out.push_back(entry);
  return out;
}

}  // namespace

CProcess::CProcess(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  int outPipe[2];
  int errPipe[2];
  // Close-on-exec keeps the pipe ends out of the new program; the dup2 copies on 1 and 2 do not
  // carry the flag.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return;
  }
  std::vector<std::string> environment = MergedEnvironment(env);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    execve(argv[0], argv.data(), envp.data());
    // _exit skips the stdio flush and exit handlers that the child copied from the test process.
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  // Drain reads until nothing is left, which on a blocking pipe would hang while the child lives
  // but stays silent.
  fcntl(outFd_, F_SETFL, O_NONBLOCK);
  fcntl(errFd_, F_SETFL, O_NONBLOCK);
}

CProcess::~CProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (outFd_ >= 0) close(outFd_);
  if (errFd_ >= 0) close(errFd_);
}

void CProcess::Drain(int timeoutMs) {
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  if (poll(fds, 2, timeoutMs) <= 0) return;
  char buffer[4096];
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0) continue;
    ssize_t n;
    while ((n = read(fds[i].fd, buffer, sizeof buffer)) > 0) (i == 0 ? out_ : err_).append(buffer, n);
  }
}

std::string CProcess::OutputSoFar() {
  if (outFd_ >= 0) Drain(0);
  return out_;
}

void CProcess::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

ProcessResult CProcess::Wait(int timeoutMs) {
  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (pid_ > 0) {
    Drain(20);
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      result.timedOut = true;
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      break;
    }
  }
  // Output written between the last Drain and the child's exit is still in the pipes.
  Drain(0);
  result.exitCode = (!result.timedOut && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  result.out = out_;
  result.err = err_;
  return result;
}

ProcessResult RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env, int timeoutMs) {
  CProcess process(args, env);
  return process.Wait(timeoutMs);
}

std::vector<std::string> ProgramEnv(const std::string& runtimeFolder, const std::string& dataFolder) {
  return {"XDG_RUNTIME_DIR=" + runtimeFolder, "XDG_DATA_HOME=" + dataFolder, "XDG_CONFIG_HOME=" + dataFolder + "/config",
          "SDL_AUDIODRIVER=dummy"};
}
