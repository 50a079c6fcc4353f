/*
 * Turns the text of the resource manifest into a flat list of entries and answers size and file
 * name questions about them per display kind. Parse cuts a line into words, checks them against
 * the loader, expands the brace groups of the name and stores one entry per resulting name.
 * Picture sizes stay in the entry as text tokens; ResolveFrameSize turns a token into pixels with
 * the layout table of one kind, so the same token can give a different size on another kind. Parse
 * already resolves them once, so that a bad size is reported with its line number.
 */
#include "tools/resgen/manifest.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

struct LoaderName {
  const char* word;
  CLoader loader;
};

constexpr LoaderName kLoaders[] = {
    {"jpg", CLoader::kJpeg},   {"jpga", CLoader::kJpegAlpha}, {"png", CLoader::kPng},
    {"mask", CLoader::kMask},  {"font", CLoader::kFont},      {"sound", CLoader::kSound},
    {"music", CLoader::kMusic}, {"speech", CLoader::kSpeech},
};

// Digits only, so an empty text, a sign or a space fails. The limit is tested before the next
// digit goes in, which keeps the sum far from int overflow: 100000 may still take a digit and
// reach 1000009, while 100001 may not. The output is written on success only.
bool ParseInt(const std::string& text, int* out) {
  if (text.empty()) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || value > 100000) return false;
    value = value * 10 + (c - '0');
  }
  *out = value;
  return true;
}

// Reads "3x2" as 3 and 2. The split is at the first x; a second one lands in the right half and
// fails there as a non-digit. Zero fails too. The first output may already be written when this
// returns false.
bool ParsePair(const std::string& text, int* a, int* b) {
  const std::size_t x = text.find('x');
  return x != std::string::npos && ParseInt(text.substr(0, x), a) &&
         ParseInt(text.substr(x + 1), b) && *a > 0 && *b > 0;
}

// Turns the inside of one brace group into its items: "1..3,a" gives 1, 2, 3 and a. Range ends are
// parsed as numbers, so "01..03" also gives 1, 2, 3 without the zeros. A falling range or an empty
// group fails.
bool ExpandGroup(const std::string& group, std::vector<std::string>* items) {
  std::stringstream parts(group);
  std::string part;
  while (std::getline(parts, part, ',')) {
    const std::size_t dots = part.find("..");
    if (dots == std::string::npos) {
      items->push_back(part);
      continue;
    }
    int from = 0;
    int to = 0;
    if (!ParseInt(part.substr(0, dots), &from) || !ParseInt(part.substr(dots + 2), &to) || to < from) {
      return false;
    }
    for (int i = from; i <= to; ++i) items->push_back(std::to_string(i));
  }
  return !items->empty();
}

}  // namespace

CSize KindScreen(DisplayKind kind) {
  switch (kind) {
    case kDisplayKindPalm:
      return {320, 320};
    case kDisplayKindQvga:
      return {320, 240};
    case kDisplayKindVga:
      return {640, 480};
    case kDisplayKindSquare:
      return {240, 240};
    case kDisplayKindSmall:
      return {176, 220};
    default:
      return {0, 0};
  }
}

const char* KindArchive(DisplayKind kind) {
  switch (kind) {
    case kDisplayKindQvga:
      return "_game_qvga.pak";
    case kDisplayKindVga:
      return "_game_vga.pak";
    case kDisplayKindSquare:
      return "_game_240s.pak";
    case kDisplayKindSmall:
      return "_game_wms_lo.pak";
    default:
      return kCommonArchive;
  }
}

const char* KindImageFolder(DisplayKind kind) {
  switch (kind) {
    case kDisplayKindPalm:
      return "images_palm_final\\";
    case kDisplayKindQvga:
      return "images_qvga_final\\";
    case kDisplayKindVga:
      return "images_vga_final\\";
    case kDisplayKindSquare:
      return "images_240s_final\\";
    case kDisplayKindSmall:
      return "images_wms_final\\";
    default:
      return "";
  }
}

