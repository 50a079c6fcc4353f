// quorl_resgen: draws, renders, synthesises and packs every resource the game reads.
//   quorl_resgen --manifest FILE --speech FILE --text DIR --out DIR
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/program_resources.h"
#include "tools/resgen/contact_sheet.h"
#include "tools/resgen/font_sheet.h"
#include "tools/resgen/image_encoder.h"
#include "tools/resgen/manifest.h"
#include "tools/resgen/music.h"
#include "tools/resgen/ogg_encoder.h"
#include "tools/resgen/pak_writer.h"
#include "tools/resgen/program_icon.h"
#include "tools/resgen/painter.h"
#include "tools/resgen/sound_synth.h"
#include "tools/resgen/speech.h"

namespace {

// From 90 upwards EncodeJpegRows keeps chroma at full resolution; a lower value would bring
// subsampling back to the pictures.
constexpr int kJpegQuality = 90;
constexpr int kAlphaQuality = 92;
constexpr int kFontQuality = 95;
constexpr float kSoundQuality = 0.3f;

struct Options {
  std::string manifest;
  std::string speech;
  std::string text;
  std::string out;
};

// Takes the arguments in pairs, and a repeated key keeps its last value. A key without a value is
// not read, so a trailing --out fails because out stays empty. Only --text may be left out.
bool ParseArgs(int argc, char** argv, Options* o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--manifest") o->manifest = argv[i + 1];
    else if (key == "--speech") o->speech = argv[i + 1];
    else if (key == "--text") o->text = argv[i + 1];
    else if (key == "--out") o->out = argv[i + 1];
    else return false;
  }
  return !o->manifest.empty() && !o->speech.empty() && !o->out.empty();
}

// Makes the manifest's entries one by one and gathers their members in memory, grouped by archive
// in paks_, while sheets_ keeps the pictures for the contact sheets. The archives are written
// after all entries and text sources are packed, so a failing entry stops the run before the first
// one is written.
class CGenerator {
 public:
  explicit CGenerator(const Options& options) : options_(options) {}

  bool Run() {
    CManifest manifest;
    if (!manifest.Load(options_.manifest) || !LoadSpeechTexts()) return false;
    // The manifest's order decides the order of members within an archive and the serial numbers
    // of the Ogg streams, so moving an entry changes the output.
    for (const CManifestEntry& entry : manifest.Entries()) {
      if (!Make(entry)) {
        std::fprintf(stderr, "resgen: %s (manifest line %d) failed\n", entry.name.c_str(), entry.line);
        return false;
      }
    }
    if (!PackTextSources()) return false;
    for (const auto& [name, pak] : paks_) {
      if (!pak.Write(options_.out + "/" + name)) return false;
    }
    // A fresh writer with no members produces the empty archive.
    if (!CPakWriter().Write(options_.out + "/" + kEmptyArchive)) return false;
    if (!WriteProgramIcon(options_.out + "/" + kProgramIconFile, kProgramIconSide)) return false;
    // k indexes kManifestKinds and sheets_ alike, here and in the picture and font makers.
    for (int k = 0; k < kKindCount; ++k) {
      const int kind = kManifestKinds[k];
      const std::string path = options_.out + "/contact_sheet_kind" + std::to_string(kind) + ".png";
      const std::string title = std::string("Display kind ") + std::to_string(kind) + " (" + KindImageFolder(kind) + ")";
      if (!WriteContactSheet(sheets_[k], title, path)) return false;
    }
    return true;
  }

 private:
  // An unknown name creates a new archive, which Run then writes too. References stay valid while
  // others are added, because map nodes do not move.
  CPakWriter& Pak(const std::string& name) { return paks_[name]; }

