// What the cut-scene player and the script pop-up share of their scripts: the folder of
// each display kind, the cleaning of a script name, the line rules, numbers and seconds
// in values, and the speech table that turns speech names into sample files.
#pragma once

#include <cstdint>

#include "engine/io/string.h"

class CApplication;
class CFont;
class CMemoryStream;
class CStream;
class CSurface;

// What the cut-scene player and the pop-up build from a script's blocks: a text wrapped
// into lines, a picture, a speech sample, each with its start and fade-out ticks.
struct ScriptTextItem {
  static constexpr int kMaxLines = 5;
  CString lines[kMaxLines];
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int32_t lineCount = 0;
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  CFont* font = nullptr;  // not owned; null: nothing to draw
  std::int32_t style = 0;
  std::int32_t startTick = 0;
  std::int32_t fadeoutTick = 0;
  std::int32_t startCounter = 0;
  std::int32_t fadeCounter = 0;
};

struct ScriptPictureItem {
  CSurface* image = nullptr;
  std::int32_t y = 0;
  std::int32_t x = 0;
  std::uint8_t owned = 0;  // 1: the item deletes the image
  std::int32_t startTick = 0;
  std::int32_t fadeoutTick = 0;
  std::int32_t startCounter = 0;
  std::int32_t fadeCounter = 0;
};

struct ScriptSoundItem {
  CString file;
  std::int32_t startTick = 0;
  std::int32_t fadeoutTick = 0;  // kept; nothing reads it
  std::int32_t played = 0;
  std::int32_t counter = 0;
};

// One second of script time, and the pop-up's least display time.
constexpr int kScriptTicksPerSecond = 33;
int ScriptTicksPerSecond();

// "Levels_240s\" (kind 5), "Levels_176\" (kind 6), "Levels\" otherwise.
const char* ScriptFolderForKind(int displayKind);

// A name that begins with '"' loses it and every '"' at its end; then any folder part.
CString CleanScriptName(const CString& name);

// The script of the name from the data folder's script folder of the display kind, read
// whole into a new stream; null when the name is empty or the file cannot be opened.
CMemoryStream* OpenScriptFile(CApplication& app, const CString& name);

// A new stream over a copy of the bytes (tests and the fuzz targets read scripts so).
bool AttachScriptBytes(CMemoryStream& stream, const void* data, int size);

// What one script line is to the readers.
enum ScriptLineKind : int {
  kScriptLineEnd = 0,      // no more lines: the reading stops
  kScriptLineComment = 1,  // begins with '#'
  kScriptLineClose = 2,    // begins with ')': closes a block, the rest is ignored
  kScriptLineKey = 3,      // key and value (both empty when the line has no space)
};
// The next line of the stream, its trailing blanks gone, sorted and split.
ScriptLineKind ReadScriptLine(CStream& stream, CString& key, CString& value);

// The first n numbers of the value (split at spaces and commas) as integers; false, out
// untouched, when the value holds fewer than n. n is 1..4.
bool ReadScriptNumbers(const CString& value, int n, std::int32_t* out);

// Seconds in 8.8 fixed point to ticks, rounded down: 1.5 -> 49, 2 -> 66, 0.5 -> 16.
// Worked in 64 bits, so no number of seconds overflows on the way.
std::int32_t ScriptSecondsToTicks(std::int32_t fixedSeconds);
// The same on the first number of the value.
std::int32_t ScriptTicksOfValue(const CString& value);

// The integer into a 16-bit or 8-bit field: its low bits, as the file formats store them.
inline std::int16_t ScriptLow16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }
inline std::uint8_t ScriptLow8(std::int32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

// The picture name of a "file" value below the graphics folder: a final ".jpg" or
// ".png" (exact case) removed when the name is longer than four characters.
CString ScriptImageName(const CString& file);
// The same after one trailing and one leading '"' are removed.
CString ScriptImageNameUnquoted(const CString& file);

// Design coordinates to screen pixels: ((v << 8) * scale >> 8, plus offset) >> 8.
std::int16_t ScriptScaleCoordinate(std::int32_t v, std::int32_t scale, std::int32_t offset);

// The sample file of a speech name (exact, case-sensitive), or null when the table has
// no such name.
const char* FindSpeechFile(const char* name);
inline const char* FindSpeechFile(const CString& name) { return FindSpeechFile(name.Text()); }
// The names of the table in order, and their count (33).
int SpeechTableSize();
const char* SpeechTableName(int index);
