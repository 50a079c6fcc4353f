// The pattern stage in the real game: its section is given as text and read by the
// real reader, everything else (pictures, timer, fonts, saving) is the game's own.
// Tests drive Tick, OnKey and OnPointer and count ticks.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "engine/graphics/surface.h"
#include "engine/io/memory_stream.h"
#include "frontend/real_game_fixture.h"
#include "game/app/game_options.h"
#include "game/play/board_effect.h"
#include "game/play/game_screen.h"
#include "game/play/pattern_stage.h"
#include "game/play/resource_group.h"

namespace {

// Runs a whole pattern stage on section text supplied by each test and follows its states by
// counting ticks. Make opens a run, puts a CTextPatternStage in the pattern slot and initialises
// it; the helpers then send ticks, keys or pointer events to whatever stage the slot holds. A
// round passes through watch banner, demonstration, begin banner and play, and ends in the next
// melody, a try-again banner or the joining of the pieces. These lines supply the pieces for all
// the tests, which add just their melodies and time factor.
constexpr char kPieces[] = "quorlsNew = 0 1 2 3\nscaleNew = 0.5 0.5 0.5 0.5\nshape = 0 0.6\n"
                           "final_offsetsNew = 160 130 260 130 160 200 260 200\n";

// Replaces the level file and the sound output, and leaves the rest of the stage's behaviour as it
// is.
class CTextPatternStage : public CPatternStage {
 public:
  CTextPatternStage(CGameApp* app, std::string text) : CPatternStage(app), text_(std::move(text)) {}
  // Parses text_ with the same two calls that the section reader's own tests use. The board origin
  // and size come from the stage itself, so they must be set before this runs. The seek back to
  // the start is needed because writing leaves the stream at its end. The result is true even for
  // a text without the wanted section.
  bool ReadLevelFile(int world, int stage) override {
    BeginPatternSection(section_, world, stage, static_cast<DisplayKind>(app_->GetDisplayKind()), hud_.boardX,
                        hud_.boardY, boardWidth_, boardHeight_);
    CMemoryStream stream;
    stream.Allocate(static_cast<int>(text_.size()));
    stream.Write(text_.data(), static_cast<int>(text_.size()));
    stream.Seek(0, kSeekFromStart);
    ReadPatternSection(stream, section_);
    return true;
  }
  // Deletes the piece's present picture and stores the new pointer in its place, so the caller
  // must pass a different surface and must not keep the old one.
  void SetPieceImage(int i, CSurface* image) {
    delete pieceImages_[i];
    pieceImages_[i] = image;
  }
  // Sound ids in the order they were asked for. Tests clear it just before the stretch they want
  // to judge.
  std::vector<int> sounds;

 protected:
  // The sound device is the platform's: what would play is recorded.
  void PlaySound(int soundId) override { sounds.push_back(soundId); }

 private:
  std::string text_;
};

class PatternStageTest : public RealGameFixture {
 protected:
  // World map and main menu become plain widgets, so the stage can leave for them without opening
  // the real screens. The menu page hook belongs to the board screens and outlives the test, which
  // is why TearDown resets it.
  void SetUp() override {
    RealGameFixture::SetUp();
    ASSERT_TRUE(Start(640, 480));
    ScreenHooks& hooks = InstalledScreenHooks();
    auto plain = [](CGameApp& app, const ScreenArgs&) -> CWidget* { return new CWidget(&app, &app); };
    hooks.classes[kSlotWorldMap] = {plain, nullptr};
    hooks.classes[kSlotMainMenu] = {plain, nullptr};
    InstallPatternStageScreen(hooks);
    // Auto-saves belong to the current profile.
    if (App()->GameOptions()->currentProfile_ < 0) App()->GameOptions()->currentProfile_ = 0;
    // The in-game menu's page is the front end's; a bare page shows whether it is open.
    InstalledBoardScreenHooks().createMenuPage = [](CGameApp&, CWidget& board, int) -> CWidget* {
      return new CWidget(&board, nullptr);
    };
  }
  void TearDown() override {
    // The stage is deleted while the application still exists, and only if the game was started,
    // since App() is needed to reach the slot.
    if (started_) DeleteScreen(App()->screens_[kSlotPatternStage]);
    ResetBoardScreenHooks();
    RealGameFixture::TearDown();
  }

