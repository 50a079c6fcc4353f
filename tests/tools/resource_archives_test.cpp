// The generated archives against the manifest: every member there, decodable, of its size,
// in the subset of ZIP that the game's reader accepts.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tremor/ivorbisfile.h>
#include <xmp.h>
#include <zip.h>

#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/io/byte_codec.h"
#include "engine/sound/sound_manager.h"
#include "tools/resgen/manifest.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The empty archive is listed too, so the ZIP structure and repeatability tests also cover a file
// that has an end record and nothing else.
const char* const kArchives[] = {"_game_common.pak", "_game_qvga.pak", "_game_vga.pak", "_game_240s.pak",
                                 "_game_wms_lo.pak", "_game_speech.pak", "empty.pak"};

std::string ResourcePath(const std::string& name) { return std::string(QUORL_RESOURCE_DIR) + "/" + name; }

// A file that cannot be opened gives an empty vector instead of an error. The ZIP structure tests
// notice this through their size checks.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One archive's members, read through libzip.
class Archive {
 public:
  // A failed open leaves the handle null and is not reported here. Read then returns false and
  // Names returns an empty list, so a test notices at its first asserted Read.
  explicit Archive(const std::string& path) {
    int error = 0;
    zip_ = zip_open(path.c_str(), ZIP_RDONLY, &error);
  }
  ~Archive() {
    if (zip_ != nullptr) zip_discard(zip_);
  }
  bool IsOpen() const { return zip_ != nullptr; }
  // Returns false for a null handle, an unknown name or a short read. After a short read the
  // output has already been resized, so its contents count only when the result is true.
  bool Read(const std::string& name, Bytes* out) const {
    if (zip_ == nullptr) return false;
    zip_stat_t st;
    if (zip_stat(zip_, name.c_str(), ZIP_FL_ENC_RAW, &st) != 0) return false;
    zip_file_t* file = zip_fopen(zip_, name.c_str(), ZIP_FL_ENC_RAW);
    if (file == nullptr) return false;
    out->resize(st.size);
    const zip_int64_t got = zip_fread(file, out->data(), st.size);
    zip_fclose(file);
    return got == static_cast<zip_int64_t>(st.size);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (zip_int64_t i = 0; zip_ != nullptr && i < zip_get_num_entries(zip_, 0); ++i) {
      names.push_back(zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
    }
    return names;
  }

 private:
  // Owned by this object and discarded in the destructor, so an Archive must not be copied: both
  // copies would discard the same handle.
  zip_t* zip_ = nullptr;
};

struct Picture {
  int width = 0;
  int height = 0;
  bool translucent = false;  // some alpha below 255
  std::vector<std::uint8_t> rgba;  // PNGs only
  // Valid only after DecodePng, since DecodeJpeg leaves rgba empty. There is no bounds check. In a
  // picture 10 wide, pixel (2, 1) has its alpha at (1 * 10 + 2) * 4 + 3 = 51.
  int Alpha(int x, int y) const { return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3]; }
};

// Uses libpng's simplified interface, which wants a zeroed structure with its version set before
// the header is read. The output is 8-bit RGBA whatever the file holds, so a PNG without alpha
// comes out with 255 everywhere and translucent stays false.
bool DecodePng(const Bytes& data, Picture* out) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, data.data(), data.size()) == 0) return false;
  // The format has to be chosen between the two read calls: PNG_IMAGE_SIZE computes the buffer
  // size from it, and the finishing call converts to it.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return false;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->translucent = false;
  for (std::size_t i = 3; i < pixels.size(); i += 4) {
    if (pixels[i] != 255) out->translucent = true;
  }
  out->rgba = std::move(pixels);
  return true;
}

// The manager must stay the first member: libjpeg keeps only a pointer to it, and JpegFail casts
// that pointer back to the whole structure to reach the jump buffer.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default handler ends the process.
// Jumping back into DecodeJpeg turns a broken picture into an ordinary false.
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// Reports size and component count (3 for colour, 1 for greyscale) but keeps no pixels, so rgba
// and translucent are left untouched.
bool DecodeJpeg(const Bytes& data, Picture* out, int* components) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  // This has to follow jpeg_std_error, which fills in the whole manager and would overwrite the
  // handler.
  error.manager.error_exit = JpegFail;
  // The first pass returns 0 and goes on. A fatal error in a later libjpeg call comes back here
  // with 1, and the decoder's memory is released before the failure is reported.
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(info.output_width) * info.output_components);
  // Each row overwrites the one before. The loop still has to run to the last row, because
  // jpeg_finish_decompress treats unread scanlines as an error.
  while (info.output_scanline < info.output_height) {
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&info, &r, 1);
  }
  out->width = static_cast<int>(info.output_width);
  out->height = static_cast<int>(info.output_height);
  *components = info.output_components;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// A memory source for the integer Vorbis decoder.
