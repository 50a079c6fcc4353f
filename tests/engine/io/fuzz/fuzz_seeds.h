// Seeds for a fuzz target's corpus, written into the folder QUORL_FUZZ_SEEDS names.
#pragma once

#include <cstdio>
#include <string>

inline void WriteSeed(const std::string& folder, const char* name, const std::string& bytes) {
  std::string path = folder + "/" + name;
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
}