  // Starts a new quest run at the level, names the section after that level's world and stage, and
  // initialises the stage. The slot is filled before Init, so TearDown finds the stage even when
  // Init fails and null is returned. The slot's old pointer is overwritten without being deleted,
  // so a test that calls this repeatedly must call DeleteScreen in between.
  CTextPatternStage* Make(const std::string& combinations, int level = 5) {
    App()->NewRun(kRunModeQuest);
    App()->Run().level = level;
    char head[32];
    std::snprintf(head, sizeof head, "level = \"%d-%02d\"\n", App()->WorldOfLevel(level), App()->StageOfLevel(level));
    auto* stage = new CTextPatternStage(App(), std::string(head) + kPieces + combinations + "level = \"end\"\n");
    App()->screens_[kSlotPatternStage] = stage;
    stage->SetLevel(level);
    testing::internal::CaptureStderr();
    const bool ok = stage->Init();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ok) << err;
    return ok ? stage : nullptr;
  }
  CTextPatternStage* Stage() { return static_cast<CTextPatternStage*>(App()->Screen(kSlotPatternStage)); }
  // Ticks until the state is reached; the number of ticks, or -1 after too many.
  int TicksUntil(int state, int limit = 3000) {
    for (int n = 1; n <= limit; ++n) {
      Stage()->Tick();
      if (Stage()->State() == state) return n;
    }
    return -1;
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Stage()->Tick();
  }
  // Sends press and release with no tick between them, so the tick counts that follow start right
  // after the note.
  void Key(int action) {
    Stage()->OnKey(action, 1);
    Stage()->OnKey(action, 0);
  }
  // Follows the shape layout: piece 0 lies above the centre, 1 below, 2 to the left and 3 to the
  // right.
  static int KeyOf(int piece) {
    const int keys[4] = {kActionUp, kActionDown, kActionLeft, kActionRight};
    return keys[piece];
  }
  // The index is the piece that was played, not the note's place in the melody.
  std::string ScoreShown(int i) { return Stage()->ScoreEffect(i)->LineText(0); }
};

TEST_F(PatternStageTest, ABannerLastsFortySevenTicks) {
  ASSERT_NE(Make("combination1 = 0.6 0 1\n"), nullptr);
  // 255 / 24 is a little over 10, so the eleventh tick finishes the fade.
  EXPECT_EQ(TicksUntil(kPatternWatchBanner), 11) << "fade-in from 255 by 24";
  EXPECT_EQ(TicksUntil(kPatternDemonstration), 47);
  EXPECT_EQ(TicksUntil(kPatternBeginBanner), 2 * 19 + 1) << "two notes of 19 ticks";
  EXPECT_EQ(TicksUntil(kPatternPlay), 47);
  EXPECT_TRUE(Stage()->InputAllowed());
}

TEST_F(PatternStageTest, TheDemonstrationPlaysEachNoteForItsTicks) {
  ASSERT_NE(Make("combination2 = 0.6 0 1 2 3 2\n"), nullptr);
  ASSERT_GT(TicksUntil(kPatternDemonstration), 0);
  Stage()->sounds.clear();
  std::vector<int> at;
  std::vector<int> notes;
  int peak = -1;
  // t counts demonstration ticks from 0, so the first note sounds on the very first one. Five
  // notes of 19 ticks need 96 ticks with the closing one, well within the limit of 200.
  for (int t = 0; Stage()->State() == kPatternDemonstration && t < 200; ++t) {
    const std::size_t before = Stage()->sounds.size();
    Stage()->Tick();
    if (Stage()->sounds.size() > before) {
      at.push_back(t);
      notes.push_back(Stage()->sounds.back() - kSoundNote1);
    }
    // The search for the peak stops at t = 18, inside the first note, because later notes light up
    // again; 19 / 2 cut to a whole number gives the expected 9.
    if (t < 19 && Stage()->Highlight() == CPatternStage::kDemoPeak) peak = t;
  }
  EXPECT_EQ(at, (std::vector<int>{0, 19, 38, 57, 76}));
  EXPECT_EQ(notes, (std::vector<int>{0, 1, 2, 3, 2}));
  EXPECT_EQ(peak, 9) << "the light peaks half-way through a note";
  EXPECT_EQ(Stage()->State(), kPatternBeginBanner);
}

