// The SDL back end: a window showing the panel, scaled by a whole factor, and the
// keyboard and mouse as the device's buttons and stylus.
#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "host/common/backend.h"
#include "host/sdl/sdl_keys.h"

namespace host::internal {
namespace {

constexpr int kTitleBarAllowance = 48;  // the desktop's usable height still has our title bar in it
constexpr std::intptr_t kKeyDownBits = 1;
constexpr std::intptr_t kKeyUpBits = 0xC0000001;
constexpr int kMaxIconSide = 256;

// The window class's icon, when the program has one; a missing icon is no failure.
void SetIcon(SDL_Window* window, const std::string& iconFile) {
  if (iconFile.empty()) return;
  std::vector<std::uint8_t> rgba;
  int width = 0;
  int height = 0;
  if (!ReadPngRgba(iconFile, kMaxIconSide, &rgba, &width, &height)) {
    std::fprintf(stderr, "quorl: the icon %s could not be read\n", iconFile.c_str());
    return;
  }
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);  // SDL keeps its own copy
  SDL_FreeSurface(icon);
}

class CSdlBackend : public CBackend {
 public:
  explicit CSdlBackend(const HostConfig& config) : config_(config) {}
  ~CSdlBackend() override { CloseWindow(); }

  void Stop() override;
  void Pump() override;
  bool OwnsWait() const override { return window_ != nullptr; }
  bool WaitEvents(std::uint32_t timeoutMs) override;
  void Wake() override;
  void WindowShown(WindowHandle window, const std::u16string& title, const std::string& iconFile) override;
  void WindowDestroyed(WindowHandle window) override;
  void PanelChanged() override;
  void FrameDone() override;
  void Raise() override;
  void ShowMessageBox(const std::string& text, const std::string& caption) override;

 private:
  void Handle(const SDL_Event& event);
  void HandleWindowEvent(const SDL_WindowEvent& event);
  void Close();
  std::intptr_t PanelPoint(int x, int y) const;
  bool MakeTexture();
  // always: show it even when the panel holds the picture shown last.
  void Present(bool always = true);
  int ChooseScale(int width, int height) const;
  void CloseWindow();

  HostConfig config_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  std::vector<std::uint16_t> shown_;  // what the texture holds; empty when it holds nothing yet
  int scale_ = 1;
  bool videoUp_ = false;
  bool active_ = false;
  bool stylusHeld_ = false;
  bool closeAsked_ = false;
  // Millisecond of the last pump: a run of timer messages handed out within one
  // millisecond needs only one look at the window system.
  Uint64 lastPump_ = UINT64_MAX;
  std::uint32_t wakeEvent_ = 0;
  std::mutex wakeMutex_;  // Wake() from other threads against the window's end
};

int CSdlBackend::ChooseScale(int width, int height) const {
  if (config_.scale > 0) return config_.scale;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int byWidth = usable.w / width;
  const int byHeight = (usable.h - kTitleBarAllowance) / height;
  return std::max(1, std::min(byWidth, byHeight));
}

void CSdlBackend::WindowShown(WindowHandle window, const std::u16string& title, const std::string& iconFile) {
  (void)window;
  if (window_ != nullptr) return;
  // Video starts only now: a second instance never gets this far.
  if (!videoUp_) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "quorl: no video (%s); --headless runs without a display\n", SDL_GetError());
      Close();  // ends the run the ordinary way instead of running unseen
      return;
    }
    videoUp_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
      std::fprintf(stderr, "quorl: SDL video driver '%s' shows no window; --headless is meant for this\n", driver);
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest: crisp pixels
  int width = 0;
  int height = 0;
  PanelMemory(&width, &height);
  scale_ = ChooseScale(width, height);
  SDL_Window* made = SDL_CreateWindow(ToUtf8(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      width * scale_, height * scale_, SDL_WINDOW_SHOWN);
  if (made == nullptr) {
    std::fprintf(stderr, "quorl: no window: %s\n", SDL_GetError());
    Close();
    return;
  }
  SetIcon(made, iconFile);
  SDL_Renderer* renderer = SDL_CreateRenderer(made, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(made, -1, 0);
  if (renderer == nullptr) {
    std::fprintf(stderr, "quorl: no renderer: %s\n", SDL_GetError());
    SDL_DestroyWindow(made);
    Close();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    window_ = made;
    renderer_ = renderer;
    if (wakeEvent_ == 0) {
      const Uint32 registered = SDL_RegisterEvents(1);
      wakeEvent_ = registered == static_cast<Uint32>(-1) ? 0 : registered;
    }
  }
  MakeTexture();
  SDL_StartTextInput();
  // The host delivers the first activation itself; the window manager's own focus
  // event for the new window then changes nothing.
  active_ = true;
  Present();
}

bool CSdlBackend::MakeTexture() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  shown_.clear();
  PanelMemory(&textureWidth_, &textureHeight_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, textureWidth_,
                               textureHeight_);
  if (texture_ == nullptr) std::fprintf(stderr, "quorl: no texture: %s\n", SDL_GetError());
  return texture_ != nullptr;
}

