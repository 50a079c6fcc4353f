/*
 * Turns script text into the values its readers need: cleaned names, keys and values, numbers,
 * ticks, screen coordinates and sample files. A reader takes lines one by one through
 * ReadScriptLine until it returns kScriptLineEnd, then hands the value strings to the number, time
 * and image-name helpers. The functions keep no state between calls; what they share is the
 * constant speech table. Fixed-point values carry eight fraction bits, so 256 stands for 1.0.
 */
#include "game/play/script_format.h"

#include <cstring>
#include <string>

#include "engine/io/memory_stream.h"
#include "engine/platform/heap.h"
#include "game/app/layout_metrics.h"
#include "game/app/text_file.h"

namespace {

// Sizes the local array in ReadScriptNumbers, so its check on n has to use the same limit.
constexpr int kMaxScriptNumbers = 4;
constexpr std::int64_t kTicksPerSecondFixed = static_cast<std::int64_t>(kScriptTicksPerSecond) << kTextFixedShift;

struct SpeechEntry {
  const char* name;
  const char* file;
};

// The sample files skip the number 13.
constexpr SpeechEntry kSpeechTable[] = {
    {"phrase1", "phrase1.ogg"},
    {"phrase2", "phrase2.ogg"},
    {"phrase3", "phrase3.ogg"},
    {"phrase4", "phrase4.ogg"},
    {"phrase5", "phrase5.ogg"},
    {"phrase6", "phrase6.ogg"},
    {"phrase7", "phrase7.ogg"},
    {"welldone", "exp1.ogg"},
    {"excellent", "exp2.ogg"},
    {"goodwork", "exp3.ogg"},
    {"exceptional", "exp4.ogg"},
    {"tutorial_findquorl", "tut1.ogg"},
    {"tutorial_findquorl2", "tut2.ogg"},
    {"tutorial_match", "tut3.ogg"},
    {"tutorial_uncovered", "tut4.ogg"},
    {"tutorial_free", "tut5.ogg"},
    {"tutorial_timer", "tut6.ogg"},
    {"tutorial_new_row", "tut7.ogg"},
    {"tutorial_push", "tut8.ogg"},
    {"tutorial_time_low", "tut9.ogg"},
    {"tutorial_dead_stones", "tut10.ogg"},
    {"tutorial_watch_listen", "tut11.ogg"},
    {"tutorial_repeat_pattern", "tut12.ogg"},
    {"tutorial_spread", "tut14.ogg"},
    {"tutorial_destructive", "tut15.ogg"},
    {"tutorial_sort", "tut16.ogg"},
    {"tutorial_color", "tut17.ogg"},
    {"tutorial_squishcrunch", "tut18.ogg"},
    {"tutorial_boost", "tut19.ogg"},
    {"tutorial_powerups", "tut20.ogg"},
    {"tutorial_obsidian", "tut21.ogg"},
    {"tutorial_spreadobsidian", "tut22.ogg"},
    {"tutorial_pegs", "tut23.ogg"},
};
constexpr int kSpeechCount = static_cast<int>(sizeof kSpeechTable / sizeof kSpeechTable[0]);

// The length test comes first, because a text shorter than the tail would make memcmp start before
// the text.
bool EndsWith(const char* text, int length, const char* tail) {
  const int tailLength = static_cast<int>(std::strlen(tail));
  return length >= tailLength && std::memcmp(text + length - tailLength, tail, static_cast<std::size_t>(tailLength)) == 0;
}

}  // namespace

int ScriptTicksPerSecond() { return kScriptTicksPerSecond; }

const char* ScriptFolderForKind(int displayKind) {
  if (displayKind == kDisplayKindSquare) return "Levels_240s\\";
  if (displayKind == kDisplayKindSmall) return "Levels_176\\";
  return "Levels\\";
}

CString CleanScriptName(const CString& name) {
  CString cleaned = name;
  const char* text = name.Text();
  if (text[0] == '"') {
    // The search stops at 1, so a name that is a single quote gives a count of 0 and not a
    // negative one. For "intro" in quotes the length is 7, end drops to 6, and the five characters
    // after the opening quote are kept.
    int end = name.Length();
    while (end > 1 && text[end - 1] == '"') --end;
    cleaned = CString(std::string(text + 1, static_cast<std::size_t>(end - 1)).c_str());
  }
  return FileNamePart(cleaned);
}