TEST_F(PatternStageTest, ARightSequenceScoresDoublingPointsBankedWhenTheLastLightFades) {
  ASSERT_NE(Make("combination1 = 0.6 0 1 2\ncombination2 = 0.6 3 3\n"), nullptr);
  ASSERT_GT(TicksUntil(kPatternPlay), 0);
  // Points double with each right note: 100 + 200 + 400 = 700. The tick after each key also
  // counts, so by the end of the loop one tick has passed since the last note, and the 24 below
  // make it 25.
  for (int piece : {0, 1, 2}) {
    Key(KeyOf(piece));
    Stage()->Tick();
  }
  EXPECT_EQ(ScoreShown(0), "100");
  EXPECT_EQ(ScoreShown(1), "200");
  EXPECT_EQ(ScoreShown(2), "400");
  EXPECT_EQ(Stage()->PendingPoints(), 700);
  EXPECT_STREQ(Stage()->ScoreText().Text(), "0");
  Ticks(24);
  EXPECT_STREQ(Stage()->ScoreText().Text(), "0") << "25 ticks after the last note";
  Stage()->Tick();
  EXPECT_STREQ(Stage()->ScoreText().Text(), "700") << "26 ticks after the last note";
  EXPECT_EQ(Stage()->LevelPoints(), 700);
  EXPECT_EQ(Stage()->State(), kPatternWatchBanner);
  EXPECT_EQ(Stage()->CurrentCombination(), 1);
  // The second combination is worth twice as much.
  ASSERT_GT(TicksUntil(kPatternPlay), 0);
  Key(KeyOf(3));
  EXPECT_EQ(ScoreShown(3), "200");
}

TEST_F(PatternStageTest, AWrongThirdNoteDropsItsPointsAndTheSameMelodyIsShownAgain) {
  ASSERT_NE(Make("combination1 = 0.6 0 1 2\n"), nullptr);
  ASSERT_GT(TicksUntil(kPatternPlay), 0);
  Key(KeyOf(0));
  Stage()->Tick();
  Key(KeyOf(1));
  Stage()->Tick();
  Key(KeyOf(3));
  EXPECT_FALSE(Stage()->InputAllowed());
  // The two right notes hold 100 + 200. A wrong note adds nothing and does not drop them yet; that
  // waits until the melody is judged.
  EXPECT_EQ(Stage()->PendingPoints(), 300);
  Stage()->Tick();
  // A press while the wrong note fades does nothing.
  Key(KeyOf(2));
  // Piece 2 would have been the right third note, and still it is ignored. Had the press been
  // accepted, the light would be back at full instead of one step below.
  EXPECT_EQ(Stage()->Highlight(), CPatternStage::kHighlightFull - CPatternStage::kHighlightStep);
  Stage()->sounds.clear();
  // One tick has already passed since the wrong note, hence 25 here for the 26 of the rule.
  EXPECT_EQ(TicksUntil(kPatternTryAgainBanner), 25) << "judged 26 ticks after the wrong note";
  EXPECT_EQ(Stage()->sounds, (std::vector<int>{kSoundWrongPattern}));
  EXPECT_EQ(Stage()->PendingPoints(), 0);
  EXPECT_EQ(Stage()->Failures(), 1);
  EXPECT_STREQ(Stage()->ScoreText().Text(), "0");
  EXPECT_EQ(TicksUntil(kPatternWatchBanner), 47);
  EXPECT_EQ(TicksUntil(kPatternDemonstration), 47);
  Stage()->sounds.clear();
  Stage()->Tick();
  EXPECT_EQ(Stage()->CurrentCombination(), 0);
  EXPECT_EQ(Stage()->sounds, (std::vector<int>{kSoundNote1 + 0}));
}

