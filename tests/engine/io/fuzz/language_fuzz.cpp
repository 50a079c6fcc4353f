// libFuzzer target: any bytes as the language list and a string table (split at the
// first "\n==\n"). Every language field and every string is then read.
#include "game/app/language_manager.h"
#include "tests/engine/io/fuzz/loader_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = FuzzSeedFolder();
  if (folder == nullptr) return 0;
  // A well-formed pair: two languages, then three strings, one spanning two lines and one empty.
  WriteSeed(folder, "lists.txt",
            "2\nEnglish FontBig.jpg FontSmall.jpg ENG \nDeutsch FontBigDe.jpg FontSmallDe.jpg DEU \n"
            "\n==\n3\n\"START|Start the game|\n\"QUIT|Leave\nnow|\n\"EMPTY||\n");
  // The counts, 70000 and -1, do not match the entries that follow, which leads the fuzzer to the
  // parser's count handling.
  WriteSeed(folder, "odd.txt", "70000\nx\n\n==\n-1\n\"|||\"\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  std::string list;
  std::string table;
  // Without a separator the whole input becomes the language list and the table is empty, so both
  // parsers still run.
  SplitFuzzInput(data, size, &list, &table);
  CLanguageManager manager;
  manager.ParseLanguageList(list.data(), static_cast<int>(list.size()));
  if (manager.LanguageCount() < 0 || manager.LanguageCount() > CLanguageManager::kMaxLanguages) std::abort();
  // Starts one below the first index and ends one past the last, so lookups outside the list must
  // also return something readable.
  for (int i = -1; i <= manager.LanguageCount(); ++i) SinkText(manager.LanguageName(i).Text());
  SinkText(manager.BigFontFile().Text());
  SinkText(manager.SmallFontFile().Text());
  SinkText(manager.MediumFontFile().Text());
  manager.ParseStringTable(table.data(), static_cast<int>(table.size()));
  if (manager.StringCount() < 0 || manager.StringCount() > CLanguageManager::kMaxStrings) std::abort();
  for (int i = -1; i <= manager.StringCount(); ++i) {
    // Even an index out of range must give a non-null pointer; SinkText would silently skip a
    // null, hence the check.
    if (manager.GetStringPtr(i) == nullptr) std::abort();
    SinkText(manager.GetStringPtr(i));
    SinkText(manager.GetString(i).Text());
  }
  return 0;
}
