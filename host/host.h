// The services the engine expects of the handheld platform, in our own words.
// Numbers (message codes, key codes, flags, record fields) are the platform's, so
// the engine's window procedure and frame loop read as they would on the device.
// Only host/ knows SDL and the operating system; everything above uses this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// ---------------------------------------------------------------- handles
using Handle = std::uintptr_t;        // events, threads, queues, modules; 0 = none
using WindowHandle = std::uintptr_t;  // 0 = none
constexpr Handle kNullHandle = 0;

// ---------------------------------------------------------------- messages
constexpr std::uint32_t kMsgCreate = 0x0001;
constexpr std::uint32_t kMsgDestroy = 0x0002;
constexpr std::uint32_t kMsgActivate = 0x0006;
constexpr std::uint32_t kMsgSetFocus = 0x0007;
constexpr std::uint32_t kMsgKillFocus = 0x0008;
constexpr std::uint32_t kMsgPaint = 0x000F;
constexpr std::uint32_t kMsgClose = 0x0010;
constexpr std::uint32_t kMsgQuit = 0x0012;
constexpr std::uint32_t kMsgEraseBackground = 0x0014;
constexpr std::uint32_t kMsgSettingChange = 0x001A;
constexpr std::uint32_t kMsgKeyDown = 0x0100;
constexpr std::uint32_t kMsgKeyUp = 0x0101;
constexpr std::uint32_t kMsgChar = 0x0102;
constexpr std::uint32_t kMsgTimer = 0x0113;
constexpr std::uint32_t kMsgStylusMove = 0x0200;
constexpr std::uint32_t kMsgStylusDown = 0x0201;
constexpr std::uint32_t kMsgStylusUp = 0x0202;

constexpr std::uint32_t kActivateInactive = 0;  // low word of wParam of kMsgActivate
constexpr std::uint32_t kActivateActive = 1;
constexpr std::uint32_t kSettingDisplayReset = 0x3002;  // wParam of kMsgSettingChange

// Key codes the device sends (virtual key numbering).
constexpr std::uint32_t kKeyBack = 0x08;
constexpr std::uint32_t kKeyReturn = 0x0D;
constexpr std::uint32_t kKeyShift = 0x10;
constexpr std::uint32_t kKeyPageUp = 0x21;
constexpr std::uint32_t kKeyPageDown = 0x22;
constexpr std::uint32_t kKeyLeft = 0x25;
constexpr std::uint32_t kKeyUp = 0x26;
constexpr std::uint32_t kKeyRight = 0x27;
constexpr std::uint32_t kKeyDown = 0x28;
constexpr std::uint32_t kKeySoft1 = 0x70;  // F1
constexpr std::uint32_t kKeySoft2 = 0x71;  // F2
constexpr std::uint32_t kKeyVolumeUp = 0x75;    // F6
constexpr std::uint32_t kKeyVolumeDown = 0x76;  // F7
constexpr std::uint32_t kKeyApp1 = 0xC1;  // hardware buttons
constexpr std::uint32_t kKeyApp2 = 0xC2;
constexpr std::uint32_t kKeyApp3 = 0xC3;
constexpr std::uint32_t kKeyApp4 = 0xC4;

struct Message {
  WindowHandle window = 0;
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

using WindowProc = std::intptr_t (*)(WindowHandle, std::uint32_t message, std::uintptr_t wParam,
                                     std::intptr_t lParam);

// Blocks until a message for the calling thread's queue arrives. Answers false for
// the quit message (out->wParam then holds its code). A due timer message is made
// only when the queue is otherwise empty, and at most one is pending per timer.
// On the real clock every period that passed gets its message (up to a second
// behind), and a timer faster than 10 ms wakes the thread only every 10 ms after the
// last frame shown: a 1 ms timer gives one message a millisecond without waking the
// thread a thousand times a second. On the virtual clock one message stands for
// however many periods the clock jumped over.
bool GetNextMessage(Message* out);
// Key-down messages of keys that make control characters (Backspace 8, Tab 9, Return 13,
// Escape 27) also post the character message, next in the queue. Printable characters
// come from the back end as text (SDL text input, the headless script's char lines).
void TranslateKeyMessage(const Message& message);
std::intptr_t DispatchToWindow(const Message& message);
// Thread-safe; from any thread.
bool PostToWindow(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                  std::intptr_t lParam);
void PostQuit(int code);
// Calls the window's procedure at once, on the calling thread.
std::intptr_t SendToWindow(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t lParam);

bool SetWindowTimer(WindowHandle window, std::uint32_t id, std::uint32_t periodMs);
bool KillWindowTimer(WindowHandle window, std::uint32_t id);

// ---------------------------------------------------------------- time
// Milliseconds, wrapping at 2^32; counts time spent suspended (CLOCK_BOOTTIME), or
// the virtual clock when one is configured.
std::uint32_t TickCount();
void SleepMs(std::uint32_t ms);

// ---------------------------------------------------------------- windows
constexpr std::uint32_t kStyleVisible = 0x10000000;
constexpr int kShowNormal = 1;
constexpr int kMetricScreenWidth = 0;
constexpr int kMetricScreenHeight = 1;

struct WindowClassInfo {
  std::uint32_t style = 0;
  WindowProc procedure = nullptr;
  int iconResource = 0;
  std::u16string className;
};

// Another instance's window (in this process or another one) with that class and title.
WindowHandle FindTopWindow(const std::u16string& className, const std::u16string& title);
// The platform's convention: a handle with its lowest bit set asks for the window's
// owned pop-ups too. Asks another instance to come to the front.
bool BringToFront(WindowHandle window);
bool RegisterWindowClass(const WindowClassInfo& info);
WindowHandle CreateTopWindow(const std::u16string& className, const std::u16string& title,
                             std::uint32_t style);
bool DestroyTopWindow(WindowHandle window);
bool ShowTopWindow(WindowHandle window, int showCommand);
bool UpdateTopWindow(WindowHandle window);
bool MoveTopWindow(WindowHandle window, int x, int y, int width, int height, bool repaint);
// Close destroys the window; destroy and everything else answer 0.
std::intptr_t DefaultWindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam);
int ScreenMetric(int which);