TEST_F(PatternStageTest, TheThirdFailureJoinsThePiecesAndKeepsOnlyFinishedMelodies) {
  ASSERT_NE(Make("combination1 = 0.6 0\ncombination2 = 0.6 1 2\n"), nullptr);
  ASSERT_GT(TicksUntil(kPatternPlay), 0);
  Key(KeyOf(0));
  ASSERT_GT(TicksUntil(kPatternWatchBanner), 0);
  // Each round needs a full pass through banners and demonstration before input is open again,
  // which is what TicksUntil waits for. The third failure ends the stage without another try-again
  // banner.
  for (int failure = 1; failure <= 3; ++failure) {
    ASSERT_GT(TicksUntil(kPatternPlay), 0) << failure;
    Key(KeyOf(1));  // right
    Stage()->Tick();
    Key(KeyOf(3));  // wrong: 400 pending, then dropped
    Ticks(26);
    EXPECT_EQ(Stage()->Failures(), failure);
  }
  EXPECT_EQ(Stage()->State(), kPatternJoining);
  // The 100 points come from the finished one-note melody. The run moves on to level 6 although
  // the stage was lost.
  EXPECT_EQ(App()->Run().score, 100);
  EXPECT_EQ(App()->Run().level, 6);
  Ticks(CPatternStage::kJoinMoveTicks);
  const PatternSection& s = Stage()->Section();
  for (int i = 0; i < kPatternPieces; ++i) {
    // The tolerance is one 8.8 unit, 1/256 of a pixel, for each tick of the move, which leaves
    // room for rounding in every step.
    EXPECT_NEAR(Stage()->PieceX(i), s.finalX[i], CPatternStage::kJoinMoveTicks) << i;
    EXPECT_NEAR(Stage()->PieceY(i), s.finalY[i], CPatternStage::kJoinMoveTicks) << i;
  }
  // Tick 132 asks for the world map, and the fade-out shows it.
  EXPECT_EQ(TicksUntil(kPatternFadeOut), CPatternStage::kJoinEndTick - CPatternStage::kJoinMoveTicks + 1);
  for (int n = 0; n < 20 && App()->Screen(kSlotWorldMap) == nullptr; ++n) Stage()->Tick();
  EXPECT_NE(App()->Screen(kSlotWorldMap), nullptr);
}

// With the default factor, 4 notes at 0.5 last 16 units of 33 ticks, so that factor is 8; factor 4
// halves the time to 8 units, or 264 ticks. In the last case 33 * 229 / 256 is 29.5, cut to 29
// ticks.
TEST_F(PatternStageTest, ThePlayersTimeIsNotesTimesFactorTimesTheNoteTime) {
  struct Case {
    const char* name;
    const char* section;
    int ticks;
  };
  const Case cases[] = {
      {"default factor", "combination1 = 0.5 0 1 2 3\n", 16 * 33},
      {"factor 4", "time_factor = 4\ncombination1 = 0.5 0 1 2 3\n", 8 * 33},
      {"fraction dropped", "time_factor = 1\ncombination1 = 0.3 0 1 2\n", 33 * 229 / 256},
  };
  for (const Case& c : cases) {
    ASSERT_NE(Make(c.section), nullptr) << c.name;
    ASSERT_GT(TicksUntil(kPatternPlay), 0) << c.name;
    EXPECT_EQ(Stage()->TimerBar()->TotalTicks(), c.ticks) << c.name;
    // Running out of time is a failure.
    EXPECT_EQ(TicksUntil(kPatternTryAgainBanner), c.ticks) << c.name;
    EXPECT_EQ(Stage()->Failures(), 1) << c.name;
    DeleteScreen(App()->screens_[kSlotPatternStage]);
  }
}

