// What a player sees of the Quest board's HUD, probed pixel by pixel on boards built
// from text: the power-up panel with its glow, zoom, name banner, level and upgrade
// texts; the colours in play counting up and baked into the background; the hidden
// picture's flash and pulse; the idle bounces; and the end banner. Every sprite sheet
// the board draws from is a set of solid frames in a colour of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/frame_strip.h"
#include "engine/platform/heap.h"
#include "game_screen_fixture.h"

namespace {

using Rows = std::vector<std::string>;

const Rows kQuietStones = {"121212", "212121", "121212"};
const Rows kQuietCells = {"......", "......", "....cc"};

struct FrameSpec {
  int w, h;
  Rgb colour;
};

constexpr Rgb kIconColour = {0, 200, 200};
constexpr Rgb kOtherIconColour = {40, 40, 40};
constexpr Rgb kNameColour = {200, 0, 200};
constexpr Rgb kLevelColours[3] = {{200, 100, 0}, {0, 100, 200}, {100, 200, 0}};
constexpr Rgb kBoostColours[2] = {{248, 248, 0}, {0, 248, 0}};
constexpr int kIconSide = 8;
constexpr int kGlowSide = 12;  // frame k is 4 k pixels wider and taller
constexpr int kLevelW = 14, kLevelH = 5;
constexpr int kBoostW = 18, kBoostH = 5;
constexpr int kNameW = 30, kNameH = 6;

class QuestHudTest : public GameScreenFixture {
 protected:
  // Replaces a shared set by solid, opaque frames; the application frees them with its
  // other sets.
  void PutFrames(int set, const std::vector<FrameSpec>& frames) {
    SharedImageSet* images = app->SharedImages(set);
    ASSERT_NE(images, nullptr);
    FreeSharedImageSet(*images);
    images->frames = static_cast<CSurface**>(EngineAlloc(sizeof(CSurface*) * frames.size()));
    ASSERT_NE(images->frames, nullptr);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      images->frames[i] = SolidSurface(app.get(), frames[i].w, frames[i].h, frames[i].colour, true);
      ASSERT_NE(images->frames[i], nullptr);
    }
    images->frameCount = static_cast<std::uint32_t>(frames.size());
    images->referenceCount = 1;
  }

  void PutPowerUpSheets() {
    std::vector<FrameSpec> icons(11, FrameSpec{kIconSide, kIconSide, kOtherIconColour});
    icons[3].colour = kIconColour;  // Flashbomb
    PutFrames(CGameScreen::kSetPowerUpIcons, icons);
    std::vector<FrameSpec> glow;
    for (int k = 0; k < 6; ++k) glow.push_back({kGlowSide + 4 * k, kGlowSide + 4 * k, {90, 90, 90}});
    PutFrames(CGameScreen::kSetGlow, glow);
    PutFrames(CGameScreen::kSetPowerUpLevels, {{kLevelW, kLevelH, kLevelColours[0]},
                                               {kLevelW, kLevelH, kLevelColours[1]},
                                               {kLevelW, kLevelH, kLevelColours[2]}});
    PutFrames(CGameScreen::kSetBoost, {{kBoostW, kBoostH, kBoostColours[0]}, {kBoostW, kBoostH, kBoostColours[1]}});
    std::vector<FrameSpec> names(9, FrameSpec{kNameW, kNameH, {60, 60, 60}});
    names[3].colour = kNameColour;
    PutFrames(CGameScreen::kSetPowerUpNames, names);
  }

  void UseRotator() {
    app->rotator_ = new CRotator(app.get(), 720);
    ASSERT_TRUE(app->rotator_->BuildTables());
    app->rotator_->SetEnabled(1);
  }

  // A quiet board in play with the power-up sheets in place; (px, py) is the button's
  // centre and s the layout's half size of it.
  void StartPanel(int width = 320, int height = 240) {
    MakeApp(width, height);
    UseRotator();
    Build(kQuietStones, kQuietCells);
    PlayFromStart();
    PutPowerUpSheets();
    px = board->powerUpX_;
    py = board->powerUpY_;
    s = app->Layout().Int(137);
    board->glowFrame_ = 0;
  }

  // Only the HUD's steps, as a play tick runs them, so the board itself stands still.
  void HudTicks(int n) {
    for (int t = 0; t < n; ++t) board->AnimateHud();
  }

