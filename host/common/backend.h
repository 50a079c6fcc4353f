// What the common host parts and the two back ends (SDL, headless) share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/kernel.h"
#include "host/config.h"
#include "host/host.h"

namespace host::internal {

// A back end: where input comes from and where frames and message boxes go.
class CBackend {
 public:
  virtual ~CBackend() = default;
  virtual bool Start() { return true; }
  // Before the host's state is cleared: the last frame may still be saved.
  virtual void Stop() {}
  // Main thread, lock not held: turns what has arrived into posted messages.
  virtual void Pump() {}
  // Host-clock time of the next input the back end will make by itself, or kNever.
  virtual std::uint64_t NextDue() const { return kNever; }
  // The main thread asked for its first message.
  virtual void LoopStarted(std::uint64_t now) { (void)now; }
  // True when the main thread blocks in WaitEvents instead of on the host lock.
  virtual bool OwnsWait() const { return false; }
  // Answers true when something arrived, false when the time ran out.
  virtual bool WaitEvents(std::uint32_t timeoutMs) {
    (void)timeoutMs;
    return false;
  }
  // Any thread: ends a WaitEvents early.
  virtual void Wake() {}
  // iconFile: host path of the window class's icon (a PNG), empty when it has none.
  virtual void WindowShown(WindowHandle window, const std::u16string& title, const std::string& iconFile) {
    (void)window;
    (void)title;
    (void)iconFile;
  }
  virtual void WindowDestroyed(WindowHandle window) { (void)window; }
  // The panel's size or rotation changed.
  virtual void PanelChanged() {}
  virtual void FrameDone() {}
  virtual void Raise() {}
  virtual void ShowMessageBox(const std::string& text, const std::string& caption);
};

CBackend& Backend();

// ---- messages and windows (message_queue.cpp)
void ResetMessaging();
// To the main window, or to the main thread's queue when there is none yet.
void PostToMain(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
WindowHandle MainWindow();
// Any thread: another instance asked us to come to the front.
void RequestFront();
// A frame went to the panel: the frame timer's wake-ups line up with it.
void FrameShown();

// ---- objects (thread_objects.cpp)
void ResetObjects();
// One of the five power functions by name, or null.
void* PowerFunction(const char* name);
Handle AddModuleObject();
bool IsModuleObject(Handle handle);

// ---- panel (panel.cpp)
void ResetPanel(const DeviceProfile& device);
// The panel's memory as currently rotated (width x height RGB565, rows width apart).
const std::uint16_t* PanelMemory(int* width, int* height);
std::int32_t ChangeDisplaySettingsImpl(const char16_t* device, DisplaySettings* mode, WindowHandle window,
                                       std::uint32_t flags, void* parameter);

// ---- program (program.cpp)
void ResetProgram(const HostConfig& config);
// Host path of the program's icon resource id, empty when the program has none.
std::string IconFile(int id);

// ---- registry (registry.cpp)
void LoadRegistry(const HostConfig& config);
// $XDG_DATA_HOME/quorl or ~/.local/share/quorl in host form; empty when neither is known.
std::string DefaultSaveFolder();
std::string HomeFolder();

// ---- single instance (single_instance.cpp)
// 0 when no other instance runs (this process then holds the instance lock).
WindowHandle FindOtherInstance(const std::u16string& className, const std::u16string& title);
void ListenForInstances(const std::u16string& className, const std::u16string& title);
bool IsOtherInstance(WindowHandle window);
bool AskToFront(WindowHandle window);
void StopInstances();
void InstancePaths(const std::u16string& className, const std::u16string& title, std::string* lockPath,
                   std::string* socketPath);

// ---- PNG (png_writer.cpp)
bool WritePng565(const std::string& hostPath, const std::uint16_t* pixels, int width, int height);
// Straight RGBA, 8 bits a channel; false for a missing or broken file or one above maxSide.
bool ReadPngRgba(const std::string& hostPath, int maxSide, std::vector<std::uint8_t>* rgba, int* width, int* height);

// ---- back ends
CBackend* MakeHeadlessBackend(const HostConfig& config, std::string* error);
CBackend* MakeSdlBackend(const HostConfig& config, std::string* error);

}  // namespace host::internal
