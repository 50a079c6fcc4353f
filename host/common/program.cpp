// The program's own resources and the shell around it: string table, program file,
// system version, message box, input panel and full-screen calls.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "host/common/backend.h"

namespace host {
namespace internal {
namespace {

constexpr Handle kProgramInstance = 0x00010000;  // the program's own module

struct CProgram {
  std::mutex mutex;
  std::map<std::uint32_t, std::u16string> strings;
  std::map<int, std::string> iconFiles;
  InputPanelState inputPanel;
};

CProgram& Program() {
  static CProgram* program = new CProgram();
  return *program;
}

// The program file's path in host form, empty when it cannot be read whole.
std::string ProgramFile() {
  char path[kMaxPath];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // A full buffer may hold a cut path.
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof path)) return std::string();
  return std::string(path, static_cast<std::size_t>(length));
}

// The folder of the program file, host form, with its final '/'.
std::string ProgramFolder() {
  const std::string file = ProgramFile();
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace

void ResetProgram(const HostConfig& config) {
  CProgram& program = Program();
  std::lock_guard<std::mutex> lock(program.mutex);
  program.strings = config.resources.strings;
  program.iconFiles = config.resources.iconFiles;
  program.inputPanel.flags = kInputPanelShown;
}

std::string IconFile(int id) {
  CProgram& program = Program();
  std::string name;
  {
    std::lock_guard<std::mutex> lock(program.mutex);
    auto it = program.iconFiles.find(id);
    if (it == program.iconFiles.end() || it->second.empty()) return std::string();
    name = it->second;
  }
  const std::string folder = ProgramFolder();
  return folder.empty() ? std::string() : folder + name;
}

void CBackend::ShowMessageBox(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "quorl: message box%s%s: %s\n", caption.empty() ? "" : " ", caption.c_str(), text.c_str());
}

}  // namespace internal

Handle ProgramInstance() { return internal::kProgramInstance; }

int LoadStringResource(std::uint32_t id, char16_t* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return 0;
  internal::CProgram& program = internal::Program();
  std::lock_guard<std::mutex> lock(program.mutex);
  auto it = program.strings.find(id);
  // An absent entry leaves the buffer alone: the caller keeps its default in it.
  if (it == program.strings.end() || it->second.empty()) return 0;
  const int length = std::min<int>(static_cast<int>(it->second.size()), capacity - 1);
  for (int i = 0; i < length; ++i) buffer[i] = it->second[static_cast<std::size_t>(i)];
  buffer[length] = 0;
  return length;
}

int ModuleFileName(char16_t* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return 0;
  const std::string file = internal::ProgramFile();
  if (file.empty()) return 0;
  const std::u16string text = FromUtf8(ToEnginePath(file));
  // A cut path would name another folder; better none at all.
  if (text.size() + 1 > static_cast<std::size_t>(capacity)) return 0;
  for (std::size_t i = 0; i < text.size(); ++i) buffer[i] = text[i];
  buffer[text.size()] = 0;
  return static_cast<int>(text.size());
}

void SystemVersion(std::uint32_t* major, std::uint32_t* minor) {
  if (major != nullptr) *major = Config().device.versionMajor;
  if (minor != nullptr) *minor = Config().device.versionMinor;
}

int ShowMessageBoxText(WindowHandle owner, const std::u16string& text, const std::u16string& caption,
                       std::uint32_t style) {
  (void)owner;
  (void)style;
  const std::string utf8 = ToUtf8(text);
  if (Config().keepTestRecords) testing::Recorded().messageBoxes.push_back(utf8);
  internal::Backend().ShowMessageBox(utf8, ToUtf8(caption));
  return 1;  // OK, the only button
}

bool ReadInputPanelState(InputPanelState* state) {
  if (state == nullptr) return false;
  internal::CProgram& program = internal::Program();
  std::lock_guard<std::mutex> lock(program.mutex);
  *state = program.inputPanel;
  return true;
}

bool WriteInputPanelState(const InputPanelState& state) {
  internal::CProgram& program = internal::Program();
  std::lock_guard<std::mutex> lock(program.mutex);
  program.inputPanel = state;
  return true;
}

bool ShellFullScreen(WindowHandle window, std::uint32_t flags) {
  (void)window;
  (void)flags;
  ++testing::Recorded().fullScreenCalls;
  return true;
}

void ResetIdleTimer() { ++testing::Recorded().idleTimerResets; }

namespace testing {
void SetStringResource(std::uint32_t id, const std::u16string& text) {
  internal::CProgram& program = internal::Program();
  std::lock_guard<std::mutex> lock(program.mutex);
  program.strings[id] = text;
}
}  // namespace testing

}  // namespace host