struct OggSource {
  // Borrowed, so the bytes must outlive the decoder. The position below stays between 0 and the
  // data's size, which keeps the subtraction in OggRead from wrapping round.
  const Bytes* data;
  std::size_t at;
};

// Follows fread: the result counts items, not bytes. With 10 bytes left, a request for 4096 items
// of 1 byte copies 10 and returns 10; the next call returns 0, which the decoder takes as the end.
size_t OggRead(void* to, size_t size, size_t count, void* source) {
  auto* s = static_cast<OggSource*>(source);
  const std::size_t want = size * count;
  const std::size_t n = std::min(want, s->data->size() - s->at);
  std::memcpy(to, s->data->data() + s->at, n);
  s->at += n;
  return size == 0 ? 0 : n / size;
}

// Follows fseek: 0 on success, and -1 with the position unchanged when the target lies outside the
// data. A target equal to the size is allowed, because the decoder seeks to the end to learn the
// stream's length.
int OggSeek(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<OggSource*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : (whence == SEEK_CUR ? static_cast<ogg_int64_t>(s->at)
                                                                   : static_cast<ogg_int64_t>(s->data->size()));
  const ogg_int64_t to = base + offset;
  if (to < 0 || to > static_cast<ogg_int64_t>(s->data->size())) return -1;
  s->at = static_cast<std::size_t>(to);
  return 0;
}

long OggTell(void* source) { return static_cast<long>(static_cast<OggSource*>(source)->at); }

// Channels, rate and decoded sample count, or false when the decoder refuses the file.
bool DecodeOgg(const Bytes& data, int* channels, long* rate, long* samples) {
  OggSource source{&data, 0};
  OggVorbis_File file;
  // The order is read, seek, close, tell. Close is null because the source is a local of this
  // function and has nothing to release.
  ov_callbacks callbacks{OggRead, OggSeek, nullptr, OggTell};
  if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) return false;
  *channels = ov_info(&file, -1)->channels;
  *rate = ov_info(&file, -1)->rate;
  char buffer[4096];
  int section = 0;
  // Tremor delivers 16-bit samples, so the byte total is divided by two and by the channel count:
  // 4096 bytes of mono are 2048 samples.
  long bytes = 0;
  long got = 0;
  while ((got = ov_read(&file, buffer, sizeof(buffer), &section)) > 0) bytes += got;
  ov_clear(&file);
  *samples = bytes / 2 / std::max(*channels, 1);
  // ov_read gives 0 at the end of the stream and a negative code for an error. Both stop the loop,
  // and only the first counts as success.
  return got == 0;
}

// The manifest is loaded once, on first use, and shared by the tests that ask for it. The check
// runs on every call, so a failed load is reported in each of those tests and not just in the
// first.
const CManifest& TheManifest() {
  static CManifest manifest;
  static bool loaded = manifest.Load(QUORL_MANIFEST);
  EXPECT_TRUE(loaded);
  return manifest;
}

// The inverse of kManifestKinds: from a display kind to the index of its size column in a manifest
// line, or -1 for a kind that has no column.
int KindColumn(DisplayKind kind) {
  for (int k = 0; k < kKindCount; ++k) {
    if (kManifestKinds[k] == kind) return k;
  }
  return -1;
}

