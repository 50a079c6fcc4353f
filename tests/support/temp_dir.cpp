/*
 * Makes a uniquely named folder for each object and deletes it with its contents on destruction,
 * beside helpers that write and read whole files as raw bytes.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

CTempDir::CTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/quorl-test-XXXXXX";
  // mkdtemp fills in the X's in place, so it needs the string's writable buffer; on failure path_
  // is empty and the destructor removes nothing.
  char* made = mkdtemp(pattern.data());
  path_ = made != nullptr ? made : "";
}

CTempDir::~CTempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string CTempDir::EnginePath() const {
  std::string engine = path_;
  for (char& c : engine) {
    if (c == '/') c = '\\';
  }
  return engine + "\\";
}

bool WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
