// Writing a file that must not be lost: the bytes go to a temporary file in the same
// folder, which replaces the target only once it is complete and on the medium.
#pragma once

#include <cstddef>

#include "engine/io/string.h"

// The temporary file's name: the target's with this added.
constexpr char kDurableTempSuffix[] = ".tmp";

// True when the target now holds exactly these bytes. On any failure the temporary
// file is removed and the target keeps its old contents.
bool WriteFileDurably(const CString& path, const void* data, std::size_t size);

// The same in two halves, for a caller that must record something between them.
// First the bytes go to tempPath, synced and closed; on failure it is removed.
bool WriteTempFileDurably(const CString& tempPath, const void* data, std::size_t size);
// Then tempPath replaces path and the folder is synced. A failed rename leaves both
// files as they were; a failed folder sync is reported with the new file in place.
bool ReplaceFileDurably(const CString& tempPath, const CString& path);