// Walks the raw bytes instead of using Archive, because libzip reads more ZIP variants than the
// subset checked here and would hide the difference.
TEST(ResourceArchivesTest, ArchivesKeepToTheReadersZipSubset) {
  constexpr std::uint32_t kEnd = 0x06054B50u;
  constexpr std::uint32_t kCentral = 0x02014B50u;
  constexpr std::uint32_t kLocal = 0x04034B50u;
  for (const char* name : kArchives) {
    SCOPED_TRACE(name);
    const Bytes file = ReadFile(ResourcePath(name));
    // 22 bytes is the fixed length of an end record without a comment. The assertion also keeps
    // the subtraction below from wrapping round on a missing or cut file.
    ASSERT_GE(file.size(), 22u);
    CByteReader reader(file.data(), file.size());
    const std::size_t end = file.size() - 22;
    std::uint32_t signature = 0;
    std::uint16_t count = 0, commentLength = 1;
    std::uint32_t directorySize = 0;
    ASSERT_TRUE(reader.U32(end, &signature));
    EXPECT_EQ(signature, kEnd) << "the end record must be the last 22 bytes (no comment)";
    ASSERT_TRUE(reader.U16(end + 8, &count));
    ASSERT_TRUE(reader.U32(end + 12, &directorySize));
    ASSERT_TRUE(reader.U16(end + 20, &commentLength));
    EXPECT_EQ(commentLength, 0);
    ASSERT_LE(directorySize, end);
    // The directory is found by stepping back from the end record by its size. In a file of 1000
    // bytes the end record starts at 978, so a directory of 200 bytes starts at 778.
    std::size_t at = end - directorySize;
    for (int i = 0; i < count; ++i) {
      std::uint16_t flags = 0, method = 0, nameLength = 0, extraLength = 0, memberComment = 0;
      std::uint32_t compressed = 0, size = 0, local = 0;
      ASSERT_TRUE(reader.U32(at, &signature));
      ASSERT_EQ(signature, kCentral) << "member " << i;
      reader.U16(at + 8, &flags);
      reader.U16(at + 10, &method);
      reader.U32(at + 20, &compressed);
      reader.U32(at + 24, &size);
      reader.U16(at + 28, &nameLength);
      reader.U16(at + 30, &extraLength);
      reader.U16(at + 32, &memberComment);
      reader.U32(at + 42, &local);
      ASSERT_TRUE(reader.Has(at + 46, nameLength));
      const std::string member(reinterpret_cast<const char*>(reader.At(at + 46)), nameLength);
      // Method 0 is stored and 8 is deflate. For a stored member both sizes must agree, which is
      // checked further down.
      EXPECT_TRUE(method == 0 || method == 8) << member;
      // The mask joins bit 0 (encryption) and bit 3 (data descriptor); other flag bits may be set.
      // With bit 3 the sizes may follow the data instead of standing in the local header, which
      // the check of localCompressed rules out as well.
      EXPECT_EQ(flags & 0x0009, 0) << member << ": no encryption, no data descriptor";
      // ZIP64 puts this value in the 32-bit field and the real size in an extra field, so it
      // cannot be taken as a size.
      EXPECT_NE(compressed, 0xFFFFFFFFu) << member << ": no ZIP64";
      EXPECT_NE(size, 0xFFFFFFFFu) << member << ": no ZIP64";
      // Member names separate their folders with backslashes, as in "ui\FontBig.jpg", and are
      // looked up in that form. A slash would make a different name.
      EXPECT_EQ(member.find('/'), std::string::npos) << member;
      EXPECT_LT(member.size(), 260u) << member;
      if (method == 0) {
        EXPECT_EQ(compressed, size) << member;
      }
      std::uint32_t localSignature = 0;
      std::uint32_t localCompressed = 0;
      ASSERT_TRUE(reader.U32(local, &localSignature));
      EXPECT_EQ(localSignature, kLocal) << member;
      ASSERT_TRUE(reader.U32(local + 18, &localCompressed));
      EXPECT_EQ(localCompressed, compressed) << member << ": the local header carries the size";
      // The three variable parts follow the 46 fixed bytes, so a name of 20 characters without
      // extra field or comment moves on by 66. Leaving one part out would make the next signature
      // check fail.
      at += 46 + nameLength + extraLength + memberComment;
    }
    EXPECT_EQ(at, end) << "the directory ends where the end record starts";
  }
}

// With no members the end record is the whole file, so its member count can be read at offset 8
// directly.
TEST(ResourceArchivesTest, EmptyArchiveHasNoMembers) {
  const Bytes file = ReadFile(ResourcePath("empty.pak"));
  ASSERT_EQ(file.size(), 22u);
  CByteReader reader(file.data(), file.size());
  // Starts at 1 so that the zero expected below can only come from the file.
  std::uint16_t count = 1;
  ASSERT_TRUE(reader.U16(8, &count));
  EXPECT_EQ(count, 0);
}

