/*
 * Parses a cut-scene script into one definition for each block and one for the scene itself. Read
 * goes through the stream twice, first counting the closing lines to size the array and then
 * filling it, so the stream must be able to seek. ApplyKey sends each key to the open block or,
 * outside any block, to the scene.
 */
#include "frontend/cutscene_script.h"

#include <new>

#include "engine/io/memory_stream.h"
#include "engine/io/stream.h"
#include "game/app/text_file.h"
#include "game/play/script_format.h"

namespace {

// Far more blocks than any scene shows; a file of nothing but ')' lines must not make
// the reader ask for memory by its size.
constexpr std::int32_t kMaxDefinitions = 1024;

constexpr ScriptBlockRules kCutsceneRules = {1, 2, false};

// The shared block keys are tried first and the two cut-scene keys after them; unknown keys are
// ignored. The mere presence of "shine" turns it on, whatever its value.
void ApplyBlockKey(CutsceneWidgetDef& def, const CString& key, const CString& value) {
  if (ApplyScriptBlockKey(def, key, value, kCutsceneRules)) return;
  if (key.EqualsText("downscale")) {
    def.downscale = ParseFixed(value, 0);
  } else if (key.EqualsText("shine")) {
    def.shine = 1;
  }
}

void ApplySceneKey(CutsceneWidgetDef& scene, const CString& key, const CString& value) {
  std::int32_t n[3] = {};
  if (key.EqualsText("file")) {
    scene.file = value;
  } else if (key.EqualsText("color")) {
    if (ReadScriptNumbers(value, 3, n)) {
      scene.r = ScriptLow8(n[0]);
      scene.g = ScriptLow8(n[1]);
      scene.b = ScriptLow8(n[2]);
    }
  } else if (key.EqualsText("fadeout")) {
    if (ReadScriptNumbers(value, 1, n)) scene.fadeout = ScriptTicksOfValue(value);
  }
}

}  // namespace

CCutsceneScript::~CCutsceneScript() { Clear(); }

void CCutsceneScript::Clear() {
  delete[] definitions;
  definitions = nullptr;
  count = 0;
  scene = CutsceneWidgetDef();
  blockOpen = 0;
  blockIndex = 0;
}

// An empty script, or a stream that cannot seek, counts as success with no definitions; only a
// failed allocation returns false.
bool CCutsceneScript::Read(CStream& stream) {
  Clear();
  CString key;
  CString value;
  if (!stream.Seek(0, kSeekFromStart)) return true;
  std::int32_t closes = 0;
  for (ScriptLineKind kind; (kind = ReadScriptLine(stream, key, value)) != kScriptLineEnd;) {
    if (kind == kScriptLineClose && closes < kMaxDefinitions) ++closes;
  }
  if (closes == 0) return true;
  definitions = new (std::nothrow) CutsceneWidgetDef[static_cast<std::size_t>(closes)];
  if (definitions == nullptr) return false;
  count = closes;
  stream.Seek(0, kSeekFromStart);
  for (ScriptLineKind kind; (kind = ReadScriptLine(stream, key, value)) != kScriptLineEnd;) {
    if (kind == kScriptLineClose) {
      // A stray closing line was counted but must not advance the index, or it would leave a gap
      // between blocks.
      if (blockOpen != 0) {
        blockOpen = 0;
        ++blockIndex;
      }
    } else if (kind == kScriptLineKey) {
      ApplyKey(key, value);
    }
  }
  return true;
}

bool CCutsceneScript::ReadBytes(const void* data, int size) {
  CMemoryStream stream;
  if (!AttachScriptBytes(stream, data, size)) return false;
  return Read(stream);
}

void CCutsceneScript::ApplyKey(const CString& key, const CString& value) {
  // False for blocks past the limit and for a last block never closed: after two closed blocks
  // count is 2, so a third at index 2 is dropped.
  const bool inRange = blockIndex >= 0 && blockIndex < count;
  if (key.EqualsText("widget")) {
    blockOpen = 1;
    if (inRange) definitions[blockIndex].kind = ScriptBlockKindOf(value);
    return;
  }
  if (blockOpen != 0) {
    if (inRange) ApplyBlockKey(definitions[blockIndex], key, value);
    return;
  }
  ApplySceneKey(scene, key, value);
}
