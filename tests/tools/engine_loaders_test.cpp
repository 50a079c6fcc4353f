// The engine's own loaders on the generated resources: fonts, pictures with their
// transparency, and masks, as the game will load them.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/font.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "support/graphics_test_app.h"
#include "tests/engine/graphics/font_reference.h"

namespace {

// Ends in a backslash because member names are appended to it directly.
constexpr char kFolder[] = "images_qvga_final\\";

// Every member of a generated archive, copied into a test application's memory archive.
void CopyArchive(const std::string& file, CGraphicsTestApp& app) {
  const std::string path = std::string(QUORL_RESOURCE_DIR) + "/" + file;
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(zip, nullptr) << path;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t st;
    // The raw flag returns the name as stored, without character conversion, which matters because
    // the memory archive finds members by exact name.
    ASSERT_EQ(zip_stat_index(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st), 0);
    // The size is the uncompressed one, so the buffer holds the whole member after inflation.
    std::vector<std::uint8_t> bytes(st.size);
    zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
    ASSERT_NE(file, nullptr);
    zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
    // The name belongs to the open zip, so Put must copy it before zip_discard frees it.
    app.Pak().Put(st.name, std::move(bytes));
  }
  // Closes the archive without writing anything back.
  zip_discard(zip);
}

// The reference display's archive, copied into the test application's memory archive.
class EngineLoadersTest : public ::testing::Test {
 protected:
  // The framework builds a new fixture for each test, so each one starts with its own copy of the
  // archive.
  void SetUp() override { CopyArchive("_game_qvga.pak", app_); }

  // The caller owns the returned surface and checks it for null before use.
  std::unique_ptr<CSurface> Image(const std::string& name) {
    return std::unique_ptr<CSurface>(LoadImageFile(&app_, (kFolder + name).c_str(), nullptr));
  }

  CGraphicsTestApp app_;
};

TEST_F(EngineLoadersTest, FontsLoadWithTheirMetrics) {
  for (const char* name : {"ui\\FontBig.jpg", "ui\\FontSmall.jpg"}) {
    SCOPED_TRACE(name);
    CFont font(&app_);
    ASSERT_TRUE(font.Load((std::string(kFolder) + name).c_str()));
    // These are relations rather than exact widths, so a font may be redrawn as long as longer
    // text measures wider and 'W' stays wider than 'i'.
    EXPECT_GT(font.LineHeight(), 8);
    EXPECT_GT(font.TextWidth("Wood 1-3"), font.TextWidth("Wood"));
    EXPECT_GT(font.CharWidth('W'), font.CharWidth('i'));
  }
}

TEST_F(EngineLoadersTest, PicturesKeepTheirTransparency) {
  struct Case {
    const char* name;
    bool alpha;
    int width;
    int height;
  };
  // Pictures with and without an alpha plane are mixed, so a loader that adds a plane to
  // everything fails as surely as one that drops it.
  const Case cases[] = {
      {"ui\\_pak_button_long", true, 112, 60},
      {"stones\\_pak_stones_01", true, 42, 112},
      {"quorls\\quorl-forest-11", true, 98, 84},
      {"stages\\_pak_bg_stage1", false, 320, 240},
      {"gameplay\\_pak_space_bg", false, 210, 168},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CSurface> surface = Image(c.name);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Width(), c.width);
    EXPECT_EQ(surface->Height(), c.height);
    EXPECT_EQ(surface->Alpha() != nullptr, c.alpha);
  }
}