TEST(ResourceArchivesTest, EveryPictureDecodesAtItsListedSize) {
  std::map<std::string, std::unique_ptr<Archive>> archives;
  // Each archive is opened once and found again by name below, so KindArchive must return a name
  // that is in kArchives; another one would give a null pointer here.
  for (const char* name : kArchives) archives[name] = std::make_unique<Archive>(ResourcePath(name));
  int checked = 0;
  for (const CManifestEntry& entry : TheManifest().Entries()) {
    if (entry.loader != CLoader::kJpeg && entry.loader != CLoader::kJpegAlpha && entry.loader != CLoader::kPng &&
        entry.loader != CLoader::kMask) {
      continue;
    }
    for (int k = 0; k < kKindCount; ++k) {
      const DisplayKind kind = kManifestKinds[k];
      SCOPED_TRACE(entry.name + " on kind " + std::to_string(kind));
      CSize frame;
      // False means that the manifest gives this entry no size for the kind. The member must then
      // be absent from that kind's archive, so a leftover picture fails as surely as a missing
      // one.
      const bool listed = ResolveFrameSize(entry, k, &frame);
      const std::vector<std::string> names = MemberNames(entry, kind);
      const Archive& archive = *archives[KindArchive(kind)];
      Bytes data;
      if (!listed) {
        EXPECT_FALSE(archive.Read(names[0], &data)) << "not listed for this kind";
        continue;
      }
      ASSERT_TRUE(archive.Read(names[0], &data)) << names[0];
      Picture picture;
      int components = 0;
      if (entry.loader == CLoader::kPng || entry.loader == CLoader::kMask) {
        ASSERT_TRUE(DecodePng(data, &picture));
        EXPECT_TRUE(picture.translucent) << "an opaque PNG would lose its alpha plane";
      } else {
        ASSERT_TRUE(DecodeJpeg(data, &picture, &components));
        EXPECT_EQ(components, 3);
      }
      // A sheet is a grid of equal frames. With 24 frames in 3 columns it has 8 rows, so frames 28
      // wide need a sheet 84 wide and 8 frame heights tall.
      EXPECT_EQ(picture.width, frame.width * entry.columns);
      EXPECT_EQ(picture.height, frame.height * StripRows(entry));
      EXPECT_EQ(picture.width % entry.columns, 0);
      EXPECT_EQ(picture.height % StripRows(entry), 0);
      // A size given as "screen" must match the display itself, which checks the resolved size
      // against a second source.
      if (entry.sizes[k] == "screen") {
        EXPECT_EQ(picture.width, KindScreen(kind).width);
        EXPECT_EQ(picture.height, KindScreen(kind).height);
      }
      // A JPEG has no alpha channel, so these entries come as a pair: the second name is a
      // greyscale JPEG with the coverage, which must match the colour picture pixel for pixel in
      // size.
      if (entry.loader == CLoader::kJpegAlpha) {
        Bytes alphaData;
        Picture alpha;
        ASSERT_TRUE(archive.Read(names[1], &alphaData)) << names[1];
        ASSERT_TRUE(DecodeJpeg(alphaData, &alpha, &components));
        EXPECT_EQ(components, 1);
        EXPECT_EQ(alpha.width, picture.width);
        EXPECT_EQ(alpha.height, picture.height);
      }
      ++checked;
    }
  }
  // Counts pairs of entry and kind, not entries. The floor keeps the test from passing when the
  // manifest is nearly empty and the loops have little to check.
  EXPECT_GT(checked, 500);
}

TEST(ResourceArchivesTest, MasksMatchTheirPictures) {
  for (int k = 0; k < kKindCount; ++k) {
    const DisplayKind kind = kManifestKinds[k];
    SCOPED_TRACE("kind " + std::to_string(kind));
    const Archive archive(ResourcePath(KindArchive(kind)));
    const std::string folder = KindImageFolder(kind);
    Bytes data;
    Picture bar, mask, quit1, quit2, quitMask;
    for (int world = 1; world <= 5; ++world) {
      ASSERT_TRUE(archive.Read(folder + "stages\\_pak_timer_full_" + std::to_string(world) + ".png", &data));
      ASSERT_TRUE(DecodePng(data, &bar));
      ASSERT_TRUE(archive.Read(folder + "gameplay\\_pak_timer_full_a.png", &data));
      ASSERT_TRUE(DecodePng(data, &mask));
      // One mask sheet of three by three cells serves the bars of all five worlds: a bar of 40 by
      // 10 needs a mask of 120 by 30. This also forces the five bars to share one size.
      EXPECT_EQ(mask.width, 3 * bar.width) << "each mask cell is exactly the bar picture";
      EXPECT_EQ(mask.height, 3 * bar.height);
    }
    if (kind == kDisplayKindSmall) {
      EXPECT_FALSE(archive.Read(folder + "ui\\_pak_wm_quit1.png", &data)) << "the small display has no close box";
      continue;
    }
    ASSERT_TRUE(archive.Read(folder + "ui\\_pak_wm_quit1.png", &data));
    ASSERT_TRUE(DecodePng(data, &quit1));
    ASSERT_TRUE(archive.Read(folder + "ui\\_pak_wm_quit2.png", &data));
    ASSERT_TRUE(DecodePng(data, &quit2));
    ASSERT_TRUE(archive.Read(folder + "ui\\_pak_wm_quit_a.png", &data));
    ASSERT_TRUE(DecodePng(data, &quitMask));
    EXPECT_EQ(quit1.width, quit2.width);
    EXPECT_EQ(quit1.height, quit2.height);
    // The two states of the close box share this mask, so together with the checks above all three
    // pictures have the same size.
    EXPECT_EQ(quitMask.width, quit1.width);
    EXPECT_EQ(quitMask.height, quit1.height);
  }
}

