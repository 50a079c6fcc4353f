#include "engine/platform/heap.h"

#include <cstdio>
#include <cstdlib>

#include "engine/platform/shell.h"

void* EngineAlloc(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) {
    // Formatted on the stack: the string class would need the heap that just failed.
    char text[64];
    std::snprintf(text, sizeof text, "Malloc failed: %d bytes", static_cast<int>(size));
    char16_t wide[64];
    int i = 0;
    for (; text[i] != '\0'; ++i) wide[i] = static_cast<unsigned char>(text[i]);
    wide[i] = 0;
    std::fprintf(stderr, "quorl: %s\n", text);
    ShowMessageBox(wide);
  }
  return block;
}

void EngineFree(void* block) {
  if (block != nullptr) std::free(block);
}
