// The high-score screen in the real game: the new entry's row pulses until the player
// switches tables, the reset question clears only the table shown and hides everything
// behind it, an empty name leaves its place blank, and the menu button leads back.
#include "frontend/high_score_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/font.h"
#include "engine/ui/controls.h"
#include "frontend/game_menu_page.h"
#include "game/app/game_options.h"
#include "game/app/language_manager.h"
#include "tests/frontend/info_screen_fixture.h"

namespace {

// Drawn alone, this picture is the reference for "nothing was drawn here": pixels that match it
// hold neither text nor button.
constexpr char kBackground[] = "ui\\_pak_high_scores_bg";
constexpr int kFadeTicks = 11;

// Starts the game but leaves opening the screen to the tests, because the rank and the score
// tables have to be set up before that.
class HighScoreScreenTest : public InfoScreenFixture {
 protected:
  void SetUp() override {
    InfoScreenFixture::SetUp();
    ASSERT_TRUE(Start(240, 320));
  }
  CHighScoreScreen* Scores() { return At<CHighScoreScreen>(kSlotHighScores); }
  CGameOptions& Options() { return *App()->GameOptions(); }
  // Hands the click straight to the screen, without the button or the focus taking part.
  void Click(int id) { Scores()->OnCommand(nullptr, kCmdButtonClicked, id, 0); }
  // Select pressed and released on a button, the way the player answers the question.
  void Press(CWidget* button) {
    ASSERT_NE(button, nullptr);
    button->OnKey(kActionSelect, 1);
    button->OnKey(kActionSelect, 0);
  }
  // Scores fall by one from row to row (900, 899, 898 and so on), so a row that moved or changed
  // is noticed. Clearing the name and copying at most its size less one keeps it terminated.
  static void Fill(HighScoreEntry* table, const char* name, int score) {
    for (int i = 0; i < CGameOptions::kHighScoreCount; ++i) {
      std::memset(table[i].name, 0, sizeof table[i].name);
      std::strncpy(table[i].name, name, sizeof table[i].name - 1);
      table[i].score = score - i;
    }
  }
  // Where the screen draws a row's name or score.
  std::vector<std::uint16_t> NamePixels(int row) {
    CFont& font = *App()->SmallFont();
    // The rectangle is as wide as the row's present text, so two results can be compared only
    // while that text stays the same.
    return Pixels(Scores()->NameX(row), Scores()->RowY(row), font.TextWidth(Scores()->Name(row).Text()),
                  font.LineHeight());
  }
  std::vector<std::uint16_t> ScorePixels(int row) {
    CFont& font = *App()->SmallFont();
    return Pixels(Scores()->ScoreX(row), Scores()->RowY(row), font.TextWidth(Scores()->Score(row).Text()),
                  font.LineHeight());
  }
  std::vector<std::uint16_t> WidgetPixels(CWidget& widget) {
    // Uses the widget's rectangle whether or not it is being drawn, which lets a test look at the
    // place of a hidden button.
    const WidgetRect r = widget.GetRect();
    return Pixels(r.x, r.y, r.width, r.height);
  }
};

TEST_F(HighScoreScreenTest, TheNewRowPulsesInStepsOf16AndTheToggleStopsItForGood) {
  // Ranks count from 1 and rows from 0, so rank 3 makes row 2 pulse.
  App()->Run().rank = 3;
  ASSERT_NE(Open<CHighScoreScreen>(kAppCmdHighScores, kSlotHighScores, 1), nullptr);
  EXPECT_EQ(Scores()->ShownTable(), CHighScoreScreen::kTableAction) << "a finished Action game shows its table";
  std::vector<int> seen;
  // One full pulse takes 32 ticks: 15 steps from 16 to 240, then 255, 15 steps from 239 down to
  // 15, then 0. Two more ticks show it starting again at 16 and 32.
  for (int tick = 0; tick < 34; ++tick) {
    App()->Tick();
    seen.push_back(Scores()->RowAlpha(2));
    EXPECT_EQ(Scores()->RowAlpha(1), 255) << "tick " << tick << ": only the new row pulses";
    EXPECT_EQ(Scores()->RowAlpha(3), 255) << "tick " << tick;
  }
  std::vector<int> expected;
  for (int a = 16; a < 255; a += 16) expected.push_back(a);
  // 240 + 16 would be 256, so the rise is cut off at 255. The fall ends the same way, as 15 - 16
  // becomes 0.
  expected.push_back(255);
  for (int a = 239; a > 0; a -= 16) expected.push_back(a);
  expected.push_back(0);
  expected.push_back(16);
  expected.push_back(32);
  // Fatal, so a wrong number of ticks is reported as such before the values are compared.
  ASSERT_EQ(expected.size(), seen.size());
  EXPECT_EQ(seen, expected);

  // What shows: the pulsing row is gone at alpha 0 and whole at 255, the others stay.
  while (Scores()->PulseAlpha() != 0) App()->Tick();
  // Drawn without a tick, as another tick would move the alpha on from the value just reached.
  Redraw();
  const std::vector<std::uint16_t> hidden = NamePixels(2);
  const std::vector<std::uint16_t> otherAtZero = NamePixels(1);
  while (Scores()->PulseAlpha() != 255) App()->Tick();
  Redraw();
  EXPECT_NE(NamePixels(2), hidden) << "the row shows at full alpha";
  EXPECT_EQ(NamePixels(1), otherAtZero) << "another row does not pulse";
  // Comes last because it overwrites the back buffer the earlier pixels were read from.
  DrawPictureAlone(kBackground);
  EXPECT_EQ(NamePixels(2), hidden) << "at alpha 0 nothing of the row is drawn";

  Click(CHighScoreScreen::kToggleId);
  EXPECT_EQ(Scores()->ShownTable(), CHighScoreScreen::kTableQuest);
  // The button names the table it would switch to, not the one shown.
  EXPECT_STREQ(Scores()->ToggleButton()->Caption().Text(), "Action");
  // The switch clears the rank itself, which is why coming back to the Action table does not start
  // the pulse again.
  EXPECT_EQ(App()->Run().rank, 0);
  Click(CHighScoreScreen::kToggleId);
  EXPECT_EQ(Scores()->ShownTable(), CHighScoreScreen::kTableAction);
  EXPECT_STREQ(Scores()->ToggleButton()->Caption().Text(), "Quest");
  // Longer than the 32 ticks of a pulse, so one that was still running could not go unnoticed.
  for (int tick = 0; tick < 40; ++tick) {
    App()->Tick();
    for (int row = 0; row < CHighScoreScreen::kRows; ++row) {
      ASSERT_EQ(Scores()->RowAlpha(row), 255) << "toggled back, row " << row + 1 << " no longer pulses";
    }
  }
}

TEST_F(HighScoreScreenTest, YesResetsOnlyTheShownTableNoKeepsIt) {
  // Both tables get their own name and scores, so a reset of the wrong one would show.
  Fill(Options().questScores_, "Quester", 900);
  Fill(Options().actionScores_, "Actor", 700);
  App()->Run().rank = 2;
  ASSERT_NE(Open<CHighScoreScreen>(kAppCmdHighScores, kSlotHighScores, 1), nullptr);
  Ticks(kFadeTicks);

  Click(CHighScoreScreen::kResetId);
  ASSERT_NE(Scores()->Question(), nullptr);
  Press(Scores()->Question()->FindChildById(CHighScoreScreen::kNoId));
  EXPECT_EQ(Scores()->Question(), nullptr);
  EXPECT_EQ(Options().actionScores_[0].score, 700) << "no keeps the table";
  // With the question gone, the focus has to land on a button of the screen itself.
  EXPECT_EQ(Scores()->GetFocus(), Scores()->MenuButton());

  Click(CHighScoreScreen::kResetId);
  ASSERT_NE(Scores()->Question(), nullptr);
  Press(Scores()->Question()->FindChildById(CHighScoreScreen::kYesId));
  EXPECT_EQ(Scores()->Question(), nullptr);
  EXPECT_EQ(Scores()->GetFocus(), Scores()->MenuButton());
  EXPECT_EQ(App()->Run().rank, 0) << "no row pulses after a reset";
  // The expected entries come from a second options object put through the same reset, so the
  // default table is not repeated here. It is separate from the game's options and does not
  // disturb them.
  CGameOptions defaults;
  defaults.ResetHighScores(true);
  for (int i = 0; i < CGameOptions::kHighScoreCount; ++i) {
    EXPECT_EQ(Options().actionScores_[i].score, defaults.actionScores_[i].score) << "Action row " << i + 1;
    EXPECT_STREQ(Options().actionScores_[i].name, defaults.actionScores_[i].name) << "Action row " << i + 1;
    EXPECT_STREQ(Scores()->Name(i).Text(), defaults.actionScores_[i].name) << "the rows show the reset table";
    EXPECT_EQ(Options().questScores_[i].score, 900 - i) << "the Quest table is left alone, row " << i + 1;
    EXPECT_STREQ(Options().questScores_[i].name, "Quester");
  }
  // The rows on screen must be refreshed as well as the stored table; this is the best default
  // Action score as text.
  EXPECT_STREQ(Scores()->Score(0).Text(), "100000");
}

TEST_F(HighScoreScreenTest, WhileTheQuestionIsOpenNeitherRowsNorButtonsShow) {
  ASSERT_NE(Open<CHighScoreScreen>(kAppCmdHighScores, kSlotHighScores, 0), nullptr);
  Ticks(kFadeTicks);
  Frame();
  // Taken while the buttons and rows are visible, to be set against the same places once the
  // question is open.
  const std::vector<std::uint16_t> resetShown = WidgetPixels(*Scores()->ResetButton());
  const std::vector<std::uint16_t> rowShown = NamePixels(0);
  Click(CHighScoreScreen::kResetId);
  ASSERT_NE(Scores()->Question(), nullptr);
  Frame();
  // These have to be read before the background is drawn alone, which replaces the whole picture.
  const std::vector<std::uint16_t> resetAsked = WidgetPixels(*Scores()->ResetButton());
  const std::vector<std::uint16_t> toggleAsked = WidgetPixels(*Scores()->ToggleButton());
  const std::vector<std::uint16_t> menuAsked = WidgetPixels(*Scores()->MenuButton());
  const std::vector<std::uint16_t> rowAsked = NamePixels(0);
  const std::vector<std::uint16_t> scoreAsked = ScorePixels(0);
  DrawPictureAlone(kBackground);
  // Shows that the button and the row were really visible before. Without it, the equalities below
  // would also hold for a screen that never drew them.
  EXPECT_NE(resetShown, resetAsked);
  EXPECT_NE(rowShown, rowAsked);
  EXPECT_EQ(resetAsked, WidgetPixels(*Scores()->ResetButton())) << "the reset button is not drawn";
  EXPECT_EQ(toggleAsked, WidgetPixels(*Scores()->ToggleButton())) << "the toggle is not drawn";
  EXPECT_EQ(menuAsked, WidgetPixels(*Scores()->MenuButton())) << "the menu button is not drawn";
  EXPECT_EQ(rowAsked, NamePixels(0)) << "the first row is not drawn";
  EXPECT_EQ(scoreAsked, ScorePixels(0)) << "the last score is not drawn";

  // A tap where the hidden menu button sits does not leave the screen.
  const WidgetRect menu = Scores()->MenuButton()->GetRect();
  // Down and up at the button's centre make a complete tap, so only the open question can be what
  // keeps the screen from leaving.
  App()->OnPointer(menu.x + menu.width / 2, menu.y + menu.height / 2, kPointerDown);
  App()->OnPointer(menu.x + menu.width / 2, menu.y + menu.height / 2, kPointerUp);
  EXPECT_EQ(Scores()->GetPendingCommand(), 0);
  EXPECT_NE(Scores()->Question(), nullptr);
}

TEST_F(HighScoreScreenTest, AnEmptyNameLeavesItsPlaceBlankAndItsScoreShows) {
  // Cleared before the screen is opened, so the row is built from the empty name.
  std::memset(Options().questScores_[4].name, 0, sizeof Options().questScores_[4].name);
  ASSERT_NE(Open<CHighScoreScreen>(kAppCmdHighScores, kSlotHighScores, 0), nullptr);
  Ticks(kFadeTicks);
  EXPECT_EQ(Scores()->Name(4).Length(), 0);
  EXPECT_STREQ(Scores()->Score(4).Text(), "50000");
  Frame();
  const std::vector<std::uint16_t> score = ScorePixels(4);
  const int column = App()->Layout().Int(209);
  // NamePixels would give an empty rectangle for an empty name. A fixed strip is read instead,
  // from 20 pixels left of the name column to 19 right of it.
  const std::vector<std::uint16_t> name = Pixels(column - 20, Scores()->RowY(4), 40, App()->SmallFont()->LineHeight());
  DrawPictureAlone(kBackground);
  EXPECT_NE(score, ScorePixels(4)) << "the score is drawn";
  EXPECT_EQ(name, Pixels(column - 20, Scores()->RowY(4), 40, App()->SmallFont()->LineHeight()))
      << "nothing where the name would be";
}

TEST_F(HighScoreScreenTest, TheMenuButtonFadesOutToTheMainMenu) {
  ASSERT_NE(Open<CHighScoreScreen>(kAppCmdHighScores, kSlotHighScores, 0), nullptr);
  // The screen is only just open, so the fade-in still holds off this click; the same button works
  // after the wait.
  Click(CHighScoreScreen::kMenuId);
  EXPECT_EQ(Scores()->GetPendingCommand(), 0) << "not while it fades in";
  Ticks(kFadeTicks);
  Press(Scores()->MenuButton());
  EXPECT_EQ(Scores()->GetPendingCommand(), kAppCmdMainMenu);
  // Stops one tick short of the end, where the screen still exists and its fade can be read.
  Ticks(kFadeTicks - 1);
  ASSERT_NE(Scores(), nullptr);
  EXPECT_EQ(Scores()->Fade().FadeOut(), 241);
  // Set right before the last tick, so the 0 found afterwards can only come from the screen being
  // left.
  App()->Run().rank = 4;
  App()->Tick();
  EXPECT_EQ(App()->Screen(kSlotHighScores), nullptr);
  EXPECT_NE(App()->Screen(kSlotMainMenu), nullptr);
  EXPECT_EQ(App()->Run().rank, 0) << "leaving forgets the new entry";
}

TEST_F(HighScoreScreenTest, OnTheSmallDisplayTheQuestionTakesTheTitlesLine) {
  // SetUp has already started the game on the larger panel.
  Stop();
  ASSERT_TRUE(Start(176, 220));
  ASSERT_NE(Open<CHighScoreScreen>(kAppCmdHighScores, kSlotHighScores, 0), nullptr);
  Ticks(kFadeTicks);
  Click(CHighScoreScreen::kResetId);
  ASSERT_NE(Scores()->Question(), nullptr);
  Redraw();
  const std::vector<std::uint16_t> shown = Pixels(0, 0, Back().Width(), Back().Height());
  // The background and the question, nothing else: the question's text sits at the
  // top of the small display, where the title would be.
  DrawPictureAlone(kBackground);
  // Drawn over the bare background to rebuild the expected picture. The whole buffer is compared,
  // so a title, row or button left showing anywhere fails the test.
  Scores()->Question()->Draw();
  EXPECT_EQ(shown, Pixels(0, 0, Back().Width(), Back().Height()));
}

// Where the screen is opened from: the main menu, a lost Quest run, the last Action
// level's screen and the end of the closing story.
TEST_F(HighScoreScreenTest, EachWayInShowsItsTable) {
  struct Case {
    const char* name;
    int command;
    int p1;
    int table;
  } cases[] = {
      {"main menu", kAppCmdHighScores, 0, CHighScoreScreen::kTableQuest},
      {"Action game over", kAppCmdHighScores, 1, CHighScoreScreen::kTableAction},
      {"the closing scene's end", kAppCmdCutsceneEnd, 14, CHighScoreScreen::kTableQuest},
  };
  for (const Case& c : cases) {
    // Each command is sent while the screen of the case before is still open, and the table must
    // follow the new command.
    CHighScoreScreen* scores = Open<CHighScoreScreen>(c.command, kSlotHighScores, c.p1);
    ASSERT_NE(scores, nullptr) << c.name;
    EXPECT_EQ(scores->ShownTable(), c.table) << c.name;
    EXPECT_STREQ(scores->ToggleButton()->Caption().Text(), c.table == 0 ? "Action" : "Quest") << c.name;
  }
}

}  // namespace
