#include <cstdio>

#include "engine/io/memory_stream.h"
#include "engine/ui/application.h"
#include "game/play/script_format.h"

// Apart from the rest of the script helpers, which the fuzz targets build without an
// application.
CMemoryStream* OpenScriptFile(CApplication& app, const CString& name) {
  if (name.Length() == 0) return nullptr;
  const CString file = CleanScriptName(name);
  CString folder;
  app.GetAppFolder(folder);
  CString inKind;
  CString::Concat(inKind, folder, CString(ScriptFolderForKind(app.GetDisplayKind())));
  CString path;
  CString::Concat(path, inKind, file);
  CMemoryStream* stream = app.CreateMemoryStream();
  if (stream == nullptr) return nullptr;
  if (!stream->Open(&app, path, kStreamRead)) {
    std::fprintf(stderr, "quorl: script %s could not be opened\n", path.Text());
    delete stream;
    return nullptr;
  }
  return stream;
}

