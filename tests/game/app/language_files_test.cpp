// The English language files as the resource tool packs them: the formats' rules that
// the reader cannot check for us, and every string number the screens ask for.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>


namespace {

std::string SourceFile(const char* name) {
  const std::string path = std::string(QUORL_SOURCE_DIR) + "/tools/resources/text/common/Languages/" + name;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(LanguageFilesTest, ListNamesEnglishWithItsCodeAndAClosingBlank) {
  const std::string list = SourceFile("LangInfo.def");
  EXPECT_EQ(list, "1\nEnglish FontBig.jpg FontSmall.jpg ENG \n");
}

TEST(LanguageFilesTest, EnglishTableHoldsEveryNumberWithATextOfItsOwn) {
  const std::string table = SourceFile("ResourceENG.loc");
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table.find('\r'), std::string::npos) << "LF line ends only";
  EXPECT_EQ(table.find('/'), std::string::npos) << "the text syntax reads '/' as a comment start";

  // Entries start at '"'; in each the label, then the text, both ended by '|'.
  std::vector<std::string> texts;
  std::size_t at = table.find('"');
  EXPECT_EQ(table.substr(0, at), "120\n");
  EXPECT_EQ(table.substr(0, at).find('|'), std::string::npos) << "no '|' before the first entry";
  while (at != std::string::npos) {
    const std::size_t next = table.find('"', at + 1);
    const std::string entry = table.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    const std::size_t labelEnd = entry.find('|');
    const std::size_t textEnd = labelEnd == std::string::npos ? labelEnd : entry.find('|', labelEnd + 1);
    ASSERT_NE(textEnd, std::string::npos) << "entry " << texts.size() << " has no text field";
    texts.push_back(entry.substr(labelEnd + 1, textEnd - labelEnd - 1));
    at = next;
  }
  ASSERT_EQ(texts.size(), 120u);
  for (std::size_t n = 0; n < texts.size(); ++n) EXPECT_FALSE(texts[n].empty()) << "string " << n;

  // Captions that are followed by "On", "Off", a name or a '?' end in a blank.
  for (int n : {21, 27, 28}) EXPECT_EQ(texts[static_cast<std::size_t>(n)].back(), ' ') << "string " << n;
  // One word serves as the create and store button and as the credits' back button.
  EXPECT_EQ(texts[16], "OK");
}

}  // namespace