  bool Is(int x, int y, Rgb colour) const { return Pixel(x, y) == Packed(colour); }
  // The pixel's brightness, the three channels of 565 added on one scale.
  int Brightness(int x, int y) const {
    const std::uint16_t p = Pixel(x, y);
    return (p >> 11) * 2 + ((p >> 5) & 63) + (p & 31) * 2;
  }
  // Whether every pixel of the rectangle has the colour.
  bool Filled(int x, int y, int w, int h, Rgb colour) const {
    for (int yy = y; yy < y + h; ++yy) {
      for (int xx = x; xx < x + w; ++xx) {
        if (!Is(xx, yy, colour)) return false;
      }
    }
    return true;
  }
  int Width() const { return app->backBuffer_->Width(); }
  int Height() const { return app->backBuffer_->Height(); }

  int px = 0;
  int py = 0;
  int s = 0;
};

struct Kind {
  const char* name;
  int width, height;
  bool small;
};
constexpr Kind kKinds[] = {{"kind 2", 320, 240, false}, {"kind 4", 640, 480, false}, {"kind 6", 176, 220, true}};

// ---------------------------------------------------------------- the power-up panel

TEST_F(QuestHudTest, AwardedPowerUpZoomsInThenItsNameAndLevelFadeInBesideItsGlow) {
  for (const Kind& kind : kKinds) {
    StartPanel(kind.width, kind.height);
    // The rotator leaves out the last columns of what it draws: the probes go left.
    ASSERT_GE(px - 22, 0) << kind.name;

    board->heldPowerUp_ = kPowerUpFlashbomb;
    board->powerUpLevel_ = 0;
    board->ShowPowerUpBanner();
    board->Draw();
    EXPECT_TRUE(Is(px, py, kIconColour)) << kind.name;
    EXPECT_TRUE(Is(px - 16, py, kIconColour)) << kind.name << ": drawn five times its size";
    EXPECT_FALSE(Is(px - 22, py, kIconColour)) << kind.name;

    // 0.2 a tick: three times its size after ten ticks, its own size after twenty-one.
    HudTicks(10);
    board->Draw();
    EXPECT_TRUE(Is(px - 10, py, kIconColour)) << kind.name;
    EXPECT_FALSE(Is(px - 14, py, kIconColour)) << kind.name;
    HudTicks(11);
    board->Draw();
    EXPECT_TRUE(Filled(px - kIconSide / 2, py - kIconSide / 2, kIconSide, kIconSide, kIconColour)) << kind.name;
    EXPECT_FALSE(Is(px - (kIconSide / 2 + 1), py, kIconColour)) << kind.name;
    // The glow shows around the icon in full white once the banner is in.
    EXPECT_TRUE(Is(px - (kIconSide / 2 + 1), py, {255, 255, 255})) << kind.name;

    // The level text under the button, centred on it (at the left edge on kind 6).
    const int levelX = kind.small ? 0 : px - kLevelW / 2;
    EXPECT_TRUE(Filled(levelX, py + s, kLevelW, kLevelH, kLevelColours[0])) << kind.name;
    // The name above it, its right end at the layout's reach or the picture's edge.
    int nameX = px + app->Layout().Int(138) - kNameW;
    if (nameX + kNameW > Width()) nameX = Width() - kNameW;
    if (kind.small) nameX = 0;
    const int nameY = py - kNameH - s;
    EXPECT_TRUE(Filled(nameX, nameY, kNameW, kNameH, kNameColour)) << kind.name;
    EXPECT_GE(nameX, 0) << kind.name;
    EXPECT_LE(nameX + kNameW, Width()) << kind.name;
    if (nameX > 0) {
      EXPECT_FALSE(Is(nameX - 1, nameY + 1, kNameColour)) << kind.name;
    }
    EXPECT_FALSE(Is(nameX + 1, nameY - 1, kNameColour)) << kind.name;
    EXPECT_FALSE(Is(nameX + 1, nameY + kNameH, kNameColour)) << kind.name;
  }
}

