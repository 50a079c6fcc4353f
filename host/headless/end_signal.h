// SIGTERM and SIGINT end a headless run as the close button would, so the whole
// shut-down (saves, options, the last frame) still happens. A second signal kills.
#pragma once

#include <thread>

namespace host::internal {

class CEndSignalWatch {
 public:
  CEndSignalWatch() = default;
  ~CEndSignalWatch() { Stop(); }
  CEndSignalWatch(const CEndSignalWatch&) = delete;
  CEndSignalWatch& operator=(const CEndSignalWatch&) = delete;

  bool Start();
  void Stop();

 private:
  std::thread watcher_;
  bool running_ = false;
};

}  // namespace host::internal