TEST_F(EngineLoadersTest, MasksLoadAsAlphaPlanes) {
  for (const char* name : {"gameplay\\_pak_timer_full_a", "gameplay\\_pak_powerup_glow_a", "ui\\_pak_wm_quit_a"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<CSurface> surface(LoadMaskFile(&app_, (std::string(kFolder) + name).c_str(), nullptr));
    ASSERT_NE(surface, nullptr);
    EXPECT_NE(surface->Alpha(), nullptr);
  }
}

// The fonts of every display draw every character in every style exactly as the
// one-pixel-at-a-time drawing does, on unturned and turned back buffers and the other
// depths, with the spacings and metric changes the game makes.
TEST(GeneratedFontsTest, EveryCharacterDrawsAsThePixelByPixelDrawing) {
  const struct {
    const char* archive;
    const char* folder;
  } displays[] = {
      {"_game_qvga.pak", "images_qvga_final\\"}, {"_game_vga.pak", "images_vga_final\\"},
      {"_game_240s.pak", "images_240s_final\\"}, {"_game_wms_lo.pak", "images_wms_final\\"},
      {"_game_common.pak", "images_palm_final\\"},
  };
  std::string all;
  for (int c = 32; c < 256; ++c) all += static_cast<char>(c);
  for (const auto& display : displays) {
    CGraphicsTestApp app;
    CopyArchive(display.archive, app);
    for (const char* name : {"ui\\FontBig.jpg", "ui\\FontSmall.jpg"}) {
      CFont font(&app);
      ASSERT_TRUE(font.Load((std::string(display.folder) + name).c_str())) << display.folder << name;
      // Giving 'c' the metrics of 'q' makes both drawings work from changed metrics as well as
      // from loaded ones.
      const CharMetrics q = font.GetCharMetrics('q');
      font.SetCharMetrics('c', q.m0, q.m1, q.m2);  // as the game does
      for (int spacing : {0, 2}) {
        font.SetLetterSpacing(spacing);
        // Depth 16 runs with rotations 0, 1 and 2, while 12 and 24 run unturned, which makes five
        // surface set-ups for each spacing, each drawn in every style.
        for (int depth : {16, 12, 24})
          for (int rotation = 0; rotation < (depth == 16 ? 3 : 1); ++rotation)
            for (int style = kTextPlain; style <= kTextBlackHalo; ++style) {
              SCOPED_TRACE(std::string(display.folder) + name + " spacing " + std::to_string(spacing) + " depth " +
                           std::to_string(depth) + " rotation " + std::to_string(rotation) + " style " +
                           std::to_string(style));
              // One surface for the engine's drawing and one for the reference, prepared
              // identically so that any difference comes from the text.
              std::unique_ptr<CSurface> surfaces[2];
              for (auto& s : surfaces) {
                s = std::make_unique<CSurface>(nullptr);
                s->SetBitDepth(depth);
                s->SetRotation(rotation);
                if (rotation == 0) {
                  s->Create(320, 240);
                } else {
                  s->Create(240, 320);
                }
                const std::size_t n = static_cast<std::size_t>(s->RawWidth()) * s->RawHeight() * s->BytesPerPixel();
                // A varied background exposes errors in blending and stray writes that a flat
                // colour could hide. Bytes wrap at 256: i = 1 gives 7, and i = 640 gives 4480 + 1,
                // stored as 129.
                for (std::size_t i = 0; i < n; ++i) s->Pixels()[i] = static_cast<std::uint8_t>(i * 7 + i / 640);
              }
              // Six lines of 37 characters, the last running off the right and the bottom.
              const int line = font.LineHeight() + 3;
              for (int k = 0; k < 6; ++k) {
                const std::string part = all.substr(static_cast<std::size_t>(k) * 37, 37);
                // The first five lines start at x = 2, 1, 0, -1 and -2, so the left edge also cuts
                // into text. With a line height of 17, line is 20: they sit at y = 2, 22, 42, 62
                // and 82, and the sixth at 230.
                const int x = k == 5 ? 200 : 2 - k;
                const int y = k == 5 ? 240 - line / 2 : 2 + k * line;
                // The third line passes 128 as its last argument and the others 255, so both
                // values are compared in every combination.
                font.DrawString(surfaces[0].get(), x, y, part.c_str(), 255, 220, 0, style, k == 2 ? 128 : 255);
                fontref::DrawString(font, surfaces[1].get(), x, y, part.c_str(), 255, 220, 0, style, k == 2 ? 128 : 255);
              }
              const std::size_t n = static_cast<std::size_t>(surfaces[0]->RawWidth()) * surfaces[0]->RawHeight() *
                                    surfaces[0]->BytesPerPixel();
              // Whole buffers are compared, so a pixel changed outside the glyphs fails too. The
              // assertion ends the test at the first mismatch, and the trace above names the
              // combination.
              ASSERT_EQ(std::memcmp(surfaces[0]->Pixels(), surfaces[1]->Pixels(), n), 0);
            }
      }
    }
  }
}

}  // namespace
