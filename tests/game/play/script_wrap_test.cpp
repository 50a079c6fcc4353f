/*
 * Wraps short texts with a font of fixed metrics and compares the resulting lines, covering widths
 * near the limit, forced breaks, the line capacity and a null font.
 */
#include "game/play/script_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/font.h"

namespace {

// Every character 4 pixels plus the spacing; a blank 4 pixels.
class WrapFont : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int c = 32; c < 128; ++c) font.SetCharMetrics(c, 0, 16, 0);
  }
  std::vector<std::string> Wrap(const std::string& text, int width, int capacity = 5) {
    CString lines[8];
    // Starting at -1 makes a count that is never written show up as no lines at all, which no case
    // expects. The capacity must not exceed the eight strings here.
    int count = -1;
    EXPECT_TRUE(WrapScriptText(width, &font, CString(text.c_str()), lines, capacity, &count));
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.emplace_back(lines[i].Text());
    return out;
  }
  CFont font{nullptr};
};

TEST_F(WrapFont, Cases) {
  const int word = font.TextWidth("abc");
  const int blank = font.TextWidth(" ");
  struct Case {
    const char* name;
    std::string text;
    int width, capacity;
    std::vector<std::string> lines;
  };
  // Widths are built from measured words: 2 * word + 2 * blank + 1 leaves room for two words, each
  // with its blank, so the third moves down.
  const Case cases[] = {
      {"all words fit: one line as written", "abc abc", 1000, 5, {"abc abc"}},
      {"a word that does not fit starts a line", "abc abc abc", 2 * word + 2 * blank + 1, 5, {"abc abc", "abc"}},
      {"the blank counts even on an empty line", "abc", word + blank, 5, {"abc"}},
      {"a long word stands alone", "abcdefghijkl", 5, 5, {"abcdefghijkl"}},
      {"a line break forces a line", "a\nb", 1000, 5, {"a", "b"}},
      {"two breaks give an empty line", "a\n\nb", 1000, 5, {"a", "", "b"}},
      {"the capacity drops the rest", "abc abc abc abc abc", word + blank + 1, 2, {"abc", "abc"}},
      {"an empty text is one empty line", "", 100, 5, {""}},
      {"a trailing blank survives", "abc ", 1000, 5, {"abc "}},
  };
  for (const Case& c : cases) EXPECT_EQ(Wrap(c.text, c.width, c.capacity), c.lines) << c.name;
}

TEST_F(WrapFont, WithoutAFontNothingWraps) {
  CString lines[2];
  // The 7 shows that a refused call still writes the count.
  int count = 7;
  EXPECT_FALSE(WrapScriptText(100, nullptr, CString("a"), lines, 2, &count));
  EXPECT_EQ(count, 0);
}

}  // namespace
