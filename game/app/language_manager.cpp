/*
 * Loads the game's texts from archive entries and answers lookups by number. A loader builds the
 * entry's path, ReadEntry copies the whole entry into a zero-terminated block, and a parser turns
 * that into a fresh array, which replaces the old one only once parsing has succeeded. The
 * application has to be set before either loader can read, and the language list should be loaded
 * before a language, because the list supplies the code that becomes part of the string file's
 * name. Lookups fall back to built-in names and texts where the list or table has no entry.
 */
#include "game/app/language_manager.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <new>

#include "engine/io/memory_stream.h"
#include "engine/platform/heap.h"
#include "engine/ui/application.h"

namespace {

constexpr char kLineEnd = '\n';
constexpr char kFieldEnd = ' ';
constexpr char kEntryStart = '"';
constexpr char kFieldBar = '|';
constexpr char kStringFilePrefix[] = "Resource";
constexpr char kStringFileSuffix[] = ".loc";
constexpr char kDefaultLanguageName[] = "English";
constexpr char kDefaultBigFont[] = "FontBig.jpg";
constexpr char kDefaultSmallFont[] = "FontSmall.jpg";
constexpr char kMediumFont[] = "FontMedium.jpg";
// What a missing text reads as, so callers can always draw something.
constexpr char kMissingText[] = " ";
constexpr char kEmptyText[] = "";

// Returns an EngineAlloc block that the caller owns, or null when the allocation fails. A zero
// length still gives a block holding just the terminator, so an empty field stays distinct from an
// absent one.
char* CopyText(const char* text, std::size_t length) {
  char* block = static_cast<char*>(EngineAlloc(length + 1));
  if (block == nullptr) return nullptr;
  if (length > 0) std::memcpy(block, text, length);
  block[length] = '\0';
  return block;
}

// 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. The parameter is
// unsigned so that bytes above 127 do not turn negative in the comparison.
bool IsSpace(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

// The leading count as the C library reads it (blanks, a sign, digits), taken no
// further than the data; large values come out as the cap.
int ReadCount(const char* data, int size, int cap) {
  int i = 0;
  while (i < size && IsSpace(static_cast<unsigned char>(data[i]))) ++i;
  bool negative = false;
  if (i < size && (data[i] == '-' || data[i] == '+')) negative = data[i++] == '-';
  long long value = 0;
  for (; i < size && data[i] >= '0' && data[i] <= '9'; ++i) {
    value = value * 10 + (data[i] - '0');
    // Capping after each digit keeps the value from overflowing however long the number is: with a
    // cap of 64, "1000" runs 1, 10, 64, 64.
    if (value > cap) value = cap;
  }
  // A negative count comes out negative, and both parsers then refuse it along with zero.
  return negative ? -static_cast<int>(value) : static_cast<int>(value);
}

// The part has no terminator of its own inside the file data, so it passes through a std::string
// to get one.
CString TextPart(const char* begin, std::size_t length) { return CString(std::string(begin, length).c_str()); }

CString Concat3(const CString& a, const CString& b, const CString& c) {
  CString ab;
  CString::Concat(ab, a, b);
  CString out;
  CString::Concat(out, ab, c);
  return out;
}

}  // namespace

CLanguageManager::~CLanguageManager() {
  FreeStrings();
  FreeLanguages();
}

void CLanguageManager::FreeLanguages() {
  if (languages_ != nullptr) {
    for (int i = 0; i < languageCount_; ++i) {
      EngineFree(languages_[i].name);
      EngineFree(languages_[i].bigFontFile);
      EngineFree(languages_[i].smallFontFile);
      EngineFree(languages_[i].code);
    }
    EngineFree(languages_);
    languages_ = nullptr;
  }
  // The count goes back to 1, not 0: without a list, LoadLanguage(0) still passes its range check
  // and CurrentCode supplies the default code, so the default strings can be loaded.
  languageCount_ = 1;
}

void CLanguageManager::FreeStrings() {
  if (strings_ != nullptr) {
    for (int i = 0; i < stringCount_; ++i) EngineFree(strings_[i].text);
    EngineFree(strings_);
    strings_ = nullptr;
  }
  stringCount_ = 0;
}

// On success the caller owns the block and must release it with EngineFree; on failure data stays
// null and size 0.
bool CLanguageManager::ReadEntry(const CString& path, char** data, int* size) {
  *data = nullptr;
  *size = 0;
  if (application_ == nullptr) return false;
  CMemoryStream* stream = application_->CreateMemoryStream();
  if (stream == nullptr) return false;
  bool ok = stream->Open(application_, path, kStreamRead) && stream->Seek(0, kSeekFromStart);
  // -1 marks a failed open or seek and skips the allocation, while 0 is a valid empty entry that
  // still gets a block.
  int length = ok ? stream->Size() : -1;
  char* block = nullptr;
  if (length >= 0) {
    // One byte more, so the parsers can never run off the end of the text.
    block = static_cast<char*>(EngineAlloc(static_cast<std::size_t>(length) + 1));
    // A short read counts as failure, so a caller never sees a partly filled block.
    if (block != nullptr && (length == 0 || stream->Read(block, length) == length)) {
      block[length] = '\0';
    } else {
      EngineFree(block);
      block = nullptr;
    }
  }
  stream->Close();
  delete stream;
  if (block == nullptr) return false;
  *data = block;
  *size = length;
  return true;
}

// The current index is left as it was. If it lies past the end of the new list, Language() gives
// null and the defaults apply.
bool CLanguageManager::LoadLanguageList(const CString& fileName) {
  if (application_ == nullptr) return false;
  CString folder;
  application_->GetAppFolder(folder);
  char* data = nullptr;
  int size = 0;
  if (!ReadEntry(Concat3(folder, CString(kLanguageFolder), fileName), &data, &size)) return false;
  bool ok = ParseLanguageList(data, size);
  EngineFree(data);
  return ok;
}

bool CLanguageManager::ParseLanguageList(const char* data, int size) {
  if (data == nullptr || size <= 0) return false;
  int count = ReadCount(data, size, kMaxLanguages);
  if (count <= 0) return false;
  auto* list = static_cast<LanguageInfo*>(EngineAlloc(sizeof(LanguageInfo) * static_cast<std::size_t>(count)));
  if (list == nullptr) return false;
  for (int i = 0; i < count; ++i) {
    // The block is raw memory, so each element is constructed here; the null pointers this sets
    // are what EngineFree(*slot) and the later lookups rely on.
    new (&list[i]) LanguageInfo();
    list[i].index = i;
  }

  // Line 0 holds the count; line k describes language k - 1. Lines past the count
  // are ignored, and so is whatever follows a line's last space.
  int line = 0;
  int field = 1;
  int fieldStart = 0;
  for (int i = 0; i < size && line <= count; ++i) {
    char c = data[i];
    if (c == kLineEnd) {
      ++line;
      field = 1;
      fieldStart = i + 1;
      continue;
    }
    // Only a space completes a field, so a last field without one before the line end is dropped
    // and stays null. Two spaces in a row give an empty field, which is not null and so does not
    // trigger the default font.
    if (line == 0 || c != kFieldEnd) continue;
    LanguageInfo& info = list[line - 1];
    char** slot = field == 1 ? &info.name
                  : field == 2 ? &info.bigFontFile
                  : field == 3 ? &info.smallFontFile
                  : field == 4 ? &info.code
                               : nullptr;
    // Fields after the fourth have no slot, but the field number and start still advance past
    // them.
    if (slot != nullptr) {
      EngineFree(*slot);
      *slot = CopyText(data + fieldStart, static_cast<std::size_t>(i - fieldStart));
    }
    ++field;
    fieldStart = i + 1;
  }

  // FreeLanguages resets the count as well as the pointer, so it has to run before the new values
  // are stored.
  FreeLanguages();
  languages_ = list;
  languageCount_ = count;
  return true;
}

// The pointer is valid until the next successful list load frees the array.
const LanguageInfo* CLanguageManager::Language(int index) const {
  if (languages_ == nullptr || index < 0 || index >= languageCount_) return nullptr;
  return &languages_[index];
}

CString CLanguageManager::CurrentCode() const {
  const LanguageInfo* info = Language(currentLanguage_);
  if (info == nullptr) return CString(kDefaultLanguageCode);
  return CString(info->code);
}

bool CLanguageManager::LoadLanguage(int index) {
  if (index < 0 || index >= languageCount_) return false;
  // The index must change first, because CurrentCode reads it to build the file name: code "ENG"
  // gives "ResourceENG.loc".
  currentLanguage_ = index;
  if (application_ == nullptr) return false;
  CString folder;
  application_->GetAppFolder(folder);
  CString name = Concat3(CString(kStringFilePrefix), CurrentCode(), CString(kStringFileSuffix));
  char* data = nullptr;
  int size = 0;
  CString path = Concat3(folder, CString(kLanguageFolder), name);
  if (!ReadEntry(path, &data, &size)) {
    std::fprintf(stderr, "quorl: language file %s could not be read\n", path.Text());
    return false;
  }
  bool ok = ParseStringTable(data, size);
  EngineFree(data);
  if (!ok) std::fprintf(stderr, "quorl: language file %s holds no strings\n", path.Text());
  return ok;
}

// With the input 2 "A|Hello|"B|Bye| string 0 becomes Hello and string 1 becomes Bye. If the file
// has fewer entries than its count, the rest keep number -1 and a null text, yet still count as
// strings.
bool CLanguageManager::ParseStringTable(const char* data, int size) {
  if (data == nullptr || size <= 0) return false;
  int count = ReadCount(data, size, kMaxStrings);
  if (count <= 0) return false;
  auto* table = static_cast<LocString*>(EngineAlloc(sizeof(LocString) * static_cast<std::size_t>(count)));
  if (table == nullptr) return false;
  for (int i = 0; i < count; ++i) new (&table[i]) LocString();

  // Each '"' opens the next entry; inside it, the first '|' ends the label and the
  // second the text. Bars before the first quote and entries past the count are
  // ignored.
  int entry = -1;
  int bars = 0;
  int textStart = 0;
  bool ok = true;
  for (int i = 0; i < size; ++i) {
    char c = data[i];
    // A quote is recognised even within a text, so a text cannot contain one: it would leave that
    // entry without text and shift the numbers of all that follow.
    if (c == kEntryStart) {
      if (++entry >= count) break;
      bars = 0;
      continue;
    }
    if (c != kFieldBar || entry < 0) continue;
    ++bars;
    if (bars == 1) {
      table[entry].number = entry;
      textStart = i + 1;
    } else if (bars == 2) {
      table[entry].text = CopyText(data + textStart, static_cast<std::size_t>(i - textStart));
      if (table[entry].text == nullptr) {
        // One failed copy gives up the whole new table, so the old one stays in use; entries not
        // yet reached hold null from their construction.
        ok = false;
        break;
      }
    }
  }
  if (!ok) {
    for (int i = 0; i < count; ++i) EngineFree(table[i].text);
    EngineFree(table);
    return false;
  }

  FreeStrings();
  strings_ = table;
  stringCount_ = count;
  return true;
}

// A successful string table load frees these texts, so a pointer kept across a language change
// dangles.
const char* CLanguageManager::GetStringPtr(int number) const {
  if (strings_ == nullptr || number < 0 || number >= stringCount_) return kMissingText;
  const char* text = strings_[number].text;
  return text != nullptr ? text : kEmptyText;
}

CString CLanguageManager::GetString(int number) const { return CString(GetStringPtr(number)); }

CString CLanguageManager::LanguageName(int index) const {
  const LanguageInfo* info = Language(index);
  if (info == nullptr || info->name == nullptr) return CString(kDefaultLanguageName);
  return CString(info->name);
}

CString CLanguageManager::BigFontFile() const {
  const LanguageInfo* info = Language(currentLanguage_);
  if (info == nullptr || info->bigFontFile == nullptr) return CString(kDefaultBigFont);
  return CString(info->bigFontFile);
}

CString CLanguageManager::SmallFontFile() const {
  const LanguageInfo* info = Language(currentLanguage_);
  if (info == nullptr || info->smallFontFile == nullptr) return CString(kDefaultSmallFont);
  return CString(info->smallFontFile);
}

CString CLanguageManager::MediumFontFile() const { return CString(kMediumFont); }

// The prefix must already contain any folder, since none is added here. "Title|Body|rest" gives
// Title and Body; without a second bar the second text runs to the end of the entry, and without
// any bar the whole entry is the first text. Both results are empty after a failed read.
bool CLanguageManager::ReadLanguageFields(const CString& pathPrefix, CString& first, CString& second) {
  first = CString();
  second = CString();
  CString path;
  CString::Concat(path, pathPrefix, CurrentCode());
  char* data = nullptr;
  int size = 0;
  if (!ReadEntry(path, &data, &size)) return false;
  // This search and the next have no length limit and depend on the terminator that ReadEntry
  // appends.
  const char* bar = std::strchr(data, kFieldBar);
  if (bar == nullptr) {
    first = CString(data);
  } else {
    first = TextPart(data, static_cast<std::size_t>(bar - data));
    const char* end = std::strchr(bar + 1, kFieldBar);
    if (end == nullptr) {
      second = CString(bar + 1);
    } else {
      second = TextPart(bar + 1, static_cast<std::size_t>(end - bar - 1));
    }
  }
  EngineFree(data);
  return true;
}

void DeleteLanguageManager(CLanguageManager*& manager) {
  delete manager;
  manager = nullptr;
}
