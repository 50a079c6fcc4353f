// The world map screen and the world-map cut-scenes in the real game: the generated
// archives and scripts, the real rotator and layout, the screens made through the
// application's own switchers and the cut-scene factory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/font.h"
#include "engine/graphics/frame_strip.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "frontend/cutscene_screen.h"
#include "frontend/level_selector.h"
#include "frontend/world_map_cutscene.h"
#include "frontend/world_map_data.h"
#include "frontend/world_map_screen.h"
#include "game/app/game_options.h"
#include "host/config.h"
#include "tests/frontend/real_game_fixture.h"

namespace {

// A pixel of an unturned surface.
std::uint16_t PixelAt(CSurface* surface, int x, int y) {
  // The pointer is to 16-bit pixels, so RawWidth is used as a row length in pixels, not bytes. On
  // a turned surface the stored rows are not the rows the caller means, and x and y would pick
  // another pixel.
  const auto* pixels = reinterpret_cast<const std::uint16_t*>(surface->Pixels());
  return pixels[y * surface->RawWidth() + x];
}

// Fixture for the map and its scenes. The installed hooks let ShowWorldMap, ShowCutscene and
// OnCommand build the real screens, and the helpers read those screens back from the application's
// slots. A test calls StartQuest first; Map() and Scene() are null while their slot is empty.
class WorldMapTest : public RealGameFixture {
 protected:
  void SetUp() override {
    RealGameFixture::SetUp();
    InstallLevelSelector(InstalledScreenHooks());
    InstallWorldMap(InstalledScreenHooks());
    InstallCutscenes(InstalledScreenHooks());
    InstallWorldMapCutscenes();
  }
  void TearDown() override {
    RealGameFixture::TearDown();
    // The table of cut-scene makers outlives the fixture, so it is put back to an empty one here,
    // after the base has finished with the game. Otherwise the makers installed in SetUp would
    // still be there for later tests.
    InstalledCutsceneMakers() = CutsceneMakers();
  }
  bool StartQuest(int level, int width = 320, int height = 240) {
    if (!Start(width, height)) return false;
    CGameOptions& options = *App()->GameOptions();
    // A second StartQuest in one test may find a profile already chosen, so one is added just when
    // none is current. The level is written after NewRun, which starts the run; this opens the
    // quest at a chosen level without playing up to it.
    if (options.CurrentProfile() == nullptr) options.AddProfile();
    App()->NewRun(kRunModeQuest);
    App()->Run().level = level;
    return true;
  }
  // The cast is unchecked: it holds as long as the slot contains the map. An empty slot gives
  // null, which the tests use to see that the map has closed.
  CWorldMapScreen* Map() { return static_cast<CWorldMapScreen*>(App()->Screen(kSlotWorldMap)); }
  CCutsceneScreen* Scene() { return static_cast<CCutsceneScreen*>(App()->Screen(kSlotCutscene)); }
  // Ticks the map until the condition holds; the number of ticks, or -1.
  template <typename Condition>
  int TicksUntil(Condition done, int limit = 2000) {
    // The condition is tested before each tick, so one that already holds gives 0. This order also
    // lets a caller wait for Map() to become null: the slot is read again and the loop ends before
    // a closed map is ticked. A condition first met by the very last tick still gives -1.
    for (int i = 0; i < limit; ++i) {
      if (done()) return i;
      Map()->Tick();
    }
    return -1;
  }
  CSurface* LoadPicture(const char* file) {
    CString folder;
    App()->GetGraphicsFolder(folder);
    CString path;
    CString::Concat(path, folder, CString(file));
    // The surface belongs to the caller, and the tests delete it. The folder comes from the
    // running application, so a game must have been started.
    return LoadImageFile(App(), path.Text(), nullptr);
  }
  // The background picture the scene's script names.
  static const char* ScriptImageOf(int number) {
    switch (number) {
      case kCutsceneForest1:
      case kCutsceneForest3:
      case kCutsceneForestFinal:
        return "worlds\\_pak_worlds_bg";
      default: return "";
    }
  }
  // The scene of the number as the application shows it.
  CWorldMapCutscene* ShowScene(int number) {
    if (!App()->ShowCutscene(number)) return nullptr;
    // Null means either that the application refused the scene or that it made one of another
    // class, so a single check in the test covers both.
    return dynamic_cast<CWorldMapCutscene*>(Scene());
  }
};

TEST_F(WorldMapTest, OnlyALevelAfterAPatternStageHasAMap) {
  struct Case {
    int level;
    bool shown;
    int pieces, world, group;
  };
  // The shown rows fit pieces = (level - 1) / 5 without remainder, from 1 to 25, with five pieces
  // to a world. Level 51 gives 50 / 5 = 10 pieces, which is world 2, group 5. Level 7 leaves a
  // remainder, level 1 gives no piece, and 131 would need a 26th.
  const Case cases[] = {{6, true, 1, 1, 1},  {26, true, 5, 1, 5}, {126, true, 25, 5, 5}, {51, true, 10, 2, 5},
                        {1, false, 0, 0, 0}, {7, false, 0, 0, 0}, {131, false, 0, 0, 0}, {-4, false, 0, 0, 0}};
  ASSERT_TRUE(StartQuest(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    App()->Run().level = c.level;
    // The refused levels may print to stderr, so the output is captured and dropped. The capture
    // must end before the assertion, which can leave the test.
    testing::internal::CaptureStderr();
    const bool shown = App()->ShowWorldMap();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(shown, c.shown);
    if (!shown) {
      // The case before the first refusal did open a map, so this also checks that a refused call
      // leaves no older map in the slot.
      EXPECT_EQ(Map(), nullptr);
      continue;
    }
    EXPECT_EQ(Map()->Pieces(), c.pieces);
    EXPECT_EQ(Map()->World(), c.world);
    EXPECT_EQ(Map()->StageGroup(), c.group);
  }
}

TEST_F(WorldMapTest, AfterStageFiveOnePieceFliesInAndThePromptFollows) {
  ASSERT_TRUE(StartQuest(6));
  ASSERT_TRUE(App()->ShowWorldMap());
  CWorldMapScreen& map = *Map();
  EXPECT_FALSE(map.Complete());
  EXPECT_EQ(map.Title().Length(), 0);
  EXPECT_EQ(map.DarkIsland(1) != nullptr, true);
  EXPECT_EQ(map.LitIsland(1), nullptr);
  // Its centre starts at the panel's corner; its target is its scaled table place.
  const MapScale scale = MapScale::ForApp(*App());
  // Positions are fixed point with 8 fraction bits: 63 * 256 stands for 63 design pixels. FixedX
  // and FixedY scale such values, so the target keeps its fraction, and the piece must land on
  // exactly that value further down.
  EXPECT_EQ(map.TargetX(), scale.FixedX(63 * 256));
  EXPECT_EQ(map.TargetY(), scale.FixedY(55 * 256));
  EXPECT_LT(map.PieceX(), 0);
  EXPECT_LT(map.PieceY(), 0);
  // Input before the screen is ready does nothing.
  const int flight = TicksUntil([&] { return map.Arrived(); });
  // This also catches the -1 of a piece that never lands.
  ASSERT_GT(flight, 11);
  EXPECT_EQ(map.PieceX(), map.TargetX());
  EXPECT_EQ(map.PieceY(), map.TargetY());
  // No island has to be lit after stage 5, so the map is ready in the same tick as the landing.
  // After a world's last stage the crossfade comes in between.
  EXPECT_TRUE(map.Ready());
  EXPECT_EQ(map.DarkAlpha(), 255);
  EXPECT_EQ(map.LitAlpha(), 0);
  map.Draw();
  App()->OnPointer(50, 50, kPointerUp);
  ASSERT_EQ(map.FadeState(), CWorldMapScreen::kFadingOut);
  EXPECT_EQ(map.GetPendingCommand(), kAppCmdQuestRun);
  // 1000 with 1: the level selector goes on with the run's level.
  TicksUntil([&] { return Map() == nullptr; }, 20);
  ASSERT_NE(App()->Screen(kSlotLevelSelect), nullptr);
  // The selector must open to carry on with the run, not to ask for a mode.
  EXPECT_FALSE(static_cast<CLevelSelectScreen*>(App()->Screen(kSlotLevelSelect))->ChooseMode());
}

TEST_F(WorldMapTest, InputWaitsUntilTheMapIsReady) {
  ASSERT_TRUE(StartQuest(26));
  ASSERT_TRUE(App()->ShowWorldMap());
  CWorldMapScreen& map = *Map();
  // A full tap and a full press and release of select, sent before every tick of the wait. Level
  // 26 makes that wait cover both the flight of the piece and the island's crossfade, so input is
  // tried in each phase.
  auto poke = [&] {
    App()->OnPointer(40, 40, kPointerDown);
    App()->OnPointer(40, 40, kPointerUp);
    map.OnKey(kActionSelect, 1);
    map.OnKey(kActionSelect, 0);
  };
  int ticks = 0;
  while (!map.Ready() && ticks < 2000) {
    poke();
    ASSERT_NE(map.FadeState(), CWorldMapScreen::kFadingOut) << "tick " << ticks;
    map.Tick();
    ++ticks;
  }
  ASSERT_TRUE(map.Ready());
  // A key press alone is no choice; its release is.
  map.OnKey(kActionSelect, 1);
  EXPECT_EQ(map.FadeState(), CWorldMapScreen::kSteady);
  map.OnKey(kActionSelect, 0);
  EXPECT_EQ(map.FadeState(), CWorldMapScreen::kFadingOut);
}

TEST_F(WorldMapTest, TheLastStageOfAWorldLightsItsIslandAndNamesIt) {
  ASSERT_TRUE(StartQuest(26));
  ASSERT_TRUE(App()->ShowWorldMap());
  CWorldMapScreen& map = *Map();
  EXPECT_TRUE(map.Complete());
  EXPECT_STREQ(map.Title().Text(), "Wood Complete!");
  ASSERT_NE(map.LitIsland(1), nullptr);
  ASSERT_NE(map.DarkIsland(1), nullptr);
  EXPECT_EQ(map.LitIsland(2), nullptr);
  // Landing and readiness are awaited separately. TicksUntil counts from zero on each call, so the
  // 64 below is measured from the landing and does not depend on how long the flight took.
  ASSERT_GE(TicksUntil([&] { return map.Arrived(); }), 0);
  EXPECT_FALSE(map.Ready());
  // The island crossfades over 64 ticks, then the texts fade in by 4 a tick.
  const int crossfade = TicksUntil([&] { return map.Ready(); });
  EXPECT_EQ(crossfade, 64);
  EXPECT_EQ(map.DarkAlpha(), 0);
  EXPECT_EQ(map.LitAlpha(), 255);
  map.Tick();
  EXPECT_EQ(map.TextAlpha(), 4);
  map.Draw();
}

TEST_F(WorldMapTest, AfterTheLastStageAllPiecesAndTheClosingScene) {
  ASSERT_TRUE(StartQuest(126));
  ASSERT_TRUE(App()->ShowWorldMap());
  CWorldMapScreen& map = *Map();
  // Complete() stays false after the very last stage although the fifth island has its lit picture
  // too. It therefore cannot be read as "this world is finished"; here the map leads to the
  // closing scene instead of the next quest run.
  EXPECT_FALSE(map.Complete());
  for (int w = 1; w <= 4; ++w) EXPECT_NE(map.LitIsland(w), nullptr) << w;
  ASSERT_NE(map.LitIsland(5), nullptr);
  ASSERT_GE(TicksUntil([&] { return map.Ready(); }), 0);
  map.Draw();
  App()->OnPointer(40, 40, kPointerUp);
  EXPECT_EQ(map.GetPendingCommand(), kAppCmdCutscene);
  TicksUntil([&] { return Map() == nullptr; }, 20);
  ASSERT_NE(Scene(), nullptr);
  EXPECT_EQ(Scene()->Number(), kCutsceneWorldFinal);
  EXPECT_NE(dynamic_cast<CWorldMapAnimCutscene*>(Scene()), nullptr);
}

TEST_F(WorldMapTest, TheMapAfterTheLastStageResumes) {
  ASSERT_TRUE(StartQuest(126));
  ASSERT_TRUE(App()->AutoSave(kResumeWorldMap));
  // The level is overwritten after saving, so the 126 seen after Resume can have come from the
  // save alone.
  App()->Run().level = 3;
  ASSERT_TRUE(App()->Resume(kRunModeQuest));
  EXPECT_EQ(App()->Run().level, 126);
  ASSERT_NE(Map(), nullptr);
  EXPECT_EQ(Map()->Pieces(), 25);
  // Past the end, only the map can be resumed.
  ASSERT_TRUE(App()->AutoSave(kResumeLevelSelect));
  int type = 0;
  EXPECT_FALSE(App()->ReadAutoSave(kRunModeQuest, &type, nullptr));
}

TEST_F(WorldMapTest, PieceStepsThatRoundToNothingStillArrive) {
  struct Step {
    std::int32_t position, target, speed, want;
  };
  // A step never passes its target: 90 towards 100 by 30 stops at 100. The direction comes from
  // the target, so -30 moves 100 down to 70 just as 30 does. A speed of 0 jumps straight to the
  // target; a speed rounded down to nothing would otherwise leave the piece hanging and the map
  // never ready.
  const Step steps[] = {
      {0, 100, 0, 100}, {0, 100, 30, 30}, {90, 100, 30, 100}, {100, 0, 30, 70}, {100, 0, -30, 70}, {5, 5, 30, 5},
  };
  for (const Step& s : steps) {
    std::int32_t position = s.position;
    CWorldMapScreen::StepToward(position, s.target, s.speed);
    EXPECT_EQ(position, s.want) << s.position << " to " << s.target << " by " << s.speed;
  }
  struct Speed {
    std::int32_t shorter, longer, speed, want;
  };
  // The shorter axis is slowed so that both axes finish together. With 200 * 256 to go at 512 the
  // longer one needs 100 ticks, so 100 * 256 is covered at 256 a tick. For 10 against 12 the
  // longer way is less than one step, and the whole 10 is taken at once. Two zero distances must
  // give 0, not a division by zero.
  const Speed speeds[] = {{0, 0, 512, 0}, {10, 12, 512, 10}, {100 * 256, 200 * 256, 512, 256}, {0, 4096, 512, 0}};
  for (const Speed& s : speeds) {
    EXPECT_EQ(CWorldMapScreen::ShorterAxisSpeed(s.shorter, s.longer, s.speed), s.want) << s.shorter << "/" << s.longer;
  }
}

TEST_F(WorldMapTest, DesignPointsMapOntoTheSmallPanel) {
  ASSERT_TRUE(StartQuest(6, 176, 220));
  const MapScale scale = MapScale::ForApp(*App());
  // The scale is about 0.22 and results round down, giving 21 here. Y adds an offset of 44 that
  // places the map lower on the tall panel: 21 + 44 = 65. Negative values round down as well: -2.2
  // becomes -3, and 44 - 3 = 41.
  EXPECT_EQ(scale.X(100), 21);
  EXPECT_EQ(scale.Y(100), 65);
  EXPECT_EQ(scale.Y(-10), 41);
  ASSERT_TRUE(App()->ShowWorldMap());
  EXPECT_EQ(Map()->TargetX() >> 8, 13);  // 63 x 0.22
}

TEST_F(WorldMapTest, PiecesAboveTheMapAreClippedAtTheTopEdge) {
  ASSERT_TRUE(StartQuest(126));
  const MapScale scale = MapScale::ForApp(*App());
  EXPECT_EQ(scale.Y(-10), -4);  // 320 x 240: no offset
  CSurface* sheet = LoadPicture(kMapPiecesFile);
  ASSERT_NE(sheet, nullptr);
  CSurface* target = App()->CreateSurface();
  ASSERT_TRUE(target->Create(320, 240));
  target->Clear(0, 0, 0);
  // The two numbers are the first and last piece to draw, counted from 1, so this draws piece 23
  // alone. The table counts from 0, hence index 22 below.
  BlitMapPieces(sheet, target, scale, 23, 23);
  // Row 0 of the panel shows row 4 of the piece; nothing is written above it.
  const MapPiece& piece = kMapPieceTable[22];
  const int x = scale.X(piece.destX) + scale.X(piece.width) / 2;
  EXPECT_EQ(PixelAt(target, x, 0), PixelAt(sheet, scale.X(piece.sourceX) + scale.X(piece.width) / 2,
                                            scale.X(piece.sourceY) + 4));
  delete target;
  delete sheet;
}

// ---------------------------------------------------------------- the cut-scenes

TEST_F(WorldMapTest, MapScenesShowThePiecesAndIslandsOfTheRun) {
  ASSERT_TRUE(StartQuest(2, 640, 480));
  const MapScale scale = MapScale::ForApp(*App());
  CSurface* sheet = LoadPicture(kMapPiecesFile);
  ASSERT_NE(sheet, nullptr);
  // Gives the centre of piece k, counted from 1, both on the panel and on the sheet. Heights and
  // sheet rows are scaled with X, because Y also adds the map's offset on the panel, which would
  // be wrong for a length or a place on the sheet.
  auto pieceCentre = [&](int k, int* x, int* y, int* sx, int* sy) {
    const MapPiece& p = kMapPieceTable[k - 1];
    *x = scale.X(p.destX) + scale.X(p.width) / 2;
    *y = scale.Y(p.destY) + scale.X(p.height) / 2;
    *sx = scale.X(p.sourceX) + scale.X(p.width) / 2;
    *sy = scale.X(p.sourceY) + scale.X(p.height) / 2;
  };
  // The pixel at the middle of an island's image, as a strip frame draws it.
  auto islandPixel = [&](int set, const char* file, int island) {
    SharedImageSet& images = *App()->SharedImages(set);
    EXPECT_TRUE(LoadFrameStrip(images, 5, 5, file, file, true, App()));
    CSurface* frame = images.frames[island - 1];
    const std::uint16_t pixel = PixelAt(frame, frame->Width() / 2, frame->Height() * 55 / 100);
    ReleaseSharedImageSet(images);
    return pixel;
  };
  auto islandAt = [&](CSurface* background, int island) {
    // The dark strip is loaded just for the size of a frame, which is used for lit islands as
    // well. The point at half the width and 55 percent of the height is the one islandPixel reads,
    // so both look at the same spot of the picture.
    const MapPoint& at = kIslandMapPositions[island - 1];
    SharedImageSet& images = *App()->SharedImages(kMapDarkIslandsSet);
    EXPECT_TRUE(LoadFrameStrip(images, 5, 5, kMapDarkIslandsFile, kMapDarkIslandsFile, true, App()));
    const int w = images.frames[0]->Width();
    const int h = images.frames[0]->Height();
    ReleaseSharedImageSet(images);
    return PixelAt(background, scale.X(at.x) + w / 2, scale.Y(at.y) + h * 55 / 100);
  };
  struct Case {
    const char* name;
    int number, level, pieces;
    int litIslands;  // islands 1..lit lit; -1: no islands at all
  };
  // The pieces follow from the level: 1 / 5 = 0, 5 / 5 = 1 and 25 / 5 = 5. Before the first piece
  // is won the scene shows no islands at all, which -1 marks; 0 means that they are there but
  // dark.
  const Case cases[] = {
      {"before stage 2: the story alone", kCutsceneForest1, 2, 0, -1},
      {"before stage 6: one piece, every island dark", kCutsceneForest3, 6, 1, 0},
      {"before world 2: five pieces, Wood lit", kCutsceneForestFinal, 26, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App()->Run().level = c.level;
    CWorldMapCutscene* scene = ShowScene(c.number);
    ASSERT_NE(scene, nullptr);
    CSurface* background = scene->Background();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->Width(), 640);
    // The script's own picture beneath, for what the map leaves alone.
    CSurface* story = LoadPicture(ScriptImageOf(c.number));
    for (int k = 1; k <= 5; ++k) {
      int x, y, sx, sy;
      pieceCentre(k, &x, &y, &sx, &sy);
      // The newest piece is the one compared with the sheet. The comparison with the story picture
      // below needs k to be 1 and above the piece count, so it runs in the case without pieces.
      if (k == c.pieces) {
        EXPECT_EQ(PixelAt(background, x, y), PixelAt(sheet, sx, sy)) << "piece " << k;
      }
      if (k > c.pieces && story != nullptr && k == 1) {
        EXPECT_EQ(PixelAt(background, x, y), PixelAt(story, x, y)) << "no piece " << k;
      }
    }
    for (int i = 1; i <= 5; ++i) {
      if (c.litIslands < 0) {
        if (story != nullptr) {
          const MapPoint& at = kIslandMapPositions[i - 1];
          EXPECT_EQ(PixelAt(background, scale.X(at.x) + 5, scale.Y(at.y) + 5),
                    PixelAt(story, scale.X(at.x) + 5, scale.Y(at.y) + 5))
              << "no island " << i;
        }
        continue;
      }
      // With 1 lit island, island 1 is compared with the lit strip and 2 to 5 with the dark one;
      // with 0 all five are compared with the dark one.
      const bool lit = i <= c.litIslands;
      EXPECT_EQ(islandAt(background, i), islandPixel(lit ? kMapLitIslandsSet : kMapDarkIslandsSet,
                                                     lit ? kMapLitIslandsFile : kMapDarkIslandsFile, i))
          << "island " << i << (lit ? " lit" : " dark");
    }
    delete story;
    // The strips were only borrowed for the composition.
    EXPECT_EQ(App()->SharedImages(kMapDarkIslandsSet)->referenceCount, 0);
    EXPECT_EQ(App()->SharedImages(kMapLitIslandsSet)->referenceCount, 0);
    // Ends the scene and its background before the next case puts another in the slot; neither
    // pointer may be used after this.
    App()->DestroyScreens();
  }
  delete sheet;
}

TEST_F(WorldMapTest, ClosingSceneIslandsMeetIn128TicksThenTheContinentIn128More) {
  ASSERT_TRUE(StartQuest(126, 640, 480));
  auto* scene = dynamic_cast<CWorldMapAnimCutscene*>(ShowScene(kCutsceneWorldFinal));
  ASSERT_NE(scene, nullptr);
  for (int i = 0; i < 11; ++i) scene->Tick();
  ASSERT_EQ(scene->FadeState(), 0);
  // The islands have not moved during the 11 ticks of fade-in. Their way starts with the first
  // steady tick: from 212 to 248 is 36 pixels, or 36 * 256 / 128 = 72 fixed-point units a tick.
  EXPECT_EQ(scene->IslandX(1), 212 * 256);
  for (int i = 0; i < 127; ++i) scene->Tick();
  EXPECT_FALSE(scene->IslandArrived(1));
  scene->Draw();
  scene->Tick();
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(scene->IslandArrived(i)) << i;
  EXPECT_EQ(scene->IslandX(1), 248 * 256);
  EXPECT_EQ(scene->ContinentAlpha(), 0);
  for (int i = 0; i < 127; ++i) scene->Tick();
  // The continent starts to fade in after the islands have met, by 2 a tick: 127 ticks give 254,
  // and the 128th stops at 255 where a plain sum would be 256.
  EXPECT_EQ(scene->ContinentAlpha(), 254);
  scene->Tick();
  EXPECT_EQ(scene->ContinentAlpha(), 255);
  scene->Draw();
}

TEST_F(WorldMapTest, OpeningSceneIslandsGlideApartToTheirPlaces) {
  ASSERT_TRUE(StartQuest(1));
  auto* scene = dynamic_cast<CWorldMapAnimCutscene*>(ShowScene(kCutsceneStart2));
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->IslandX(2), 375 * 256);
  for (int i = 0; i < 11 + 128; ++i) scene->Tick();
  EXPECT_EQ(scene->IslandX(2), 411 * 256);
  EXPECT_EQ(scene->IslandY(3), 308 * 256);
  // Long after the islands have arrived the continent is still invisible; fading it in belongs to
  // the closing scene.
  for (int i = 0; i < 200; ++i) scene->Tick();
  EXPECT_EQ(scene->ContinentAlpha(), 0);
  scene->Draw();
}

TEST_F(WorldMapTest, AFailedIslandCopyGivesTheStripBack) {
  ASSERT_TRUE(StartQuest(1));
  CRotator* rotator = App()->rotator_;
  // Without the rotator the scene cannot make its island copies, and it fails after the strip has
  // been borrowed. The pointer is put back before the checks, so that the teardown finds the
  // application whole.
  App()->rotator_ = nullptr;
  testing::internal::CaptureStderr();
  const bool shown = App()->ShowCutscene(kCutsceneStart2);
  testing::internal::GetCapturedStderr();
  App()->rotator_ = rotator;
  EXPECT_FALSE(shown);
  EXPECT_EQ(App()->SharedImages(kMapDarkIslandsSet)->referenceCount, 0);
  EXPECT_EQ(App()->SharedImages(kMapDarkIslandsSet)->frameCount, 0u);
}

// A won stage's command through the real selector and the stage's map scene to the
// next stage, and a won pattern stage's through the map; the stage is a stand-in.
TEST_F(WorldMapTest, AWonStageGoesOnThroughTheSelectorAndTheMapToTheNextStage) {
  // The maker of the board's slot is replaced before the game starts, while the other hooks stay
  // as SetUp installed them. A bare widget is enough, since the test just asks whether the slot is
  // filled.
  InstalledScreenHooks().classes[kSlotQuestBoard] = {
      [](CGameApp& app, const ScreenArgs&) -> CWidget* { return new CWidget(&app, &app); }, nullptr};
  ASSERT_TRUE(StartQuest(2));
  auto tickUntil = [&](int slot) {
    for (int i = 0; i < 200 && App()->Screen(slot) == nullptr; ++i) App()->Tick();
    return App()->Screen(slot) != nullptr;
  };
  auto tapWhenSteady = [&](int slot) {
    // Forty ticks carry the screen past its fade-in to where it takes input. The assertion leaves
    // the lambda and not the test, so after a failure here the following steps still run.
    for (int i = 0; i < 40; ++i) App()->Tick();
    ASSERT_NE(App()->Screen(slot), nullptr);
    App()->OnPointer(30, 30, kPointerDown);
    App()->OnPointer(30, 30, kPointerUp);
  };
  App()->OnCommand(nullptr, kAppCmdQuestRun, 1, 0);
  ASSERT_NE(App()->Screen(kSlotLevelSelect), nullptr);
  tapWhenSteady(kSlotLevelSelect);
  // Level 2 has its scene over the map first.
  ASSERT_TRUE(tickUntil(kSlotCutscene));
  EXPECT_EQ(Scene()->Number(), kCutsceneForest1);
  EXPECT_NE(dynamic_cast<CWorldMapCutscene*>(Scene()), nullptr);
  tapWhenSteady(kSlotCutscene);
  ASSERT_TRUE(tickUntil(kSlotQuestBoard));
  EXPECT_EQ(App()->Run().level, 2);

  // After the pattern stage of level 5: the map, then the selector, then stage 6's scene.
  App()->Run().level = 6;
  App()->OnCommand(nullptr, kAppCmdWorldMap, 0, 0);
  ASSERT_NE(Map(), nullptr);
  for (int i = 0; i < 600 && !Map()->Ready(); ++i) App()->Tick();
  ASSERT_TRUE(Map()->Ready());
  App()->OnPointer(30, 30, kPointerUp);
  ASSERT_TRUE(tickUntil(kSlotLevelSelect));
  tapWhenSteady(kSlotLevelSelect);
  ASSERT_TRUE(tickUntil(kSlotCutscene));
  EXPECT_EQ(Scene()->Number(), kCutsceneForest3);
}

// Every map scene on every kind: no text of the story lies over an island, wherever the
// islands stand or glide (their places on the map and gathered in the middle), nor over
// the continent the closing scene fades in.
TEST_F(WorldMapTest, TheStoryOfEveryMapSceneLeavesTheIslandsClear) {
  struct Rect {
    int x, y, w, h;
    // The comparisons are strict, so boxes that merely touch do not overlap: one from 0 with width
    // 10 and one starting at 10 are clear of each other.
    bool Overlaps(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
  };
  auto describe = [](const Rect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + " x " +
           std::to_string(r.h) + ")";
  };
  struct Panel {
    const char* name;
    int w, h;
  };
  const Panel panels[] = {{"kind 1", 320, 320}, {"kind 2", 320, 240}, {"kind 4", 640, 480}, {"kind 5", 240, 240},
                          {"kind 6", 176, 220}};
  const int scenes[] = {kCutsceneStart2,      kCutsceneForest1,    kCutsceneForest2,     kCutsceneForest3,
                        kCutsceneForest4,     kCutsceneForestFinal, kCutsceneFireFinal,  kCutsceneWaterFinal,
                        kCutsceneMetalFinal,  kCutsceneWorldFinal};
  for (const Panel& panel : panels) {
    ASSERT_TRUE(StartQuest(126, panel.w, panel.h)) << panel.name;
    const MapScale scale = MapScale::ForApp(*App());
    SharedImageSet& strip = *App()->SharedImages(kMapDarkIslandsSet);
    ASSERT_TRUE(LoadFrameStrip(strip, 5, 5, kMapDarkIslandsFile, kMapDarkIslandsFile, true, App()));
    // The size of the first frame serves for all five islands. It is read before the release,
    // which ends the use of the frames.
    const int islandW = strip.frames[0]->Width();
    const int islandH = strip.frames[0]->Height();
    ReleaseSharedImageSet(strip);
    std::vector<std::pair<std::string, Rect>> keepClear;
    for (int i = 0; i < kMapIslands; ++i) {
      // Both tables are used for each island, which makes ten rectangles a panel. They come from
      // the tables and not from what a scene draws, so a text is held to them even in a scene that
      // shows no islands.
      for (const MapPoint* table : {kIslandMapPositions, kIslandGatheredPositions}) {
        const std::string where = table == kIslandMapPositions ? " on the map" : " gathered";
        keepClear.push_back({"island " + std::to_string(i + 1) + where,
                             {scale.X(table[i].x), scale.Y(table[i].y), islandW, islandH}});
      }
    }
    CSurface* continent = LoadPicture(kMapContinentFile);
    ASSERT_NE(continent, nullptr) << panel.name;
    const Rect continentRect{scale.X(kContinentPosition.x), scale.Y(kContinentPosition.y), continent->Width(),
                             continent->Height()};
    delete continent;
    for (int number : scenes) {
      const std::string where = std::string(panel.name) + " " + CutsceneFileNameOf(number);
      CWorldMapCutscene* scene = ShowScene(number);
      ASSERT_NE(scene, nullptr) << where;
      std::vector<std::pair<std::string, Rect>> clear = keepClear;
      if (number == kCutsceneWorldFinal) clear.push_back({"the continent", continentRect});
      std::vector<Rect> boxes;
      for (int t = 0; t < scene->TextCount(); ++t) {
        const CutsceneTextItem& text = scene->Text(t);
        if (text.font == nullptr || text.lineCount == 0) continue;
        int width = 0;
        // The box is as wide as its longest line and as high as its line count times the line
        // height, with text.x and text.y as its top left corner.
        for (int j = 0; j < text.lineCount; ++j) width = std::max(width, text.font->TextWidth(text.lines[j].Text()));
        const Rect box{text.x, text.y, width, text.lineCount * text.font->LineHeight()};
        for (const auto& [name, rect] : clear) {
          EXPECT_FALSE(box.Overlaps(rect)) << where << ": \"" << text.lines[0].Text() << "\" " << describe(box)
                                           << " covers " << name << " " << describe(rect);
        }
        // A text is compared with those before it and added afterwards, so each pair is tested
        // once and no text is tested against itself.
        for (const Rect& other : boxes) {
          EXPECT_FALSE(box.Overlaps(other)) << where << ": \"" << text.lines[0].Text() << "\" " << describe(box)
                                            << " runs into the text at " << describe(other);
        }
        boxes.push_back(box);
      }
      EXPECT_GE(boxes.size(), 2u) << where << ": the story and the prompt";
      App()->DestroyScreens();
    }
    Stop();
  }
}

// Headless frames of the map and its scenes on each kind of panel, for a look by eye;
// written only when QUORL_SHOTS_DIR names a folder.
TEST_F(WorldMapTest, FramesForALook) {
  const char* dir = std::getenv("QUORL_SHOTS_DIR");
  if (dir == nullptr) GTEST_SKIP() << "QUORL_SHOTS_DIR not set";
  struct Panel {
    int w, h;
  };
  struct Shot {
    const char* name;
    int level, scene, ticks;
  };
  // A scene of 0 asks for the map, another number for that cut-scene. The tick counts choose the
  // moment: the opening scene's islands need 11 + 128 = 139 ticks, so 60 catches them gliding and
  // 160 in place. The closing scene at 220 is 81 ticks into the continent's fade, at an alpha of
  // about 162.
  const Shot shots[] = {{"map_after_5", 6, 0, 400},   {"map_wood_done", 26, 0, 400}, {"map_all", 126, 0, 400},
                        {"map_flying", 51, 0, 40},    {"scene_forest_final", 26, 9, 120},
                        {"scene_world_final", 126, 13, 220}, {"scene_start2", 1, 2, 60},
                        {"scene_start2_arrived", 1, 2, 160}, {"scene_forest_02", 4, 5, 120},
                        {"scene_metal_final", 101, 12, 120}};
  for (const Panel& panel : {Panel{640, 480}, Panel{240, 320}, Panel{176, 220}, Panel{320, 320}, Panel{240, 240}}) {
    for (const Shot& shot : shots) {
      ASSERT_TRUE(StartQuest(shot.level, panel.w, panel.h));
      ASSERT_TRUE(shot.scene == 0 ? App()->ShowWorldMap() : App()->ShowCutscene(shot.scene)) << shot.name;
      std::uint32_t ms = 1000;
      // The clock is moved on by hand, 33 ms a tick with the first at 1033, so the frames do not
      // depend on the speed of the machine.
      for (int i = 0; i < shot.ticks; ++i) TickAt(ms += 33);
      const std::string name =
          std::string(dir) + "/" + shot.name + "_" + std::to_string(panel.w) + "x" + std::to_string(panel.h) + ".png";
      // The panel must be saved before Stop ends the game. The next shot then starts a fresh one,
      // with its own level and panel size.
      EXPECT_TRUE(host::testing::SavePanelPng(name)) << name;
      Stop();
    }
  }
}

}  // namespace