// The bar takes its alpha from mask frame k inside segment k's rectangle; where the mask
// is more opaque than the bar picture, the picture's transparent (black) pixels show.
TEST(ResourceArchivesTest, TimerMaskFramesKeepInsideTheBarsShape) {
  for (int k = 0; k < kKindCount; ++k) {
    const DisplayKind kind = kManifestKinds[k];
    const Archive archive(ResourcePath(KindArchive(kind)));
    const std::string folder = KindImageFolder(kind);
    // The table holds the timer rectangles from kLayoutTimerRects on, four integers for each
    // segment in the order x, y, width, height, measured within the bar picture.
    const std::int32_t* ints = LayoutIntTable(kind);
    ASSERT_NE(ints, nullptr);
    Bytes data;
    Picture mask;
    ASSERT_TRUE(archive.Read(folder + "gameplay\\_pak_timer_full_a.png", &data));
    ASSERT_TRUE(DecodePng(data, &mask));
    for (int world = 1; world <= 5; ++world) {
      SCOPED_TRACE("kind " + std::to_string(kind) + ", world " + std::to_string(world));
      Picture bar;
      ASSERT_TRUE(archive.Read(folder + "stages\\_pak_timer_full_" + std::to_string(world) + ".png", &data));
      ASSERT_TRUE(DecodePng(data, &bar));
      ASSERT_EQ(mask.width, 3 * bar.width);
      int shown = 0;
      for (int segment = 0; segment < kTimerSegmentCount; ++segment) {
        const std::int32_t* r = ints + kLayoutTimerRects + 4 * segment;
        // Cells run left to right and then down, so segment 5 uses column 2 of row 1 and starts at
        // (2 * bar.width, bar.height) in the mask.
        const int cx = (segment % 3) * bar.width;
        const int cy = (segment / 3) * bar.height;
        int black = 0;
        // The same x and y address the bar directly and the mask after adding the cell's origin.
        // Alpha does no range check, so a layout rectangle has to lie inside the bar picture.
        for (int y = r[1]; y < r[1] + r[3]; ++y) {
          for (int x = r[0]; x < r[0] + r[2]; ++x) {
            const int m = mask.Alpha(cx + x, cy + y);
            shown += m > 0;
            // A difference of up to 8 is tolerated: over a bar alpha of 100, a mask value of 108
            // passes and 109 counts as black.
            if (m > bar.Alpha(x, y) + 8) ++black;
          }
        }
        EXPECT_EQ(black, 0) << "segment " << segment << ": pixels the mask shows where the bar is transparent";
      }
      // A fully transparent mask would pass the check for black pixels in every segment, so
      // something must be visible for each world.
      EXPECT_GT(shown, 0);
    }
  }
}

// Stones lie over the hidden picture: their bodies must not let it through.
TEST(ResourceArchivesTest, StonesAreOpaqueWhereTheyAreSolid) {
  for (int k = 0; k < kKindCount; ++k) {
    const DisplayKind kind = kManifestKinds[k];
    const Archive archive(ResourcePath(KindArchive(kind)));
    const std::string folder = KindImageFolder(kind);
    std::vector<std::string> sheets = {"stones\\_pak_color_stones"};
    for (int c = 1; c <= 8; ++c) sheets.push_back("stones\\_pak_stones_0" + std::to_string(c));
    for (const std::string& sheet : sheets) {
      SCOPED_TRACE(sheet + " on kind " + std::to_string(kind));
      Bytes data;
      Picture picture;
      ASSERT_TRUE(archive.Read(folder + sheet + ".png", &data));
      ASSERT_TRUE(DecodePng(data, &picture));
      int solid = 0, seeThrough = 0;
      for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
          const int a = picture.Alpha(x, y);
          // Alpha from 128 up counts as solid, and a solid pixel must be exactly 255: 128 to 254
          // fail, while 127 and below are taken as the soft edge and left alone.
          solid += a >= 128;
          seeThrough += a >= 128 && a < 255;
        }
      }
      // Without a solid pixel the check below would hold for an empty sheet.
      EXPECT_GT(solid, 0);
      EXPECT_EQ(seeThrough, 0) << "of " << solid << " solid pixels";
    }
  }
}

