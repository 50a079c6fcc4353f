// "coredll.dll" and the functions the engine looks up in it by name.
#include <cstring>

#include "host/common/backend.h"

namespace host {
namespace {

// Matches a single module name, ignoring ASCII case, and hands out a handle for it; functions are
// then looked up through that handle by exact name, and FreeModule closes it.
bool IsSystemModule(const char16_t* name) {
  static const char16_t kSystem[] = u"coredll.dll";
  if (name == nullptr) return false;
  std::size_t i = 0;
  for (; kSystem[i] != 0; ++i) {
    char16_t c = name[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    // A shorter name fails here at its own terminator, so reading never runs past it.
    if (c != kSystem[i]) return false;
  }
  return name[i] == 0;
}

}  // namespace

Handle LoadModule(const char16_t* name) {
  if (!IsSystemModule(name)) return kNullHandle;
  return internal::AddModuleObject();
}

void* FindFunction(Handle module, const char* name) {
  if (name == nullptr || !internal::IsModuleObject(module)) return nullptr;
  // Checked before both lookups, so a device profile can hide even ChangeDisplaySettingsEx.
  if (Config().device.missingFunctions.count(name) > 0) return nullptr;
  if (std::strcmp(name, "ChangeDisplaySettingsEx") == 0)
    return reinterpret_cast<void*>(static_cast<ChangeDisplaySettingsFn>(internal::ChangeDisplaySettingsImpl));
  return internal::PowerFunction(name);
}

void FreeModule(Handle module) {
  if (internal::IsModuleObject(module)) CloseObject(module);
}

}  // namespace host
