// The main menu's text boxes on every display kind, as drawn: the credits page's
// highlighted heading leaves the title picture of the menu's background whole and keeps
// clear of the page's buttons, every page starts below that title, and the delete
// question's text lies on its own panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/graphics/surface_helpers.h"
#include "tests/frontend/main_menu_fixture.h"

namespace {

struct Area {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;  // inclusive; empty while x1 < x0
  bool Empty() const { return x1 < x0; }
  void Add(int x, int y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  bool Overlaps(const Area& o) const {
    return !Empty() && !o.Empty() && x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
  }
  std::string Text() const {
    return "(" + std::to_string(x0) + ", " + std::to_string(y0) + ") to (" + std::to_string(x1) + ", " +
           std::to_string(y1) + ")";
  }
};

// The highlight's colour as the 16-bit buffer holds it.
constexpr std::uint16_t kHighlight = (82 >> 3) << 11 | (143 >> 2) << 5 | (241 >> 3);

class MenuTextBoxLayoutTest : public MainMenuFixture {
 protected:
  // The pixels of the back buffer that pass the test, as one area.
  template <typename Test>
  Area Find(Test test) {
    Area area;
    for (int y = 0; y < Back().Height(); ++y) {
      for (int x = 0; x < Back().Width(); ++x) {
        if (test(x, y, gfxtest::GetPixel(Back(), x, y))) area.Add(x, y);
      }
    }
    return area;
  }

  // The menu without a page: the title is the gold of the top third, pale at the
  // letters' tops, never grey or white like the stars.
  Area Title() {
    Menu()->ClosePopup();
    App()->Draw();
    const int width = Back().Width();
    return Find([&](int x, int y, std::uint16_t v) {
      const int r = v >> 11;
      const int g = (v >> 5) & 63;
      const int b = v & 31;
      return y < Back().Height() / 3 && x > width / 5 && x < width * 4 / 5 && r >= 19 && r - b >= 8 && g >= 32;
    });
  }
};

TEST_F(MenuTextBoxLayoutTest, TheHeadingLeavesTheTitleWholeAndTheButtonsClear) {
  for (const MenuPanel& panel : kMenuPanels) {
    SCOPED_TRACE(panel.name);
    ASSERT_TRUE(Start(panel.width, panel.height));
    SetProfiles(1, 0);
    ASSERT_TRUE(OpenMenu());
    const Area title = Title();
    ASSERT_FALSE(title.Empty()) << "the background shows its title";

    ASSERT_TRUE(Menu()->OpenCreditsPage());
    App()->Draw();
    const Area heading = Find([](int, int, std::uint16_t v) { return v == kHighlight; });
    ASSERT_FALSE(heading.Empty()) << "the heading is drawn";
    EXPECT_FALSE(heading.Overlaps(title)) << "heading " << heading.Text() << " covers the title " << title.Text();
    for (int id = 207; id <= 210; ++id) {
      ASSERT_TRUE(PageHas(id)) << id;
      CWidget* widget = Page()->FindChildById(id);
      const WidgetRect r = widget->GetRect();
      const WidgetSize s = widget->GetSize();
      Area button;
      button.Add(r.x, r.y);
      button.Add(r.x + s.width - 1, r.y + s.height - 1);
      EXPECT_FALSE(heading.Overlaps(button)) << "heading " << heading.Text() << " runs into button " << id << " "
                                             << button.Text();
    }
    Stop();
  }
}

TEST_F(MenuTextBoxLayoutTest, EveryPageStartsBelowTheTitle) {
  struct Case {
    const char* name;
    bool (*open)(CMainMenuScreen&);
  } cases[] = {
      {"main", [](CMainMenuScreen& m) { return m.OpenMainPage(); }},
      {"profiles", [](CMainMenuScreen& m) { return m.OpenProfilesPage(); }},
      {"first profile", [](CMainMenuScreen& m) { return m.OpenNewProfilePage(); }},
      {"name of a profile", [](CMainMenuScreen& m) { return m.OpenNameEditPage(0); }},
      {"name of an empty slot", [](CMainMenuScreen& m) { return m.OpenNameEditPage(3); }},
      {"delete question", [](CMainMenuScreen& m) { return m.OpenDeleteConfirm(1); }},
      {"more", [](CMainMenuScreen& m) { return m.OpenMorePage(); }},
      {"options", [](CMainMenuScreen& m) { return m.OpenOptionsPage(); }},
      {"credits", [](CMainMenuScreen& m) { return m.OpenCreditsPage(); }},
      {"audio", [](CMainMenuScreen& m) { return m.OpenAudioPage(); }},
      {"play", [](CMainMenuScreen& m) { return m.OpenPlayPage(); }},
  };
  for (const MenuPanel& panel : kMenuPanels) {
    SCOPED_TRACE(panel.name);
    ASSERT_TRUE(Start(panel.width, panel.height));
    SetProfiles(2, 0);
    ASSERT_TRUE(OpenMenu());
    const Area title = Title();
    ASSERT_FALSE(title.Empty()) << "the background shows its title";
    for (const Case& c : cases) {
      Menu()->ClosePopup();
      ASSERT_TRUE(c.open(*Menu())) << c.name;
      int top = Back().Height();
      for (int i = 0; i < Page()->GetChildCount(); ++i) top = std::min(top, Page()->ChildAt(i)->GetRect().y);
      EXPECT_LT(title.y1, top) << c.name << ": the title " << title.Text() << " runs under the page's first row";
    }
    Stop();
  }
}

TEST_F(MenuTextBoxLayoutTest, TheDeleteQuestionLiesOnItsPanel) {
  for (const MenuPanel& panel : kMenuPanels) {
    SCOPED_TRACE(panel.name);
    ASSERT_TRUE(Start(panel.width, panel.height));
    SetProfiles(2, 0);
    ASSERT_TRUE(OpenMenu());
    Menu()->ClosePopup();
    ASSERT_TRUE(Menu()->OpenDeleteConfirm(1));
    auto* box = dynamic_cast<CTextBox*>(Page()->FindChildById(184));
    ASSERT_NE(box, nullptr);
    // The text's pixels: the page drawn with the question and with an empty one.
    App()->Draw();
    std::vector<std::uint16_t> with;
    for (int y = 0; y < Back().Height(); ++y) {
      for (int x = 0; x < Back().Width(); ++x) with.push_back(gfxtest::GetPixel(Back(), x, y));
    }
    box->SetText(" ");
    App()->Draw();
    std::size_t i = 0;
    const Area text = Find([&](int, int, std::uint16_t v) { return with[i++] != v; });
    ASSERT_FALSE(text.Empty()) << "the question is drawn";
    const WidgetRect r = box->GetRect();
    const WidgetSize s = box->GetSize();
    EXPECT_TRUE(text.x0 >= r.x && text.y0 >= r.y && text.x1 < r.x + s.width && text.y1 < r.y + s.height)
        << "the question " << text.Text() << " leaves its panel at (" << r.x << ", " << r.y << ") size " << s.width
        << " x " << s.height;
    Stop();
  }
}

}  // namespace