TEST_F(QuestHudTest, NameAndLevelAreInvisibleAtTheAwardAndInAfterSixteenTicks) {
  StartPanel();
  board->Draw();
  const std::uint16_t bare = Pixel(px, py + s + 1);
  board->heldPowerUp_ = kPowerUpFlashbomb;
  board->ShowPowerUpBanner();
  board->iconZoom_ = 256;  // the zoomed icon would cover the probe
  const int nameX = board->bannerX_ + 1;
  const int nameY = board->bannerY_ + 1;
  board->Draw();
  EXPECT_EQ(Pixel(px, py + s + 1), bare) << "the level text comes in with the banner";
  EXPECT_FALSE(Is(nameX, nameY, kNameColour));
  HudTicks(8);
  board->Draw();
  EXPECT_NE(Pixel(px, py + s + 1), bare) << "half way in";
  EXPECT_FALSE(Is(px, py + s + 1, kLevelColours[0])) << "half way in";
  EXPECT_FALSE(Is(nameX, nameY, kNameColour)) << "half way in";
  HudTicks(8);
  board->Draw();
  EXPECT_TRUE(Is(px, py + s + 1, kLevelColours[0]));
  EXPECT_TRUE(Is(nameX, nameY, kNameColour));
}

TEST_F(QuestHudTest, EachPowerUpShowsItsOwnIcon) {
  Build(kQuietStones, kQuietCells);
  PlayFromStart();
  const struct {
    int kind;
    int frame;
  } cases[] = {{kPowerUpRow, 1}, {kPowerUpColumn, 2}, {kPowerUpColorPick, 10},
               {kPowerUpFlashbomb, 3}, {kPowerUpPaint, 4}, {kPowerUpMixer, 0}};
  for (const auto& c : cases) {
    std::vector<FrameSpec> icons(11, FrameSpec{kIconSide, kIconSide, kOtherIconColour});
    icons[c.frame].colour = kIconColour;
    PutFrames(CGameScreen::kSetPowerUpIcons, icons);
    board->heldPowerUp_ = static_cast<std::int8_t>(c.kind);
    board->iconZoom_ = 256;
    board->Draw();
    EXPECT_TRUE(Is(board->powerUpX_, board->powerUpY_, kIconColour)) << "kind " << c.kind;
  }
}

TEST_F(QuestHudTest, UpgradeTextRisesAndFadesWhileTheNewLevelTextComesIn) {
  for (const Kind& kind : kKinds) {
    StartPanel(kind.width, kind.height);
    board->heldPowerUp_ = kPowerUpFlashbomb;
    board->powerUpLevel_ = 0;
    board->ShowPowerUpBanner();
    HudTicks(21);
    board->powerUpLevel_ = 1;
    board->ShowUpgradeBanner();
    board->iconZoom_ = 256;  // the icon's zoom is the award's test
    board->Draw();
    int upgradeX = kind.small ? 0 : px - kBoostW / 2;
    if (upgradeX + kBoostW > Width()) upgradeX = Width() - kBoostW;
    EXPECT_TRUE(Filled(upgradeX, py, kBoostW, kBoostH, kBoostColours[0])) << kind.name;
    // Level 1 sits at the right edge (the left on kind 6) and is hidden until the
    // upgrade text has gone.
    const int levelX = kind.small ? 0 : Width() - kLevelW;
    EXPECT_FALSE(Is(levelX + 1, py + s + 1, kLevelColours[1])) << kind.name;
    EXPECT_FALSE(Is(levelX + 1, py + s + 1, kLevelColours[0])) << kind.name;

    HudTicks(8);
    const int risenY = board->upgradeY_ >> 8;
    EXPECT_LT(risenY, py) << kind.name << ": the text rises";
    const std::int16_t alpha = board->upgradeAlpha_;
    board->upgradeAlpha_ = 0;
    board->Draw();
    const std::uint16_t without = Pixel(upgradeX + 1, risenY + 1);
    board->upgradeAlpha_ = alpha;
    board->Draw();
    EXPECT_FALSE(Is(upgradeX + 1, risenY + 1, kBoostColours[0])) << kind.name << ": and fades";
    EXPECT_NE(Pixel(upgradeX + 1, risenY + 1), without) << kind.name << ": but still shows";

    HudTicks(24);
    EXPECT_EQ(board->upgradeAlpha_, 0) << kind.name;
    board->Draw();
    EXPECT_TRUE(Filled(levelX, py + s, kLevelW, kLevelH, kLevelColours[1])) << kind.name;
    EXPECT_FALSE(Is(upgradeX + 1, risenY + 1, kBoostColours[0])) << kind.name;

    // The second upgrade shows the other text.
    board->powerUpLevel_ = 2;
    board->ShowUpgradeBanner();
    board->Draw();
    EXPECT_TRUE(Is(upgradeX + 1, py + 1, kBoostColours[1])) << kind.name;
    DropScreen();
  }
}

