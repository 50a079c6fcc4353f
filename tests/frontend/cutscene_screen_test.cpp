/*
 * Drives cutscene screens tick by tick, with keys, taps and button clicks, and checks the commands
 * they leave for the application. A test starts the application, and Open or the factory then
 * makes a screen and puts it in the cutscene slot. Ticks run the fade-in first, then the steady
 * phase in which items and the scene's duration advance, then the fade-out, after which the
 * command is sent. The order matters: input given before the fade-in is over is ignored. Sounds
 * and idle timer resets are read from recorders, not from a device.
 */
#include "frontend/cutscene_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/host.h"
#include "tests/engine/graphics/surface_helpers.h"
#include "tests/frontend/cutscene_fixture.h"

namespace {

// Ten steps take off 240 and leave 15, so an eleventh is needed to reach 0.
constexpr int kFadeInTicks = 11;  // 255 down to 0 by 24

// Two stone tiles: one from the first steady tick, one after a second.
const char kTimeline[] =
    "(widget gfx)\n(tile 2 0)\n(position 10 10)\n(time 0)\n)\n"
    "(widget gfx)\n(tile 2 1)\n(position 60 10)\n(time 1)\n)\n"
    "(widget gfx)\n(tile 2 2)\n(position 110 10)\n(fadeout 0.5)\n)\n"
    "(widget sound)\n(name phrase3)\n(time 1)\n)\n"
    "(widget sound)\n(name nobody)\n)\n";

class CutsceneScreenTest : public CutsceneFixture {
 protected:
  // Makes the base screen directly, whatever class the factory would pick for the number. With an
  // empty text nothing is written, so the name must already be in the archives, or the start fails
  // as it does for "absent.txt".
  CCutsceneScreen* Open(const std::string& name, int number, const std::string& text = std::string()) {
    if (!text.empty()) PutScript(name, text);
    auto* screen = new CCutsceneScreen(*app, CString(name.c_str()));
    // Stored before Init, so that a failed start and TearDown can both delete the screen through
    // the slot.
    app->screens_[kSlotCutscene] = screen;
    screen->SetNumber(number);
    if (!screen->Init()) {
      DeleteScreen(app->screens_[kSlotCutscene]);
      // The screen is already deleted here, so the caller gets null and never a half-started
      // screen.
      return nullptr;
    }
    screen->SetRect(0, 0, 0, 0);
    return screen;
  }
  // The application is still null when Start failed or was not called. The screen has to go first,
  // while the application it was built on is still alive.
  void TearDown() override {
    if (app != nullptr) DeleteScreen(app->screens_[kSlotCutscene]);
    CutsceneFixture::TearDown();
  }
  // Uses up exactly the fade-in, so the caller's next Tick is the first steady one and tick counts
  // in the tests start from 1.
  static void Steady(CCutsceneScreen& screen) {
    for (int i = 0; i < kFadeInTicks; ++i) screen.Tick();
  }
};

TEST_F(CutsceneScreenTest, ItemsKeepTheirTimeFromTheFirstSteadyTick) {
  ASSERT_TRUE(Start());
  CCutsceneScreen* screen = Open("timeline.txt", 1, kTimeline);
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->SpriteCount(), 3);
  // Before any tick an item with time 0 is already opaque, while one with a later time is hidden.
  EXPECT_EQ(screen->Sprite(0).alpha, 255);
  EXPECT_EQ(screen->Sprite(1).alpha, 0);
  EXPECT_EQ(Sounds().music, std::vector<int>{1});
  // The fade-in: 11 ticks in which no item moves.
  for (int i = 0; i < kFadeInTicks; ++i) {
    EXPECT_EQ(screen->FadeState(), CCutsceneScreen::kFadingIn) << i;
    screen->Tick();
    // If the counter ran during the fade-in, the second tile would show up 11 ticks early.
    EXPECT_EQ(screen->Sprite(1).startCounter, 0);
  }
  EXPECT_EQ(screen->FadeState(), CCutsceneScreen::kSteady);
  // Zero stands for "not seen yet", which works because the ticks are counted from 1.
  int firstVisible = 0;
  int full = 0;
  for (int tick = 1; tick <= 60; ++tick) {
    screen->Tick();
    EXPECT_EQ(screen->Sprite(0).alpha, 255) << tick;
    if (firstVisible == 0 && screen->Sprite(1).alpha > 0) firstVisible = tick;
    if (full == 0 && screen->Sprite(1).alpha == 255) full = tick;
    if (tick == 1) {
      // A start of 0 or 1 plays on the first steady tick; a name the table lacks plays nothing.
      EXPECT_TRUE(Sounds().speech.empty());
    }
    if (tick == 33) {
      // One second is 33 ticks, and the speech is in the log by the end of that tick. The other
      // sound, "nobody", adds nothing, so the log still has one entry after the loop.
      EXPECT_EQ(Sounds().speech, std::vector<std::string>{"phrase3.ogg"});
    }
  }
  // The second tile waits out its 33 ticks and then gains 16 a tick: 16 at tick 34, 240 at tick
  // 48, and at tick 49 the sum of 256 is held to 255.
  EXPECT_EQ(firstVisible, 34);
  EXPECT_EQ(full, 49);
  // The third fades out from its 16th tick on, 16 a tick.
  EXPECT_EQ(screen->Sprite(2).alpha, 0);
  EXPECT_EQ(Sounds().speech.size(), 1u);
}