int KindMapScale(DisplayKind kind) {
  // The small kind draws its map smaller than its layout value says.
  if (kind == kDisplayKindSmall) return 56;
  const std::int32_t* fixed = LayoutFixedTable(kind);
  // 256 is 1.0 in 8.8, so a kind without a fixed table gets an unscaled map.
  return fixed != nullptr ? fixed[7] : 256;
}

// Starts from one empty name and appends to the whole list as it walks the pattern: literal text
// goes onto each name, a group multiplies the list by its items. "a{1..2}{x,y}" gives a1x, a1y,
// a2x, a2y, and a1y has the vars 1 and y. Both lists keep the same length and index. Groups do not
// nest, since the first closing brace ends one. On false the lists are half built.
bool ExpandBraces(const std::string& pattern, std::vector<std::string>* names,
                  std::vector<std::vector<std::string>>* vars) {
  names->clear();
  vars->clear();
  names->push_back("");
  vars->push_back({});
  std::size_t at = 0;
  while (at < pattern.size()) {
    const std::size_t open = pattern.find('{', at);
    const std::string literal = pattern.substr(at, open == std::string::npos ? std::string::npos : open - at);
    for (std::string& name : *names) name += literal;
    if (open == std::string::npos) break;
    const std::size_t close = pattern.find('}', open);
    if (close == std::string::npos) return false;
    std::vector<std::string> items;
    if (!ExpandGroup(pattern.substr(open + 1, close - open - 1), &items)) return false;
    std::vector<std::string> nextNames;
    std::vector<std::vector<std::string>> nextVars;
    for (std::size_t i = 0; i < names->size(); ++i) {
      for (const std::string& item : items) {
        nextNames.push_back((*names)[i] + item);
        nextVars.push_back((*vars)[i]);
        nextVars.back().push_back(item);
      }
    }
    *names = std::move(nextNames);
    *vars = std::move(nextVars);
    at = close + 1;
  }
  return true;
}

bool CManifest::Load(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "resgen: cannot read the manifest %s\n", path.c_str());
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  return Parse(text.str(), path);
}

// Stops at the first bad line. Entries from the lines above it stay in the list, so the list is
// complete only after true.
bool CManifest::Parse(const std::string& text, const std::string& origin) {
  entries_.clear();
  std::stringstream lines(text);
  std::string line;
  int lineNumber = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    // Splitting on white space also drops the carriage return that a file with Windows line ends
    // leaves here, as Load opens it in binary mode.
    std::stringstream words(line);
    std::vector<std::string> w;
    std::string word;
    while (words >> word) w.push_back(word);
    if (w.empty()) continue;
    auto fail = [&](const char* why) {
      std::fprintf(stderr, "%s:%d: %s\n", origin.c_str(), lineNumber, why);
      return false;
    };
    CManifestEntry entry;
    entry.line = lineNumber;
    bool known = false;
    for (const LoaderName& l : kLoaders) {
      if (w[0] == l.word) {
        entry.loader = l.loader;
        known = true;
      }
    }
    if (!known) return fail("unknown loader");
    const bool picture = entry.loader == CLoader::kJpeg || entry.loader == CLoader::kJpegAlpha ||
                         entry.loader == CLoader::kPng || entry.loader == CLoader::kMask;
    if (picture) {
      if (w.size() != 5 + kKindCount) return fail("a picture needs name, frames, columns, painter and five sizes");
      // Columns may not exceed frames, so the first row of the strip is always full.
      if (!ParseInt(w[2], &entry.frames) || !ParseInt(w[3], &entry.columns) || entry.frames < 1 ||
          entry.columns < 1 || entry.columns > entry.frames) {
        return fail("bad frame grid");
      }
      entry.painter = w[4];
      for (int k = 0; k < kKindCount; ++k) entry.sizes[k] = w[5 + k];
    } else if (entry.loader == CLoader::kMusic) {
      if (w.size() != 2) return fail("music needs its name only");
    } else {
      if (w.size() != 3) return fail("needs a name and a style or voice");
      entry.painter = w[2];
    }
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> vars;
    if (!ExpandBraces(w[1], &names, &vars)) return fail("bad brace group");
    // The copies share loader, painter, sizes and line number; name and vars tell them apart.
    for (std::size_t i = 0; i < names.size(); ++i) {
      CManifestEntry expanded = entry;
      expanded.name = names[i];
      expanded.vars = vars[i];
      // The loop does not run for sounds and fonts, whose sizes are unset. "-" has to be skipped
      // here because ResolveFrameSize answers false for it as well.
      for (int k = 0; k < kKindCount && picture; ++k) {
        CSize size;
        if (expanded.sizes[k] != "-" && !ResolveFrameSize(expanded, k, &size)) return fail("bad size");
      }
      entries_.push_back(std::move(expanded));
    }
  }
  return true;
}

