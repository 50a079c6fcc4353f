// The string table of the game's language, and the list of languages it is chosen
// from. Both are text files under "Languages\" in the archives:
//   "LangInfo.def": the count, then per language one LF-ended line of space-ended
//     fields: name, big-font file, small-font file, code.
//   "Resource" + code + ".loc": the count, then entries that each start at a '"':
//     a label, '|', the text (line breaks included), '|'.
#pragma once

#include <cstdint>

#include "engine/io/string.h"

class CApplication;

constexpr char kLanguageFolder[] = "Languages\\";
constexpr char kLanguageListFile[] = "LangInfo.def";
constexpr char kDefaultLanguageCode[] = "ENG";

struct LanguageInfo {
  std::int32_t index = 0;
  // Owned EngineAlloc texts; null where the line did not give the field.
  char* name = nullptr;
  char* bigFontFile = nullptr;
  char* smallFontFile = nullptr;
  char* code = nullptr;
};

struct LocString {
  std::int32_t number = -1;  // the entry's position once its label has been read
  char* text = nullptr;      // owned; null for an entry without a text field
};

class CLanguageManager {
 public:
  // Counts beyond these are damaged files, not something to allocate for.
  static constexpr int kMaxLanguages = 64;
  static constexpr int kMaxStrings = 4096;

  CLanguageManager() = default;
  virtual ~CLanguageManager();
  CLanguageManager(const CLanguageManager&) = delete;
  CLanguageManager& operator=(const CLanguageManager&) = delete;

  // The application whose folder and archives the files are read from.
  void SetApplication(CApplication* application) { application_ = application; }

  // Reads the language list. False, the manager unchanged, when the entry cannot be
  // read or holds no languages.
  bool LoadLanguageList(const CString& fileName);
  // Makes index the current language and loads its string table in place of the old
  // one. False when there is no such language (nothing changes) or its file cannot be
  // read or holds no strings (the old table stays, the index has changed).
  bool LoadLanguage(int index);

  // The text of the entry: " " with no table or for a number outside it, empty for
  // an entry without text.
  CString GetString(int number) const;
  // The same as a pointer into the table (or to a static text); never null.
  const char* GetStringPtr(int number) const;
  int StringCount() const { return stringCount_; }

  int LanguageCount() const { return languageCount_; }
  int CurrentLanguage() const { return currentLanguage_; }
  // "English" when there is no list or no such language.
  CString LanguageName(int index) const;
  // The current language's font pictures, or "FontBig.jpg" and "FontSmall.jpg".
  CString BigFontFile() const;
  CString SmallFontFile() const;
  CString MediumFontFile() const;
  // Reads the entry pathPrefix + current code and gives the text before the first '|'
  // and the text between the first and the second.
  bool ReadLanguageFields(const CString& pathPrefix, CString& first, CString& second);

  // The parsers behind the loaders, over size bytes of a file's contents.
  bool ParseLanguageList(const char* data, int size);
  bool ParseStringTable(const char* data, int size);

 private:
  const LanguageInfo* Language(int index) const;
  // The current language's code, "ENG" without one; empty for a line that gave none.
  CString CurrentCode() const;
  // The whole entry, zero-terminated, in a new EngineAlloc block.
  bool ReadEntry(const CString& path, char** data, int* size);
  void FreeLanguages();
  void FreeStrings();

  std::int32_t languageCount_ = 1;
  std::int32_t currentLanguage_ = 0;
  std::int32_t stringCount_ = 0;
  LanguageInfo* languages_ = nullptr;
  LocString* strings_ = nullptr;
  CApplication* application_ = nullptr;
};

// Deletes the manager when there is one and clears the pointer.
void DeleteLanguageManager(CLanguageManager*& manager);