TEST_F(QuestHudTest, UsedPowerUpLeavesAGlowThatFadesFasterThanTheBanner) {
  StartPanel();
  board->Draw();
  const int bareGlow = Brightness(px + kIconSide / 2 + 1, py);
  board->heldPowerUp_ = kPowerUpFlashbomb;
  board->ShowPowerUpBanner();
  HudTicks(24);  // a whole number of glow turns: frame 0 again
  ASSERT_EQ(board->glowFrame_, 0);
  board->bannerAlpha_ = 128;
  board->Draw();
  const int heldGlow = Brightness(px + kIconSide / 2 + 1, py);
  EXPECT_TRUE(Is(px, py, kIconColour));

  // Used: the icon goes at once, the glow dims with the square of the banner alpha.
  board->heldPowerUp_ = kPowerUpNone;
  board->Draw();
  const int fadingGlow = Brightness(px + kIconSide / 2 + 1, py);
  EXPECT_FALSE(Is(px, py, kIconColour));
  EXPECT_GT(heldGlow, fadingGlow);
  EXPECT_GT(fadingGlow, bareGlow);
  HudTicks(8);
  EXPECT_EQ(board->bannerAlpha_, 0);
  board->Draw();
  EXPECT_EQ(Brightness(px + kIconSide / 2 + 1, py), bareGlow) << "gone with the banner";
}

TEST_F(QuestHudTest, GlowTurnsThroughItsSixFramesHalfAFrameATick) {
  StartPanel();
  board->heldPowerUp_ = kPowerUpFlashbomb;
  board->ShowPowerUpBanner();
  HudTicks(24);
  ASSERT_EQ(board->bannerAlpha_, 255);
  ASSERT_EQ(board->iconZoom_, 256);
  // Frame k reaches 6 + 2 k pixels left of the centre: probe just inside each frame's edge.
  for (int t = 0; t < 14; ++t) {
    const int frame = (t / 2) % 6;
    const int reach = kGlowSide / 2 + 2 * frame;
    board->Draw();
    EXPECT_TRUE(Is(px - reach, py, {255, 255, 255})) << "tick " << t;
    EXPECT_FALSE(Is(px - reach - 1, py, {255, 255, 255})) << "tick " << t;
    HudTicks(1);
  }
}

// ---------------------------------------------------------------- the colours in play

TEST_F(QuestHudTest, ColoursInPlayCountUpOneByOneThenTheOnesThatCrackNothingChangeAndAreBaked) {
  // Colours 0, 1 and 2 in play; colour 1 cracks nothing.
  LevelParams params;
  params.stones = "1 1 1 0 1 1 0 1 0 1";
  Build({"131313", "313131", "131313"}, kQuietCells, params);
  // Frame c of the sheet is plain colour code c, c + 8 its look when it cracks nothing.
  std::vector<FrameSpec> frames;
  for (int f = 0; f < 16; ++f) frames.push_back({6, 6, {f * 15, 100, 200 - f * 10}});
  PutFrames(CGameScreen::kSetStonesAvailable, frames);
  auto frameColour = [&](int f) { return frames[f].colour; };
  const int codes[3] = {WorldStoneColour(1, 0), WorldStoneColour(1, 1), WorldStoneColour(1, 2)};
  while (board->gameState_ == kGameStateFadeIn) board->Tick();
  ASSERT_EQ(board->availableCounter_, 0);
  sounds->played.clear();

  auto placeX = [&](int k) { return board->stonePlaceX_[k] - board->cellWidth_ / 2; };
  const int y = board->stonesY_ - board->cellHeight_ / 2;
  auto shownAt = [&](int k, int frame) { return Filled(placeX(k), y, 6, 6, frameColour(frame)); };
  struct Step {
    int ticks;  // from the first play tick: the counter grows 20 a tick
    int shown;
    bool changed;  // the colour that cracks nothing shows its other look
  } steps[] = {{12, 0, false}, {13, 1, false}, {26, 2, false}, {39, 3, false}, {52, 4, true}};
  int done = 0;
  for (const Step& step : steps) {
    for (; done < step.ticks; ++done) board->Tick();
    board->Draw();
    const std::string at = "after " + std::to_string(step.ticks) + " ticks";
    EXPECT_EQ(board->availableCounter_ >> 8, step.shown) << at;
    for (int k = 0; k < 3; ++k) {
      const int frame = k == 1 && step.changed ? codes[k] + 8 : codes[k];
      EXPECT_EQ(shownAt(k, frame), k < step.shown) << at << ", place " << k;
    }
    // Each stone casts a black shadow one pixel right and below.
    if (step.shown >= 1) {
      EXPECT_TRUE(Is(placeX(0) + 6, y + 6, {0, 0, 0})) << at;
    }
  }
  EXPECT_EQ(std::count(sounds->played.begin(), sounds->played.end(), kSoundMatchingAppear), 4)
      << "one sound for each step of the count";

  // Done: the display becomes part of the stage background and is drawn no more.
  board->Tick();
  EXPECT_EQ(board->availableCounter_, 10 * 256);
  board->Draw();
  EXPECT_EQ(board->availableBaked_, 1);
  for (int k = 0; k < 3; ++k) {
    const int frame = k == 1 ? codes[k] + 8 : codes[k];
    EXPECT_TRUE(shownAt(k, frame)) << "baked, place " << k;
  }
  // The sheet is no longer read: what shows comes from the background.
  PutFrames(CGameScreen::kSetStonesAvailable, std::vector<FrameSpec>(16, FrameSpec{6, 6, {255, 255, 255}}));
  board->Draw();
  EXPECT_TRUE(shownAt(0, codes[0]));
  EXPECT_TRUE(shownAt(1, codes[1] + 8));
}

