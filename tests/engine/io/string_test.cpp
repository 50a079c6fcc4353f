/*
 * Pins down three things: the stream form of CString, its behaviour as a value, and the conversion
 * between byte text and UTF-16. The stream tests write a string into a CMemoryStream, compare the
 * raw bytes, then read them back from a second or rewound stream. The stream position carries part
 * of the proof, as it shows how much was written or consumed. The conversion tests call free
 * functions that hand out buffers the caller must release.
 */
#include "engine/io/string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/io/memory_stream.h"
#include "engine/platform/heap.h"

namespace {

// Stops at the current position, so the unused rest of the allocated block is left out. After a
// rewind to 0 the result would be empty.
std::string Written(CMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.Data()), static_cast<std::size_t>(stream.Tell()));
}

// A memory stream holding exactly these bytes.
void Fill(CMemoryStream& stream, const std::string& bytes) {
  ASSERT_TRUE(stream.Allocate(static_cast<int>(bytes.size())));
  ASSERT_EQ(stream.Write(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
  // The write leaves the position at the end; without the rewind the next read would find nothing.
  ASSERT_TRUE(stream.Seek(0, kSeekFromStart));
}

TEST(StringStreamForm, WritesAndReadsBackEachForm) {
  struct Case {
    const char* name;
    std::string text;
    std::string bytes;
  };
  // The form is a 16-bit length, low byte first, then the text without a terminator: "abc" gives
  // 03 00 61 62 63. The explicit sizes keep the zero bytes inside the std::string, and the split
  // literal keeps the letters a, b and c from being taken as more digits of the hex escape.
  const Case cases[] = {
      {"empty", "", std::string("\x00\x00", 2)},
      {"abc", "abc", std::string("\x03\x00" "abc", 5)},
      {"high bytes", "\xE9\x80", std::string("\x02\x00\xE9\x80", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CString text(c.text.c_str());
    CMemoryStream stream;
    ASSERT_TRUE(stream.Allocate(16));
    ASSERT_TRUE(text.WriteTo(stream));
    EXPECT_EQ(Written(stream), c.bytes);

    CMemoryStream input;
    // The extra bytes prove that reading stops by the stored length and not at the end of the
    // stream.
    Fill(input, c.bytes + "tail");
    // Starts with other text, so the empty case also shows that reading replaces what was there.
    CString back("old");
    ASSERT_TRUE(back.ReadFrom(input));
    EXPECT_TRUE(back.Equals(text));
    EXPECT_EQ(input.Tell(), static_cast<int>(c.bytes.size()));  // left just after the form
  }
}

TEST(StringStreamForm, LongestTextRoundTripsAndLongerIsRefused) {
  // 65535 is the largest length that two bytes can hold. The differing first and last letters
  // would reveal a shifted or shortened copy.
  std::string longest(65535, 'q');
  longest[0] = 'a';
  longest[65534] = 'z';
  CString text(longest.c_str());
  CMemoryStream stream;
  ASSERT_TRUE(stream.Allocate(70000));
  ASSERT_TRUE(text.WriteTo(stream));
  // Two length bytes plus 65535 characters.
  EXPECT_EQ(stream.Tell(), 65537);
  EXPECT_EQ(stream.Data()[0], 0xFF);  // the length is unsigned 16-bit
  EXPECT_EQ(stream.Data()[1], 0xFF);
  ASSERT_TRUE(stream.Seek(0, kSeekFromStart));
  CString back;
  ASSERT_TRUE(back.ReadFrom(stream));
  EXPECT_EQ(back.Length(), 65535);
  EXPECT_TRUE(back.Equals(text));

  CString tooLong(std::string(65536, 'x').c_str());
  CMemoryStream out;
  ASSERT_TRUE(out.Allocate(70000));
  // 65536 would leave 0 in a 16-bit length, so the write must be refused before the length goes
  // out.
  EXPECT_FALSE(tooLong.WriteTo(out));
  EXPECT_EQ(out.Tell(), 0);  // nothing half-written
}

TEST(StringStreamForm, TruncatedFormsFailAndKeepTheOldText) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The input ends at a different point in each case: before the length, inside it, inside the
  // body and right before the body. "short body" promises three characters and holds two.
  const Case cases[] = {
      {"nothing", ""},
      {"half a length", std::string("\x03", 1)},
      {"short body", std::string("\x03\x00" "ab", 4)},
      {"length without body", std::string("\x05\x00", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMemoryStream input;
    if (c.bytes.empty()) {
      ASSERT_TRUE(input.Allocate(0));
    } else {
      Fill(input, c.bytes);
    }
    CString text("keep");
    // A failed read must leave the old value alone, so the string may change only once the whole
    // form has been read.
    EXPECT_FALSE(text.ReadFrom(input));
    EXPECT_TRUE(text.EqualsText("keep"));
  }
}

// An empty string holds no block: CStr() is null however it was made empty, while Text() gives ""
// for callers that need a real pointer.
TEST(StringValue, EmptyFormsAreEqualAndNull) {
  CString none;
  CString fromEmpty("");
  CString fromNull(static_cast<const char*>(nullptr));
  EXPECT_EQ(none.CStr(), nullptr);
  EXPECT_EQ(fromEmpty.CStr(), nullptr);
  EXPECT_EQ(fromNull.CStr(), nullptr);
  EXPECT_EQ(fromEmpty.Length(), 0);
  EXPECT_STREQ(none.Text(), "");
  CString formatted;
  formatted.Format("%s", "");  // an empty text in a block of its own
  EXPECT_EQ(formatted.Length(), 0);
  EXPECT_TRUE(none.Equals(fromEmpty));
  // Compared in both directions, because one side owns a block and the other has a null pointer;
  // equality must go by content.
  EXPECT_TRUE(formatted.Equals(none));
  EXPECT_TRUE(none.Equals(formatted));
  EXPECT_TRUE(none.EqualsText(""));
  EXPECT_TRUE(none.EqualsText(nullptr));
  EXPECT_FALSE(CString("Abc").Equals(CString("abc")));
  EXPECT_FALSE(CString("ab").EqualsText("abc"));
}

TEST(StringValue, CharacterConcatAndCopy) {
  CString a = CString::CStringFromChar('a');
  EXPECT_EQ(a.Length(), 1);
  EXPECT_TRUE(a.EqualsText("a"));
  CString out;
  // The same target is used three times, so each call must replace the earlier result and not
  // append to it.
  CString::Concat(out, CString("ab"), CString());
  EXPECT_TRUE(out.EqualsText("ab"));
  CString::Concat(out, CString(), CString("cd"));
  EXPECT_TRUE(out.EqualsText("cd"));
  CString::Concat(out, CString("ab"), CString("cd"));
  EXPECT_TRUE(out.EqualsText("abcd"));
  EXPECT_EQ(CString::CStringCopy(CString("")).CStr(), nullptr);
}

TEST(StringValue, AliasingIsSafe) {
  CString s("ab");
  CString t("cd");
  // The target is also an operand, so the joined text has to be finished before the old block is
  // given up.
  CString::Concat(s, s, t);
  EXPECT_TRUE(s.EqualsText("abcd"));
  CString::Concat(t, s, t);
  EXPECT_TRUE(t.EqualsText("abcdcd"));
  CString::Concat(s, s, s);
  EXPECT_TRUE(s.EqualsText("abcdabcd"));
  CString::Concat(s, CString(), s);
  EXPECT_TRUE(s.EqualsText("abcdabcd"));

  s.Assign(s);
  EXPECT_TRUE(s.EqualsText("abcdabcd"));
  s = s;
  EXPECT_TRUE(s.EqualsText("abcdabcd"));
  s.Adopt(const_cast<char*>(s.CStr()));  // its own block: nothing freed
  EXPECT_TRUE(s.EqualsText("abcdabcd"));

  // The block comes from the engine's heap because the string owns it after Adopt; the test does
  // not free it. Four bytes hold three letters and the terminator.
  char* block = static_cast<char*>(EngineAlloc(4));
  std::memcpy(block, "xyz", 4);
  s.Adopt(block);
  EXPECT_TRUE(s.EqualsText("xyz"));
}

TEST(StringValue, FormatIsCutAt1999) {
  CString s;
  s.Format("%d-%s", 42, "x");
  EXPECT_TRUE(s.EqualsText("42-x"));
  // 3000 characters are cut to 1999. The next two calls check the edge: 1999 fits whole and 1998
  // stays 1998.
  std::string big(3000, 'y');
  s.Format("%s", big.c_str());
  EXPECT_EQ(s.Length(), 1999);
  s.Format("%s", std::string(1999, 'z').c_str());
  EXPECT_EQ(s.Length(), 1999);
  s.Format("%s", std::string(1998, 'z').c_str());
  EXPECT_EQ(s.Length(), 1998);
}

TEST(TextConversion, NullTextGivesNullBufferAndSuccess) {
  // A dummy non-null value, never dereferenced, so that the null found later proves the function
  // wrote to the pointer.
  char16_t* wide = reinterpret_cast<char16_t*>(1);
  EXPECT_EQ(AnsiToWide(nullptr, &wide), kResultOk);
  EXPECT_EQ(wide, nullptr);
  char* ansi = reinterpret_cast<char*>(1);
  EXPECT_EQ(WideToAnsi(nullptr, &ansi), kResultOk);
  EXPECT_EQ(ansi, nullptr);
  EXPECT_EQ(AnsiToWide("a", nullptr), kResultNullPointer);
}

// The system's code page is UTF-8: every path the host can hold converts both ways to
// the very same bytes and characters.
TEST(TextConversion, Utf8BothWays) {
  struct Case {
    const char* name;
    const char* bytes;
    std::u16string wide;
  };
  const Case cases[] = {
      {"ascii", "saves\\global.opt", u"saves\\global.opt"},
      {"Latin-1 letter", "/home/j\xC3\xB3zef", u"/home/j\u00F3zef"},
      {"two umlauts", "d\xC3\xA4t\xC3\xA4", u"d\u00E4t\u00E4"},
      {"outside Windows-1252", "\xCE\xA9", u"\u03A9"},
      {"euro sign", "\xE2\x82\xAC", u"\u20AC"},
      {"CJK", "\xE4\xB8\xAD", u"\u4E2D"},
      {"beyond 16 bits", "\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char16_t* wide = nullptr;
    ASSERT_EQ(AnsiToWide(c.bytes, &wide), kResultOk);
    ASSERT_NE(wide, nullptr);
    // Characters beyond 16 bits take two units: U+1F600 is D83D DE00 in the wide text and four
    // bytes in UTF-8.
    EXPECT_EQ(std::u16string(wide), c.wide);
    char* back = nullptr;
    ASSERT_EQ(WideToAnsi(c.wide.c_str(), &back), kResultOk);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, c.bytes);
    // Both buffers belong to the caller, and each kind has its own release function.
    FreeWideText(wide);
    FreeAnsiText(back);
  }
}

// What would not come back the same fails, so it never names another file.
TEST(TextConversion, TextWithoutAFormInTheOtherCodeFailsWithoutBuffer) {
  struct Case {
    const char* name;
    const char* bytes;
  };
  // None of these is valid UTF-8: F3 opens a four-byte sequence but z cannot continue it, C3 lacks
  // its second byte, C0 AF spells "/" in two bytes instead of one, and ED A0 80 would be the
  // surrogate D800.
  const Case bytes[] = {
      {"a Windows-1252 letter", "j\xF3zef"},
      {"a cut sequence", "d\xC3"},
      {"an overlong slash", "\xC0\xAF"},
      {"an encoded surrogate", "\xED\xA0\x80"},
  };
  for (const Case& c : bytes) {
    char16_t* wide = reinterpret_cast<char16_t*>(1);
    EXPECT_EQ(AnsiToWide(c.bytes, &wide), kResultNoTranslation) << c.name;
    EXPECT_EQ(wide, nullptr) << c.name;
  }
  // D800 is the first half of a surrogate pair, but b follows instead of a second half.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  char* out = reinterpret_cast<char*>(1);
  EXPECT_EQ(WideToAnsi(lone, &out), kResultNoTranslation);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
