// Where the generated archives lie (beside the program), in the host's form and in the
// engine's form with backslashes and a trailing separator.
#pragma once

#include <string>

inline std::string ResourceFolder() {
  const std::string exe = QUORL_EXE;
  return exe.substr(0, exe.find_last_of('/') + 1);
}

inline std::string EngineForm(std::string path) {
  for (char& ch : path) {
    if (ch == '/') ch = '\\';
  }
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}
