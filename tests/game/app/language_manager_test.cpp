/*
 * Exercises the language manager with files held in memory. The fixture tests put a language list
 * and string tables into the stub application's archive, load the list, then load a table by
 * language index and read its strings by number. The order matters, because the list supplies the
 * code that completes each table's file name. The sanitising tests need no application: they pass
 * bytes and a size straight to the two parsers.
 */
#include "game/app/language_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/io/pak_archive.h"
#include "engine/platform/heap.h"
#include "engine/ui/application.h"
#include "support/memory_pak.h"

namespace {

constexpr char kAppFolder[] = "\\Game\\";


// Stub application whose main archive lives in memory. The same pointer is kept in pak and in
// mainArchive_, so what a test writes through pak is what the manager reads through the
// application.
class CLanguageTestApp : public CApplication {
 public:
  CLanguageTestApp() {
    // The archive gets the same folder that GetAppFolder returns. An entry put as "Intro\TitleENG"
    // can therefore be asked for by its full path, "\Game\Intro\TitleENG".
    pak = new CMemoryPak(kAppFolder);
    mainArchive_ = pak;
  }
  void OnPause() override {}
  bool CreateOptions() override { return false; }
  bool LoadResources() override { return true; }
  void GetAppFolder(CString& out) override { out = CString(kAppFolder); }
  void GetGraphicsFolder(CString& out) override { out = CString(); }
  void GetSoundFolder(CString& out) override { out = CString(); }
  void GetSaveFolder(CString& out) override { out = CString(); }
  void GetMainPakName(CString& out) override { out = CString(); }
  void GetDisplayPakName(CString& out) override { out = CString(); }

  CMemoryPak* pak = nullptr;  // owned by the application as its main archive
};

std::string S(const CString& text) { return text.Text(); }

// Each language line holds a name, a big font, a small font and a code. A space ends every field,
// including the code, so the blank before each newline is part of the format.
constexpr char kTwoLanguages[] =
    "2\n"
    "English FontBig.jpg FontSmall.jpg ENG \n"
    "Deutsch a.jpg b.jpg DEU \n";

class LanguageManagerTest : public ::testing::Test {
 protected:
  LanguageManagerTest() { manager.SetApplication(&app); }
  void Put(const std::string& name, const std::string& data) { app.pak->Put(std::string("Languages\\") + name, data); }

