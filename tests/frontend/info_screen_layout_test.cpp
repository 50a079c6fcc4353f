// The information screens' layout on every display kind with the shipped texts and
// pictures: every text and picture lies whole on the screen, nothing overlaps anything
// else (the help bodies leave their blank lines where the pictures sit), and no text
// loses lines to the screens' line limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/font.h"
#include "engine/ui/controls.h"
#include "frontend/credits_screen.h"
#include "frontend/help_screen.h"
#include "frontend/high_score_screen.h"
#include "frontend/well_done_screen.h"
#include "game/app/game_options.h"
#include "game/app/language_manager.h"
#include "game/app/word_wrap.h"
#include "tests/frontend/info_screen_fixture.h"

namespace {

struct Panel {
  const char* name;
  int width;
  int height;
};
// Each test below walks this table, starting the game anew for an entry and stopping it before the
// next, so a size added here is checked against the four screens at once.
constexpr Panel kEveryKind[] = {
    {"640x480 (kind 4)", 640, 480}, {"240x320 (kind 2)", 240, 320}, {"176x220 (kind 6)", 176, 220},
    {"320x320 (kind 1)", 320, 320}, {"240x240 (kind 5)", 240, 240},
};

// A rectangle in screen pixels with its top left corner at x, y. The name in what is more than a
// label for failure messages: ExpectApart treats two boxes whose names both begin with "line "
// differently, so that prefix is reserved for the lines of one text.
struct Box {
  std::string what;
  int x;
  int y;
  int width;
  int height;
};

// The edges are half open, so boxes that merely touch are apart: one at x 0 with width 10 and one
// at x 10 do not overlap, since 10 < 10 is false. A box of zero width still counts as overlapping
// when it lies strictly inside another.
bool Overlap(const Box& a, const Box& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The box is the text's measured width by the full line height, not the inked part of the letters,
// so two texts can fail here although their pixels do not meet. The text is quoted in the name to
// make a failure readable.
Box TextBox(const std::string& what, CFont& font, int x, int y, const CString& text) {
  return {what + " \"" + text.Text() + "\"", x, y, font.TextWidth(text.Text()), font.LineHeight()};
}

Box WidgetBox(const std::string& what, CWidget& widget) {
  const WidgetRect r = widget.GetRect();
  return {what, r.x, r.y, r.width, r.height};
}

class InfoScreenLayoutTest : public InfoScreenFixture {
 protected:
  // Every box inside the screen and no two overlapping.
  void ExpectApart(const std::vector<Box>& boxes, const std::string& where) {
    // A failed expectation does not end the loop, so one run reports every box that leaves the
    // screen and every pair that collides.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const Box& a = boxes[i];
      // The far edges may equal the screen's size: a box at x 140 with width 100 just fits a panel
      // 240 wide.
      EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= Back().Width() && a.y + a.height <= Back().Height())
          << where << ": " << a.what << " at " << a.x << "," << a.y << " size " << a.width << "x" << a.height
          << " leaves the screen";
      // Starting at i + 1 compares each pair once and keeps a box from being compared with itself,
      // which would count as an overlap. The rfind calls with position 0 test for a prefix, so a
      // box with "line " further inside its name is not excused.
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        // The lines of one text may step closer than their cells (the small display's
        // help does on two topics); their letters do not touch.
        if (a.what.rfind("line ", 0) == 0 && boxes[j].what.rfind("line ", 0) == 0) continue;
        EXPECT_FALSE(Overlap(a, boxes[j])) << where << ": " << a.what << " (y " << a.y << ") overlaps "
                                           << boxes[j].what << " (y " << boxes[j].y << ")";
      }
    }
  }
  // The number of lines the text wraps into with no limit to speak of.
  int Unlimited(int width, CFont* font, const char* text) {
    // The array is static to keep 200 strings off the stack. It holds leftovers of earlier calls,
    // which does no harm because the callers use nothing but the count. The 200 is itself a limit,
    // so it has to stay above what any screen allows for the comparison to show dropped lines.
    static CString lines[200];
    int count = 0;
    WrapText(width, font, text, lines, 200, &count);
    return count;
  }
};