TEST_F(PatternStageTest, ClosingTheMenuRestartsTheMelodyAndLosesItsPoints) {
  ASSERT_NE(Make("combination1 = 0.6 0 1 2\n"), nullptr);
  ASSERT_GT(TicksUntil(kPatternPlay), 0);
  Key(KeyOf(0));
  EXPECT_EQ(Stage()->PendingPoints(), 100);
  Key(CGameOptions::kActionMenu);
  ASSERT_NE(Stage()->MenuPage(), nullptr);
  EXPECT_FALSE(Stage()->NoOverlayOpen());
  Ticks(100);
  // The fading light would normally be followed by more play; 100 ticks without a change of state
  // show that the open menu stops the stage's progress.
  EXPECT_EQ(Stage()->State(), kPatternNotePlayed) << "the menu holds the stage";
  Key(CGameOptions::kActionMenu);
  EXPECT_EQ(Stage()->MenuPage(), nullptr);
  EXPECT_EQ(Stage()->State(), kPatternRestartBanner);
  EXPECT_EQ(Stage()->PendingPoints(), 0);
  EXPECT_EQ(TicksUntil(kPatternWatchBanner), 47);
  ASSERT_GT(TicksUntil(kPatternPlay), 0);
  EXPECT_EQ(Stage()->CurrentNote(), 0);
  EXPECT_EQ(Stage()->Failures(), 0);
  // The menu does not open while the pieces join.
  Key(KeyOf(0));
  Key(KeyOf(1));
  Key(KeyOf(2));
  ASSERT_EQ(TicksUntil(kPatternJoining), 26);
  Key(CGameOptions::kActionMenu);
  EXPECT_EQ(Stage()->MenuPage(), nullptr);
}

// Levels 25, 50, 75 and 100 close a world and give a life. Level 125 is a multiple of 25 too, but
// it ends the run and gives none; 20 and 110 show that an ordinary pattern stage gives none
// either.
TEST_F(PatternStageTest, AWorldsLastStageGivesALifeAndTheLastStageEndsTheRun) {
  struct Case {
    int level;
    int livesGained;
  };
  const Case cases[] = {{5, 0}, {20, 0}, {25, 1}, {50, 1}, {75, 1}, {100, 1}, {110, 0}, {125, 0}};
  for (const Case& c : cases) {
    ASSERT_NE(Make("combination1 = 0.6 2\n", c.level), nullptr) << c.level;
    // Read after Make, because Make starts a new run and would make an earlier count meaningless.
    const int lives = App()->Run().lives;
    ASSERT_GT(TicksUntil(kPatternPlay), 0);
    Key(KeyOf(2));
    ASSERT_GT(TicksUntil(kPatternJoining), 0) << c.level;
    EXPECT_EQ(App()->Run().level, c.level + 1) << c.level;
    EXPECT_EQ(App()->Run().lives, lives + c.livesGained) << c.level;
    EXPECT_EQ(App()->Run().score, 100) << c.level;
    // The run goes on at the world map; a run that has ended leaves nothing to resume.
    EXPECT_TRUE(App()->SaveRun()) << c.level;
    int type = 0;
    const bool saved = App()->ReadAutoSave(kRunModeQuest, &type, nullptr);
    if (c.level < CPatternStage::kLastQuestLevel) {
      EXPECT_TRUE(saved) << c.level;
      EXPECT_EQ(type, kResumeWorldMap) << c.level;
    } else {
      EXPECT_FALSE(saved);
      EXPECT_TRUE(App()->IsSaveEntryEmpty(App()->AutoSaveKey(kRunModeQuest))) << "the ended run was saved again";
    }
    DeleteScreen(App()->screens_[kSlotPatternStage]);
  }
}

TEST_F(PatternStageTest, AStageInPlayResumesFromItsStart) {
  ASSERT_NE(Make("combination1 = 0.6 0 1\n", 10), nullptr);
  ASSERT_GT(TicksUntil(kPatternPlay), 0);
  EXPECT_TRUE(App()->SaveRun());
  int type = 0;
  GameRun run;
  ASSERT_TRUE(App()->ReadAutoSave(kRunModeQuest, &type, &run));
  EXPECT_EQ(type, kResumeBoard);
  EXPECT_EQ(run.level, 10);
  // The save is of the board type and holds no progress within the melody as far as the level
  // number shows: level 10 is opened anew.
  EXPECT_TRUE(Stage()->RestoreAutoSave());
  // Quitting from the menu does not skip the stage, however often the run is saved.
  Key(CGameOptions::kActionMenu);
  Stage()->OnCommand(nullptr, kCmdButtonClicked, 152, 0);
  // The fade-out is also reached after a finished stage, where the level has been advanced. Here
  // the save must still say board and level 10, so the state alone cannot decide what is stored.
  EXPECT_EQ(Stage()->State(), kPatternFadeOut);
  EXPECT_TRUE(App()->SaveRun());
  ASSERT_TRUE(App()->ReadAutoSave(kRunModeQuest, &type, &run));
  EXPECT_EQ(type, kResumeBoard);
  EXPECT_EQ(run.level, 10);
}