// ---------------------------------------------------------------- program
// The program's instance handle, handed to WinMain.
Handle ProgramInstance();
// String-table entry id into buffer (capacity in characters, terminated); length, 0 when absent.
int LoadStringResource(std::uint32_t id, char16_t* buffer, int capacity);
// Full path of the program file in engine form ('\' separators); length, 0 on failure.
int ModuleFileName(char16_t* buffer, int capacity);
void SystemVersion(std::uint32_t* major, std::uint32_t* minor);

// Modules and functions looked up by name at run time.
Handle LoadModule(const char16_t* name);
void* FindFunction(Handle module, const char* name);
void FreeModule(Handle module);

// ---------------------------------------------------------------- threads and waits
constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;
constexpr std::uint32_t kWaitObject0 = 0;
constexpr std::uint32_t kWaitTimeout = 0x102;
constexpr std::uint32_t kWaitFailed = 0xFFFFFFFFu;
constexpr int kThreadPriorityTimeCritical = 0;

using ThreadBody = std::uint32_t (*)(void* parameter);
Handle StartThread(ThreadBody body, void* parameter);
bool SetThreadPriority(Handle thread, int priority);
Handle CreateEventObject(bool manualReset, bool initiallySignalled);
bool SignalEvent(Handle event);
bool ResetEventObject(Handle event);
// Waits for a thread to end, an event to be signalled or a queue to hold a message.
std::uint32_t WaitForOne(Handle object, std::uint32_t timeoutMs);
std::uint32_t WaitForAny(std::uint32_t count, const Handle* objects, std::uint32_t timeoutMs);
bool CloseObject(Handle object);

// ---------------------------------------------------------------- message box
constexpr std::uint32_t kMessageBoxTopMost = 0x40000;
int ShowMessageBoxText(WindowHandle owner, const std::u16string& text, const std::u16string& caption,
                       std::uint32_t style);

// ---------------------------------------------------------------- registry
constexpr std::int32_t kRegistryOk = 0;
constexpr std::int32_t kRegistryNotFound = 2;
constexpr std::int32_t kRegistryInvalidParameter = 87;
constexpr std::int32_t kRegistryMoreData = 234;
constexpr std::int32_t kRegistryIoFailed = 1016;
// A string value under the local-machine root. *bytes is the buffer size in bytes on
// entry and the value's size (with its terminator) on return.
std::int32_t ReadRegistryString(const char16_t* key, const char16_t* value, char16_t* buffer,
                                std::uint32_t* bytes);
std::int32_t WriteRegistryString(const char16_t* key, const char16_t* value, const char16_t* text);

// ---------------------------------------------------------------- power
// Function types of the five power functions found by name in "coredll.dll".
struct MsgQueueOptions {
  std::uint32_t size = 20;
  std::uint32_t flags = 0;
  std::uint32_t maxMessages = 0;
  std::uint32_t maxMessageBytes = 40;
  bool readAccess = true;
};
struct PowerBroadcast {  // what a queue read delivers
  std::uint32_t message = 0;  // kind: kPowerTransition
  std::uint32_t flags = 0;
  std::uint32_t length = 0;
  char16_t systemPowerState[14] = {};
};
constexpr std::uint32_t kPowerTransition = 1;
constexpr std::uint32_t kPowerStateOn = 0x00010000;
constexpr std::uint32_t kPowerStateSuspend = 0x00200000;

using CreateMsgQueueFn = Handle (*)(const char16_t* name, const MsgQueueOptions* options);
using ReadMsgQueueFn = bool (*)(Handle queue, void* buffer, std::uint32_t size, std::uint32_t* read,
                                std::uint32_t timeoutMs, std::uint32_t* flags);
using CloseMsgQueueFn = bool (*)(Handle queue);
using RequestPowerNotificationsFn = Handle (*)(Handle queue, std::uint32_t kinds);
using StopPowerNotificationsFn = bool (*)(Handle notifications);

// The SDL back end feeds this on its suspend and resume keys, the headless one from
// its script or a test.
void PushPowerTransition(std::uint32_t flags);

