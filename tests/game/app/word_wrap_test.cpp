/*
 * Checks how WrapText breaks a text into lines, using a font whose widths are simple enough to add
 * up by hand. Wrap runs one text and returns just the lines that were counted, and the tests
 * compare those with the expected ones. A word joins the line while line, blank and word together
 * stay below the width.
 */
#include "game/app/word_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/font.h"

namespace {

// Every character 5 pixels wide, no spacing; the blank is the width of '_'.
class CFiveFont : public CFont {
 public:
  // Metrics are given in quarter pixels, so 20 makes 5 pixels.
  explicit CFiveFont(int blankQuarterPixels = 20) : CFont(nullptr) {
    SetLetterSpacing(0);
    for (int c = kFirstChar; c < kCharCount; ++c) SetCharMetrics(c, 0, 20, 0);
    for (int c = 1; c < kFirstChar; ++c) SetCharMetrics(c, 0, 20, 0);  // CR and tabs are letters too
    // Has to follow the loops, which also set '_' and would overwrite the blank's width.
    SetCharMetrics('_', 0, blankQuarterPixels, 0);
  }
};

// The count starts at -1, so a WrapText that does not set it gives no lines and fails the
// comparison.
std::vector<std::string> Wrap(int width, const CFont& font, const char* text, int capacity = 11) {
  std::vector<CString> lines(static_cast<std::size_t>(capacity));
  int count = -1;
  EXPECT_TRUE(WrapText(width, &font, text, lines.data(), capacity, &count));
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.emplace_back(lines[static_cast<std::size_t>(i)].Text());
  return out;
}

using Lines = std::vector<std::string>;

TEST(WordWrap, Rules) {
  const CFiveFont font;
  struct Case {
    const char* name;
    int width;
    const char* text;
    Lines lines;
  } cases[] = {
      {"words that fit stay one line, the same text", 100, "ab cd ef", {"ab cd ef"}},
      {"the fit is strict: 10 + 10 + blank 5 is not below 25", 25, "ab cd", {"ab", "cd"}},
      {"one pixel more and it fits", 26, "ab cd", {"ab cd"}},
      {"a long word stands alone, uncut", 10, "abcdefghij", {"abcdefghij"}},
      {"a long word between short ones", 20, "a abcdefghij b", {"a", "abcdefghij", "b"}},
      {"an LF breaks though both would fit", 100, "a\nb", {"a", "b"}},
      {"two LFs give an empty line", 100, "a\n\nb", {"a", "", "b"}},
      {"an empty text is one empty line", 100, "", {""}},
      {"a word that does not fit before an LF is a line of its own", 30, "aaaa bbbb\ncc", {"aaaa", "bbbb", "cc"}},
      {"runs of spaces survive inside a line", 100, "a  b", {"a  b"}},
      {"a trailing space survives", 100, "ab ", {"ab "}},
      {"a line does not start with the spaces before it", 100, "  ab", {"ab"}},
      {"CR is part of a word", 100, "a\r\nb", {"a\r", "b"}},
      {"a tab is part of a word", 100, "a\tb c", {"a\tb c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Wrap(c.width, font, c.text), c.lines) << c.name;
}

TEST(WordWrap, CapacityDropsTheLinesBeyondIt) {
  const CFiveFont font;
  // "a b" needs 5 + 5 + 5 = 15 pixels, which is not below 12, so each letter gets its own line.
  // Lines beyond the capacity are dropped while WrapText still returns true.
  EXPECT_EQ(Wrap(12, font, "a b c d e", 2), (Lines{"a", "b"}));
  EXPECT_EQ(Wrap(12, font, "a b c d e", 11).size(), 5u);
  CString line;
  int count = 1;
  // With the count already at the capacity nothing is stored and the count stays.
  EXPECT_FALSE(AppendWrappedLine(CString("x"), &line, 1, &count));
  EXPECT_EQ(count, 1);
  count = 0;
  EXPECT_TRUE(AppendWrappedLine(CString("x"), &line, 1, &count));
  EXPECT_STREQ(line.Text(), "x");
}

TEST(WordWrap, AWideBlankCountsAsTenPixels) {
  const CFiveFont wide(80);  // a 20-pixel blank
  // 5 + 5 + 10 is below 21 only with the blank cut to 10.
  EXPECT_EQ(Wrap(21, wide, "a b"), (Lines{"a b"}));
  // 5 + 5 + 10 is exactly 20, and the fit is strict.
  EXPECT_EQ(Wrap(20, wide, "a b"), (Lines{"a", "b"}));
}

TEST(WordWrap, NullTextGivesNoLines) {
  const CFiveFont font;
  CString lines[2];
  // A count left over from earlier must be reset to 0 even on failure.
  int count = 7;
  EXPECT_FALSE(WrapText(100, &font, nullptr, lines, 2, &count));
  EXPECT_EQ(count, 0);
}

}  // namespace