TEST_F(InfoScreenLayoutTest, HelpTopics) {
  for (const Panel& panel : kEveryKind) {
    ASSERT_TRUE(Start(panel.width, panel.height)) << panel.name;
    CHelpScreen* help = Open<CHelpScreen>(kAppCmdHelp, kSlotHelp);
    ASSERT_NE(help, nullptr) << panel.name;
    CFont& small = *App()->SmallFont();
    CFont& big = *App()->BigFont();
    const LayoutMetrics& layout = App()->Layout();
    for (int topic = 0; topic < CHelpScreen::kTopicCount; ++topic) {
      const std::string where = std::string(panel.name) + ", topic " + std::to_string(topic + 1);
      ASSERT_TRUE(help->SetTopic(topic)) << where;
      // The screen's own count is held against a wrap of the same string at the same width and
      // font. A screen that stops at its line limit gives the smaller number. Topic 0 uses string
      // 83, topic 1 string 84 and so on.
      EXPECT_EQ(help->LineCount(), Unlimited(layout.Int(221), &small, App()->Language()->GetStringPtr(83 + topic)))
          << where << ": lines were dropped";
      std::vector<Box> boxes;
      // The caption's place is worked out here rather than asked of the screen: a caption 100 wide
      // on a 240 panel is put at (240 - 100) / 2 = 70. If the screen comes to draw it elsewhere,
      // this sum has to change too, or the test goes on checking the old place.
      boxes.push_back(TextBox("caption", big, (Back().Width() - big.TextWidth(help->Caption().Text())) / 2,
                              layout.Int(206), help->Caption()));
      boxes.push_back(TextBox("heading", small, (Back().Width() - small.TextWidth(help->Heading(0).Text())) / 2,
                              layout.Int(220), help->Heading(0)));
      boxes.push_back(TextBox("counter", small, layout.Int(224), layout.Int(225), help->Counter()));
      // A hidden button takes up no room, so it is left out; the set of buttons compared can
      // differ from topic to topic.
      for (CButton* button : {help->PreviousButton(), help->MenuButton(), help->NextButton()}) {
        if (button->IsVisible()) boxes.push_back(WidgetBox("button " + std::to_string(button->GetId()), *button));
      }
      // A topic may have fewer than two pictures; an empty place gives null and adds no box.
      for (int i = 0; i < 2; ++i) {
        if (CSurface* picture = help->Picture(i)) {
          boxes.push_back({"picture " + std::to_string(i + 1), (Back().Width() - picture->Width()) / 2,
                           help->PictureY(i), picture->Width(), picture->Height()});
        }
      }
      for (int i = 0; i < help->LineCount(); ++i) {
        if (help->Line(i).Length() == 0) continue;
        boxes.push_back(TextBox("line " + std::to_string(i), small, layout.Int(222), help->LineY(i), help->Line(i)));
      }
      ExpectApart(boxes, where);
    }
    Stop();
  }
}

TEST_F(InfoScreenLayoutTest, HighScoreRowsAndButtons) {
  for (const Panel& panel : kEveryKind) {
    ASSERT_TRUE(Start(panel.width, panel.height)) << panel.name;
    // The widest scores a table can show.
    for (HighScoreEntry& entry : App()->GameOptions()->actionScores_) entry.score = 99999999;
    // The scores are already in place when the screen opens, so it does not matter whether it
    // reads them when it is made or when it is drawn.
    CHighScoreScreen* scores = Open<CHighScoreScreen>(kAppCmdHighScores, kSlotHighScores, 1);
    ASSERT_NE(scores, nullptr) << panel.name;
    CFont& small = *App()->SmallFont();
    CFont& big = *App()->BigFont();
    std::vector<Box> boxes;
    // The title is spelled out here and measured from this copy, so it has to match what the
    // screen shows for the table opened with argument 1.
    const CString title("High scores: Action");
    boxes.push_back(TextBox("title", big, (Back().Width() - big.TextWidth(title.Text())) / 2, App()->Layout().Int(206),
                            title));
    boxes.push_back(WidgetBox("reset", *scores->ResetButton()));
    boxes.push_back(WidgetBox("menu", *scores->MenuButton()));
    boxes.push_back(WidgetBox("toggle", *scores->ToggleButton()));
    // These names do not begin with "line ", so the rows get no leave to overlap: two rows closer
    // than the small font's line height fail, as does a long name that runs into its score.
    for (int i = 0; i < CHighScoreScreen::kRows; ++i) {
      boxes.push_back(TextBox("name " + std::to_string(i + 1), small, scores->NameX(i), scores->RowY(i), scores->Name(i)));
      boxes.push_back(
          TextBox("score " + std::to_string(i + 1), small, scores->ScoreX(i), scores->RowY(i), scores->Score(i)));
    }
    ExpectApart(boxes, panel.name);
    Stop();
  }
}

