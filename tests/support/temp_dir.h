// A temporary folder removed with everything in it when the test ends.
#pragma once

#include <string>

class CTempDir {
 public:
  CTempDir();
  ~CTempDir();
  CTempDir(const CTempDir&) = delete;
  CTempDir& operator=(const CTempDir&) = delete;

  const std::string& Path() const { return path_; }
  // The folder in engine form, with a trailing backslash.
  std::string EnginePath() const;
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes bytes to a host path; false on failure.
bool WriteHostFile(const std::string& path, const std::string& bytes);
std::string ReadHostFile(const std::string& path);