  // The first word of a line is the stem and the rest is its text: "hello Good morning" stores
  // "Good morning" under "hello". A repeated stem keeps its last text. A stem without text is
  // skipped, so a manifest entry that needs it fails later in MakeSpeech.
  bool LoadSpeechTexts() {
    std::ifstream file(options_.speech);
    if (!file) {
      std::fprintf(stderr, "resgen: cannot read %s\n", options_.speech.c_str());
      return false;
    }
    std::string line;
    while (std::getline(file, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::stringstream words(line);
      std::string stem;
      words >> stem;
      std::string text;
      std::getline(words, text);
      const std::size_t start = text.find_first_not_of(" \t");
      if (!stem.empty() && start != std::string::npos) speechTexts_[stem] = text.substr(start);
    }
    return true;
  }

  bool Make(const CManifestEntry& entry) {
    switch (entry.loader) {
      case CLoader::kFont:
        return MakeFont(entry);
      case CLoader::kSound:
        return MakeSound(entry);
      case CLoader::kMusic: {
        CBytes module;
        if (!ComposeMusic(&module)) return false;
        Pak(kCommonArchive).Add(entry.name, std::move(module), true);
        return true;
      }
      case CLoader::kSpeech:
        return MakeSpeech(entry);
      // The remaining loaders are all pictures; MakePicture tells them apart when it encodes.
      default:
        return MakePicture(entry);
    }
  }

  // Paints the entry anew for each display kind at that kind's own size, encodes it as its loader
  // demands and keeps the pixels for the contact sheet.
  bool MakePicture(const CManifestEntry& entry) {
    const CPainter painter = FindPainter(entry.painter);
    if (painter == nullptr) {
      std::fprintf(stderr, "resgen: no painter \"%s\"\n", entry.painter.c_str());
      return false;
    }
    for (int k = 0; k < kKindCount; ++k) {
      CSize frame;
      // An entry without a size for this kind is left out of its archive and its sheet, which is
      // no error.
      if (!ResolveFrameSize(entry, k, &frame)) continue;
      CPaintJob job;
      job.entry = &entry;
      job.kind = kManifestKinds[k];
      job.ints = LayoutIntTable(job.kind);
      job.frame = frame;
      job.frames = entry.frames;
      job.columns = entry.columns;
      job.rows = StripRows(entry);
      job.screen = KindScreen(job.kind);
      // All frames share one canvas as a grid: 40 x 30 frames in 4 columns and 2 rows make it 160
      // x 60.
      CCanvas canvas(frame.width * job.columns, frame.height * job.rows);
      painter(canvas, job);
      CPixels pixels = canvas.Pixels();
      const std::vector<std::string> names = MemberNames(entry, job.kind);
      CPakWriter& pak = Pak(KindArchive(job.kind));
      CBytes bytes;
      switch (entry.loader) {
        case CLoader::kJpeg: {
          // EncodeJpeg drops alpha, so without this the colours of transparent pixels would show
          // at full strength.
          FlattenOnBlack(&pixels);
          if (!EncodeJpeg(pixels, kJpegQuality, &bytes)) return false;
          pak.Add(names[0], std::move(bytes), false);
          break;
        }
        case CLoader::kJpegAlpha: {
          if (!HasTransparency(pixels)) return NoTransparency(entry);
          CBytes alpha;
          // The colours stay unflattened here because alpha travels beside them as a grey JPEG,
          // under the entry's second member name.
          if (!EncodeJpeg(pixels, kJpegQuality, &bytes) || !EncodeJpegChannel(pixels, 3, kAlphaQuality, &alpha)) {
            return false;
          }
          pak.Add(names[0], std::move(bytes), false);
          pak.Add(names[1], std::move(alpha), false);
          break;
        }
        case CLoader::kPng:
          if (!HasTransparency(pixels)) return NoTransparency(entry);
          if (!EncodePng(pixels, &bytes)) return false;
          pak.Add(names[0], std::move(bytes), false);
          break;
        default:  // a mask: white through the drawn alpha
          // Only alpha carries the shape. An opaque mask is accepted, unlike the two formats
          // above.
          for (std::size_t i = 0; i < pixels.rgba.size(); i += 4) {
            pixels.rgba[i] = pixels.rgba[i + 1] = pixels.rgba[i + 2] = 255;
          }
          if (!EncodePng(pixels, &bytes)) return false;
          pak.Add(names[0], std::move(bytes), false);
          break;
      }
      // The pixels are moved away, so this must come after the encoding. The sheet therefore shows
      // a picture as it was encoded, flattened or whitened.
      sheets_[k].push_back({entry.name, std::move(pixels), entry.columns, job.rows});
    }
    return true;
  }

  static bool HasTransparency(const CPixels& pixels) {
    for (std::size_t i = 3; i < pixels.rgba.size(); i += 4) {
      if (pixels.rgba[i] != 255) return true;
    }
    return false;
  }

  // Returns false so that callers can report and fail in one statement.
  static bool NoTransparency(const CManifestEntry& entry) {
    // An opaque picture loses its alpha plane on loading and could never fade.
    std::fprintf(stderr, "resgen: %s has no transparent pixel\n", entry.name.c_str());
    return false;
  }

  static void FlattenOnBlack(CPixels* pixels) {
    for (std::size_t i = 0; i < pixels->rgba.size(); i += 4) {
      const int a = pixels->rgba[i + 3];
      // Scales by alpha with the fraction cut off: 90 at alpha 85 becomes 90 * 85 / 255 = 30. The
      // alpha is read before the loop and overwritten only after it.
      for (int c = 0; c < 3; ++c) pixels->rgba[i + c] = static_cast<std::uint8_t>(pixels->rgba[i + c] * a / 255);
      pixels->rgba[i + 3] = 255;
    }
  }

  // Builds the sheet and its metrics for every display kind; unlike a picture, a font may not skip
  // one, so a single failure fails the entry.
  bool MakeFont(const CManifestEntry& entry) {
    for (int k = 0; k < kKindCount; ++k) {
      const int kind = kManifestKinds[k];
      std::string file;
      int size = 0;
      double width = 1.0;
      CFontSheet sheet;
      if (!FontStyleFor(entry.painter, kind, &file, &size, &width) || !BuildFontSheet(file, size, width, &sheet)) {
        return false;
      }
      if (entry.painter == "big" && !QFitsC(sheet)) return false;
      // Changes only the records, so it has to run before FontMetricsBytes below.
      if (entry.painter == "small" && kind == kDisplayKindSmall) KeepBlankAfterNarrowing(&sheet);
      CBytes jpeg;
      // One channel is enough, since BuildFontSheet writes the same coverage to red, green and
      // blue.
      if (!EncodeJpegChannel(sheet.sheet, 0, kFontQuality, &jpeg)) return false;
      const std::vector<std::string> names = MemberNames(entry, kind);
      CPakWriter& pak = Pak(KindArchive(kind));
      pak.Add(names[0], std::move(jpeg), false);
      pak.Add(names[1], FontMetricsBytes(sheet), true);
      sheets_[k].push_back({entry.name, sheet.sheet, kFontColumns, kFontRows});
    }
    return true;
  }

  // On the smallest display the game halves the image width of '_', whose advance is the
  // width of a blank; the space after it is set so that the halved blank stays as wide as
  // the face's own space (otherwise words run together).
  static void KeepBlankAfterNarrowing(CFontSheet* sheet) {
    const CFontMetricsRecord& space = sheet->records[' ' - kFontFirstChar];
    CFontMetricsRecord& blank = sheet->records['_' - kFontFirstChar];
    // Cuts the space's total advance down to whole pixels. With 12 quarters for the space and a
    // '_' 20 wide, the halved image is 20 / 2 - 1 = 9, so the space after it becomes 3 and the sum
    // is 12 again. A wide '_' can make it negative.
    const std::int32_t spaceQuarters = 4 * ((space.offset + space.width + space.after) / 4);
    const std::int32_t narrowed = std::max<std::int32_t>(blank.width / 2 - 1, 0);
    blank.after = spaceQuarters - narrowed;
  }

  // The game draws 'c' with the metrics of 'q', so 'c' must fit in 'q''s rectangle.
  static bool QFitsC(const CFontSheet& sheet) {
    const CFontMetricsRecord& q = sheet.records['q' - kFontFirstChar];
    const CFontMetricsRecord& c = sheet.records['c' - kFontFirstChar];
    // Compares in whole pixels: a 'c' of width 28 needs 7, and a 'q' with offset 4 and width 28
    // offers 32 / 4 + 1 = 9.
    if (c.width / 4 > (q.offset + q.width) / 4 + 1) {
      std::fprintf(stderr, "resgen: 'c' is wider than 'q' in the big font\n");
      return false;
    }
    return true;
  }

  bool MakeSound(const CManifestEntry& entry) {
    const std::vector<float> samples = SynthesiseSound(entry.painter);
    if (samples.empty()) {
      std::fprintf(stderr, "resgen: no voice \"%s\"\n", entry.painter.c_str());
      return false;
    }
    CBytes ogg;
    // Sounds and speech draw on the same counter, so no two streams of a run share a serial, and
    // the same manifest yields the same serials again.
    if (!EncodeOggVorbis(samples, kSoundRate, kSoundQuality, ++serial_, &ogg)) return false;
    Pak(kCommonArchive).Add(entry.name, std::move(ogg), false);
    return true;
  }

  bool MakeSpeech(const CManifestEntry& entry) {
    // Reduces "speech\hello.ogg" to "hello", the key used in the speech file. Without a backslash
    // rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    std::string stem = entry.name.substr(entry.name.rfind('\\') + 1);
    stem = stem.substr(0, stem.rfind('.'));
    const auto text = speechTexts_.find(stem);
    if (text == speechTexts_.end()) {
      std::fprintf(stderr, "resgen: no text for %s\n", stem.c_str());
      return false;
    }
    std::vector<float> samples;
    int rate = 0;
    CBytes ogg;
    if (!SpeakText(text->second, &samples, &rate)) return false;
    // An empty result means the voice's rate could not be brought down to kSoundRate, so it is
    // reported as an error and not packed as silence.
    samples = ResampleDown(samples, rate, kSoundRate);
    if (samples.empty()) {
      std::fprintf(stderr, "resgen: speech comes at %d Hz, not a multiple of %d Hz\n", rate, kSoundRate);
      return false;
    }
    if (!EncodeOggVorbis(samples, kSoundRate, kSoundQuality, ++serial_, &ogg)) return false;
    Pak(kSpeechArchive).Add(entry.name, std::move(ogg), false);
    return true;
  }

  // Text sources of later work (levels, scripts, languages): text/<archive>/<path>.
  bool PackTextSources() {
    namespace fs = std::filesystem;
    // Text sources are optional: without the option or the directory there is nothing to pack, and
    // the run goes on.
    if (options_.text.empty() || !fs::is_directory(options_.text)) return true;
    // Only these folders are looked at; each one's files go to the archive beside it.
    const std::map<std::string, std::string> folders = {
        {"common", kCommonArchive}, {"qvga", "_game_qvga.pak"},    {"vga", "_game_vga.pak"},
        {"240s", "_game_240s.pak"}, {"wms_lo", "_game_wms_lo.pak"}, {"speech", kSpeechArchive}};
    for (const auto& [folder, archive] : folders) {
      const fs::path root = fs::path(options_.text) / folder;
      if (!fs::is_directory(root)) continue;
      std::vector<fs::path> files;
      for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (item.is_regular_file()) files.push_back(item.path());
      }
      // Directory iteration has no fixed order, so sorting keeps the member order the same from
      // run to run.
      std::sort(files.begin(), files.end());
      for (const fs::path& file : files) {
        // Names are relative to the archive's folder and use backslashes: common/levels/one.txt is
        // packed as levels\one.txt.
        std::string name = fs::relative(file, root).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        std::ifstream in(file, std::ios::binary);
        CBytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Pak(archive).Add(name, std::move(data), true);
      }
    }
    return true;
  }

  Options options_;
  // Listing the archives up front gets each of them written even when nothing was added to it.
  std::map<std::string, CPakWriter> paks_ = {{kCommonArchive, {}}, {"_game_qvga.pak", {}}, {"_game_vga.pak", {}},
                                            {"_game_240s.pak", {}}, {"_game_wms_lo.pak", {}}, {kSpeechArchive, {}}};
  std::map<std::string, std::string> speechTexts_;
  std::vector<CSheetItem> sheets_[kKindCount];
  int serial_ = 0x51;
};

}  // namespace

// Exits with 2 for a bad command line, 1 when generation fails and 0 on success.
int main(int argc, char** argv) {
  Options options;
  if (!ParseArgs(argc, argv, &options)) {
    std::fprintf(stderr, "usage: quorl_resgen --manifest FILE --speech FILE --text DIR --out DIR\n");
    return 2;
  }
  // Member dates go through local time; one zone for every build keeps the bytes the same.
  setenv("TZ", "UTC", 1);
  // Makes the C library take up the new TZ; it has to happen before the generator packs anything.
  tzset();
  CGenerator generator(options);
  return generator.Run() ? 0 : 1;
}
