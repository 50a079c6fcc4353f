// The engine's own loaders on the generated resources: fonts, pictures with their
// transparency, and masks, as the game will load them.
#include <gtest/gtest.h>
#include <zip.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/font.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "support/graphics_test_app.h"

namespace {

constexpr char kFolder[] = "images_qvga_final\\";

// The reference display's archive, copied into the test application's memory archive.
class EngineLoadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = std::string(QUORL_RESOURCE_DIR) + "/_game_qvga.pak";
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
      zip_stat_t st;
      ASSERT_EQ(zip_stat_index(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st), 0);
      std::vector<std::uint8_t> bytes(st.size);
      zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
      ASSERT_NE(file, nullptr);
      zip_fread(file, bytes.data(), bytes.size());
      zip_fclose(file);
      app_.Pak().Put(st.name, std::move(bytes));
    }
    zip_discard(zip);
  }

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

}  // namespace