// Rounds up so that a partly filled last row counts: 7 frames in 3 columns give (7 + 2) / 3 = 3
// rows.
int StripRows(const CManifestEntry& entry) { return (entry.frames + entry.columns - 1) / entry.columns; }

// Tries the token forms in turn: "screen", "timer", "cells:AxB", "map:AxB" and plain "AxB". A
// prefixed token with a bad pair falls through to the last test and fails there, because its
// prefix is not a number.
bool ResolveFrameSize(const CManifestEntry& entry, int kindColumn, CSize* frame) {
  if (kindColumn < 0 || kindColumn >= kKindCount) return false;
  const std::string& token = entry.sizes[kindColumn];
  const DisplayKind kind = kManifestKinds[kindColumn];
  const std::int32_t* ints = LayoutIntTable(kind);
  // The layout table is required even for plain sizes, so a kind without one has no pictures.
  if (token == "-" || ints == nullptr) return false;
  int a = 0;
  int b = 0;
  if (token == "screen") {
    *frame = KindScreen(kind);
    return true;
  }
  if (token == "timer") {
    // The bar picture holds every segment rectangle.
    int w = 0;
    int h = 0;
    // Four integers per segment: left, top, width, height. The largest right and bottom edges give
    // the size, so segments at {10, 0, 20, 8} and {40, 2, 12, 8} need a picture of 52 x 10.
    for (int k = 0; k < kTimerSegmentCount; ++k) {
      const std::int32_t* r = ints + kLayoutTimerRects + 4 * k;
      w = std::max<int>(w, r[0] + r[2]);
      h = std::max<int>(h, r[1] + r[3]);
    }
    *frame = {w, h};
    return w > 0 && h > 0;
  }
  if (token.rfind("cells:", 0) == 0 && ParsePair(token.substr(6), &a, &b)) {
    *frame = {a * ints[kLayoutCellWidth], b * ints[kLayoutCellHeight]};
    return true;
  }
  if (token.rfind("map:", 0) == 0 && ParsePair(token.substr(4), &a, &b)) {
    // An 8.8 product rounded up, so that no partial pixel is cut off: at scale 56, "map:100x50"
    // gives 5600 / 256 = 21.9, so 22, and 2800 / 256 = 10.9, so 11.
    const int s = KindMapScale(kind);
    *frame = {(a * s + 255) >> 8, (b * s + 255) >> 8};
    return true;
  }
  if (ParsePair(token, &a, &b)) {
    *frame = {a, b};
    return true;
  }
  return false;
}

// A picture with separate alpha and a font each become two files, the colour sheet first. Sounds,
// music and speech use the bare name and ignore the kind.
std::vector<std::string> MemberNames(const CManifestEntry& entry, DisplayKind kind) {
  const std::string folder = KindImageFolder(kind);
  switch (entry.loader) {
    case CLoader::kJpeg:
      return {folder + entry.name + ".jpg"};
    case CLoader::kJpegAlpha:
      return {folder + entry.name + ".jpg", folder + entry.name + "_a.jpg"};
    case CLoader::kPng:
    case CLoader::kMask:
      return {folder + entry.name + ".png"};
    case CLoader::kFont:
      return {folder + entry.name + ".jpg", folder + entry.name + ".fdb"};
    default:
      return {entry.name};
  }
}