// ---------------------------------------------------------------- the picture

TEST_F(QuestHudTest, UncoveringAGoalCellFlashesThePictureThenItPulses) {
  // Two goal cells: uncovering the first does not win the stage.
  Build({"1112121", "2121212", "1212121"}, {"a......", ".......", "......c"});
  PlayFromStart();
  delete board->quorlPicture_;
  board->quorlPicture_ = SolidSurface(app.get(), 7 * board->cellWidth_, 3 * board->cellHeight_, {96, 96, 96}, true);
  const int x = CellX(0);
  const int y = CellY(0);
  Tap(0, 0);
  int ticks = 0;
  while (board->pictureFlash_ < -255 && ticks < 50) {
    board->Tick();
    ++ticks;
  }
  ASSERT_EQ(board->Cell(0, 0).layers, 0);
  ASSERT_EQ(board->gameState_, kGameStatePlay);
  EXPECT_TRUE(Played(kSoundPickEffect));

  // The flash adds the picture to itself, dimmer each tick, while the pulse rests.
  const std::int32_t flash = board->pictureFlash_;
  board->pictureFlash_ = -256;
  board->Draw();
  const int plain = Brightness(x, y);
  EXPECT_TRUE(Is(x, y, {96, 96, 96})) << "the pulse rests while the picture flashes";
  board->pictureFlash_ = flash;
  board->Draw();
  int last = Brightness(x, y);
  EXPECT_GT(last, plain) << "the flash adds to the picture";
  int flashTicks = 1;  // the tick that uncovered the cell
  while (board->pictureFlash_ >= -255 && flashTicks < 100) {
    board->Tick();
    board->Draw();
    EXPECT_LE(Brightness(x, y), last) << "flash tick " << flashTicks;
    last = Brightness(x, y);
    ++flashTicks;
  }
  EXPECT_EQ(flashTicks, 32);
  EXPECT_TRUE(Is(x, y, {96, 96, 96})) << "the flash is over, the picture at full strength";

  // Then the picture dims toward the space behind it and comes back, 4 of 255 a tick.
  const int full = 96 >> 3;
  std::vector<int> red;
  for (int t = 0; t < 60; ++t) {
    board->Tick();
    board->Draw();
    red.push_back(Pixel(x, y) >> 11);
  }
  // 565 red has few steps: the faintest level holds for some ticks around pulse -104.
  const int faintest = *std::min_element(red.begin(), red.end());
  EXPECT_LT(faintest, full) << "it dims";
  EXPECT_EQ(*std::min_element(red.begin() + 23, red.begin() + 29), faintest) << "after 26 ticks";
  const int lowest = static_cast<int>(std::find(red.begin(), red.end(), faintest) - red.begin());
  for (int t = 1; t <= lowest; ++t) EXPECT_LE(red[t], red[t - 1]) << t;
  int back = lowest + 1;
  while (back < 60 && red[back] != full) {
    EXPECT_GE(red[back], red[back - 1]) << back;
    ++back;
  }
  EXPECT_GE(back, 46) << "as slowly back";
  EXPECT_LE(back, 56) << "to full strength";
  for (int v : red) EXPECT_LE(v, full) << "never brighter than the picture";
}