TEST_F(CutsceneScreenTest, ASceneWithADurationMovesOnByItself) {
  ASSERT_TRUE(Start());
  CCutsceneScreen* screen = Open("timed.txt", 1, "(fadeout 3)\n(widget text)\n(text \"x\")\n)\n");
  ASSERT_NE(screen, nullptr);
  // A fadeout outside a block is the scene's duration: 3 seconds at 33 ticks each.
  EXPECT_EQ(screen->SceneDuration(), 99);
  Steady(*screen);
  // The recorder may already hold earlier resets, so only the difference counts.
  const int before = host::testing::Recorded().idleTimerResets;
  // One tick short of the duration the scene must still be steady; the 99th starts the fade-out.
  for (int i = 0; i < 98; ++i) screen->Tick();
  EXPECT_EQ(screen->FadeState(), CCutsceneScreen::kSteady);
  screen->Tick();
  EXPECT_EQ(screen->FadeState(), CCutsceneScreen::kFadingOut);
  EXPECT_EQ(host::testing::Recorded().idleTimerResets - before, 1);
  // The fade-out takes 11 ticks without a command, and the tick after it sends one that carries
  // the scene's number.
  for (int i = 0; i < kFadeInTicks; ++i) screen->Tick();
  EXPECT_TRUE(app->commands.empty());
  screen->Tick();
  ASSERT_EQ(app->commands.size(), 1u);
  EXPECT_EQ(app->commands[0].command, kAppCmdCutsceneNext);
  EXPECT_EQ(app->commands[0].p1, 1);
}

TEST_F(CutsceneScreenTest, WithoutADurationTheDeviceIsKeptAwakeTwelveTimes) {
  ASSERT_TRUE(Start());
  CCutsceneScreen* screen = Open("untimed.txt", 1, "(widget text)\n(text \"x\")\n)\n");
  ASSERT_NE(screen, nullptr);
  Steady(*screen);
  const int before = host::testing::Recorded().idleTimerResets;
  // About 90 seconds of ticks, yet the counter ends at 1485, which is 45 seconds at 33 ticks, and
  // the resets stop at 12. With a duration of 0 no amount of waiting starts the fade-out.
  for (int i = 0; i < 3000; ++i) screen->Tick();
  EXPECT_EQ(host::testing::Recorded().idleTimerResets - before, 12);
  EXPECT_EQ(screen->SceneCounter(), 1485);
  EXPECT_EQ(screen->FadeState(), CCutsceneScreen::kSteady);
}

TEST_F(CutsceneScreenTest, AScriptWithoutACloseShowsBlackAndWaits) {
  ASSERT_TRUE(Start());
  CCutsceneScreen* screen = Open("open.txt", 6, "(file \"cutscenes\\_pak_story_bg1.jpg\")\n(color 255 0 0)\n(fadeout 1)\n");
  ASSERT_NE(screen, nullptr);
  // The script has no ")" line, so its background, colour and duration are dropped although the
  // start succeeds. The red it asks for must not show up in the pixel read below.
  EXPECT_EQ(screen->Background(), nullptr);
  EXPECT_EQ(screen->SceneDuration(), 0);
  // The fade-in is run off first, so that the pixel shows the scene itself and not the fade over
  // it.
  Steady(*screen);
  screen->Draw();
  EXPECT_EQ(gfxtest::GetPixel(*app->backBuffer_, 100, 100), 0);
}

TEST_F(CutsceneScreenTest, AMissingPictureFailsTheStart) {
  ASSERT_TRUE(Start());
  // Three separate causes: a block's picture, the scene's background and the script file itself.
  EXPECT_EQ(Open("nopic.txt", 1, "(widget gfx)\n(file \"cutscenes\\nothing.png\")\n)\n"), nullptr);
  EXPECT_EQ(Open("nobg.txt", 1, "(file \"nothing.jpg\")\n)\n"), nullptr);
  EXPECT_EQ(Open("absent.txt", 1), nullptr);
  // A tile beyond its sheet or a set beyond 7 is no failure: it shows nothing.
  CCutsceneScreen* screen = Open("tiles.txt", 1, "(widget gfx)\n(tile 3 200)\n)\n(widget gfx)\n(tile 9 0)\n)\n(widget gfx)\n(tile 3 5)\n)\n");
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->Sprite(0).image, nullptr);
  EXPECT_EQ(screen->Sprite(1).image, nullptr);
  // Set 3 stands for shared images 16, and the sprite points at the shared frame, not at a copy.
  EXPECT_EQ(screen->Sprite(2).image, app->SharedImages(16)->frames[5]);
}

