// The full-screen reader of the script format: a first pass counts the ')' lines, one
// definition is made for each, and a second pass fills them; keys outside any block
// describe the scene (background picture or colour, duration).
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "game/play/popup_script.h"

class CStream;

// One block of a cut-scene script; the scene record is one more.
struct CutsceneWidgetDef {
  std::int32_t kind = kScriptBlockNone;
  CString text;
  CString file;  // picture; in the scene record the background
  CString name;  // speech name
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t w = 0;
  std::int16_t h = 0;
  std::uint8_t r = 0;  // text colour; in the scene record the background colour
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::int32_t scale = 0;  // 8.8; above 1.0 a text uses the big font
  std::uint8_t tileSet = 0;
  std::uint8_t tileIndex = 0;
  std::int32_t time = 0;
  std::int32_t fadeout = 0;  // in the scene record the scene's duration
  std::int32_t downscale = 0;  // 8.8, 0 none
  std::uint8_t shine = 0;
};

class CCutsceneScript {
 public:
  CCutsceneScript() = default;
  ~CCutsceneScript();
  CCutsceneScript(const CCutsceneScript&) = delete;
  CCutsceneScript& operator=(const CCutsceneScript&) = delete;

  // Both passes over the stream from its start. False only when the definitions cannot
  // be allocated. A script without any ')' line applies nothing, not even scene keys.
  bool Read(CStream& stream);
  // The same over bytes (tests, fuzzing); false too when no stream can be had.
  bool ReadBytes(const void* data, int size);
  // One key: to the open block's definition, else to the scene. Keys of a block opened
  // after the last counted definition are dropped.
  void ApplyKey(const CString& key, const CString& value);
  void Clear();

  CutsceneWidgetDef scene;
  CutsceneWidgetDef* definitions = nullptr;  // count entries
  std::int32_t count = 0;
  std::uint8_t blockOpen = 0;
  std::int32_t blockIndex = 0;
};
