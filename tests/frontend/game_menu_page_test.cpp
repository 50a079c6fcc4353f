/*
 * Checks the menu tables as plain data, then the pages, sliders, text boxes and image labels that
 * are built on a running game. The first two tests need no game and only put tables through
 * IsValidMenuTable. The others start the real game on a chosen panel, create widgets on Screen(),
 * and judge them by their getters or by the pixels they leave in Back(). Start has to succeed
 * before App(), Screen() or Back() is used. What a test creates there it also removes with
 * DetachAndDelete, so the shared screen carries nothing over.
 */
#include "frontend/game_menu_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/font.h"
#include "engine/graphics/frame_strip.h"
#include "engine/graphics/surface.h"
#include "frontend/menu_tables.h"
#include "frontend/onscreen_keyboard.h"
#include "game/app/language_manager.h"
#include "game/app/layout_metrics.h"
#include "tests/engine/graphics/surface_helpers.h"
#include "tests/frontend/real_game_fixture.h"

namespace {

// The name only labels failures and the size goes to Start; the kind is an expected result,
// compared with what the application works out from that size.
struct Panel {
  const char* name;
  int width, height;
  int kind;
};

constexpr Panel kPanels[] = {
    {"320 x 320", 320, 320, kDisplayKindPalm},   {"240 x 320 played turned", 240, 320, kDisplayKindQvga},
    {"640 x 480", 640, 480, kDisplayKindVga},    {"240 x 240", 240, 240, kDisplayKindSquare},
    {"176 x 220", 176, 220, kDisplayKindSmall},
};

// Holds for the tables the game ships, so a mistake in one shows up here by name instead of as a
// page that fails to build.
TEST(MenuTables, EveryTableIsWellFormed) {
  int count = 0;
  const MenuTable* const* tables = AllMenuTables(&count);
  // Pins the number of tables; adding or removing one in AllMenuTables means changing this number
  // too.
  EXPECT_EQ(count, 19);
  for (int i = 0; i < count; ++i) {
    const MenuTable& table = *tables[i];
    EXPECT_TRUE(IsValidMenuTable(table)) << table.name;
    // The length counts the end row, so a table of length 5 has its end row at index 4.
    EXPECT_EQ(table.rows[table.length - 1].id, kMenuTableEnd) << table.name << ": the end row is the last";
    // Stops one short of the end row, whose other fields describe no widget. With length 5 it
    // looks at rows 0 to 3.
    for (int r = 0; r + 1 < table.length; ++r) {
      EXPECT_EQ(table.rows[r].help, kMenuNoText) << table.name;
      EXPECT_EQ(table.rows[r].flags & kMenuFlagRightEdge, 0) << table.name;
    }
  }
}

// Each table is wrong in one way only, so a refusal can be put down to that fault. The first
// column is the row's id, the fourth its kind, and the row starting with -100 is the end row.
TEST(MenuTables, BadTablesAreRefused) {
  // The length given for it below is 1, its true size, so the missing end row is the only thing to
  // object to.
  const MenuTableRecord unended[] = {{1, -1, 109, 0, 4, -1, 0}};
  // The two rows differ in their third column, so the repeated id alone must be enough for a
  // refusal.
  const MenuTableRecord twice[] = {{1, -1, 109, 0, 4, -1, 0}, {1, -1, 110, 0, 4, -1, 0}, {-100, 0, 0, 0, 0, 0, 0}};
  const MenuTableRecord badKind[] = {{1, -1, 109, 7, 4, -1, 0}, {-100, 0, 0, 0, 0, 0, 0}};
  // A check against the highest kind alone would let this one through.
  const MenuTableRecord negativeKind[] = {{1, -1, 109, -1, 4, -1, 0}, {-100, 0, 0, 0, 0, 0, 0}};
  struct Case {
    const char* name;
    MenuTable table;
  } cases[] = {
      {"no end row", {unended, 1, "unended"}},
      {"an id twice", {twice, 3, "twice"}},
      {"kind 7", {badKind, 2, "badKind"}},
      {"kind -1", {negativeKind, 2, "negativeKind"}},
      {"no rows", {nullptr, 0, "none"}},
  };
  // The last case has a null row pointer and length 0, so the check must look at the length before
  // it reaches for a last row.
  for (const Case& c : cases) EXPECT_FALSE(IsValidMenuTable(c.table)) << c.name;
}

class GameMenuPageTest : public RealGameFixture {};

// Every widget of the page, and each key of a keyboard, inside the back buffer.
void ExpectInside(CWidget& page, int width, int height, const std::string& where) {
  for (int i = 0; i < page.GetChildCount(); ++i) {
    CWidget* child = page.ChildAt(i);
    const WidgetRect r = child->GetRect();
    // The extent comes from GetSize and only the position from the rectangle.
    const WidgetSize s = child->GetSize();
    const std::string what = where + " row " + std::to_string(child->GetId());
    EXPECT_GE(r.x, 0) << what;
    EXPECT_GE(r.y, 0) << what;
    // The right and bottom edges are exclusive: on a buffer 240 wide, a widget at x 200 that is 40
    // wide ends at 240 and passes.
    EXPECT_LE(r.x + s.width, width) << what;
    EXPECT_LE(r.y + s.height, height) << what;
    EXPECT_GT(s.width, 2) << what << ": drawn from its images";
    // A focus group's children are held to the same limits, so their rectangles are read in the
    // same coordinates as the page's. The label grows with each level, so a failing key is
    // reported with its keyboard's row in front.
    if (child->GetKind() == kKindFocusGroup) ExpectInside(*child, width, height, what);
  }
}

TEST_F(GameMenuPageTest, EveryTableBuildsOnEveryDisplayKindInsideTheScreen) {
  int count = 0;
  const MenuTable* const* tables = AllMenuTables(&count);
  for (const Panel& panel : kPanels) {
    // Fatal, because everything below needs the running game.
    ASSERT_TRUE(Start(panel.width, panel.height)) << panel.name;
    ASSERT_EQ(App()->GetDisplayKind(), panel.kind) << panel.name;
    for (int i = 0; i < count; ++i) {
      const std::string where = std::string(panel.name) + " " + tables[i]->name;
      CGameMenuPage* page = CGameMenuPage::Create(Screen(), *tables[i]);
      ASSERT_NE(page, nullptr) << where;
      // The end row makes no widget, so a table of length 5 gives a page with 4 children.
      EXPECT_EQ(page->GetChildCount(), tables[i]->length - 1) << where;
      EXPECT_EQ(page->Caption().Length(), 0) << where << ": no help texts, no title";
      // The first row that is neither a text box nor an image label has the focus.
      CWidget* first = nullptr;
      // Ends at the first row that can take the focus. If there is none, first stays null and the
      // page is expected to have no focus either.
      for (int r = 0; r + 1 < tables[i]->length && first == nullptr; ++r) {
        const int kind = tables[i]->rows[r].kind;
        if (kind != kMenuTextBox && kind != kMenuImageLabel) first = page->FindChildById(tables[i]->rows[r].id);
      }
      EXPECT_EQ(page->GetFocus(), first) << where;
      ExpectInside(*page, Back().Width(), Back().Height(), where);
      // Nothing is compared here; the call only shows that the page can be drawn on this display
      // kind.
      page->Draw();
      DetachAndDelete(page);
    }
    // The next panel needs a fresh game at its own size.
    Stop();
  }
}

TEST_F(GameMenuPageTest, ARowOfAnUnknownKindOrAMissingWidgetFailsThePage) {
  ASSERT_TRUE(Start(240, 320));
  // The row of kind 9 comes second, after a good one, so the failure happens with part of the page
  // already described and a leftover would show in the child count.
  const MenuTableRecord rows[] = {{1, -1, 109, 0, 4, -1, 0}, {2, -1, 110, 9, 4, -1, 0}, {-100, 0, 0, 0, 0, 0, 0}};
  const int before = Screen()->GetChildCount();
  EXPECT_EQ(CGameMenuPage::Create(Screen(), MenuTable{rows, 3, "bad"}), nullptr);
  EXPECT_EQ(Screen()->GetChildCount(), before) << "nothing left behind";
  // The keyboard cannot be made without its application's small font.
  CFont* font = App()->smallFont_;
  App()->smallFont_ = nullptr;
  // EXPECT rather than ASSERT: a fatal failure would return from the test before the font is put
  // back.
  EXPECT_EQ(CGameMenuPage::Create(Screen(), FirstProfilePageTable), nullptr);
  App()->smallFont_ = font;
  EXPECT_EQ(Screen()->GetChildCount(), before);
}

TEST_F(GameMenuPageTest, CaptionsAreLanguageStringsAndSoftKeysComeFromTheFlags) {
  ASSERT_TRUE(Start(240, 320));
  CGameMenuPage* page = CGameMenuPage::Create(Screen(), PausePageTable);
  ASSERT_NE(page, nullptr);
  // The cast gives null both for a missing child and for one of another type, so the check below
  // covers both.
  auto* resume = dynamic_cast<CButton*>(page->FindChildById(kItemContinue));
  ASSERT_NE(resume, nullptr);
  EXPECT_STREQ(resume->Caption().Text(), App()->Language()->GetStringPtr(32));
  EXPECT_EQ(resume->GetSoftKeySide(), 0);
  EXPECT_EQ(dynamic_cast<CButton*>(page->FindChildById(kItemMuteAll))->Caption().Length(), 0);
  DetachAndDelete(page);

  // The last column holds the flags. Apart from that the two rows are alike in kind, so the side
  // each widget reports can only come from its flag or its order.
  const MenuTableRecord soft[] = {{1, -1, 109, 2, 22, -1, kMenuFlagLeftSoftKey},
                                  {2, -1, 110, 2, 23, -1, kMenuFlagRightSoftKey},
                                  {-100, 0, 0, 0, 0, 0, 0}};
  page = CGameMenuPage::Create(Screen(), MenuTable{soft, 3, "soft"});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->FindChildById(1)->GetSoftKeySide(), CWidget::kSoftKeyLeft);
  EXPECT_EQ(page->FindChildById(2)->GetSoftKeySide(), CWidget::kSoftKeyRight);
  DetachAndDelete(page);
}

TEST_F(GameMenuPageTest, SliderFillsFromTheInsetToTheWholeBar) {
  ASSERT_TRUE(Start(240, 320));
  CGameMenuPage* page = CGameMenuPage::Create(Screen(), AudioPageTable);
  ASSERT_NE(page, nullptr);
  auto* slider = dynamic_cast<CSlider*>(page->FindChildById(kItemSoundVolume));
  ASSERT_NE(slider, nullptr);
  SharedImageSet* tuner = App()->SharedImages(kSetTuner);
  // Frames 0 to 3 are indexed below, so fewer than four must stop the test here.
  ASSERT_GE(tuner->frameCount, 4u);
  const int width = tuner->frames[0]->Width();
  const int inset = App()->Layout().Int(203);
  EXPECT_EQ(slider->Inset(), inset);
  EXPECT_EQ(slider->GetSize().width, width);
  EXPECT_EQ(slider->TrackLength(), width - inset);
  slider->SetMax(100);
  // At 0 the fill is the inset, not nothing. With a width of 100 and an inset of 10, value 50
  // fills 10 + 50 * 90 / 100 = 55 columns; the division drops any fraction.
  struct Case {
    int value, fill;
  } cases[] = {{0, inset}, {100, width}, {50, inset + 50 * (width - inset) / 100}};
  for (const Case& c : cases) {
    slider->SetValue(c.value);
    EXPECT_EQ(slider->FillLength(), c.fill) << "value " << c.value;
  }

  // Drawn unfocused: each column as filled frame 1 draws it up to the fill, as empty
  // frame 0 draws it after; the oracles are the two frames drawn whole.
  page->SetFocus(page->FindChildById(kItemSoundSwitch));
  const int row = tuner->frames[0]->Height() / 2;
  const WidgetRect at = slider->GetRect();
  // Draws one frame whole at the slider's own position and returns its middle row, so index x in
  // the result is the slider's column x. It overwrites the back buffer, so it has to run before
  // the slider is drawn for comparison.
  auto whole = [&](int frame) {
    Back().Clear(0, 0, 0);
    CSurface* f = tuner->frames[frame];
    f->Draw(&Back(), at.x, at.y, f->Width(), f->Height(), kFlipNone, kAlphaOffsetNone);
    std::vector<std::uint16_t> line;
    for (int x = 0; x < width; ++x) line.push_back(gfxtest::GetPixel(Back(), at.x + x, at.y + row));
    return line;
  };
  const auto filledLine = whole(1);
  const auto emptyLine = whole(0);
  ASSERT_NE(filledLine, emptyLine) << "the frames must differ for this test to see anything";
  for (const Case& c : cases) {
    slider->SetValue(c.value);
    // Without this, pixels left by the previous value could pass for this one's.
    Back().Clear(0, 0, 0);
    slider->Draw();
    for (int x = 0; x < width; ++x) {
      const std::uint16_t want = x < c.fill ? filledLine[x] : emptyLine[x];
      ASSERT_EQ(gfxtest::GetPixel(Back(), at.x + x, at.y + row), want) << "value " << c.value << " column " << x;
    }
  }
  // Focused, frames 3 and 2.
  const auto focusedFilled = whole(3);
  const auto focusedEmpty = whole(2);
  page->SetFocus(slider);
  // At value 0 the fill ends at the inset, so one drawing shows both frames: the first column is
  // filled and the last one empty.
  slider->SetValue(0);
  Back().Clear(0, 0, 0);
  slider->Draw();
  EXPECT_EQ(gfxtest::GetPixel(Back(), at.x, at.y + row), focusedFilled[0]);
  EXPECT_EQ(gfxtest::GetPixel(Back(), at.x + width - 1, at.y + row), focusedEmpty[width - 1]);
  DetachAndDelete(page);
}

TEST_F(GameMenuPageTest, SliderCaptionOfOneCharacterIsNotDrawn) {
  ASSERT_TRUE(Start(240, 320));
  CSlider* slider = CreateSlider(Screen(), 1, App()->SharedImages(kSetTuner));
  ASSERT_NE(slider, nullptr);
  slider->SetRect(10, 10, 0, 0);
  // Returns the whole back buffer, so a caption drawn anywhere on it would count as a difference.
  auto drawn = [&](const char* caption) {
    slider->SetCaption(CString(caption));
    Back().Clear(0, 0, 0);
    slider->Draw();
    return gfxtest::LogicalPixels(Back());
  };
  const auto bare = drawn("");
  EXPECT_EQ(drawn("7"), bare);
  EXPECT_NE(drawn("77"), bare);
  DetachAndDelete(slider);
}

TEST_F(GameMenuPageTest, TextBoxKeepsElevenLines) {
  ASSERT_TRUE(Start(240, 320));
  CFont* font = App()->SmallFont();
  std::string twelve;
  // The line break goes before every line but the first, so the text has exactly twelve lines and
  // no empty one at the end.
  for (int i = 0; i < 12; ++i) twelve += std::string(i ? "\n" : "") + "line" + std::to_string(i);
  CTextBox* box = CreateTextBox(Screen(), 1, twelve.c_str(), font, 255, 255, 255, 0, false);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->LineCount(), CTextBox::kMaxLines);
  // Index 10 is the eleventh and last line kept; "line11" is dropped.
  EXPECT_STREQ(box->Line(10).Text(), "line10");
  EXPECT_EQ(box->TextHeight(), 11 * font->LineHeight() + 4);
  EXPECT_STREQ(box->GetText(), " ");
  const int width = box->GetSize().width;
  EXPECT_EQ(box->LineX(0), (width - font->TextWidth("line0")) / 2);
  box->Draw();
  DetachAndDelete(box);

  // Highlighted: as wide as the screen less 10, as high as its lines.
  box = CreateTextBox(Screen(), 2, "one\ntwo", font, 255, 255, 255, 0, true);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetSize().width, Back().Width() - 10);
  EXPECT_EQ(box->GetSize().height, 2 * font->LineHeight());
  DetachAndDelete(box);
}

TEST_F(GameMenuPageTest, OnTheSmallDisplayAHighlightedBoxLiesAtItsRowAsHighAsItsPackedLines) {
  ASSERT_TRUE(Start(176, 220));
  CFont* font = App()->SmallFont();
  CTextBox* box = CreateTextBox(Screen(), 1, "one\ntwo", font, 255, 255, 255, 0, true);
  ASSERT_NE(box, nullptr);
  // Lines are packed 2 pixels closer on this display. With a line height of 12 the box is 2 * 10 +
  // 4 = 24 high.
  EXPECT_EQ(box->TextHeight(), 2 * (font->LineHeight() - 2) + 4);
  box->SetRect(5, 120, 0, 0);
  Back().Clear(0, 0, 0);
  box->Draw();
  // Not at the top edge, where the menu's title picture is.
  EXPECT_EQ(gfxtest::GetPixel(Back(), 6, 6), 0);
  // Column 6 lies one pixel inside the box's left edge at 5, and the buffer was cleared to 0, so a
  // non-zero pixel was put there by the box. For a height of 24, rows 121 and 143 must be covered
  // and row 145 must not.
  EXPECT_NE(gfxtest::GetPixel(Back(), 6, 121), 0);
  EXPECT_NE(gfxtest::GetPixel(Back(), 6, 120 + box->TextHeight() - 1), 0);
  EXPECT_EQ(gfxtest::GetPixel(Back(), 6, 120 + box->TextHeight() + 1), 0);
  DetachAndDelete(box);
}

TEST_F(GameMenuPageTest, ImageLabelIsThePlateWithItsTextCentred) {
  ASSERT_TRUE(Start(640, 480));
  CImageLabel* label = CreateImageLabel(Screen(), 1, "Hi", App()->SmallFont(), 255, 255, 255, 0);
  ASSERT_NE(label, nullptr);
  // The size is expected from frame 0 of the set the sliders use, not from the text or its font.
  CSurface* plate = App()->SharedImages(kSetTuner)->frames[0];
  EXPECT_EQ(label->GetSize().width, plate->Width());
  EXPECT_EQ(label->GetSize().height, plate->Height());
  label->Draw();
  DetachAndDelete(label);
}

}  // namespace