void CSdlBackend::PanelChanged() {
  if (window_ == nullptr) return;
  MakeTexture();
  SDL_SetWindowSize(window_, textureWidth_ * scale_, textureHeight_ * scale_);
  Present();
}

void CSdlBackend::Present(bool always) {
  if (renderer_ == nullptr || texture_ == nullptr) return;
  int width = 0;
  int height = 0;
  const std::uint16_t* pixels = PanelMemory(&width, &height);
  if (width != textureWidth_ || height != textureHeight_) return;
  // Only the rows that changed since the last picture go to the texture; most
  // frames change a small part of the panel, and some none of it.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(std::uint16_t);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  int top = 0;
  int bottom = height;
  if (shown_.size() == count) {
    auto same = [&](int row) {
      const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
      return std::memcmp(shown_.data() + at, pixels + at, rowBytes) == 0;
    };
    while (top < height && same(top)) ++top;
    if (top == height && !always) return;
    while (bottom > top && same(bottom - 1)) --bottom;
  } else {
    shown_.resize(count);
  }
  if (bottom > top) {
    const std::size_t at = static_cast<std::size_t>(top) * static_cast<std::size_t>(width);
    std::memcpy(shown_.data() + at, pixels + at, rowBytes * static_cast<std::size_t>(bottom - top));
    const SDL_Rect rows{0, top, width, bottom - top};
    SDL_UpdateTexture(texture_, &rows, pixels + at, static_cast<int>(rowBytes));
  }
  // The texture covers the whole window: nothing to clear first.
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void CSdlBackend::FrameDone() { Present(false); }

void CSdlBackend::Raise() {
  if (window_ == nullptr) return;
  SDL_RestoreWindow(window_);
  SDL_RaiseWindow(window_);
}

void CSdlBackend::ShowMessageBox(const std::string& text, const std::string& caption) {
  CBackend::ShowMessageBox(text, caption);  // also in the log
  if (!videoUp_ && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) videoUp_ = true;
  if (videoUp_) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), window_);
}

void CSdlBackend::WindowDestroyed(WindowHandle window) {
  (void)window;
  CloseWindow();
}