TEST_F(InfoScreenLayoutTest, CreditsWindowLogoAndButton) {
  for (const Panel& panel : kEveryKind) {
    ASSERT_TRUE(Start(panel.width, panel.height)) << panel.name;
    for (int page = 0; page < CCreditsScreen::kPageCount; ++page) {
      const std::string where = std::string(panel.name) + ", page " + std::to_string(page + 1);
      // Each page is a fresh opening of the screen with the page number as argument, so the
      // pointer is fetched again in every pass.
      CCreditsScreen* credits = Open<CCreditsScreen>(kAppCmdCredits, kSlotCredits, page);
      ASSERT_NE(credits, nullptr) << where;
      CFont& font = *credits->Font();
      EXPECT_EQ(credits->LineCount(),
                Unlimited(App()->Layout().Int(216), &font, App()->Language()->GetStringPtr(37 + page)))
          << where << ": lines were dropped";
      std::vector<Box> boxes;
      boxes.push_back({"logo", credits->LogoX(), credits->LogoY(), credits->Logo()->Width(), credits->Logo()->Height()});
      boxes.push_back({"text window", 0, credits->WindowTop(), Back().Width(),
                       credits->WindowBottom() + font.LineHeight() - credits->WindowTop()});
      boxes.push_back(WidgetBox("button", *credits->BackButton()));
      // The lines scroll and have no fixed place to compare, so the window box stands for them
      // vertically and here only their width is held against the screen.
      for (int i = 0; i < credits->LineCount(); ++i) {
        EXPECT_LE(font.TextWidth(credits->Line(i).Text()), Back().Width()) << where << ": " << credits->Line(i).Text();
      }
      ExpectApart(boxes, where);
    }
    Stop();
  }
}

TEST_F(InfoScreenLayoutTest, WellDoneTitleTextAndPrompt) {
  for (const Panel& panel : kEveryKind) {
    ASSERT_TRUE(Start(panel.width, panel.height)) << panel.name;
    CWellDoneScreen* done = Open<CWellDoneScreen>(kAppCmdWellDone, kSlotWellDone);
    ASSERT_NE(done, nullptr) << panel.name;
    CFont& small = *App()->SmallFont();
    CFont& big = *App()->BigFont();
    const LayoutMetrics& layout = App()->Layout();
    EXPECT_EQ(done->LineCount(), Unlimited(layout.Int(238), &small, App()->Language()->GetStringPtr(102)))
        << panel.name << ": lines were dropped";
    std::vector<Box> boxes;
    const CString title("Well done!");
    boxes.push_back(TextBox("title", big, (Back().Width() - big.TextWidth(title.Text())) / 2, layout.Int(206), title));
    const CString prompt = App()->Language()->GetString(10);
    // The prompt hangs from the bottom edge: its top is the screen's height less one big line and
    // the layout's margin, so a long text above it is what would run into it.
    boxes.push_back(TextBox("prompt", big, (Back().Width() - big.TextWidth(prompt.Text())) / 2,
                            Back().Height() - big.LineHeight() - layout.Int(205), prompt));
    for (int i = 0; i < done->LineCount(); ++i) {
      // The lines step by exactly one line height, so they cannot overlap each other; what this
      // catches is a text so long that its last lines reach the prompt or a first line that
      // reaches the title.
      boxes.push_back(TextBox("line " + std::to_string(i), small,
                              (Back().Width() - small.TextWidth(done->Line(i).Text())) / 2,
                              layout.Int(239) + i * small.LineHeight(), done->Line(i)));
    }
    ExpectApart(boxes, panel.name);
    Stop();
  }
}

}  // namespace