// ---------------------------------------------------------------- idle bounces

TEST_F(QuestHudTest, TheWaveBouncesOneDiagonalAtATimeFromTheTopLeftAndComesBack) {
  // One group in the bottom row, so the board has a move.
  Build({"121212121212121", "212121212121212", "121212121212121", "111121212121212"},
        {"...............", "...............", "...............", "..............c"});
  PlayFromStart();
  // No random bounces: each entry of the table names no stone.
  std::fill(std::begin(board->bounceTable_), std::end(board->bounceTable_), 255);
  // The ticks at which each stone starts the wave's bounce.
  std::vector<std::vector<int>> starts(kBoardColumns * 4);
  const int ticks = 900;
  for (int t = 0; t < ticks; ++t) {
    board->Tick();
    ASSERT_EQ(board->gameState_, kGameStatePlay) << t;
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < kBoardColumns; ++column) {
        auto* stone = static_cast<CStone*>(board->StoneAtCell(column, row));
        ASSERT_NE(stone, nullptr);
        if (stone->BounceKind() == 3 && stone->BounceTime() == 0) starts[row * kBoardColumns + column].push_back(t);
      }
    }
  }
  // A pass starts when the wave comes back to the top-left stone (the stage's first
  // pass, from the start, leaves it out). Every stone of the board is reached; the
  // stones of one diagonal start together, each diagonal a few ticks after the one
  // above and left of it.
  const double periodTicks = board->wavePeriod_ * 256.0 / board->waveStep_;
  ASSERT_GE(starts[0].size(), 2u);
  for (std::size_t pass = 0; pass < starts[0].size(); ++pass) {
    const int begun = starts[0][pass];
    if (begun + 60 > ticks) break;  // this pass ends after the test
    std::vector<int> diagonal(kBoardColumns + 3, -1);
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < kBoardColumns; ++column) {
        const std::vector<int>& mine = starts[row * kBoardColumns + column];
        const auto at = std::lower_bound(mine.begin(), mine.end(), begun);
        ASSERT_NE(at, mine.end()) << "pass " << pass << ", column " << column << " row " << row;
        int& first = diagonal[column + row];
        if (first == -1) first = *at;
        EXPECT_EQ(*at, first) << "pass " << pass << ", column " << column << " row " << row;
      }
    }
    for (std::size_t d = 1; d < diagonal.size(); ++d) {
      EXPECT_GT(diagonal[d], diagonal[d - 1]) << "pass " << pass << ", diagonal " << d;
      EXPECT_LE(diagonal[d] - diagonal[d - 1], 4) << "pass " << pass << ", diagonal " << d;
    }
    if (pass > 0) {
      EXPECT_NEAR(begun - starts[0][pass - 1], periodTicks, 2.0) << "pass " << pass;
    }
  }
}

TEST_F(QuestHudTest, RandomBouncesTakeFourTableEntriesEveryThirtyThreeTicks) {
  Build(kQuietStones, kQuietCells);
  PlayFromStart();
  // Entries name stones of the list; 255 and numbers past the list name none.
  std::fill(std::begin(board->bounceTable_), std::end(board->bounceTable_), 255);
  const int count = board->Stones().Count();
  const std::uint8_t entries[] = {4, 9, 255, static_cast<std::uint8_t>(count), 2, 255, 255, 255};
  std::copy(std::begin(entries), std::end(entries), board->bounceTable_);
  board->bounceIndex_ = 0;
  board->bounceTick_ = 0;
  board->wavePosition_ = board->wavePeriod_ * 256 - 1;  // the wave waits at its far end
  board->waveStep_ = 0;
  std::vector<std::pair<int, int>> started;  // tick, list index
  for (int t = 1; t <= 99; ++t) {
    board->Tick();
    for (int i = 0; i < count; ++i) {
      auto* stone = static_cast<CStone*>(board->Stones().At(i));
      if (stone->BounceKind() == 1 && stone->BounceTime() == 0) started.emplace_back(t, i);
    }
  }
  const std::vector<std::pair<int, int>> expected = {{33, 4}, {33, 9}, {66, 2}};
  EXPECT_EQ(started, expected);
}