// The logos along the main menu's bottom edge carry words: on every kind each line of
// them keeps letters tall enough to read. A line's height is the run of rows holding
// its light letter fill, right of any stone the logo starts with; a lone row is a speck
// of a letter's tail, not a line.
TEST(ResourceArchivesTest, LogoWordsAreTallEnoughToRead) {
  constexpr int kLeastLetterRows = 5;
  const struct {
    const char* member;
    bool stone;
  } logos[] = {{"ui\\_pak_developed_harvaki", false},
               {"ui\\_pak_logo_peltrom", true},
               {"ui\\_pak_logo_quindolve", true},
               {"ui\\_pak_logo_harvaki", true}};
  for (int k = 0; k < kKindCount; ++k) {
    const DisplayKind kind = kManifestKinds[k];
    const Archive archive(ResourcePath(KindArchive(kind)));
    for (const auto& logo : logos) {
      SCOPED_TRACE(std::string(logo.member) + " on kind " + std::to_string(kind));
      Bytes data;
      Picture picture;
      ASSERT_TRUE(archive.Read(std::string(KindImageFolder(kind)) + logo.member + ".png", &data));
      ASSERT_TRUE(DecodePng(data, &picture));
      // Skips the stone by starting at 85 percent of the picture's height, measured across: a logo
      // 40 rows high is scanned from column 34 on.
      const int from = logo.stone ? picture.height * 17 / 20 : 0;
      std::vector<int> runs;
      int run = 0;
      // Runs one step past the last row. That step finds no light pixel, which closes a run that
      // reaches the bottom edge; the test of y in the inner loop keeps it from reading beyond the
      // picture.
      for (int y = 0; y <= picture.height; ++y) {
        bool light = false;
        for (int x = from; y < picture.height && x < picture.width && !light; ++x) {
          const std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
          // Light means nearly opaque with the strongest channel at 200 or more, so a tinted fill
          // such as (210, 180, 90) counts and a dark outline does not. One such pixel is enough
          // for the row.
          light = p[3] > 200 && std::max({p[0], p[1], p[2]}) >= 200;
        }
        if (light) {
          ++run;
        } else {
          if (run > 1) runs.push_back(run);
          run = 0;
        }
      }
      // Stops here because the loop below would pass without checking anything if no line was
      // found.
      ASSERT_FALSE(runs.empty()) << "no words";
      for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_GE(runs[i], kLeastLetterRows) << "line " << i + 1 << " of " << runs.size();
      }
    }
  }
}

TEST(ResourceArchivesTest, FontSheetsAndMetricsAgree) {
  for (int k = 0; k < kKindCount; ++k) {
    const DisplayKind kind = kManifestKinds[k];
    const Archive archive(ResourcePath(KindArchive(kind)));
    for (const char* font : {"ui\\FontBig", "ui\\FontSmall"}) {
      SCOPED_TRACE(std::string(font) + " on kind " + std::to_string(kind));
      const std::string base = std::string(KindImageFolder(kind)) + font;
      Bytes sheetData, metrics;
      ASSERT_TRUE(archive.Read(base + ".jpg", &sheetData));
      ASSERT_TRUE(archive.Read(base + ".fdb", &metrics));
      Picture sheet;
      int components = 0;
      ASSERT_TRUE(DecodeJpeg(sheetData, &sheet, &components));
      EXPECT_EQ(components, 1) << "a greyscale coverage sheet";
      // The sheet is a grid of 16 columns by 14 rows, which gives the 224 characters from 32 to
      // 255. A remainder would shift the cells against the glyphs.
      EXPECT_EQ(sheet.width % 16, 0);
      EXPECT_EQ(sheet.height % 14, 0);
      // One record of 12 bytes for each character, holding three 32-bit values. The record of 'A'
      // (65) starts at (65 - 32) * 12 = 396, with the width at 400 and the trailing space at 404.
      ASSERT_EQ(metrics.size(), 224u * 12u);
      const int cellWidth = sheet.width / 16;
      CByteReader reader(metrics.data(), metrics.size());
      for (int c = 32; c < 256; ++c) {
        std::int32_t offset = 0, after = 0;
        std::uint32_t width = 0;
        reader.I32((c - 32) * 12, &offset);
        reader.U32((c - 32) * 12 + 4, &width);
        reader.I32((c - 32) * 12 + 8, &after);
        // Must hold for the next check to mean anything, since the cast to unsigned turns a
        // negative offset into a huge value. The division by 4 there gives pixels: offset 4 and
        // width 40 make 44 / 4 + 1 = 12, so the cell must be at least 12 wide.
        EXPECT_GE(offset, 0) << "char " << c;
        // The drawn rectangle must stay inside the character's own cell.
        EXPECT_LE((static_cast<std::uint32_t>(offset) + width) / 4 + 1, static_cast<std::uint32_t>(cellWidth))
            << "char " << c;
        // Each value is cut to whole pixels before adding, so 3, 3 and 3 give 0 and fail, although
        // their sum would make 2.
        EXPECT_GT(width / 4 + after / 4 + offset / 4, 0) << "char " << c << " advances the pen";
      }
      std::int32_t qOffset = 0;
      std::uint32_t qWidth = 0, cWidth = 0;
      reader.I32(('q' - 32) * 12, &qOffset);
      reader.U32(('q' - 32) * 12 + 4, &qWidth);
      reader.U32(('c' - 32) * 12 + 4, &cWidth);
      // The rectangle of 'q' must be wide enough for 'c'. With an offset of 4 and a width of 40
      // for 'q' the limit is 12, so 'c' may be up to 51 units wide.
      EXPECT_LE(cWidth / 4, (qOffset + qWidth) / 4 + 1) << "'c' drawn with 'q''s rectangle";
    }
  }
}

