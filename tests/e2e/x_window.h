// A window of the real program on the test's X server: found by its title, driven by
// xdotool's real key presses and clicks, and read back by an X screenshot (xwd).
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "e2e/png_frame.h"
#include "support/temp_dir.h"

// The window tests share the X server's focus and keyboard: one at a time, across the
// test processes ctest runs side by side. Another X server has a keyboard of its own.
class CXServerLock {
 public:
  CXServerLock() : fd_(open(LockPath().c_str(), O_RDWR | O_CREAT, 0666)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~CXServerLock() {
    if (fd_ >= 0) close(fd_);
  }
  CXServerLock(const CXServerLock&) = delete;
  CXServerLock& operator=(const CXServerLock&) = delete;

 private:
  static std::string LockPath() {
    std::string display;
    const char* name = std::getenv("DISPLAY");
    for (const char* c = name != nullptr ? name : ""; *c != '\0'; ++c) {
      if ((*c >= '0' && *c <= '9') || *c == '.') display += *c;
    }
    return "/tmp/quorl-e2e-x-server" + display + ".lock";
  }

  int fd_;
};

inline bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && display[0] != '\0';
}

inline bool HaveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

template <typename Predicate>
bool WaitFor(Predicate predicate, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return predicate();
}

inline std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// An X window dump (xwd's format: a big-endian header, a colour map, then the rows) as
// RGB, keeping every sample-th pixel from the middle of each sample x sample block.
// False for anything but a true-colour picture of 24 or 32 bits a pixel that the bytes hold whole.
inline bool ReadXwd(const std::string& bytes, int sample, Frame* out) {
  constexpr std::size_t kHeaderFields = 25;
  if (sample < 1 || bytes.size() < kHeaderFields * 4) return false;
  auto field = [&](std::size_t i) {
    std::uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v = v << 8 | static_cast<std::uint8_t>(bytes[i * 4 + b]);
    return v;
  };
  const std::uint32_t headerSize = field(0);
  const std::uint32_t width = field(4);
  const std::uint32_t height = field(5);
  const std::uint32_t msbFirst = field(7);
  const std::uint32_t bitsPerPixel = field(11);
  const std::uint32_t bytesPerLine = field(12);
  const std::uint32_t masks[3] = {field(14), field(15), field(16)};
  const std::uint32_t colours = field(19);
  constexpr std::uint32_t kMaxSide = 8192;
  if (field(2) != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 || height == 0 ||
      width > kMaxSide || height > kMaxSide || headerSize < kHeaderFields * 4 || colours > 65536)
    return false;
  const std::uint32_t pixelBytes = bitsPerPixel / 8;
  if (bytesPerLine < width * pixelBytes) return false;
  const std::uint64_t start = static_cast<std::uint64_t>(headerSize) + colours * 12ull;
  if (start + static_cast<std::uint64_t>(bytesPerLine) * height > bytes.size()) return false;
  for (std::uint32_t mask : masks) {
    if (mask == 0) return false;
  }
  out->width = static_cast<int>(width) / sample;
  out->height = static_cast<int>(height) / sample;
  out->rgb.assign(static_cast<std::size_t>(out->width) * out->height * 3, 0);
  for (int y = 0; y < out->height; ++y) {
    for (int x = 0; x < out->width; ++x) {
      const std::uint64_t at = start + static_cast<std::uint64_t>(y * sample + sample / 2) * bytesPerLine +
                               static_cast<std::uint64_t>(x * sample + sample / 2) * pixelBytes;
      std::uint32_t pixel = 0;
      for (std::uint32_t b = 0; b < pixelBytes; ++b) {
        const std::uint32_t byte = static_cast<std::uint8_t>(bytes[at + b]);
        pixel |= msbFirst != 0 ? byte << (8 * (pixelBytes - 1 - b)) : byte << (8 * b);
      }
      for (int c = 0; c < 3; ++c) {
        std::uint32_t v = pixel & masks[c];
        std::uint32_t mask = masks[c];
        while ((mask & 1) == 0) {
          mask >>= 1;
          v >>= 1;
        }
        out->rgb[(static_cast<std::size_t>(y) * out->width + x) * 3 + c] = static_cast<std::uint8_t>(v);
      }
    }
  }
  return true;
}

class CXWindow {
 public:
  // Waits for a visible window whose title matches the pattern (xdotool's, a regular expression).
  bool Find(const std::string& titlePattern, int timeoutSeconds) {
    const std::string found = scratch_.File("window-id");
    const std::string search = "timeout " + std::to_string(timeoutSeconds) +
                               " xdotool search --sync --onlyvisible --name '" + titlePattern + "' > " + found;
    if (std::system(search.c_str()) != 0) return false;
    id_ = FirstLine(ReadHostFile(found));
    return !id_.empty();
  }
  const std::string& Id() const { return id_; }

  // The keyboard goes to the window with the focus; without a window manager it stays there.
  bool Focus() const { return Run("xdotool windowfocus --sync " + id_); }
  // Real presses through the X server (XTEST), to the focused window.
  bool Key(const std::string& keys) const { return Run("xdotool key --delay 60 " + keys); }
  bool Type(const std::string& text) const { return Run("xdotool type --delay 80 '" + text + "'"); }
  // A click of the left button at a point of the window's own pixels.
  bool Click(int x, int y) const {
    return Run("xdotool mousemove --window " + id_ + " " + std::to_string(x) + " " + std::to_string(y) +
               " click 1");
  }
  bool ScreenSize(int* width, int* height) const {
    const std::string answer = scratch_.File("screen");
    if (!Run("xdotool getdisplaygeometry > " + answer)) return false;
    return std::sscanf(ReadHostFile(answer).c_str(), "%d %d", width, height) == 2;
  }
  // The left button held from one point to another, moved there in steps.
  bool Drag(int x0, int y0, int x1, int y1, int steps) const {
    std::string command = "xdotool mousemove --window " + id_ + " " + std::to_string(x0) + " " + std::to_string(y0) +
                          " mousedown 1";
    for (int i = 1; i <= steps; ++i) {
      command += " sleep 0.05 mousemove --window " + id_ + " " + std::to_string(x0 + (x1 - x0) * i / steps) + " " +
                 std::to_string(y0 + (y1 - y0) * i / steps);
    }
    return Run(command + " sleep 0.05 mouseup 1");
  }
  // What the window shows, one pixel for each sample x sample block.
  bool Capture(int sample, Frame* out) const {
    const std::string dump = scratch_.File("window.xwd");
    if (!Run("xwd -silent -id " + id_ + " > " + dump + " 2>/dev/null")) return false;  // a window gone is no page
    return ReadXwd(ReadHostFile(dump), sample, out);
  }

 private:
  static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

  CTempDir scratch_;
  std::string id_;
};