// A 4 x 4 piece, logical rows top to bottom: its top corners are clear, the two pixels
// between them sit on each side of the hit threshold.
constexpr std::uint8_t kAlphaRows[4][4] = {{0, 170, 171, 0}, {255, 255, 255, 255}, {255, 255, 255, 255},
                                           {255, 255, 255, 255}};

TEST_F(PatternStageTest, TheHitTestReadsThePiecesAlphaUnderEveryOrientation) {
  ASSERT_NE(Make("combination1 = 0.6 0\n"), nullptr);
  for (int rotation = 0; rotation < 3; ++rotation) {
    CSurface* image = App()->CreateSurface();
    image->SetRotation(rotation);
    ASSERT_TRUE(image->Create(4, 4));
    // The stored plane by the rotation model: turn 1 keeps logical (x, y) at stored
    // (y, 3 - x), turn 2 at (3 - y, x).
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        // Logical pixel (1, 0), with alpha 170, goes to stored (0, 2) in turn 1 and to stored (3,
        // 1) in turn 2. Pixels are written singly because a logical row is a stored column in both
        // of these turns.
        const int sx = rotation == 0 ? x : rotation == 1 ? y : 3 - y;
        const int sy = rotation == 0 ? y : rotation == 1 ? 3 - x : x;
        image->WriteAlphaRow(sx, sy, &kAlphaRows[y][x], 1);
      }
    }
    Stage()->SetPieceImage(0, image);
    const int left = (Stage()->PieceX(0) >> 8) - 2;
    const int top = (Stage()->PieceY(0) >> 8) - 2;
    // The range reaches one pixel beyond the picture on each side, so the bounds are tested along
    // with the alpha.
    for (int y = -1; y <= 4; ++y) {
      for (int x = -1; x <= 4; ++x) {
        const bool inside = x >= 0 && x < 4 && y >= 0 && y < 4;
        // Alpha 170 misses and 171 hits, so a change of the comparison by one would fail here.
        const bool want = inside && kAlphaRows[y][x] > 170;
        const int hit = Stage()->HitPiece(left + x, top + y);
        EXPECT_EQ(hit == 0, want) << "turn " << rotation << " at " << x << "," << y;
      }
    }
  }
  // A picture without an alpha plane is opaque.
  CSurface* opaque = App()->CreateSurface();
  ASSERT_TRUE(opaque->Create(4, 4));
  opaque->FreeAlpha();
  Stage()->SetPieceImage(0, opaque);
  // This is the top left corner, which was clear in the picture above; without an alpha plane it
  // must hit.
  EXPECT_EQ(Stage()->HitPiece((Stage()->PieceX(0) >> 8) - 2, (Stage()->PieceY(0) >> 8) - 2), 0);
}

TEST_F(PatternStageTest, ATapPlaysThePieceUnderTheStylus) {
  ASSERT_NE(Make("combination1 = 0.6 3 1\n"), nullptr);
  ASSERT_GT(TicksUntil(kPatternPlay), 0);
  const int x = Stage()->PieceX(3) >> 8;
  const int y = Stage()->PieceY(3) >> 8;
  ASSERT_EQ(Stage()->HitPiece(x, y), 3);
  Stage()->OnPointer(x, y, kPointerDown);
  EXPECT_EQ(Stage()->PressedPiece(), 3);
  EXPECT_EQ(Stage()->State(), kPatternPlay) << "a press only lights the piece";
  Stage()->OnPointer(x, y, kPointerUp);
  EXPECT_EQ(Stage()->State(), kPatternNotePlayed);
  EXPECT_EQ(Stage()->PendingPoints(), 100);
  // Off every piece nothing plays.
  Stage()->OnPointer(0, 0, kPointerUp);
  EXPECT_EQ(Stage()->CurrentNote(), 1);
}

}  // namespace
