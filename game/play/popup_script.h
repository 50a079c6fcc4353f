// The pop-up's own reader of the script format: at most 16 blocks, every ')' line moves
// on to the next block, and outside a block only the frame's position and size count.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "game/app/text_file.h"
#include "game/play/script_format.h"

class CStream;

enum ScriptBlockKind : int {
  kScriptBlockNone = 0,
  kScriptBlockText = 1,
  kScriptBlockPicture = 2,
  kScriptBlockSound = 3,
};

// One block of a pop-up script; the frame record is one more.
struct PopupWidgetDef {
  std::int32_t kind = kScriptBlockNone;
  CString name;
  CString text;
  CString file;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t w = 0;
  std::int16_t h = 0;
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::int32_t scale = 0;  // 8.8, read and kept
  std::uint8_t tileSet = 0;
  std::uint8_t tileIndex = 0;
  std::int32_t time = 0;
  std::int32_t fadeout = 0;
};

struct PopupScript {
  static constexpr int kMaxBlocks = 16;

  PopupWidgetDef frame;
  PopupWidgetDef blocks[kMaxBlocks];
  // After reading: the number of ')' lines, which may exceed the blocks stored.
  std::int32_t blockIndex = 0;
  std::uint8_t blockOpen = 0;

  // The blocks the builder walks: those closed, at most 16.
  int StoredBlocks() const { return blockIndex < kMaxBlocks ? blockIndex : kMaxBlocks; }
};

// What the two readers count differently in a block's keys.
struct ScriptBlockRules {
  int timeNumbers;  // numbers "time" and "fadeout" need
  int tileNumbers;  // numbers "tile" needs
  bool reword;      // texts pass the wording adaptation
};

// The keys both readers share into a block of either kind; false for any other key.
template <typename Def>
bool ApplyScriptBlockKey(Def& def, const CString& key, const CString& value, const ScriptBlockRules& rules);

// The kind a "widget" value names: 1 text, 2 gfx, 3 sound, else 0.
int ScriptBlockKindOf(const CString& value);

// Mouse wording of two tutorial texts into stylus-and-key wording; other texts unchanged.
CString AdaptTutorialText(const CString& text);

// One key of a line into the script. Keys of a block beyond the 16th are dropped.
void ApplyPopupKey(PopupScript& script, const CString& key, const CString& value);
// Every line of the stream into the script; never fails.
void ParsePopupScript(CStream& stream, PopupScript& script);
// The same over bytes (tests, fuzzing); false only when no stream can be had.
bool ParsePopupScriptBytes(const void* data, int size, PopupScript& script);

// ---------------------------------------------------------------- shared block keys

template <typename Def>
bool ApplyScriptBlockKey(Def& def, const CString& key, const CString& value, const ScriptBlockRules& rules) {
  std::int32_t n[4] = {};
  if (key.EqualsText("position")) {
    if (ReadScriptNumbers(value, 2, n)) {
      def.x = ScriptLow16(n[0]);
      def.y = ScriptLow16(n[1]);
    }
  } else if (key.EqualsText("size")) {
    if (ReadScriptNumbers(value, 2, n)) {
      def.w = ScriptLow16(n[0]);
      def.h = ScriptLow16(n[1]);
    }
  } else if (key.EqualsText("name")) {
    def.name = value;
  } else if (key.EqualsText("file")) {
    def.file = value;
  } else if (key.EqualsText("color")) {
    if (ReadScriptNumbers(value, 3, n)) {
      def.r = ScriptLow8(n[0]);
      def.g = ScriptLow8(n[1]);
      def.b = ScriptLow8(n[2]);
    }
  } else if (key.EqualsText("scale")) {
    def.scale = ParseFixed(value, 0);
  } else if (key.EqualsText("text")) {
    def.text = StripDelimiters(value, '"', '"');
    if (rules.reword) def.text = AdaptTutorialText(def.text);
  } else if (key.EqualsText("tile")) {
    if (ReadScriptNumbers(value, rules.tileNumbers, n)) {
      def.tileSet = ScriptLow8(n[0]);
      def.tileIndex = ScriptLow8(n[1]);
    }
  } else if (key.EqualsText("time")) {
    if (ReadScriptNumbers(value, rules.timeNumbers, n)) def.time = ScriptTicksOfValue(value);
  } else if (key.EqualsText("fadeout")) {
    if (ReadScriptNumbers(value, rules.timeNumbers, n)) def.fadeout = ScriptTicksOfValue(value);
  } else {
    return false;
  }
  return true;
}