TEST_F(CutsceneScreenTest, InputEndsOrTurnsTheScene) {
  // For keys, action 5 is select, 1 is left and 2 is right, and it is the release (pressed 0) that
  // acts. For the pointer, type 1 is the press and 2 the release, so a tap takes two events.
  struct Event {
    bool key;
    int a, b, c;  // key: action, pressed; pointer: x, y, type
  };
  // With steady false the events arrive before the first tick, while the fade-in is still on.
  struct Case {
    const char* name;
    const char* script;
    int number;
    bool steady;
    std::vector<Event> events;
    int command;  // 0 none
  };
  const int w = 320, h = 240;
  // The arrow taps land 3 pixels inside the lower corners, previous on the left and next on the
  // right. Which arrow works depends on the number: scene 1 has no previous and scene 3 no next,
  // so those keys do nothing there.
  const Case cases[] = {
      {"a key press does nothing", "cutscene_start1.txt", 1, true, {{true, 5, 1, 0}}, 0},
      {"releasing select ends", "cutscene_start1.txt", 1, true, {{true, 5, 0, 0}}, kAppCmdCutsceneEnd},
      {"right goes next on scene 1", "cutscene_start1.txt", 1, true, {{true, 2, 0, 0}}, kAppCmdCutsceneNext},
      {"left does nothing on scene 1", "cutscene_start1.txt", 1, true, {{true, 1, 0, 0}}, 0},
      {"right does nothing on scene 3", "cutscene_start3.txt", 3, true, {{true, 2, 0, 0}}, 0},
      {"left goes back on scene 3", "cutscene_start3.txt", 3, true, {{true, 1, 0, 0}}, kAppCmdCutscenePrevious},
      {"a tap anywhere ends", "cutscene_start2.txt", 2, true, {{false, 160, 100, 1}, {false, 160, 100, 2}}, kAppCmdCutsceneEnd},
      {"a tap on the previous arrow goes back", "cutscene_start2.txt", 2, true, {{false, 3, h - 3, 1}, {false, 3, h - 3, 2}},
       kAppCmdCutscenePrevious},
      {"a tap on the next arrow goes on", "cutscene_start2.txt", 2, true, {{false, w - 3, h - 3, 1}, {false, w - 3, h - 3, 2}},
       kAppCmdCutsceneNext},
      {"a press alone does not end", "cutscene_start2.txt", 2, true, {{false, 160, 100, 1}}, 0},
      {"keys are ignored during the fade-in", "cutscene_start1.txt", 1, false, {{true, 5, 0, 0}}, 0},
      {"taps are ignored during the fade-in", "cutscene_start1.txt", 1, false, {{false, 160, 100, 2}}, 0},
      {"select ends scene 14", "cutscene_world_final2.txt", 14, true, {{true, 5, 0, 0}}, kAppCmdCutsceneEnd},
  };
  ASSERT_TRUE(Start(w, h));
  for (const Case& c : cases) {
    CCutsceneScreen* screen = Open(c.script, c.number);
    ASSERT_NE(screen, nullptr) << c.name;
    if (c.steady) Steady(*screen);
    for (const Event& e : c.events) {
      if (e.key) screen->OnKey(e.a, e.b);
      else screen->OnPointer(e.a, e.b, e.c);
    }
    app->commands.clear();
    // Enough for a whole fade-in of 11 ticks and the 12 that a fade-out needs to send its command.
    // An event that should be ignored therefore cannot pass just by being late.
    for (int i = 0; i < 40; ++i) screen->Tick();
    if (c.command == 0) {
      EXPECT_TRUE(app->commands.empty()) << c.name;
    } else {
      // The recording application keeps the screen, which goes on sending: the first counts.
      ASSERT_FALSE(app->commands.empty()) << c.name;
      EXPECT_EQ(app->commands[0].command, c.command) << c.name;
      EXPECT_EQ(app->commands[0].p1, c.number) << c.name;
    }
    DeleteScreen(app->screens_[kSlotCutscene]);
  }
}

