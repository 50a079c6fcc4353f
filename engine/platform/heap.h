// The engine's heap: every block the engine allocates goes through these.
#pragma once

#include <cstddef>

// Null when the block cannot be had; the user is told "Malloc failed: %d bytes".
void* EngineAlloc(std::size_t size);
void EngineFree(void* block);