void CSdlBackend::CloseWindow() {
  std::lock_guard<std::mutex> lock(wakeMutex_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void CSdlBackend::Stop() {
  if (!config_.shotsDir.empty() && testing::Recorded().framesDone > 0 && MakeDirectory(ToEnginePath(config_.shotsDir)))
    testing::SavePanelPng(config_.shotsDir + "/last.png");
  // Video stays up to the end of the process: quitting it unloads the X libraries
  // SDL opened, and what they keep would show as lost memory in sanitised runs.
  CloseWindow();
}

void CSdlBackend::Wake() {
  std::lock_guard<std::mutex> lock(wakeMutex_);
  if (window_ == nullptr || wakeEvent_ == 0) return;
  SDL_Event event{};
  event.type = wakeEvent_;
  SDL_PushEvent(&event);
}

void CSdlBackend::Pump() {
  if (window_ == nullptr) return;
  const Uint64 now = SDL_GetTicks64();
  if (now == lastPump_) return;
  lastPump_ = now;
  SDL_Event event;
  while (window_ != nullptr && SDL_PollEvent(&event) == 1) Handle(event);
}

bool CSdlBackend::WaitEvents(std::uint32_t timeoutMs) {
  SDL_Event event;
  const int wait = timeoutMs >= static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(timeoutMs);
  lastPump_ = UINT64_MAX;  // what came with the event that ended the wait is taken at once
  if (SDL_WaitEventTimeout(&event, wait) != 1) return false;
  Handle(event);
  return true;
}

std::intptr_t CSdlBackend::PanelPoint(int x, int y) const {
  int windowWidth = 1;
  int windowHeight = 1;
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  int width = 0;
  int height = 0;
  PanelMemory(&width, &height);
  const long long px = static_cast<long long>(x) * width / std::max(1, windowWidth);
  const long long py = static_cast<long long>(y) * height / std::max(1, windowHeight);
  const auto cx = static_cast<std::uint32_t>(std::clamp<long long>(px, 0, width - 1));
  const auto cy = static_cast<std::uint32_t>(std::clamp<long long>(py, 0, height - 1));
  return static_cast<std::intptr_t>(cx | (cy << 16));
}

void CSdlBackend::Close() {
  if (closeAsked_) return;
  closeAsked_ = true;
  PostToMain(kMsgClose, 0, 0);
}

void CSdlBackend::HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: Close(); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (active_) break;
      active_ = true;
      PostToMain(kMsgActivate, kActivateActive, 0);
      PostToMain(kMsgSetFocus, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (!active_) break;
      active_ = false;
      // A button held while the focus goes would stay down for ever.
      if (stylusHeld_) {
        stylusHeld_ = false;
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        PostToMain(kMsgStylusUp, 0, PanelPoint(x, y));
      }
      PostToMain(kMsgActivate, kActivateInactive, 0);
      PostToMain(kMsgKillFocus, 0, 0);
      break;
    case SDL_WINDOWEVENT_EXPOSED: Present(); break;
    default: break;
  }
}

void CSdlBackend::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: Close(); break;
    case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (event.key.repeat != 0) break;  // the engine repeats held keys itself
      const bool down = event.type == SDL_KEYDOWN;
      const std::uint32_t power = PowerKeyFlags(event.key.keysym.sym);
      if (power != 0) {
        if (down) PushPowerTransition(power);
        break;
      }
      const std::uint32_t code = DeviceKeyCode(event.key.keysym.sym);
      if (code != 0) PostToMain(down ? kMsgKeyDown : kMsgKeyUp, code, down ? kKeyDownBits : kKeyUpBits);
      break;
    }
    case SDL_TEXTINPUT:
      for (char16_t c : FromUtf8(event.text.text)) PostToMain(kMsgChar, c, 1);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button != SDL_BUTTON_LEFT) break;
      stylusHeld_ = true;
      PostToMain(kMsgStylusDown, 0, PanelPoint(event.button.x, event.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button != SDL_BUTTON_LEFT || !stylusHeld_) break;
      stylusHeld_ = false;
      PostToMain(kMsgStylusUp, 0, PanelPoint(event.button.x, event.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (stylusHeld_) PostToMain(kMsgStylusMove, 0, PanelPoint(event.motion.x, event.motion.y));
      break;
    default: break;
  }
}

}  // namespace

namespace {
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}
}  // namespace

CBackend* MakeSdlBackend(const HostConfig& config, std::string* error) {
  // Without a display SDL would fall back to drawing off screen, and the game would
  // play unseen; a video driver the user names is theirs to choose.
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("SDL_VIDEODRIVER")) {
    if (error != nullptr)
      *error = "there is no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
               "--headless runs the game without one";
    return nullptr;
  }
  return new CSdlBackend(config);
}

}  // namespace host::internal

#if defined(__SANITIZE_ADDRESS__)
// SDL's D-Bus connection keeps a buffer to the end of the process; not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif
