/*
 * Builds menu pages from small tables and checks where the rows land, which row has the focus,
 * what the caption says and where pointer events and commands go. A page is given its table and
 * frame layout first, and Init then creates the rows through the test page's CreateWidget and
 * places them. Rows note their creation, deletion and pointer events in a log kept by the fixture,
 * so counts can still be read once the page is gone. Commands travel the other way, from a row
 * through the page to a recording screen. Tables the page must refuse, and a row that cannot be
 * made, are covered as well.
 */
#include "engine/ui/menu_page.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/graphics/surface.h"
#include "support/test_app.h"

namespace {

constexpr int kBackWidth = 320;
constexpr int kBackHeight = 240;

// Lives outside the rows, because the deletions are counted after the rows have ceased to exist.
struct PageLog {
  int made = 0;
  int deleted = 0;
  std::vector<int> pointerIds;
};

// A row's child: the kind and size the test gives it, and a record of what reached it.
class CRowWidget : public CWidget {
 public:
  CRowWidget(CWidget* parent, int kind, int width, int height, PageLog& log)
      : CWidget(parent, nullptr), kind_(kind), log_(log) {
    // Set directly, since the page reads a row's size to centre it or to align its right edge.
    width_ = width;
    height_ = height;
    ++log_.made;
  }
  ~CRowWidget() override { ++log_.deleted; }
  int GetKind() override { return kind_; }
  // Takes the event, so the search for a receiver ends here and the log holds the one row that was
  // reached.
  bool OnPointer(int, int, int) override {
    log_.pointerIds.push_back(id_);
    return true;
  }

 private:
  int kind_;
  PageLog& log_;
};

// Layout numbers are pixels, texts are "text N", a row's kind is the record's kind and
// its width is the record's caption number (its height 10); one row may be set to fail.
class CTestPage : public CMenuPage {
 public:
  CTestPage(CWidget* parent, PageLog& log) : CMenuPage(parent), log_(log) {}
  bool PreInit() override { return true; }
  CWidget* CreateWidget(const MenuTableRecord& record) override {
    // A null result is how a row reports that it could not be made; Init stops there.
    if (record.id == failingId) return nullptr;
    return new CRowWidget(this, record.kind, record.caption, 10, log_);
  }
  int LayoutValue(int number) override { return number; }
  void GetText(CString& out, int textId) override { out = CString(("text " + std::to_string(textId)).c_str()); }

  // -1 matches no row id in the tables here, so no row fails unless a test asks for it.
  int failingId = -1;

 private:
  PageLog& log_;
};

// The parent screen: records the commands the page passes up.
class CScreen : public CWidget {
 public:
  using CWidget::CWidget;
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override {
    senders.push_back(sender);
    commands.push_back({command, p1, p2});
    // The command counts as handled here and climbs no further.
    return true;
  }
  std::vector<CWidget*> senders;
  std::vector<std::vector<int>> commands;
};

class MenuPageTest : public ::testing::Test {
 protected:
  MenuPageTest() : screen(&app, &app) {
    app.SetRoot(&app);
    app.backBuffer_ = app.CreateSurface();
    app.backBuffer_->Create(kBackWidth, kBackHeight);
  }
  ~MenuPageTest() override { DeleteSurface(app.backBuffer_); }

  // A page over the table, laid out around (160, 120) in a frame of width x height.
  template <std::size_t N>
  CTestPage* Build(const MenuTableRecord (&table)[N], int title, int width, int height, bool expectInit = true) {
    auto* page = new CTestPage(&screen, log);
    page->SetMenuTable(table, title);
    // Must come before Init, which places the rows relative to this frame.
    page->SetFrameLayout(-1, 160, 120, width, height);
    EXPECT_EQ(page->Init(), expectInit);
    // The page is to keep covering the whole back buffer whatever SetRect asks for; the placement
    // test checks that this 3 by 4 size has no effect.
    page->SetRect(1, 2, 3, 4);
    // Returned after a failed Init too. The page is then still a child of the screen, and the test
    // has to remove it.
    return page;
  }

  CTestApp app;
  CScreen screen;
  // Destroyed before screen, as it is declared after it. Rows write to the log when they die, so a
  // test must delete its pages before it ends.
  PageLog log;
};

constexpr int kButton = kKindButton;
constexpr int kLabel = kKindLabel;

TEST_F(MenuPageTest, RowsArePlacedInTheFrame) {
  // Frame 201 x 61 around (160, 120): left 160 - 100 = 60, top 120 - 30 = 90.
  const MenuTableRecord table[] = {
      {1, kMenuCentred, 0, kButton, 40, -1, 0},    // (201 - 40) >> 1 = 80
      {2, kMenuCentred, 12, kButton, 41, -1, 0},   // (201 - 41) >> 1 = 80
      {3, kMenuCentred, 24, kButton, 50, -1, 0},   // 151 >> 1 = 75
      {4, 180, 36, kButton, 40, -1, kMenuFlagRightEdge},  // right edge at 180
      {5, 7, 48, kButton, 300, -1, 0},
      {6, kMenuCentred, 50, kButton, 232, -1, 0},  // (201 - 232) >> 1 = -16, not -15
      {kMenuTableEnd, 0, 0, 0, 0, 0, 0},
  };
  CTestPage* page = Build(table, kMenuNoText, 201, 61);
  EXPECT_EQ(page->GetRect().width, kBackWidth);
  EXPECT_EQ(page->GetRect().height, kBackHeight);
  EXPECT_EQ(page->FrameLeft(), 60);
  EXPECT_EQ(page->FrameTop(), 90);
  struct Case {
    // Positions are absolute: the frame's corner plus the row's own offset. Row 1 is at 60 + 80 =
    // 140, row 4 at 60 + 180 - 40 = 200 and 90 + 36 = 126. Row 5 is wider than the frame and is
    // not pulled in, and row 6 starts left of it at 60 - 16 = 44.
    int id, x, y;
  } cases[] = {{1, 140, 90}, {2, 140, 102}, {3, 135, 114}, {4, 200, 126}, {5, 67, 138}, {6, 44, 140}};
  for (const Case& c : cases) {
    CWidget* child = page->FindChildById(c.id);
    ASSERT_NE(child, nullptr) << c.id;
    EXPECT_EQ(child->GetRect().x, c.x) << "row " << c.id;
    EXPECT_EQ(child->GetRect().y, c.y) << "row " << c.id;
  }
  DetachAndDelete(page);
  // Deleting the page deletes its six rows with it.
  EXPECT_EQ(log.deleted, 6);
}

TEST_F(MenuPageTest, FrameSizeComesFromTheImagesOrTheFallback) {
  const MenuTableRecord table[] = {{kMenuTableEnd, 0, 0, 0, 0, 0, 0}};
  CSurface* top = app.CreateSurface();
  CSurface* middle = app.CreateSurface();
  CSurface* bottom = app.CreateSurface();
  ASSERT_TRUE(top->Create(30, 10));
  ASSERT_TRUE(middle->Create(20, 5));
  ASSERT_TRUE(bottom->Create(20, 7));
  CTestPage page(&screen, log);
  page.SetMenuTable(table, kMenuNoText);
  // The middle image is repeated 3 times; 99 and 77 serve only while there are no images.
  page.SetFrameLayout(3, -1, -1, 99, 77);
  EXPECT_EQ(page.FrameWidth(), 99) << "no image: the fallback";
  EXPECT_EQ(page.FrameHeight(), 77);
  page.middleImage_ = middle;
  EXPECT_EQ(page.FrameWidth(), 20) << "the first image present";
  // Three middle pieces of height 5 make 15; the missing top and bottom add nothing.
  EXPECT_EQ(page.FrameHeight(), 15);
  page.topImage_ = top;
  page.bottomImage_ = bottom;
  // Top comes before middle in the choice of width, so 30 replaces 20.
  EXPECT_EQ(page.FrameWidth(), 30);
  EXPECT_EQ(page.FrameHeight(), 10 + 3 * 5 + 7);
  // -1 centres the frame on the back buffer.
  EXPECT_EQ(page.FrameLeft(), kBackWidth / 2 - 15);
  // The height is 10 + 15 + 7 = 32, so the top edge is 120 - 16 = 104.
  EXPECT_EQ(page.FrameTop(), kBackHeight / 2 - 16);
  page.DrawFrame();
  // The test deletes the surfaces itself, so the page must let go of them before it is destroyed
  // at the end of the test.
  page.topImage_ = page.middleImage_ = page.bottomImage_ = nullptr;
  for (CSurface* s : {top, middle, bottom}) delete s;
}

// The label's help text 7 never shows, because the caption follows the focused row and a label
// cannot be one.
TEST_F(MenuPageTest, FirstFocusableRowTakesTheFocusAndTheCaptionFollowsIt) {
  const MenuTableRecord table[] = {
      {10, kMenuCentred, 0, kLabel, 40, 7, 0},
      {11, kMenuCentred, 20, kButton, 40, -1, 0},
      {12, kMenuCentred, 40, kButton, 40, 9, 0},
      {kMenuTableEnd, 0, 0, 0, 0, 0, 0},
  };
  CTestPage* page = Build(table, 3, 200, 100);
  ASSERT_NE(page->GetFocus(), nullptr);
  EXPECT_EQ(page->GetFocus()->GetId(), 11) << "labels never take the focus";
  EXPECT_STREQ(page->Caption().Text(), "text 3") << "help -1 shows the title";
  struct Step {
    const char* name;
    int action;
    int focusId;
    const char* caption;
  } steps[] = {
      {"down to the row with help text", kActionDown, 12, "text 9"},
      {"down wraps over the label", kActionDown, 11, "text 3"},
      {"up wraps to the last row", kActionUp, 12, "text 9"},
  };
  // A step starts from the focus the one before it left, so their order matters: 11 to 12, past
  // the label to 11, and back up to 12.
  for (const Step& s : steps) {
    EXPECT_TRUE(page->OnKey(s.action, 1)) << s.name;
    page->Tick();
    ASSERT_NE(page->GetFocus(), nullptr) << s.name;
    EXPECT_EQ(page->GetFocus()->GetId(), s.focusId) << s.name;
    EXPECT_STREQ(page->Caption().Text(), s.caption) << s.name;
  }
  // A release is handed to the focused row (which does not use it), not back into
  // the navigation.
  EXPECT_FALSE(page->OnKey(kActionDown, 0));
  DetachAndDelete(page);
}

TEST_F(MenuPageTest, FirstFocusableRowWithHelpShowsItsHelp) {
  const MenuTableRecord table[] = {
      {10, kMenuCentred, 0, kButton, 40, 5, 0},
      {kMenuTableEnd, 0, 0, 0, 0, 0, 0},
  };
  CTestPage* page = Build(table, 3, 200, 100);
  // No key or tick has come yet, so Init itself must have put the help text of the focused row in
  // the caption.
  EXPECT_STREQ(page->Caption().Text(), "text 5");
  DetachAndDelete(page);
}

TEST_F(MenuPageTest, PagesWithoutFocusableRows) {
  const MenuTableRecord labels[] = {
      {10, kMenuCentred, 0, kLabel, 40, 5, 0},
      {11, kMenuCentred, 20, kKindPassive, 40, -1, 0},
      {kMenuTableEnd, 0, 0, 0, 0, 0, 0},
  };
  CTestPage* page = Build(labels, 3, 200, 100);
  EXPECT_EQ(page->GetFocus(), nullptr) << "the newest child must not keep the focus";
  // The label's help text 5 is not used; without a focused row the title stands.
  EXPECT_STREQ(page->Caption().Text(), "text 3");
  // With no row in focus there is nobody to take Select, and the page does not claim it.
  EXPECT_FALSE(page->OnKey(kActionSelect, 1));
  DetachAndDelete(page);

  const MenuTableRecord empty[] = {{kMenuTableEnd, 0, 0, 0, 0, 0, 0}};
  page = Build(empty, 3, 200, 100);
  EXPECT_EQ(page->GetChildCount(), 0);
  // An empty table is valid and Init succeeds, but not even the title is put in the caption.
  EXPECT_EQ(page->Caption().Length(), 0);
  DetachAndDelete(page);
}

TEST_F(MenuPageTest, TablesThatCannotBuildAPage) {
  // Room for one row more than allowed, plus the end row.
  MenuTableRecord tooMany[CMenuPage::kMaxRows + 2];
  for (int i = 0; i <= CMenuPage::kMaxRows; ++i) tooMany[i] = {100 + i, kMenuCentred, i, kButton, 10, -1, 0};
  tooMany[CMenuPage::kMaxRows + 1] = {kMenuTableEnd, 0, 0, 0, 0, 0, 0};
  const MenuTableRecord duplicate[] = {
      {10, kMenuCentred, 0, kButton, 40, -1, 0},
      {11, kMenuCentred, 0, kButton, 40, -1, 0},
      {10, kMenuCentred, 0, kButton, 40, -1, 0},
      {kMenuTableEnd, 0, 0, 0, 0, 0, 0},
  };
  // No end row: the page must stop at the array's end (AddressSanitizer watches).
  const MenuTableRecord unended[] = {
      {10, kMenuCentred, 0, kButton, 40, -1, 0},
      {11, kMenuCentred, 0, kButton, 40, -1, 0},
  };
  // The refused pages stay children of the screen; the loop further down removes them together
  // with the full page.
  Build(tooMany, kMenuNoText, 200, 100, false);
  Build(duplicate, kMenuNoText, 200, 100, false);
  Build(unended, kMenuNoText, 200, 100, false);
  // The whole table is checked before the first row is made. The duplicate comes third, yet the
  // two good rows before it are not built either.
  EXPECT_EQ(log.made, 0) << "nothing is built from a bad table";
  // Exactly as many rows as a widget holds children is fine.
  tooMany[CMenuPage::kMaxRows] = {kMenuTableEnd, 0, 0, 0, 0, 0, 0};
  CTestPage* full = Build(tooMany, kMenuNoText, 200, 100);
  // The end row now replaces the surplus row, which leaves exactly the allowed number.
  EXPECT_EQ(full->GetChildCount(), CMenuPage::kMaxRows);
  while (screen.GetChildCount() > 0) DetachAndDelete(screen.ChildAt(screen.GetChildCount() - 1));
  EXPECT_EQ(log.deleted, log.made);

  // The engine's page alone never initialises.
  CMenuPage bare(&screen);
  bare.SetMenuTable(duplicate, kMenuNoText);
  EXPECT_FALSE(bare.Init());
}

TEST_F(MenuPageTest, AFailingRowEndsInitAndThePageFreesTheRowsBeforeIt) {
  const MenuTableRecord table[] = {
      {10, kMenuCentred, 0, kButton, 40, -1, 0}, {11, kMenuCentred, 20, kButton, 40, -1, 0},
      {12, kMenuCentred, 40, kButton, 40, -1, 0}, {13, kMenuCentred, 60, kButton, 40, -1, 0},
      {14, kMenuCentred, 80, kButton, 40, -1, 0}, {kMenuTableEnd, 0, 0, 0, 0, 0, 0},
  };
  auto* page = new CTestPage(&screen, log);
  // Row 13 is the fourth, so three rows exist when Init gives up, and row 14 is never tried.
  page->failingId = 13;
  page->SetMenuTable(table, kMenuNoText);
  EXPECT_FALSE(page->Init());
  // Init does not clean up after itself: the rows made so far stay with the page until it is
  // deleted.
  EXPECT_EQ(page->GetChildCount(), 3);
  EXPECT_EQ(log.made, 3);
  DetachAndDelete(page);  // as the creator does with a page that failed
  EXPECT_EQ(log.deleted, 3);
  EXPECT_EQ(screen.GetChildCount(), 0);
}

TEST_F(MenuPageTest, StylusGoesToTheTopmostVisibleChild) {
  // Rows 1..3 lie on top of each other at the frame's left, 40 x 10 each.
  const MenuTableRecord table[] = {
      {1, 0, 0, kButton, 40, -1, 0}, {2, 0, 0, kButton, 40, -1, 0}, {3, 0, 0, kButton, 40, -1, 0},
      {kMenuTableEnd, 0, 0, 0, 0, 0, 0},
  };
  CTestPage* page = Build(table, kMenuNoText, 200, 100);
  // Five pixels into the frame is inside all three rows, so their stacking alone decides who gets
  // the event.
  const int x = page->FrameLeft() + 5;
  const int y = page->FrameTop() + 5;
  struct Case {
    const char* name;
    bool hide3, modal3, modal2;
    int px, py;
    bool answer;
    // A modal child ends the search even when hidden: the event then counts as used but reaches
    // nobody. A visible one gets it at 0, 0, far outside its own area. The point x + 150 is past
    // the 40 pixel rows but still on the page, which takes it; kBackWidth + 5 is off the page and
    // is refused.
    int reached;  // the id that got the event, 0 none
  } cases[] = {
      {"the highest child", false, false, false, x, y, true, 3},
      {"a hidden child is passed over", true, false, false, x, y, true, 2},
      {"a hidden modal child stops the search", true, true, false, x, y, true, 0},
      {"a visible modal child gets it though not hit", false, true, false, 0, 0, true, 3},
      {"a missed point lands on the page", false, false, false, x + 150, y, true, 0},
      {"a point outside everything", false, false, false, kBackWidth + 5, y, false, 0},
  };
  for (const Case& c : cases) {
    CWidget* three = page->FindChildById(3);
    // The same page serves all rows of the table, so visibility and modality are set both ways
    // each time and nothing carries over.
    c.hide3 ? three->Hide() : three->Show();
    three->SetModal(c.modal3);
    page->FindChildById(2)->SetModal(c.modal2);
    log.pointerIds.clear();
    EXPECT_EQ(page->OnPointer(c.px, c.py, kPointerDown), c.answer) << c.name;
    if (c.reached == 0) {
      EXPECT_TRUE(log.pointerIds.empty()) << c.name;
    } else {
      ASSERT_EQ(log.pointerIds.size(), 1u) << c.name;
      EXPECT_EQ(log.pointerIds[0], c.reached) << c.name;
      // A press also moves the focus to the row it reached.
      EXPECT_EQ(page->GetFocus()->GetId(), c.reached) << c.name;
    }
  }
  // The same point was answered by row 3 a moment ago; a hidden page turns it down without asking
  // its children.
  page->Hide();
  EXPECT_FALSE(page->OnPointer(x, y, kPointerDown));
  DetachAndDelete(page);
}

TEST_F(MenuPageTest, CommandsClimbWithThePageAsSender) {
  const MenuTableRecord table[] = {{7, 0, 0, kButton, 40, -1, 0}, {kMenuTableEnd, 0, 0, 0, 0, 0, 0}};
  CTestPage* page = Build(table, kMenuNoText, 200, 100);
  CWidget* row = page->FindChildById(7);
  // The row names no sender of its own.
  EXPECT_TRUE(row->Send(nullptr, kCmdButtonClicked, 7, 5, false));
  ASSERT_EQ(screen.commands.size(), 1u);
  // The screen sees the page as sender and not the row, so it has to tell rows apart by the id in
  // the first parameter. Command and parameters arrive unchanged.
  EXPECT_EQ(screen.senders[0], page);
  EXPECT_EQ(screen.commands[0], (std::vector<int>{kCmdButtonClicked, 7, 5}));
  DetachAndDelete(page);
}

}  // namespace
