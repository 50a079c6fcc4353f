// The registry's string values, kept in a small text file:
//   key<TAB>value name<TAB>text
// one a line, with '%', tab, CR and newline written as %XX. Names compare without case.
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "host/common/backend.h"

namespace host {
namespace internal {
namespace {

// Holds string values in a map that LoadRegistry fills from disk; reads are answered from that
// map, and each write changes it and then rewrites the whole file. Map keys are lowered names,
// while the mapped lines keep the original spelling in escaped form. One mutex guards both the map
// and the path. LoadRegistry has to run before the first read or write, because it clears the map
// and chooses the path. The save folder has a computed default, used when no value is stored for
// it.
constexpr char kGameKey[] = "software\\apps\\quindolve quorl";
constexpr char kSaveDirValue[] = "savedir";
constexpr std::size_t kMaxRegistryFile = 1 << 20;  // a bigger file is not ours

// Lines stay escaped in the map, so saving writes them back as they are and reading decodes them
// on demand.
struct CRegistry {
  std::mutex mutex;
  std::string path;
  // (lowered key, lowered value) -> (key, value, text) as written
  std::map<std::pair<std::string, std::string>, std::string> values;
};

// Allocated once and never deleted, so it stays usable while other static objects are being
// destroyed.
CRegistry& Registry() {
  static CRegistry* registry = new CRegistry();
  return *registry;
}

// Folds ASCII letters only; the bytes of other UTF-8 characters pass unchanged, so accented
// letters still compare with case.
std::string Lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Escaping '%' itself keeps the coding reversible: "50%" followed by a tab becomes "50%25%09".
// With tabs and line ends gone from the fields, the raw ones can serve as separators.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(c));
      out += code;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses Escaped: "%41" gives 4 * 16 + 1 = 65, the letter A. On false, out may hold the part
// decoded so far.
bool Unescaped(const std::string& text, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out->push_back(text[i]);
      continue;
    }
    // Both digits must be present: for "%4" the size is 2 and i + 2 is 2, so it is refused.
    if (i + 2 >= text.size()) return false;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out->push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return true;
}

std::string EnvFolder(const char* name) {
  const char* value = std::getenv(name);
  // Relative or empty folders count as unset, as the XDG rules say.
  if (value == nullptr || value[0] != '/') return std::string();
  return value;
}

// Lock held.
bool SaveLocked(CRegistry& registry) {
  if (registry.path.empty()) return false;
  const std::size_t slash = registry.path.rfind('/');
  // A slash at position 0 means the file sits in the root folder, so there is no folder to make.
  if (slash != std::string::npos && slash > 0) MakeDirectory(ToEnginePath(registry.path.substr(0, slash)));
  std::ostringstream text;
  // Lines come out in the order of the lowered names, not in the order they had in the file. Lines
  // that failed to parse are not in the map, so a save drops them.
  for (const auto& [names, line] : registry.values) text << line << '\n';
  // The new file is written beside the old one, so that rename stays within one file system and
  // replaces the old file in one step.
  const std::string temporary = registry.path + ".new";
  const int fd = FileOpen(ToEnginePath(temporary), kFileWrite | kFileCreate);
  if (fd < 0) return false;
  const std::string bytes = text.str();
  // The rename waits for a full write and a successful sync; after a failure here the old file is
  // still in place.
  const bool written = FileWrite(fd, bytes.data(), bytes.size()) == static_cast<long long>(bytes.size()) &&
                       FileSync(fd);
  FileClose(fd);
  if (!written || std::rename(temporary.c_str(), registry.path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// Takes exactly two raw tabs. In "a<TAB>b<TAB>c" they are at 1 and 3, so the middle field starts
// at 2 and has 3 - 1 - 1 = 1 character. A third tab is refused, as Escaped never leaves one inside
// a field.
bool SplitLine(const std::string& line, std::string* key, std::string* value, std::string* text) {
  const std::size_t first = line.find('\t');
  if (first == std::string::npos) return false;
  const std::size_t second = line.find('\t', first + 1);
  if (second == std::string::npos || line.find('\t', second + 1) != std::string::npos) return false;
  return Unescaped(line.substr(0, first), key) && Unescaped(line.substr(first + 1, second - first - 1), value) &&
         Unescaped(line.substr(second + 1), text);
}

}  // namespace

// Falls back to the password database when HOME is unset or not absolute; empty when that gives no
// absolute folder either.
std::string HomeFolder() {
  std::string home = EnvFolder("HOME");
  if (!home.empty()) return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/' ? entry->pw_dir : std::string();
}

std::string DefaultSaveFolder() {
  const std::string data = EnvFolder("XDG_DATA_HOME");
  if (!data.empty()) return data + "/quorl";
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.local/share/quorl";
}

// With neither a configured path nor a usable folder the path stays empty: values then live in
// memory for the run, and each write reports an I/O failure.
void LoadRegistry(const HostConfig& config) {
  CRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.values.clear();
  registry.path = config.registryPath;
  if (registry.path.empty()) {
    std::string folder = EnvFolder("XDG_CONFIG_HOME");
    if (folder.empty() && !HomeFolder().empty()) folder = HomeFolder() + "/.config";
    if (!folder.empty()) registry.path = folder + "/quorl/registry.txt";
  }
  if (registry.path.empty()) return;
  std::ifstream file(registry.path, std::ios::binary);
  if (!file) return;  // no file yet: nothing has been written
  std::string line;
  int number = 0;
  int damaged = 0;
  int firstDamaged = 0;
  std::size_t total = 0;
  while (std::getline(file, line)) {
    ++number;
    // The extra 1 counts the newline that getline removed.
    total += line.size() + 1;
    if (total > kMaxRegistryFile) {
      std::fprintf(stderr, "quorl: %s is too big; the rest is ignored\n", registry.path.c_str());
      break;
    }
    // Escaped writes a CR in a field as %0D, so a raw one at the end comes from CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::string key;
    std::string value;
    std::string text;
    if (!SplitLine(line, &key, &value, &text)) {
      if (damaged++ == 0) firstDamaged = number;
      continue;
    }
    // A later line with the same names, in whatever case, replaces an earlier one.
    registry.values[{Lowered(key), Lowered(value)}] = line;
  }
  // One line however damaged the file: a warning a line drowns everything else.
  if (damaged == 1) {
    std::fprintf(stderr, "quorl: %s line %d is not key, value and text; ignored\n", registry.path.c_str(),
                 firstDamaged);
  } else if (damaged > 1) {
    std::fprintf(stderr, "quorl: %s has %d lines that are not key, value and text, the first line %d; ignored\n",
                 registry.path.c_str(), damaged, firstDamaged);
  }
}

}  // namespace internal

// On entry bytes holds the buffer's size; once a value is found it holds the size needed, final
// zero included. A two-letter text needs (2 + 1) * 2 = 6 bytes. Passing a null buffer asks for the
// size alone.
std::int32_t ReadRegistryString(const char16_t* key, const char16_t* value, char16_t* buffer, std::uint32_t* bytes) {
  if (key == nullptr || value == nullptr || bytes == nullptr) return kRegistryInvalidParameter;
  const std::string keyName = internal::Lowered(ToUtf8(key));
  const std::string valueName = internal::Lowered(ToUtf8(value));
  std::u16string text;
  bool found = false;
  {
    internal::CRegistry& registry = internal::Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.values.find({keyName, valueName});
    if (it != registry.values.end()) {
      std::string k, v, t;
      if (internal::SplitLine(it->second, &k, &v, &t)) {
        text = FromUtf8(t);
        found = true;
      }
    }
  }
  // Reached when nothing usable is stored, so a stored folder goes before the default.
  if (!found && keyName == internal::kGameKey && valueName == internal::kSaveDirValue) {
    const std::string folder = internal::DefaultSaveFolder();
    if (!folder.empty()) {
      text = FromUtf8(ToEnginePath(folder));
      found = true;
    }
  }
  if (!found) return kRegistryNotFound;
  const std::uint32_t needed = static_cast<std::uint32_t>((text.size() + 1) * sizeof(char16_t));
  // Read before the next step overwrites the same variable with the needed size.
  const std::uint32_t room = *bytes;
  *bytes = needed;
  if (buffer == nullptr) return kRegistryOk;
  // The buffer is left untouched, and bytes already tells the caller how much to supply for
  // another try.
  if (room < needed) return kRegistryMoreData;
  for (std::size_t i = 0; i < text.size(); ++i) buffer[i] = text[i];
  buffer[text.size()] = 0;
  return kRegistryOk;
}

std::int32_t WriteRegistryString(const char16_t* key, const char16_t* value, const char16_t* text) {
  if (key == nullptr || value == nullptr || text == nullptr) return kRegistryInvalidParameter;
  const std::string keyName = ToUtf8(key);
  const std::string valueName = ToUtf8(value);
  internal::CRegistry& registry = internal::Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  // Writing a name in a different case replaces the old entry and its spelling, because the map
  // key is lowered.
  registry.values[{internal::Lowered(keyName), internal::Lowered(valueName)}] =
      internal::Escaped(keyName) + '\t' + internal::Escaped(valueName) + '\t' + internal::Escaped(ToUtf8(text));
  // Kept for this run even when the file cannot be written; the caller hears of it.
  return internal::SaveLocked(registry) ? kRegistryOk : kRegistryIoFailed;
}

}  // namespace host