// ---------------------------------------------------------------- display settings
constexpr std::uint32_t kDisplayFieldOrientation = 0x00800000;
constexpr std::uint32_t kDisplaySettingsTest = 2;
constexpr std::uint32_t kDisplaySettingsReset = 0x40000000;
constexpr std::int32_t kDisplayChangeSuccessful = 0;
constexpr std::int32_t kDisplayChangeFailed = -1;
constexpr std::uint16_t kDisplaySettingsRecordSize = 192;

struct DisplaySettings {
  std::uint16_t size = kDisplaySettingsRecordSize;
  std::uint32_t fields = 0;
  std::int32_t orientation = 0;  // 0, 1 (90), 2 (180), 4 (270)
};
using ChangeDisplaySettingsFn = std::int32_t (*)(const char16_t* device, DisplaySettings* mode,
                                                 WindowHandle window, std::uint32_t flags,
                                                 void* parameter);

// ---------------------------------------------------------------- shell
struct InputPanelState {
  std::uint32_t flags = 0;  // kInputPanelShown
};
constexpr std::uint32_t kInputPanelShown = 0x1;
constexpr std::uint32_t kFullScreenHideTaskBar = 0x2;
constexpr std::uint32_t kFullScreenHideInputButton = 0x8;
constexpr std::uint32_t kFullScreenHideStartIcon = 0x20;

bool ReadInputPanelState(InputPanelState* state);
bool WriteInputPanelState(const InputPanelState& state);
bool ShellFullScreen(WindowHandle window, std::uint32_t flags);
void ResetIdleTimer();

// ---------------------------------------------------------------- emulated panel
constexpr std::uint32_t kEscapeRawFrameBuffer = 0x20001;
constexpr std::uint16_t kRawFormat565 = 1;  // format of RawFrameBufferInfo
struct RawFrameBufferInfo {  // 24 bytes on the device
  std::uint16_t format = 0;
  std::uint16_t bitsPerPixel = 0;
  void* frame = nullptr;
  std::int32_t xStride = 0;
  std::int32_t yStride = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};
// Driver escape; answers above 0 when the driver filled the record.
int DisplayEscape(std::uint32_t code, void* output, std::size_t outputSize);

constexpr std::uint32_t kGxFullScreen = 1;
constexpr std::uint32_t kGxLandscape = 0x8;  // format flag: the display is natively landscape
constexpr std::uint32_t kGxDirect = 0x20;      // format flags: direct colour, 5-6-5
constexpr std::uint32_t kGxDirect565 = 0x80;
struct GxDisplayProperties {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t xPitch = 0;
  std::int32_t yPitch = 0;
  std::int32_t bitsPerPixel = 0;
  std::uint32_t format = 0;
};
int GxOpenDisplay(WindowHandle window, std::uint32_t flags);
int GxCloseDisplay();
void* GxBeginDraw();
int GxEndDraw();
int GxOpenInput();
int GxCloseInput();
GxDisplayProperties GxGetDisplayProperties();
int GxSuspend();
int GxResume();
// Tells the back end a frame is complete in the panel's memory (raw frame buffer or
// Game API): the SDL window shows it, the headless host counts it and may save it.
void PanelFrameDone();

// ---------------------------------------------------------------- random numbers
constexpr int kRandMax = 32767;
int Rand();  // 0..kRandMax
void SeedRand(std::uint32_t seed);

// ---------------------------------------------------------------- files
// The longest path the system takes, in characters with its terminator (PATH_MAX):
// every path buffer has this size, so no folder the system can hold is refused.
constexpr int kMaxPath = 4096;
// Engine paths use '\'; these calls turn them into the host's form.
std::string ToHostPath(const std::string& enginePath);
std::string ToEnginePath(const std::string& hostPath);

constexpr int kFileRead = 1;
constexpr int kFileWrite = 2;
constexpr int kFileCreate = 4;    // create or truncate
constexpr int kFileExclusive = 8; // with create: fail when it exists
constexpr int kSeekStart = 0;
constexpr int kSeekCurrent = 1;
constexpr int kSeekEnd = 2;

// File descriptors: -1 on failure.
int FileOpen(const std::string& enginePath, int mode);
long long FileRead(int fd, void* buffer, std::size_t size);
long long FileWrite(int fd, const void* buffer, std::size_t size);
long long FileSeek(int fd, long long offset, int origin);
long long FileSize(int fd);
bool FileSync(int fd);
bool FileClose(int fd);
bool FileDelete(const std::string& enginePath);
bool FileRename(const std::string& fromEnginePath, const std::string& toEnginePath);
bool FileExists(const std::string& enginePath);
bool IsDirectory(const std::string& enginePath);
bool MakeDirectory(const std::string& enginePath);  // true when it exists afterwards
bool SyncDirectory(const std::string& enginePath);

// ---------------------------------------------------------------- text
// UTF-8 for the host's own calls (window titles, message boxes, stderr).
std::string ToUtf8(const std::u16string& text);
// And back, for what the host hands the engine (paths, names); bad bytes become U+FFFD.
std::u16string FromUtf8(const std::string& text);

}  // namespace host