// The mixer resamples without filtering, so every sound comes at the device's own rate.
TEST(ResourceArchivesTest, SoundsAndSpeechDecodeAsMonoAtTheDeviceRate) {
  const Archive common(ResourcePath("_game_common.pak"));
  const Archive speech(ResourcePath("_game_speech.pak"));
  int sounds = 0, phrases = 0;
  for (const CManifestEntry& entry : TheManifest().Entries()) {
    if (entry.loader != CLoader::kSound && entry.loader != CLoader::kSpeech) continue;
    SCOPED_TRACE(entry.name);
    Bytes data;
    ASSERT_TRUE((entry.loader == CLoader::kSound ? common : speech).Read(entry.name, &data));
    int channels = 0;
    long rate = 0;
    long samples = 0;
    ASSERT_TRUE(DecodeOgg(data, &channels, &rate, &samples));
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, CSoundManager::kOutputRate);
    // Rules out clips that decode without an error but hold next to nothing.
    EXPECT_GT(samples, 1000);
    (entry.loader == CLoader::kSound ? sounds : phrases) += 1;
  }
  // Exact totals, so adding or removing a sound or a phrase in the manifest means changing these
  // numbers too.
  EXPECT_EQ(sounds, 28);
  EXPECT_EQ(phrases, 33);
}

// Orders 0 to 6 are the entry points of the music's sections. Each one is played in a fresh
// player, so no position or loop state carries over from the section before.
TEST(ResourceArchivesTest, MusicSectionsStartAtTheirOrdersAndLoopOnThemselves) {
  const Archive common(ResourcePath("_game_common.pak"));
  Bytes module;
  ASSERT_TRUE(common.Read("Sounds\\QUORL.s3m", &module));
  for (int entry = 0; entry <= 6; ++entry) {
    SCOPED_TRACE("order " + std::to_string(entry));
    xmp_context context = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(context, module.data(), static_cast<long>(module.size())), 0);
    ASSERT_EQ(xmp_start_player(context, 11025, XMP_FORMAT_MONO), 0);
    xmp_set_position(context, entry);
    std::set<int> positions;
    bool left = false;
    bool returned = false;
    int lastRow = -1;
    // At most 11025 * 60 / 256 = 2583 frames are played, so a section that never comes back ends
    // in a failed check instead of an endless loop.
    for (int frame = 0; frame < 11025 * 60 / 256 && !returned; ++frame) {
      if (xmp_play_frame(context) != 0) break;
      xmp_frame_info info;
      xmp_get_frame_info(context, &info);
      positions.insert(info.pos);
      if (info.pos != entry) left = true;
      // Back at the entry after leaving it, or the one pattern wrapping to its first row.
      if ((left && info.pos == entry) || (info.pos == entry && info.row < lastRow)) returned = true;
      // Rows are remembered only at the entry order, so rows of other orders cannot look like a
      // wrap. Starting at -1 keeps the first frame from counting as one; later, row 0 after row 63
      // does.
      lastRow = info.pos == entry ? info.row : lastRow;
    }
    EXPECT_TRUE(returned) << "the section loops";
    // A section may move through orders above 6, but meeting another section's entry would mean
    // that it runs on into different music.
    for (int other = 0; other <= 6; ++other) {
      if (other != entry) {
        EXPECT_EQ(positions.count(other), 0u) << "reached the entry of section " << other;
      }
    }
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
  }
}