TEST_F(CutsceneScreenTest, AClickWhileLeavingKeepsTheCommand) {
  ASSERT_TRUE(Start());
  CCutsceneScreen* screen = Open("cutscene_start2.txt", 2);
  ASSERT_NE(screen, nullptr);
  Steady(*screen);
  // Releasing select starts the fade-out with the end command pending; the click that follows
  // arrives while that fade runs.
  screen->OnKey(kActionSelect, 0);
  // A held arrow released during the fade-out must not turn the end into "next".
  screen->OnCommand(screen->NextButton(), kCmdButtonClicked, CCutsceneScreen::kNextButtonId, 0);
  // Exactly 11 ticks of fade and the one that sends. Further ticks would send again and break the
  // count of 1.
  for (int i = 0; i < 12; ++i) screen->Tick();
  ASSERT_EQ(app->commands.size(), 1u);
  EXPECT_EQ(app->commands[0].command, kAppCmdCutsceneEnd);
}

TEST_F(CutsceneScreenTest, TheFactoryMakesEachNumbersScreen) {
  struct Case {
    int number;
    const char* file;
    int cls;
    bool previous, next;
  };
  // Arrows exist only inside the two chains, 1 to 3 and 13 to 14: the first scene of a chain lacks
  // previous and the last lacks next.
  const Case cases[] = {
      {1, "cutscene_start1.txt", kCutsceneClassPlain, false, true},
      {2, "cutscene_start2.txt", kCutsceneClassWorldMapAnim, true, true},
      {3, "cutscene_start3.txt", kCutsceneClassPlain, true, false},
      {4, "cutscene_forest_01.txt", kCutsceneClassWorldMap, false, false},
      {5, "cutscene_forest_02.txt", kCutsceneClassWorldMap, false, false},
      {6, "tutorial_puzzle.txt", kCutsceneClassPlain, false, false},
      {7, "cutscene_forest_03.txt", kCutsceneClassWorldMap, false, false},
      {8, "cutscene_forest_04.txt", kCutsceneClassWorldMap, false, false},
      {9, "cutscene_forest_final.txt", kCutsceneClassWorldMap, false, false},
      {10, "cutscene_fire_final.txt", kCutsceneClassWorldMap, false, false},
      {11, "cutscene_water_final.txt", kCutsceneClassWorldMap, false, false},
      {12, "cutscene_metal_final.txt", kCutsceneClassWorldMap, false, false},
      {13, "cutscene_world_final.txt", kCutsceneClassWorldMapAnim, false, true},
      {14, "cutscene_world_final2.txt", kCutsceneClassPlain, true, false},
  };
  ASSERT_TRUE(Start());
  for (const Case& c : cases) {
    EXPECT_STREQ(CutsceneFileNameOf(c.number), c.file);
    EXPECT_EQ(CutsceneClassOf(c.number), c.cls) << c.number;
    CWidget* widget = CreateCutsceneScreen(*app, CString(c.file), c.number);
    ASSERT_NE(widget, nullptr) << c.file;
    app->screens_[kSlotCutscene] = widget;
    // The factory returns a plain widget; the cast proves that each of the classes it picks is
    // still a cutscene screen.
    auto* screen = dynamic_cast<CCutsceneScreen*>(widget);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Number(), c.number);
    EXPECT_EQ(screen->PreviousButton() != nullptr, c.previous) << c.file;
    EXPECT_EQ(screen->NextButton() != nullptr, c.next) << c.file;
    EXPECT_EQ(screen->FadeState(), CCutsceneScreen::kFadingIn);
    // No SetRect is called here, so the layout over the full width is the factory's own work.
    EXPECT_EQ(screen->GetRect().width, 320);
    if (screen->NextButton() != nullptr) {
      // The next arrow must touch the lower right corner of the display, where the tap test
      // expects it.
      const WidgetRect r = screen->NextButton()->GetRect();
      EXPECT_EQ(r.x + r.width, 320) << c.file;
      EXPECT_EQ(r.y + r.height, 240) << c.file;
    }
    DeleteScreen(app->screens_[kSlotCutscene]);
  }
  // Just outside 1 to 14 there is no name, and the factory refuses the number even when the file
  // it is given exists.
  for (int number : {0, 15, -1}) {
    EXPECT_STREQ(CutsceneFileNameOf(number), "");
    EXPECT_EQ(CreateCutsceneScreen(*app, CString("cutscene_start1.txt"), number), nullptr);
  }
  // Both arrow sets are given back with the last screen.
  EXPECT_EQ(app->SharedImages(CCutsceneScreen::kArrowLeftSet)->frameCount, 0u);
}

TEST(CutsceneForStage, TheScenesBeforeTheLevels) {
  // Pairs of stage and scene, where 0 means no scene. Stage 3 has none, and neither has 125, so
  // the last scene comes before stage 126 and not after 125. Scenes 2, 3 and 14 are missing from
  // the results because they are reached by "next".
  const int scenes[][2] = {{1, 1}, {2, 4}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {16, 8}, {26, 9},
                           {51, 10}, {76, 11}, {101, 12}, {126, 13}, {125, 0}, {0, 0}};
  for (const auto& s : scenes) EXPECT_EQ(CutsceneForStage(s[0]), s[1]) << s[0];
}

}  // namespace