bool AttachScriptBytes(CMemoryStream& stream, const void* data, int size) {
  if (size < 0 || (data == nullptr && size > 0)) return false;
  // An empty script still gets a block of one byte, so that a null result means just that the
  // allocation failed.
  void* block = EngineAlloc(static_cast<std::size_t>(size > 0 ? size : 1));
  if (block == nullptr) return false;
  if (size > 0) std::memcpy(block, data, static_cast<std::size_t>(size));
  // After a successful Attach the block is left to the stream; it is freed here when Attach
  // refuses it.
  if (!stream.Attach(block, size)) {
    EngineFree(block);
    return false;
  }
  return true;
}

ScriptLineKind ReadScriptLine(CStream& stream, CString& key, CString& value) {
  key = CString();
  value = CString();
  const CString line = TrimTrailingBlanks(ReadTextLine(stream));
  // A line that is empty or holds nothing but blanks gives kScriptLineEnd too, so it stops a
  // reader that loops until the end.
  if (line.Length() == 0) return kScriptLineEnd;
  // The first character is tested before StripParentheses runs, while a closing parenthesis is
  // still there to be seen.
  const char first = line.Text()[0];
  if (first == '#') return kScriptLineComment;
  if (first == ')') return kScriptLineClose;
  SplitAtFirstBlank(StripParentheses(line), key, value);
  return kScriptLineKey;
}

bool ReadScriptNumbers(const CString& value, int n, std::int32_t* out) {
  if (n < 1 || n > kMaxScriptNumbers || out == nullptr) return false;
  CString items[kMaxScriptNumbers];
  int count = 0;
  // The items go into a local array first, so out stays as it was when the value is too short.
  SplitListCount(value, n, items, &count);
  if (count < n) return false;
  for (int i = 0; i < n; ++i) out[i] = ParseInt(items[i]);
  return true;
}

std::int32_t ScriptSecondsToTicks(std::int32_t fixedSeconds) {
  const std::int64_t scaled = static_cast<std::int64_t>(fixedSeconds) * kTicksPerSecondFixed;
  // The product of two 8.8 numbers has sixteen fraction bits, dropped in two shifts. For 0.75
  // seconds: 192 * 8448 = 1622016, then 6336, then 24 ticks.
  return static_cast<std::int32_t>((scaled >> kTextFixedShift) >> kTextFixedShift);
}

std::int32_t ScriptTicksOfValue(const CString& value) {
  CString first[1];
  SplitList(value, 1, first);
  return ScriptSecondsToTicks(ParseFixed(first[0], 0));
}

CString ScriptImageName(const CString& file) {
  const int length = file.Length();
  const char* text = file.Text();
  // One ending is removed at most: "a.png.jpg" becomes "a.png", and a bare ".png" stays whole.
  if (length > 4 && (EndsWith(text, length, ".jpg") || EndsWith(text, length, ".png"))) {
    return CString(std::string(text, static_cast<std::size_t>(length - 4)).c_str());
  }
  return file;
}

// The quotes must go first, since a closing quote after ".png" would hide the ending from
// ScriptImageName.
CString ScriptImageNameUnquoted(const CString& file) { return ScriptImageName(StripDelimiters(file, '"', '"')); }

std::int16_t ScriptScaleCoordinate(std::int32_t v, std::int32_t scale, std::int32_t offset) {
  // The multiplication binds tighter than the shift, and the sum is again 8.8. With v 10, scale
  // 384 (1.5) and offset 256 (1.0): 983040 >> 8 = 3840, plus 256 is 4096, which is pixel 16.
  const std::int64_t scaled = ((static_cast<std::int64_t>(v) * 256) * scale >> kTextFixedShift) + offset;
  return static_cast<std::int16_t>(scaled >> kTextFixedShift);
}

const char* FindSpeechFile(const char* name) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  for (const SpeechEntry& entry : kSpeechTable) {
    if (std::strcmp(entry.name, name) == 0) return entry.file;
  }
  return nullptr;
}

int SpeechTableSize() { return kSpeechCount; }

// Indexes run from 0 to SpeechTableSize() - 1; one outside that range gives null.
const char* SpeechTableName(int index) { return index >= 0 && index < kSpeechCount ? kSpeechTable[index].name : nullptr; }