TEST_F(QuestHudTest, TheHintGroupBouncesEveryElevenSeconds) {
  // One group of three in the top row; nothing else touches.
  Build({"111232", "232323", "323232"}, kQuietCells);
  PlayFromStart();
  board->hintTick_ = 0;
  std::vector<int> hintStarts;
  for (int t = 1; t <= 700; ++t) {
    board->Tick();
    int hinting = 0;
    for (int column = 0; column < 6; ++column) {
      for (int row = 0; row < 3; ++row) {
        auto* stone = static_cast<CStone*>(board->StoneAtCell(column, row));
        if (stone != nullptr && stone->BounceKind() == 2 && stone->BounceTime() == 0) {
          ++hinting;
          EXPECT_EQ(row, 0) << "tick " << t << ": only the group bounces";
          EXPECT_LT(column, 3) << "tick " << t;
        }
      }
    }
    if (hinting > 0) {
      EXPECT_EQ(hinting, 3) << "tick " << t << ": the whole group at once";
      hintStarts.push_back(t);
    }
  }
  EXPECT_EQ(hintStarts, (std::vector<int>{330, 660}));
}

// ---------------------------------------------------------------- the end banner

TEST_F(QuestHudTest, EndBannerStandsInTheMiddleWithAFaintCopyDriftingUp) {
  struct Case {
    const char* name;
    int lives;
    bool win;
    int banner;
  } cases[] = {{"stage won", 3, true, 0}, {"life lost", 3, false, 1}, {"game over", 0, false, 2}};
  const FrameSpec bigTexts[] = {{60, 8, {250, 0, 0}}, {70, 9, {0, 250, 0}}, {80, 10, {0, 0, 250}}};
  for (const Kind& kind : kKinds) {
    for (const Case& c : cases) {
      const std::string where = std::string(kind.name) + ", " + c.name;
      MakeApp(kind.width, kind.height);
      app->run_.lives = c.lives;
      LevelParams params;
      params.time = c.win ? 60 : 1;
      if (c.win) {
        Build({"111", "232"}, {"a..", "..."}, params);
      } else {
        Build(kQuietStones, kQuietCells, params);
      }
      PlayFromStart();
      PutFrames(CGameScreen::kSetBigTexts, {bigTexts[0], bigTexts[1], bigTexts[2]});
      if (c.win) Tap(0, 0);
      for (int t = 0; t < 200 && board->gameState_ == kGameStatePlay; ++t) board->Tick();
      ASSERT_EQ(board->gameState_, c.win ? kGameStateWon : kGameStateEnded) << where;
      ASSERT_EQ(board->endBanner_, c.banner) << where;
      board->Draw();
      // Nothing before the panel starts to fade in.
      const FrameSpec& f = bigTexts[c.banner];
      const int x = (Width() - f.w) / 2;
      const int y = (Height() - f.h) / 2;
      EXPECT_FALSE(Is(x + 1, y + 1, f.colour)) << where;
      for (int t = 0; t < 16; ++t) board->Tick();
      ASSERT_EQ(board->endPanelAlpha_, 255 * 256) << where;
      board->Draw();
      EXPECT_TRUE(Filled(x, y, f.w, f.h, f.colour)) << where;
      EXPECT_FALSE(Is(x - 1, y + 1, f.colour)) << where;
      EXPECT_FALSE(Is(x + f.w, y + 1, f.colour)) << where;
      EXPECT_FALSE(Is(x + 1, y + f.h, f.colour)) << where;
      // The faint copy drifts up; it tints what it covers without hiding it.
      for (int t = 0; t < 40; ++t) board->Tick();
      board->Draw();
      const int copyY = y + (board->endPanelDrift_ >> 8);
      ASSERT_LT(copyY + f.h, y) << where << ": drifted clear of the banner";
      const int before = Pixel(x + 1, copyY + 1);
      board->endPanelAlpha_ = 0;
      board->Draw();
      EXPECT_NE(Pixel(x + 1, copyY + 1), before) << where;
      EXPECT_FALSE(Is(x + 1, copyY + 1, f.colour)) << where;
      DropScreen();
    }
  }
}

}  // namespace
