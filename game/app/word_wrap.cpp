/*
 * Breaks lines greedily: WrapText gathers a word, and at each space, LF or end of text either
 * joins it to the current line or stores that line and starts another. Storing goes through
 * AppendWrappedLine, whose refusal is ignored, so a full array does not stop the loop.
 */
#include "game/app/word_wrap.h"

#include <algorithm>
#include <string>

#include "engine/graphics/font.h"

namespace {

constexpr int kMaxBlankWidth = 10;
constexpr char kLineFeed = '\n';

int Width(const CFont* font, const std::string& text) {
  return font != nullptr && !text.empty() ? font->TextWidth(text.c_str()) : 0;
}

}  // namespace

bool AppendWrappedLine(const CString& text, CString* lines, int capacity, int* count) {
  if (lines == nullptr || count == nullptr || *count >= capacity || *count < 0) return false;
  lines[*count] = text;
  ++*count;
  return true;
}

bool WrapText(int maxWidth, const CFont* font, const char* text, CString* lines, int capacity, int* count) {
  if (count == nullptr) return false;
  *count = 0;
  if (text == nullptr) return false;
  const int blank = std::clamp(font != nullptr ? font->TextWidth(" ") : 0, 0, kMaxBlankWidth);
  auto store = [&](const std::string& line) { AppendWrappedLine(CString(line.c_str()), lines, capacity, count); };

  std::string line;
  std::string word;
  for (const char* p = text;; ++p) {
    const char c = *p;
    if (c != ' ' && c != kLineFeed && c != '\0') {
      word += c;
      continue;
    }
    const bool breaks = c == kLineFeed || c == '\0';
    // The blank is counted even on an empty line.
    if (Width(font, line) + Width(font, word) + blank < maxWidth) {
      line = line.empty() ? word : line + " " + word;
      if (breaks) {
        store(line);
        line.clear();
      }
    } else {
      if (!line.empty()) store(line);
      // After an LF the word is a finished line; otherwise it stays open for more words, even when
      // it is wider than maxWidth.
      if (c == kLineFeed) {
        store(word);
        line.clear();
      } else {
        line = word;
        if (c == '\0') store(line);
      }
    }
    word.clear();
    if (c == '\0') break;
  }
  return true;
}
