// The game's random numbers: a 15-bit generator, so weighted picks see 0..32767 as
// on the device. Everything random goes through here.
#include <mutex>

#include "host/host.h"

namespace host {
namespace {

std::mutex gRandMutex;
std::uint32_t gRandNext = 1;

}  // namespace

int Rand() {
  std::lock_guard<std::mutex> lock(gRandMutex);
  gRandNext = gRandNext * 1103515245u + 12345u;
  return static_cast<int>((gRandNext / 65536u) % 32768u);
}

void SeedRand(std::uint32_t seed) {
  std::lock_guard<std::mutex> lock(gRandMutex);
  gRandNext = seed;
}

}  // namespace host
