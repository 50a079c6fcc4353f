/*
 * Turns a popup's script into a PopupScript, one line at a time. ParsePopupScriptBytes wraps a
 * memory buffer as a stream, and ParsePopupScript reads it to the end, handing key lines to
 * ApplyPopupKey, which fills either the frame or the current block. blockOpen and blockIndex in
 * the script carry the position between lines, so keys must be applied in file order.
 */
#include "game/play/popup_script.h"

#include "engine/io/memory_stream.h"
#include "game/app/text_file.h"
#include "game/play/script_format.h"

namespace {

struct Rewording {
  const char* script;
  const char* shown;
};

constexpr Rewording kRewordings[] = {
    {"When one appears, click on it, then click on the stones to unleash its power.",
     "When one appears, tap on it or press the left shoulder button, then select the stones to unleash its power."},
    {"Repeat the pattern by clicking on the Quorl fragments for bonus points!",
     "Repeat the pattern by tapping on the Quorl fragments or pressing the d-pad in the appropriate direction "
     "for bonus points."},
};

constexpr ScriptBlockRules kPopupRules = {2, 3, true};

}  // namespace

int ScriptBlockKindOf(const CString& value) {
  if (value.EqualsText("text")) return kScriptBlockText;
  if (value.EqualsText("gfx")) return kScriptBlockPicture;
  if (value.EqualsText("sound")) return kScriptBlockSound;
  return kScriptBlockNone;
}

CString AdaptTutorialText(const CString& text) {
  // Only a match of the whole text is replaced; a listed sentence inside a longer text passes
  // through unchanged.
  for (const Rewording& rewording : kRewordings) {
    if (text.EqualsText(rewording.script)) return CString(rewording.shown);
  }
  return text;
}

void ApplyPopupKey(PopupScript& script, const CString& key, const CString& value) {
  // Keys of a block beyond kMaxBlocks are still consumed below but stored nowhere, so its position
  // or size cannot overwrite the frame.
  const bool inBlockRange = script.blockIndex >= 0 && script.blockIndex < PopupScript::kMaxBlocks;
  if (key.EqualsText("widget")) {
    script.blockOpen = 1;
    const int kind = ScriptBlockKindOf(value);
    // An unknown kind leaves the stored kind as it was, yet the block is open and takes the keys
    // that follow.
    if (inBlockRange && kind != kScriptBlockNone) script.blocks[script.blockIndex].kind = kind;
    return;
  }
  if (script.blockOpen != 0) {
    if (inBlockRange) ApplyScriptBlockKey(script.blocks[script.blockIndex], key, value, kPopupRules);
    return;
  }
  std::int32_t n[2] = {};
  if (key.EqualsText("position") && ReadScriptNumbers(value, 2, n)) {
    script.frame.x = ScriptLow16(n[0]);
    script.frame.y = ScriptLow16(n[1]);
  } else if (key.EqualsText("size") && ReadScriptNumbers(value, 2, n)) {
    script.frame.w = ScriptLow16(n[0]);
    script.frame.h = ScriptLow16(n[1]);
  }
}

void ParsePopupScript(CStream& stream, PopupScript& script) {
  CString key;
  CString value;
  for (;;) {
    switch (ReadScriptLine(stream, key, value)) {
      case kScriptLineEnd:
        return;
      case kScriptLineComment:
        break;
      // A close line advances the index even when no widget key opened a block, so a stray one
      // skips a slot.
      case kScriptLineClose:
        // Counted past the stored blocks too, so a script's later blocks stay dropped.
        if (script.blockIndex < INT32_MAX) ++script.blockIndex;
        script.blockOpen = 0;
        break;
      case kScriptLineKey:
        ApplyPopupKey(script, key, value);
        break;
    }
  }
}

bool ParsePopupScriptBytes(const void* data, int size, PopupScript& script) {
  CMemoryStream stream;
  // On false the script is untouched; true means only that the bytes were attached and read
  // through.
  if (!AttachScriptBytes(stream, data, size)) return false;
  ParsePopupScript(stream, script);
  return true;
}