// A second run gives the same bytes, and packs the text sources it is given.
TEST(ResourceArchivesTest, GenerationIsRepeatableAndPacksTextSources) {
  // The process id gives each test process a folder of its own, so parallel runs do not overwrite
  // each other's archives.
  const fs::path out = fs::temp_directory_path() / ("quorl_resgen_" + std::to_string(::getpid()));
  const fs::path text = out / "text";
  // The real text sources, and one more file that must be packed as it is.
  fs::create_directories(text);
  // Works on a copy, so the probe file can be added without touching the real sources, and the
  // other members still come out the same.
  fs::copy(fs::path(QUORL_MANIFEST).parent_path() / "text", text, fs::copy_options::recursive);
  fs::create_directories(text / "common" / "Levels");
  {
    std::ofstream probe(text / "common" / "Levels" / "probe-01_test.txt", std::ios::binary);
    probe << "Rows = 1\n";
  }
  const std::string command = std::string(QUORL_RESGEN_EXE) + " --manifest " + QUORL_MANIFEST + " --speech " +
                              QUORL_SPEECH + " --text " + text.string() + " --out " + out.string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* name : kArchives) {
    SCOPED_TRACE(name);
    // The probe makes this archive differ as a whole file, so it is compared member by member
    // below.
    if (std::string(name) == "_game_common.pak") continue;
    EXPECT_TRUE(ReadFile(ResourcePath(name)) == ReadFile((out / name).string()));
  }
  const Archive built(ResourcePath("_game_common.pak"));
  const Archive again((out / "_game_common.pak").string());
  // Walks the names of the existing archive only: a member lost or changed in the second run
  // fails, while the added probe is no difference here.
  for (const std::string& member : built.Names()) {
    Bytes a, b;
    ASSERT_TRUE(built.Read(member, &a));
    ASSERT_TRUE(again.Read(member, &b)) << member;
    EXPECT_TRUE(a == b) << member;
  }
  Bytes probe;
  // The folder "common" selects the archive and is not part of the member's name; the rest of the
  // path is kept, with backslashes.
  ASSERT_TRUE(again.Read("Levels\\probe-01_test.txt", &probe));
  EXPECT_EQ(std::string(probe.begin(), probe.end()), "Rows = 1\n");
  fs::remove_all(out);
}

TEST(ManifestTest, BracesExpandInOrder) {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> vars;
  ASSERT_TRUE(ExpandBraces("a{1..3}-{x,y}", &names, &vars));
  // The last brace changes fastest, and each name has its chosen values at the same index in vars:
  // index 3 is "a2-y" with "2" and "y".
  const std::vector<std::string> expected = {"a1-x", "a1-y", "a2-x", "a2-y", "a3-x", "a3-y"};
  EXPECT_EQ(names, expected);
  ASSERT_EQ(vars.size(), 6u);
  EXPECT_EQ(vars[3], (std::vector<std::string>{"2", "y"}));
  EXPECT_FALSE(ExpandBraces("a{1..", &names, &vars));
  EXPECT_FALSE(ExpandBraces("a{3..1}", &names, &vars));
}

TEST(ManifestTest, BadLinesAreRefused) {
  struct Case {
    const char* name;
    const char* text;
  };
  // Each line has a single defect, so a refusal points to one rule. A picture line needs five
  // sizes, one for each display kind, and the second case gives four.
  const Case cases[] = {
      {"unknown loader", "gif ui\\x 1 1 button 1x1 1x1 1x1 1x1 1x1\n"},
      {"missing size", "png ui\\x 1 1 button 1x1 1x1 1x1 1x1\n"},
      {"more columns than frames", "png ui\\x 2 3 button 1x1 1x1 1x1 1x1 1x1\n"},
      {"bad size", "png ui\\x 1 1 button 0x4 1x1 1x1 1x1 1x1\n"},
      {"sound without voice", "sound Sounds\\a.ogg\n"},
  };
  for (const Case& c : cases) {
    CManifest manifest;
    EXPECT_FALSE(manifest.Parse(c.text, c.name)) << c.name;
  }
  CManifest manifest;
  // The braces make two entries with the same numbers. "cells:1x1" sizes a frame in board cells,
  // which is 28 pixels wide on the VGA kind, and "-" means no picture for that kind, so resolving
  // it fails for the square display.
  ASSERT_TRUE(manifest.Parse("png stones\\s{1..2} 24 3 stones cells:1x1 cells:1x1 cells:1x1 - cells:1x1\n", "ok"));
  ASSERT_EQ(manifest.Entries().size(), 2u);
  CSize frame;
  EXPECT_TRUE(ResolveFrameSize(manifest.Entries()[0], KindColumn(kDisplayKindVga), &frame));
  EXPECT_EQ(frame.width, 28);
  EXPECT_FALSE(ResolveFrameSize(manifest.Entries()[0], KindColumn(kDisplayKindSquare), &frame));
  // 24 frames in 3 columns fill 8 rows.
  EXPECT_EQ(StripRows(manifest.Entries()[0]), 8);
}

}  // namespace
