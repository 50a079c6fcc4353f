// What the loader fuzz targets share: a memory stream over the fuzzed bytes, a split
// of the bytes into two files, and a sink the sanitizers make every read value reach.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/io/memory_stream.h"
#include "engine/io/stream.h"
#include "tests/engine/io/fuzz/fuzz_seeds.h"

namespace {

volatile std::size_t gFuzzSink = 0;

void Sink(std::size_t value) { gFuzzSink = gFuzzSink + value; }
void SinkText(const char* text) {
  if (text != nullptr) Sink(std::strlen(text));
}

// The stream is left at its start; empty bytes leave it closed, which reads as the end.
void FillFuzzStream(CMemoryStream& stream, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  if (!stream.Allocate(static_cast<int>(size)) || stream.Write(data, static_cast<int>(size)) != static_cast<int>(size) ||
      !stream.Seek(0, kSeekFromStart)) {
    std::abort();
  }
}

// Bytes before the first "\n==\n" are the first file, the rest the second.
void SplitFuzzInput(const std::uint8_t* data, std::size_t size, std::string* first, std::string* second) {
  const std::string all(reinterpret_cast<const char*>(data), size);
  const std::size_t at = all.find("\n==\n");
  *first = all.substr(0, at);
  *second = at == std::string::npos ? std::string() : all.substr(at + 4);
}

const char* FuzzSeedFolder() { return std::getenv("QUORL_FUZZ_SEEDS"); }

}  // namespace
