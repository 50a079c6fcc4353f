/*
 * Holds the text helpers to tables of input and expected output, one small rule to a row. The path
 * under test runs from raw bytes to numbers: Fill puts text into a memory stream, ReadTextLine
 * takes one line at a time from it, SplitKeyValue cuts a line into key and value, and SplitList
 * and the Parse functions turn the value into items and numbers. The last test runs that whole
 * chain on a small level file. Rows for malformed input count as much as the others, because a
 * changed result there changes how a text file is read.
 */
#include "game/app/text_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/io/memory_stream.h"

namespace {

// A memory stream over the text, at its start; an empty text leaves it closed,
// which reads as the end of the data just the same.
void Fill(CMemoryStream& stream, const std::string& text) {
  if (text.empty()) return;
  // The ASSERT macros return from the function they stand in, so this helper has to be void and
  // hands the stream back by reference. A failure here leaves Fill but not the test that called
  // it.
  ASSERT_TRUE(stream.Allocate(static_cast<int>(text.size())));
  ASSERT_EQ(stream.Write(text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
  // Writing leaves the position behind the last byte; without the step back the first read would
  // find the end of the data at once.
  ASSERT_TRUE(stream.Seek(0, kSeekFromStart));
}

// Collects lines until ReadTextLine gives an empty one, which is its sign for the end of the data.
// That works because blank lines and comment lines are skipped inside ReadTextLine and never come
// back as empty results. The guard of 100 rounds keeps a reader that stops advancing from hanging
// the test, so a case must stay below 100 lines.
std::vector<std::string> ReadAllLines(const std::string& text) {
  CMemoryStream stream;
  Fill(stream, text);
  std::vector<std::string> lines;
  for (int guard = 0; guard < 100; ++guard) {
    CString line = ReadTextLine(stream);
    if (line.Length() == 0) break;
    lines.emplace_back(line.Text());
  }
  return lines;
}

// Makes a std::string so that EXPECT_EQ compares characters; two plain char pointers would be
// compared by address.
std::string S(const CString& text) { return text.Text(); }

TEST(ReadTextLine, Cases) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  // A slash takes the byte after it along, whatever that is: in "abc/de" the slash and the 'd' go
  // and "abce" is left, and in "abc/\ndef" the lost byte is the line break, so two lines become
  // one. Only a second slash makes a comment, which then runs to the next CR or LF. Breaks in any
  // mix, such as "\r\r\n", give no empty lines between the texts.
  const Case cases[] = {
      {"nothing", "", {}},
      {"only blanks, comments and breaks", "\r\n   \n// a comment\r\n\t\t\n//\n", {}},
      {"leading blanks go, trailing stay, comment skipped", "   Time = 12  // seconds\nRows = 3",
       {"Time = 12  ", "Rows = 3"}},
      {"CR only", "a\rb\rc", {"a", "b", "c"}},
      {"CR LF pairs", "one\r\ntwo\r\n\r\n", {"one", "two"}},
      {"LF CR mixed", "one\n\rtwo\r\r\nthree", {"one", "two", "three"}},
      {"tabs inside and at the end stay", "\ta\tb\t\n", {"a\tb\t"}},
      {"single slash drops itself and the next byte", "abc/de", {"abce"}},
      {"slash before a break joins the lines", "abc/\ndef", {"abcdef"}},
      {"slash as the last byte while collecting", "abc/", {"abc"}},
      {"slash as the last byte while skipping", "  /", {}},
      {"lone slash pair dropped while skipping", "/xabc", {"abc"}},
      {"slash and break dropped while skipping", "/\nabc", {"abc"}},
      {"comment after text ends the line", "a//b\nc", {"a", "c"}},
      {"comment runs to the break only", "// x / y\nvalue//z\r\nnext", {"value", "next"}},
      {"comment at the very end", "key=1//", {"key=1"}},
      {"slashes inside a comment mean nothing", "//a/\nb", {"b"}},
      {"high bytes are ordinary", "\xe9t\xe9", {"\xe9t\xe9"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAllLines(c.text), c.lines) << c.name;
  }
}

// The bytes are a0 b1 /2 /3 c4 LF5 d6. The first read meets the comment after "ab" and puts the
// position back to 2, on the first slash, so the next read sees a whole comment and skips it.
// Stepping back one byte less would leave a single slash, which would swallow the 'c' instead.
TEST(ReadTextLine, StepsBackOntoTheCommentOnly) {
  CMemoryStream stream;
  Fill(stream, "ab//c\nd");
  EXPECT_EQ(S(ReadTextLine(stream)), "ab");
  EXPECT_EQ(stream.Tell(), 2);
  EXPECT_EQ(S(ReadTextLine(stream)), "d");
  EXPECT_EQ(S(ReadTextLine(stream)), "");
  EXPECT_EQ(stream.Tell(), 7);
}

// A separator is '=' or ':' standing before any "//", in a line of at least two characters. It may
// be the first character, as in "=5", but "=" alone does not count.
TEST(HasKeySeparator, Cases) {
  struct Case {
    const char* name;
    const char* line;
    bool has;
  };
  const Case cases[] = {
      {"empty", "", false},
      {"one character", "=", false},
      {"equals", "a=1", true},
      {"colon", "a:1", true},
      {"leading separator", "=5", true},
      {"after a comment", "ab//c=1", false},
      {"before a comment", "a=b//c", true},
      {"none", "row of cells", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasKeySeparator(CString(c.line)), c.has) << c.name;
}

// The first separator ends the key, and later ones vanish from the value: "Time: 1:30" gives
// "130", not "1:30". A line without a separator is still a success, with an empty key and the
// whole line, less its trailing spaces, as the value; this is how board rows come through. The one
// false result is for the empty line.
TEST(SplitKeyValue, Cases) {
  struct Case {
    const char* name;
    const char* line;
    bool result;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"empty line", "", false, "", ""},
      {"spaced pair with trailing blanks", "Time = 12  ", true, "Time", "12"},
      {"every separator is dropped", "a=b=c", true, "a", "bc"},
      {"a colon inside the value too", "Time: 1:30", true, "Time", "130"},
      {"empty key", "=5", true, "", "5"},
      {"a lone separator is no separator", "=", true, "", "="},
      {"tabs and spaces after the separator", "key =\t  two  words  ", true, "key", "two  words"},
      {"tab inside the value stays", "k=a\tb", true, "k", "a\tb"},
      {"nothing after the separator", "key = ", true, "key", ""},
      {"row without separator", "x..x.  ", true, "", "x..x."},
      {"quoted section name keeps its quotes", "level = \"Stage 1\"", true, "level", "\"Stage 1\""},
      {"separator after a comment does not count", "a//b=c", true, "", "a//b=c"},
  };
  for (const Case& c : cases) {
    // Both outputs start with old text, so the rows that expect "" show that they are cleared,
    // even when the result is false.
    CString key("stale");
    CString value("stale");
    EXPECT_EQ(SplitKeyValue(CString(c.line), key, value), c.result) << c.name;
    EXPECT_EQ(S(key), c.key) << c.name;
    EXPECT_EQ(S(value), c.value) << c.name;
  }
}

// The line is both input and key output here. Storing "Speed" before the value has been taken from
// the line would lose the "4".
TEST(SplitKeyValue, TheLineMayBeOneOfTheOutputs) {
  CString line("Speed = 4");
  CString value;
  ASSERT_TRUE(SplitKeyValue(line, line, value));
  EXPECT_EQ(S(line), "Speed");
  EXPECT_EQ(S(value), "4");
}

// Just the space character counts as a blank, so a tab stops the trimming. The first character is
// kept whatever it is, which is why three spaces shrink to one and not to nothing.
TEST(TrimTrailingBlanks, Cases) {
  struct Case {
    const char* name;
    const char* text;
    const char* trimmed;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"spaces only keep one", "   ", " "},
      {"tab is no blank", "a\t ", "a\t"},
      {"trailing spaces", "abc  ", "abc"},
      {"leading space stays", " a ", " a"},
      {"nothing to trim", "a b", "a b"},
  };
  for (const Case& c : cases) EXPECT_EQ(S(TrimTrailingBlanks(CString(c.text))), c.trimmed) << c.name;
}

// The value is that of the last run of digits, and a character that is no digit starts it anew:
// "1.5" gives 5 and "12x" gives 0. A minus sets the sign and does not flip it, so "--5" is -5.
TEST(ParseInt, Cases) {
  struct Case {
    const char* name;
    const char* text;
    std::int32_t value;
  };
  // Overflow wraps modulo 2^32: 99999999999 less 23 times 4294967296 is 1215752191. The literal
  // "\xff" "7" is in two pieces because a hex escape would otherwise take the 7 as one more of its
  // digits.
  const Case cases[] = {
      {"null", nullptr, 0},
      {"empty", "", 0},
      {"plain", "12", 12},
      {"junk before", "x12", 12},
      {"blank before", " 12", 12},
      {"only the last run", "1 2", 2},
      {"junk after", "12x", 0},
      {"negative", "-12", -12},
      {"double minus", "--5", -5},
      {"plus", "+5", 5},
      {"point", "1.5", 5},
      {"only minus", "-", 0},
      {"high byte before the digits", "\xff" "7", 7},
      {"wraps at 2^32", "4294967297", 1},
      {"wraps into the sign bit", "2147483648", INT32_MIN},
      {"long run wraps", "99999999999", 1215752191},
      {"negative wraps", "-4294967297", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInt(c.text), c.value) << c.name;
}

// The result has 8 fraction bits plus the extra shift, so "2" is 2 * 256 = 512, and with 8 more
// bits 131072. Unlike ParseInt it clamps to the ends of the 32-bit range where that one wraps.
// Junk after the number or a second point gives 0, while junk before it is passed over.
TEST(ParseFixed, Cases) {
  struct Case {
    const char* name;
    const char* text;
    int extra;
    std::int32_t value;
  };
  // Fractions round to the nearest step: 0.66 * 256 = 168.96 gives 169. A negative number written
  // with a point ends one step higher, so "-1.5" is -383 and not -384, while "-1" stays exactly
  // -256. The very long rows make sure that many digits on either side of the point end in a clamp
  // or in 0.
  const Case cases[] = {
      {"null", nullptr, 0, 0},
      {"empty", "", 0, 0},
      {"only minus", "-", 0, 0},
      {"integer", "2", 0, 512},
      {"one and a half", "1.5", 0, 384},
      {"leading point", ".5", 0, 128},
      {"trailing point", "5.", 0, 1280},
      {"rounded to nearest", "0.66", 0, 169},
      {"a tenth", "0.1", 0, 26},
      {"negative with point is one step nearer zero", "-1.5", 0, -383},
      {"minus one point zero", "-1.0", 0, -255},
      {"minus one", "-1", 0, -256},
      {"two points", "1.2.3", 0, 0},
      {"two points again", "1.5.0", 0, 0},
      {"junk at the end", "12x", 0, 0},
      {"junk before", "x1.5", 0, 384},
      {"weight shift", "2", 8, 131072},
      {"weight shift with point", "0.5", 8, 32768},
      {"too large clamps", "99999999999", 0, INT32_MAX},
      {"too small clamps", "-99999999999", 0, INT32_MIN},
      {"forty digits clamp", "1000000000000000000000000000000000000000", 0, INT32_MAX},
      {"largest shift clamps", "1", 31, INT32_MAX},
      {"shift beyond the range is held at 31", "1", 40, INT32_MAX},
      {"long fraction of a long number", "123456789012345678901234.000000000000000000001", 0, INT32_MAX},
      {"vanishing fraction",
       "0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
       0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFixed(c.text, c.extra), c.value) << c.name;
}

// Truth comes from a number that is not zero, so the words "true" and "yes", which hold no digits,
// are false.
TEST(ParseBool, Cases) {
  struct Case {
    const char* text;
    bool value;
  };
  const Case cases[] = {{"1", true}, {"0", false}, {"true", false}, {"yes", false},
                        {"-1", true}, {"10", true}, {"", false},   {nullptr, false}};
  // Streaming a null char pointer is undefined, so the null row prints a word in its place.
  for (const Case& c : cases) EXPECT_EQ(ParseBool(c.text), c.value) << (c.text ? c.text : "null");
}

// Spaces and commas separate alike and in runs, so ",," gives no empty item. Items beyond the
// capacity are dropped and not counted.
TEST(SplitList, Cases) {
  struct Case {
    const char* name;
    const char* value;
    int capacity;
    std::vector<std::string> items;  // all capacity items
    int count;
  };
  const Case cases[] = {
      {"runs beyond the capacity are ignored", "5, 3,,2", 2, {"5", "3"}, 2},
      {"empty runs give no items", "5, 3,,2", 4, {"5", "3", "2", ""}, 3},
      {"empty value", "", 3, {"", "", ""}, 0},
      {"blanks and commas only", "  ,, , ", 2, {"", ""}, 0},
      {"a tab belongs to an item", "a\tb c", 3, {"a\tb", "c", ""}, 2},
      {"leading and trailing separators", ", x ,", 1, {"x"}, 1},
  };
  for (const Case& c : cases) {
    // Every slot starts with old text, to show that those behind the last item are emptied and not
    // just left alone.
    std::vector<CString> items(static_cast<std::size_t>(c.capacity), CString("stale"));
    int count = -1;
    SplitListCount(CString(c.value), c.capacity, items.data(), &count);
    EXPECT_EQ(count, c.count) << c.name;
    // SplitList has to fill the slots exactly as SplitListCount does; it merely reports no count.
    std::vector<CString> plain(static_cast<std::size_t>(c.capacity), CString("stale"));
    SplitList(CString(c.value), c.capacity, plain.data());
    for (int i = 0; i < c.capacity; ++i) {
      EXPECT_EQ(S(items[static_cast<std::size_t>(i)]), c.items[static_cast<std::size_t>(i)]) << c.name << " item " << i;
      EXPECT_EQ(S(plain[static_cast<std::size_t>(i)]), c.items[static_cast<std::size_t>(i)]) << c.name << " item " << i;
    }
  }
}

// Only the backslash parts folders, so "a/b" comes back whole, and a path ending in one has an
// empty name.
TEST(ScriptLineHelpers, FileNamePart) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {{"Scripts\\intro\\scene1.txt", "scene1.txt"},
                        {"a/b", "a/b"},
                        {"", ""},
                        {"folder\\", ""},
                        {"plain", "plain"}};
  for (const Case& c : cases) EXPECT_EQ(S(FileNamePart(CString(c.path))), c.name) << c.path;
}

// At most one delimiter goes from each end, and each end is looked at by itself, so "(abc" loses
// just its opening one. A lone quote, which is opening and closing at once, must leave an empty
// text and not be taken off twice.
TEST(ScriptLineHelpers, StripDelimiters) {
  struct Case {
    const char* text;
    char open;
    char close;
    const char* result;
  };
  const Case cases[] = {
      {"(abc)", '(', ')', "abc"}, {"((x))", '(', ')', "(x)"}, {")", '(', ')', ""},
      {"(", '(', ')', ""},        {"(abc", '(', ')', "abc"},  {"abc)", '(', ')', "abc"},
      {"abc", '(', ')', "abc"},   {"", '(', ')', ""},         {"\"name\"", '"', '"', "name"},
      {"\"", '"', '"', ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S(StripDelimiters(CString(c.text), c.open, c.close)), c.result) << c.text;
    if (c.open == '(') {
      EXPECT_EQ(S(StripParentheses(CString(c.text))), c.result) << c.text;
    }
  }
}

// Without a space both outputs are empty, so the word "fadeout" is in neither of them; a caller
// that needs a bare command has to look at the line itself.
TEST(ScriptLineHelpers, SplitAtFirstBlank) {
  struct Case {
    const char* name;
    const char* line;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"key and value", "widget text", "widget", "text"},
      {"no blank", "fadeout", "", ""},
      {"blanks after the key are skipped, trailing kept", "say   two words  ", "say", "two words  "},
      {"only blanks follow", "wait   ", "wait", ""},
      {"a tab is no blank", "a\tb", "", ""},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    CString key("stale");
    CString value("stale");
    SplitAtFirstBlank(CString(c.line), key, value);
    EXPECT_EQ(S(key), c.key) << c.name;
    EXPECT_EQ(S(value), c.value) << c.name;
  }
}

// The level-file dialect end to end: lines, pairs and a quoted section.
TEST(LevelFileDialect, SectionsAndPairs) {
  CMemoryStream stream;
  Fill(stream,
       "// header\r\n"
       "level = \"Stage 1\"\r\n"
       "Time = 90 // seconds\r\n"
       "level = \"Stage 2\"\r\n"
       "Time=45\r\n"
       "Spawn : 1.5, 2\r\n");
  // A vector and not a map, because "level" and "Time" come twice and the order tells which
  // section a pair belongs to.
  std::vector<std::pair<std::string, std::string>> pairs;
  for (CString line = ReadTextLine(stream); line.Length() > 0; line = ReadTextLine(stream)) {
    CString key;
    CString value;
    ASSERT_TRUE(SplitKeyValue(line, key, value));
    pairs.emplace_back(S(key), S(value));
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"level", "\"Stage 1\""}, {"Time", "90"}, {"level", "\"Stage 2\""}, {"Time", "45"}, {"Spawn", "1.5, 2"}};
  EXPECT_EQ(pairs, expected);
  // The value "1.5, 2" becomes the items "1.5" and "2": 1.5 * 256 is 384, and 2 with the extra
  // shift is 2 * 65536 = 131072.
  CString items[2];
  SplitList(CString(pairs[4].second.c_str()), 2, items);
  EXPECT_EQ(ParseFixed(items[0], 0), 384);
  EXPECT_EQ(ParseFixed(items[1], kTextFixedShift), 131072);
}

}  // namespace
