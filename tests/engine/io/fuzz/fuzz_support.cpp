// What the fuzz target needs of the engine's platform layer, without a window.
#include <cstdlib>

#include "engine/platform/heap.h"
#include "host/host.h"

void* EngineAlloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
void EngineFree(void* block) { std::free(block); }
void ShowMessageBox(const char16_t*) {}

namespace host {
void SleepMs(std::uint32_t) {}
}  // namespace host
