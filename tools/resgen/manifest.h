// The list of every archive member: what loads it, what draws it, and its size per kind.
#pragma once

#include <string>
#include <vector>

#include "game/app/layout_metrics.h"

constexpr int kKindCount = 5;
// The display kinds in the order of the manifest's size columns.
constexpr DisplayKind kManifestKinds[kKindCount] = {kDisplayKindPalm, kDisplayKindQvga, kDisplayKindVga,
                                                    kDisplayKindSquare, kDisplayKindSmall};

struct CSize {
  int width = 0;
  int height = 0;
};

// Back buffer, archive and image folder of a kind; kind 1 keeps its pictures in the common archive.
CSize KindScreen(DisplayKind kind);
const char* KindArchive(DisplayKind kind);
const char* KindImageFolder(DisplayKind kind);
// Scale of the world map's design space (8.8), as the map screen uses it.
int KindMapScale(DisplayKind kind);

constexpr const char* kCommonArchive = "_game_common.pak";
constexpr const char* kSpeechArchive = "_game_speech.pak";
constexpr const char* kEmptyArchive = "empty.pak";

enum class CLoader {
  kJpeg,       // name.jpg, opaque
  kJpegAlpha,  // name.jpg with name_a.jpg
  kPng,        // name.png with real transparency
  kMask,       // name.png whose alpha is the mask
  kFont,       // name.jpg sheet with name.fdb metrics
  kSound,      // mono Ogg Vorbis
  kMusic,      // the S3M module
  kSpeech,     // mono Ogg Vorbis in the speech archive
};

struct CManifestEntry {
  CLoader loader = CLoader::kPng;
  std::string name;               // archive path, extension added by the loader
  std::vector<std::string> vars;  // values of the name's brace groups
  int frames = 1;
  int columns = 1;
  std::string painter;            // the drawing, voice, or font style
  std::string sizes[kKindCount];  // frame size per kind, "-" where the kind has none
  int line = 0;
};

class CManifest {
 public:
  // False with a message on stderr for any line it cannot read.
  bool Load(const std::string& path);
  bool Parse(const std::string& text, const std::string& origin);
  const std::vector<CManifestEntry>& Entries() const { return entries_; }

 private:
  std::vector<CManifestEntry> entries_;
};

// "{1..3}" and "{a,b}" groups; every combination, first group slowest.
bool ExpandBraces(const std::string& pattern, std::vector<std::string>* names,
                  std::vector<std::vector<std::string>>* vars);

// The frame size of an entry on one kind; false when the kind has no such picture.
bool ResolveFrameSize(const CManifestEntry& entry, int kindColumn, CSize* frame);
// Rows of the strip grid.
int StripRows(const CManifestEntry& entry);

// File names the entry becomes inside its archive (with the image folder for pictures).
std::vector<std::string> MemberNames(const CManifestEntry& entry, DisplayKind kind);