  // Declared before the manager, so it is built first and destroyed last. The manager is given its
  // address and must not outlive it.
  CLanguageTestApp app;
  CLanguageManager manager;
};

TEST_F(LanguageManagerTest, TwoLanguagesEachWithItsOwnTable) {
  Put("LangInfo.def", kTwoLanguages);
  Put("ResourceENG.loc", "2\n\"PLAY|Play|\n\"QUIT|Quit|\n");
  Put("ResourceDEU.loc", "2\n\"PLAY|Spielen|\n\"QUIT|Ende|\n");
  ASSERT_TRUE(manager.LoadLanguageList(CString(kLanguageListFile)));
  EXPECT_EQ(manager.LanguageCount(), 2);
  EXPECT_EQ(S(manager.LanguageName(0)), "English");
  EXPECT_EQ(S(manager.LanguageName(1)), "Deutsch");

  // The index selects the list line, and that line's code goes into the file name: 0 gives ENG and
  // ResourceENG.loc, 1 gives DEU and ResourceDEU.loc.
  ASSERT_TRUE(manager.LoadLanguage(0));
  EXPECT_EQ(S(manager.GetString(0)), "Play");
  EXPECT_EQ(S(manager.BigFontFile()), "FontBig.jpg");

  ASSERT_TRUE(manager.LoadLanguage(1));
  EXPECT_EQ(manager.CurrentLanguage(), 1);
  EXPECT_EQ(S(manager.GetString(0)), "Spielen");
  EXPECT_EQ(S(manager.GetString(1)), "Ende");
  EXPECT_EQ(S(manager.BigFontFile()), "a.jpg");
  EXPECT_EQ(S(manager.SmallFontFile()), "b.jpg");
  // The list line names only two fonts, so the medium font keeps this fixed name whichever
  // language is current.
  EXPECT_EQ(S(manager.MediumFontFile()), "FontMedium.jpg");
}

TEST_F(LanguageManagerTest, WithoutAListTheEnglishTableIsRead) {
  Put("ResourceENG.loc", "1\"T|Hello|");
  // A missing list reports failure but leaves one usable built-in language, English with code ENG.
  // That is why loading index 0 still finds ResourceENG.loc.
  EXPECT_FALSE(manager.LoadLanguageList(CString(kLanguageListFile)));
  EXPECT_EQ(manager.LanguageCount(), 1);
  ASSERT_TRUE(manager.LoadLanguage(0));
  EXPECT_EQ(S(manager.GetString(0)), "Hello");
  EXPECT_EQ(S(manager.LanguageName(0)), "English");
  EXPECT_EQ(S(manager.BigFontFile()), "FontBig.jpg");
  EXPECT_EQ(S(manager.SmallFontFile()), "FontSmall.jpg");
}

TEST_F(LanguageManagerTest, ALineWithoutItsLastSpaceHasNoCode) {
  // Without the closing space the code field is not ended and stays empty, so the table name
  // becomes "Resource.loc". The three fields before it have their spaces and are read as usual.
  Put("LangInfo.def", "1\nEnglish FontBig.jpg FontSmall.jpg ENG\n");
  Put("Resource.loc", "1\"T|from the codeless file|");
  Put("ResourceENG.loc", "1\"T|wrong file|");
  ASSERT_TRUE(manager.LoadLanguageList(CString(kLanguageListFile)));
  EXPECT_EQ(S(manager.LanguageName(0)), "English");
  EXPECT_EQ(S(manager.SmallFontFile()), "FontSmall.jpg");
  ASSERT_TRUE(manager.LoadLanguage(0));
  EXPECT_EQ(S(manager.GetString(0)), "from the codeless file");
}

TEST_F(LanguageManagerTest, CrLfLinesKeepTheirCodes) {
  // The carriage return follows the space that closes the code, so it does not become part of the
  // code or of the file name.
  Put("LangInfo.def", "1\r\nEnglish FontBig.jpg FontSmall.jpg ENG \r\n");
  Put("ResourceENG.loc", "1\r\n\"T|Hello|\r\n");
  ASSERT_TRUE(manager.LoadLanguageList(CString(kLanguageListFile)));
  ASSERT_TRUE(manager.LoadLanguage(0));
  EXPECT_EQ(S(manager.GetString(0)), "Hello");
}

TEST_F(LanguageManagerTest, EntriesWithAndWithoutText) {
  // Two results must be kept apart. An entry that exists but has no closed text, such as P3, reads
  // as an empty string, while a number outside the table, or any number before loading, reads as a
  // single blank. The word after P2's second bar is dropped.
  Put("ResourceENG.loc", "3\n\"P1|Play|\n\"P2|Options|note\n\"P3|\n");
  EXPECT_EQ(S(manager.GetString(0)), " ");
  EXPECT_STREQ(manager.GetStringPtr(0), " ");
  ASSERT_TRUE(manager.LoadLanguage(0));
  EXPECT_EQ(manager.StringCount(), 3);
  EXPECT_EQ(S(manager.GetString(0)), "Play");
  EXPECT_EQ(S(manager.GetString(1)), "Options");
  EXPECT_EQ(S(manager.GetString(2)), "");
  EXPECT_STREQ(manager.GetStringPtr(2), "");
  EXPECT_EQ(S(manager.GetString(3)), " ");
  EXPECT_EQ(S(manager.GetString(-1)), " ");
  EXPECT_STREQ(manager.GetStringPtr(1000), " ");
}

TEST_F(LanguageManagerTest, TextsKeepTheirLineBreaks) {
  // Line breaks inside a text are data: both the CR LF pair and the bare LF come through
  // unchanged.
  Put("ResourceENG.loc", "1\n\"HELP|First line\r\nsecond line\nthird|\n");
  ASSERT_TRUE(manager.LoadLanguage(0));
  EXPECT_EQ(S(manager.GetString(0)), "First line\r\nsecond line\nthird");
}

TEST_F(LanguageManagerTest, AMissingTableFailsAndKeepsTheOldOne) {
  Put("LangInfo.def", kTwoLanguages);
  Put("ResourceENG.loc", "1\"T|Hello|");
  ASSERT_TRUE(manager.LoadLanguageList(CString(kLanguageListFile)));
  ASSERT_TRUE(manager.LoadLanguage(0));
  EXPECT_FALSE(manager.LoadLanguage(1));  // no ResourceDEU.loc
  // The current index moves to the requested language even though its table could not be read,
  // while the strings stay those of language 0. After a failed load the two can therefore
  // disagree.
  EXPECT_EQ(manager.CurrentLanguage(), 1);
  EXPECT_EQ(S(manager.GetString(0)), "Hello");
}

TEST_F(LanguageManagerTest, ALanguageOutsideTheListChangesNothing) {
  Put("LangInfo.def", kTwoLanguages);
  Put("ResourceENG.loc", "1\"T|Hello|");
  ASSERT_TRUE(manager.LoadLanguageList(CString(kLanguageListFile)));
  ASSERT_TRUE(manager.LoadLanguage(0));
  // With two languages the valid indices are 0 and 1. An index outside them is refused before the
  // current language is touched, unlike a valid index whose table is missing.
  EXPECT_FALSE(manager.LoadLanguage(2));
  EXPECT_FALSE(manager.LoadLanguage(-1));
  EXPECT_EQ(manager.CurrentLanguage(), 0);
  EXPECT_EQ(S(manager.GetString(0)), "Hello");
}

TEST_F(LanguageManagerTest, ATableWithoutStringsIsRefused) {
  Put("ResourceENG.loc", "1\"T|Hello|");
  ASSERT_TRUE(manager.LoadLanguage(0));
  // The second Put replaces the first table under the same name. Its zero count makes the load
  // fail, and the earlier "Hello" must survive.
  Put("ResourceENG.loc", "0\"T|Other|");
  EXPECT_FALSE(manager.LoadLanguage(0));
  EXPECT_EQ(S(manager.GetString(0)), "Hello");
}

TEST_F(LanguageManagerTest, WithoutAnApplicationNothingIsRead) {
  CLanguageManager alone;
  EXPECT_FALSE(alone.LoadLanguageList(CString(kLanguageListFile)));
  EXPECT_FALSE(alone.LoadLanguage(0));
  EXPECT_EQ(S(alone.GetString(0)), " ");
}

TEST_F(LanguageManagerTest, ReadLanguageFieldsOfTheCurrentCode) {
  app.pak->Put("Intro\\TitleENG", "The title|The body|ignored");
  CString first;
  CString second;
  // No list is loaded here, so the default code ENG is appended to the given path. The fields are
  // plain, with no quote or label: the first two bar-separated pieces are returned and the third
  // is ignored.
  ASSERT_TRUE(manager.ReadLanguageFields(CString("\\Game\\Intro\\Title"), first, second));
  EXPECT_EQ(S(first), "The title");
  EXPECT_EQ(S(second), "The body");
  EXPECT_FALSE(manager.ReadLanguageFields(CString("\\Game\\Intro\\Missing"), first, second));
}

// Files outside the format: the surplus is ignored, every index stays in its table.
TEST(LanguageFileSanitising, StringTables) {
  struct Case {
    const char* name;
    std::string data;
    bool accepted;
    int count;
    std::vector<std::string> texts;  // for numbers 0..count-1 while the list lasts
  };
  // A quote starts a new entry even when the previous one is not closed. In 2"a|never closed"b|y|
  // string 0 is therefore empty rather than swallowing the second entry, and string 1 is "y". The
  // count fixes the table size: surplus entries are dropped and absent ones read as empty.
  const Case cases[] = {
      {"more entries than the count", "2\"a|x|\"b|y|\"c|z|\"d|w|", true, 2, {"x", "y"}},
      {"a bar before the first quote", "2|junk|\"a|x|", true, 2, {"x", ""}},
      {"fewer entries than the count", "3\"a|x|", true, 3, {"x", "", ""}},
      {"an entry without its second bar", "2\"a|never closed\"b|y|", true, 2, {"", "y"}},
      {"the data ends inside a text", "1\"a|unterminated", true, 1, {""}},
      {"a label without any bar", "1\"abc", true, 1, {""}},
      {"bars after the text are ignored", "1\"a|x|more|fields", true, 1, {"x"}},
      {"a zero count", "0\"a|x|", false, 0, {}},
      {"a negative count", "-4\"a|x|", false, 0, {}},
      {"no count at all", "\"a|x|", false, 0, {}},
      {"leading blanks before the count", "  \t2\n\"a|x|\"b|y|", true, 2, {"x", "y"}},
      {"a huge count is capped", "99999999999999999999\"a|x|", true, CLanguageManager::kMaxStrings, {"x", ""}},
      {"empty data", "", false, 0, {}},
  };
  for (const Case& c : cases) {
    CLanguageManager manager;
    EXPECT_EQ(manager.ParseStringTable(c.data.data(), static_cast<int>(c.data.size())), c.accepted) << c.name;
    EXPECT_EQ(manager.StringCount(), c.count) << c.name;
    for (std::size_t i = 0; i < c.texts.size(); ++i)
      EXPECT_EQ(S(manager.GetString(static_cast<int>(i))), c.texts[i]) << c.name << " string " << i;
    // The count is the first number outside the table, so it must give the blank placeholder. For
    // refused data this checks number 0.
    EXPECT_EQ(S(manager.GetString(c.count)), " ") << c.name;
  }
}

TEST(LanguageFileSanitising, LanguageLists) {
  struct Case {
    const char* name;
    std::string data;
    bool accepted;
    int count;
    std::vector<std::string> names;
  };
  // Unlike a refused string table, a refused list leaves a count of 1, the built-in English entry.
  // Lines promised by the count but absent are also filled with English. Anything after the number
  // on the count line is skipped, and each space ends a field, so a line starting with a space has
  // an empty name.
  const Case cases[] = {
      {"more lines than the count", "1\nA a b AA \nB c d BB \n", true, 1, {"A"}},
      {"fewer lines than the count", "3\nA a b AA \n", true, 3, {"A", "English", "English"}},
      {"a space in the count line", "2 x y\nA a b AA \nB c d BB \n", true, 2, {"A", "B"}},
      {"two spaces give an empty field", "1\n  b c \n", true, 1, {""}},
      {"a zero count", "0\nA a b AA \n", false, 1, {}},
      {"a negative count", "-1\nA a b AA \n", false, 1, {}},
      {"a huge count is capped", "123456789\nA a b AA \n", true, CLanguageManager::kMaxLanguages, {"A", "English"}},
  };
  for (const Case& c : cases) {
    CLanguageManager manager;
    EXPECT_EQ(manager.ParseLanguageList(c.data.data(), static_cast<int>(c.data.size())), c.accepted) << c.name;
    EXPECT_EQ(manager.LanguageCount(), c.count) << c.name;
    for (std::size_t i = 0; i < c.names.size(); ++i)
      EXPECT_EQ(S(manager.LanguageName(static_cast<int>(i))), c.names[i]) << c.name << " language " << i;
  }
}

TEST(LanguageFileSanitising, ARefusedListKeepsTheOldOne) {
  CLanguageManager manager;
  const std::string good = kTwoLanguages;
  ASSERT_TRUE(manager.ParseLanguageList(good.data(), static_cast<int>(good.size())));
  const std::string bad = "0\n";
  EXPECT_FALSE(manager.ParseLanguageList(bad.data(), static_cast<int>(bad.size())));
  EXPECT_EQ(manager.LanguageCount(), 2);
  EXPECT_EQ(S(manager.LanguageName(1)), "Deutsch");
}

// The parsers only ever see size bytes: text right after them must not leak in.
TEST(LanguageFileSanitising, NothingPastTheSizeIsRead) {
  // The data is 7 bytes long and its closing bar is at offset 6, just outside the size passed
  // below. Reading one byte too far would close the text and give "xy" instead of an empty string.
  const std::string data = "1\"a|xy|";
  CLanguageManager manager;
  ASSERT_TRUE(manager.ParseStringTable(data.data(), 6));  // the closing bar is cut off
  EXPECT_EQ(S(manager.GetString(0)), "");
}

}  // namespace
