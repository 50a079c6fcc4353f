/*
 * Checks how the application turns host messages, pointer events and keys into events for its
 * child widgets, and how it settles orientation, exit, muting and its folders. The fixture starts
 * the host, makes the application and its window and resets the options, so a test begins with
 * default options and no locked key. Input tests then put recording widgets under the application
 * and compare what was passed on with what the application kept for itself. Many tests set the
 * application's own fields first, because those fields, and not the call alone, decide the result.
 */
#include "engine/ui/application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/graphics/surface.h"
#include "engine/io/options.h"
#include "host/config.h"
#include "support/engine_fixture.h"

namespace {

// Covers far more than the screen sizes used here, so an event missing from the record was held
// back or sent to another widget; it was not a missed hit. Both handlers take what they get, so
// the application counts the event as used.
class CRecorder : public CWidget {
 public:
  explicit CRecorder(CWidget* parent) : CWidget(parent, nullptr) { SetRect(0, 0, 10000, 10000); }
  bool OnPointer(int x, int y, int type) override {
    points.push_back({x, y, type});
    return true;
  }
  bool OnKey(int action, int down) override {
    keys.push_back({action, down});
    return true;
  }
  struct Point {
    int x, y, type;
  };
  struct Key {
    int action, down;
  };
  std::vector<Point> points;
  std::vector<Key> keys;
};

class ApplicationTest : public EngineFixture {
 protected:
  // Resetting the options keeps the tests independent of settings stored elsewhere; options_ is
  // used only after CreateOptions has run.
  void SetUp() override {
    StartHost();
    app = MakeApp();
    MakeWindow();
    app->CreateOptions();
    app->options_->ResetDefaults();
    // Creating the window delivered its first activation, which locks Select.
    app->ClearKeyLocks();
  }
  // Only the size matters to the tests. On a 320 pixel wide screen a 24 pixel picture gives a box
  // over columns 296 to 319 and rows 0 to 23. The tests hand the picture to the application and do
  // not delete it.
  CSurface* MakeCloseBoxPicture(int size) {
    CSurface* picture = app->CreateSurface();
    picture->Create(size, size);
    return picture;
  }
  CTestApp* app = nullptr;
};

TEST_F(ApplicationTest, StylusPointsAreTurnedForTheOrientationAfterHalving) {
  // A 480x640 panel without the raw frame buffer: the game sees 240x320.
  Display().pointerShift = 1;
  // The display size stays 240x320 for all orientations; turning swaps the axes, so turned points
  // reach x = 319 and y = 239. Panel point 478, 638 is halved to 239, 319. Orientation 1 then
  // gives x = 319 - 319 = 0 and y = 239, orientation 2 gives x = 319 and y = 239 - 239 = 0.
  app->displayWidth_ = 240;
  app->displayHeight_ = 320;
  CRecorder screen(app);
  struct Case {
    int orientation;
    int panelX, panelY;
    int x, y;
  } cases[] = {
      {0, 100, 200, 50, 100},
      {1, 0, 0, 319, 0},      // top-left of the panel: right end of the picture's top row
      {1, 478, 638, 0, 239},
      {2, 0, 0, 0, 239},
      {2, 478, 638, 319, 0},
  };
  for (const Case& c : cases) {
    app->orientation_ = c.orientation;
    screen.points.clear();
    // The message carries x in the low 16 bits and y in the high 16. Going through unsigned keeps
    // the shift well defined whatever y is.
    Send(host::kMsgStylusDown, 0,
         static_cast<std::intptr_t>(static_cast<std::uint32_t>(c.panelX) | (static_cast<std::uint32_t>(c.panelY) << 16)));
    ASSERT_EQ(screen.points.size(), 1u);
    EXPECT_EQ(screen.points[0].x, c.x) << "orientation " << c.orientation;
    EXPECT_EQ(screen.points[0].y, c.y) << "orientation " << c.orientation;
  }
}

TEST_F(ApplicationTest, CloseBoxArmsOnlyInTheCornerAndQuitsOnRelease) {
  app->displayWidth_ = 320;
  app->displayHeight_ = 240;
  app->closeBoxPicture_ = MakeCloseBoxPicture(24);
  app->closeBoxPressedPicture_ = MakeCloseBoxPicture(24);
  CRecorder screen(app);

  EXPECT_TRUE(app->OnPointer(319, 24, kPointerDown));  // row 24 is below the box
  EXPECT_FALSE(app->closeBoxArmed_);
  EXPECT_EQ(screen.points.size(), 1u);

  // Cleared so that the check after the press proves the press itself asked for the redraw that
  // shows the pressed picture.
  app->barsRedraw_ = false;
  EXPECT_TRUE(app->OnPointer(319, 0, kPointerDown));
  EXPECT_TRUE(app->closeBoxArmed_);
  EXPECT_TRUE(app->barsRedraw_);
  // The corner opposite the press is still inside: 320 - 24 = 296, and 23 is the last row. The
  // release need not hit the pixel that was pressed.
  EXPECT_TRUE(app->OnPointer(296, 23, kPointerUp));
  EXPECT_TRUE(app->quit_);
  // Still the one point from the press below the box: the press and release on the box never reach
  // the screen underneath.
  EXPECT_EQ(screen.points.size(), 1u);
}

TEST_F(ApplicationTest, CloseBoxReleasedElsewhereOnlyDisarms) {
  app->displayWidth_ = 320;
  app->displayHeight_ = 240;
  app->closeBoxPicture_ = MakeCloseBoxPicture(24);
  app->closeBoxPressedPicture_ = MakeCloseBoxPicture(24);
  CRecorder screen(app);
  app->OnPointer(300, 5, kPointerDown);
  app->OnPointer(100, 100, kPointerMove);
  // Cleared after the press and the move, so the release alone must set it again to bring back the
  // normal picture.
  app->barsRedraw_ = false;
  EXPECT_TRUE(app->OnPointer(100, 100, kPointerUp));
  EXPECT_FALSE(app->closeBoxArmed_);
  EXPECT_TRUE(app->barsRedraw_);
  EXPECT_FALSE(app->quit_);
  // The recorder lies under 100, 100 too, yet sees neither the move nor the release: an armed box
  // keeps the pointer to itself until it is let go.
  EXPECT_TRUE(screen.points.empty());
}

TEST_F(ApplicationTest, CapturedWidgetGetsEveryPointerEvent) {
  app->displayWidth_ = 320;
  app->displayHeight_ = 240;
  CRecorder first(app);
  CRecorder top(app);
  // Both recorders cover the point and top was added later, so without the capture the event would
  // not be expected at first.
  app->CaptureWidget(&first);
  app->OnPointer(5, 6, kPointerMove);
  EXPECT_EQ(first.points.size(), 1u);
  EXPECT_TRUE(top.points.empty());
  // An ignored event is answered as used but goes nowhere, not even to the widget holding the
  // capture.
  EXPECT_TRUE(app->OnPointer(5, 6, kPointerIgnored));
  EXPECT_EQ(first.points.size(), 1u);
}

// A valid stored choice wins over the hint. Choice 0 and stray values are rewritten as -2, which
// takes the hint. The first run stores the hint itself, so choice 2 with hint 1 becomes 1. Forcing
// landscape turns 0 into 1, and a square screen stays at 0 but keeps the stored choice.
TEST_F(ApplicationTest, OrientationChoiceTable) {
  app->orientationChoiceAllowed_ = true;
  struct Case {
    const char* name;
    int width, height;
    int choice;
    bool firstRun;
    bool force;
    int hint;
    int orientation;
    int storedChoice;
  } cases[] = {
      {"choice 2 on 240x320", 240, 320, 2, false, false, 1, 2, 2},
      {"not chosen follows the hint", 240, 320, 0, false, false, 2, 2, -2},
      {"follow the device", 480, 640, -2, false, false, 1, 1, -2},
      {"first run takes the hint", 480, 640, 2, true, false, 1, 1, 1},
      {"forced landscape never stays portrait", 480, 640, 0, false, true, 0, 1, 1},
      {"320x320 is never turned", 320, 320, 2, false, false, 1, 0, 2},
      {"a choice the file should not hold follows the device", 480, 640, 7, false, false, 2, 2, -2},
      {"a negative stray too", 240, 320, -9, false, false, 1, 1, -2},
  };
  for (const Case& c : cases) {
    // ChooseOrientation writes the choice back, so all inputs are set again for each row;
    // otherwise one row's result would feed the next.
    app->options_->orientationChoice_ = c.choice;
    app->firstRun_ = c.firstRun;
    app->forceLandscape_ = c.force;
    app->orientationHint_ = c.hint;
    app->ChooseOrientation(c.width, c.height);
    EXPECT_EQ(app->orientation_, c.orientation) << c.name;
    EXPECT_EQ(app->options_->orientationChoice_, c.storedChoice) << c.name;
  }
}

TEST_F(ApplicationTest, OrientationHintIsLandscapeWhenForced) {
  app->SetOrientationHint(0);
  EXPECT_EQ(app->orientationHint_, 0);
  app->orientationChoiceAllowed_ = true;
  app->forceLandscape_ = true;
  app->SetOrientationHint(0);
  EXPECT_EQ(app->orientationHint_, 1);
  // Forcing replaces only the portrait hint 0; 2 is landscape already and is kept.
  app->SetOrientationHint(2);
  EXPECT_EQ(app->orientationHint_, 2);
}

TEST_F(ApplicationTest, HeldArrowRepeatsEveryDelayButSelectDoesNot) {
  CRecorder screen(app);
  app->OnKey(kActionLeft, 1);
  app->OnKey(kActionSelect, 1);
  ASSERT_EQ(screen.keys.size(), 2u);
  for (int tick = 1; tick <= 25; ++tick) app->Tick();
  // Repeats after 10 and 20 ticks, arrows only.
  ASSERT_EQ(screen.keys.size(), 4u);
  EXPECT_EQ(screen.keys[2].action, kActionLeft);
  EXPECT_EQ(screen.keys[3].action, kActionLeft);
  app->OnKey(kActionLeft, 0);
  for (int tick = 0; tick < 30; ++tick) app->Tick();
  // The fifth record is the release itself. Select is still held during these 30 ticks and adds
  // nothing.
  EXPECT_EQ(screen.keys.size(), 5u);
}

TEST_F(ApplicationTest, PlatformRepeatOfAHeldKeyIsSwallowed) {
  CRecorder screen(app);
  EXPECT_TRUE(app->OnKey(kActionRight, 1));
  // Answered as used but not passed on: the application makes its own repeats, and the platform's
  // would come on top of them.
  EXPECT_TRUE(app->OnKey(kActionRight, 1));
  EXPECT_EQ(screen.keys.size(), 1u);
  // Actions outside the range are refused with false, unlike a swallowed repeat, which answers
  // true.
  EXPECT_FALSE(app->OnKey(32, 1));
  EXPECT_FALSE(app->OnKey(-1, 1));
}

TEST_F(ApplicationTest, LockedKeyDoesNotRepeatAndItsReleaseClearsEveryLock) {
  CRecorder screen(app);
  app->OnKey(kActionUp, 1);
  app->LockKey(kActionUp);
  app->LockKey(kActionSelect);
  // Twenty ticks would bring two repeats of an unlocked arrow.
  for (int tick = 0; tick < 20; ++tick) app->Tick();
  EXPECT_EQ(screen.keys.size(), 1u);
  // The release of a locked key is used up without reaching the screen, and it frees Select as
  // well although Select was not released.
  EXPECT_TRUE(app->OnKey(kActionUp, 0));
  EXPECT_FALSE(app->IsKeyLocked(kActionSelect));
  EXPECT_EQ(screen.keys.size(), 1u);
}

TEST_F(ApplicationTest, RequestExitQuitsOnlyForOtherCodes) {
  struct Case {
    int code;
    bool quits;
  } cases[] = {{0, false}, {1, false}, {2, true}, {-1, true}};
  for (const Case& c : cases) {
    // Reset so that a code that quits cannot decide the result of the row after it.
    app->quit_ = false;
    app->RequestExit(c.code);
    EXPECT_EQ(app->quit_, c.quits) << c.code;
  }
}

TEST_F(ApplicationTest, SoundSwitchesFollowMuteAll) {
  EXPECT_TRUE(app->IsSoundOn());
  app->options_->muteAll_ = true;
  EXPECT_FALSE(app->IsSoundOn());
  EXPECT_FALSE(app->IsMusicOn());
}

TEST_F(ApplicationTest, AppFolderIsTheProgramsFolderWithABackslash) {
  CString folder;
  app->GetAppFolder(folder);
  // Rules out a bare separator and keeps the index below from going negative.
  ASSERT_GT(folder.Length(), 1);
  EXPECT_EQ(folder.CStr()[folder.Length() - 1], '\\');
  EXPECT_TRUE(host::IsDirectory(folder.CStr()));
}

// GetDataFolder and SetValue must name the same registry key and value, or the tests would see
// nothing but the fallback.
class DataFolderTest : public ApplicationTest {
 protected:
  CString Folder() {
    CString out;
    app->GetDataFolder(out, "SOFTWARE\\Apps\\Test", "SaveDir");
    return out;
  }
  CString AppFolder() {
    CString out;
    app->GetAppFolder(out);
    return out;
  }
  // Widens character by character, which is right for ASCII paths only.
  void SetValue(const std::string& enginePath) {
    std::u16string wide(enginePath.begin(), enginePath.end());
    host::WriteRegistryString(u"SOFTWARE\\Apps\\Test", u"SaveDir", wide.c_str());
  }
};

TEST_F(DataFolderTest, MissingValueFallsBackToTheProgramFolder) {
  EXPECT_TRUE(Folder().Equals(AppFolder()));
}

TEST_F(DataFolderTest, NamedFolderIsCreatedAndCached) {
  const std::string engine = host::ToEnginePath(temp.File("a/b/saves"));
  SetValue(engine);
  EXPECT_TRUE(Folder().EqualsText((engine + "\\").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(temp.File("a/b/saves")));
  // The value changes after the first answer, so an unchanged result shows that the folder was
  // kept and not read again.
  SetValue(host::ToEnginePath(temp.File("elsewhere")));
  EXPECT_TRUE(Folder().EqualsText((engine + "\\").c_str()));  // the first answer stays
}

// Any folder the system can hold serves, however deep.
TEST_F(DataFolderTest, ALongFolderIsUsed) {
  std::string relative;
  // Six names of 60 characters plus a slash make 366 characters, while no single name is long
  // enough to be refused on its own.
  for (int i = 0; i < 6; ++i) relative += std::string(60, static_cast<char>('a' + i)) + "/";
  const std::string engine = host::ToEnginePath(temp.File(relative + "saves"));
  ASSERT_GT(engine.size(), 360u);
  SetValue(engine);
  EXPECT_TRUE(Folder().EqualsText((engine + "\\").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(temp.File(relative + "saves")));
}

TEST_F(DataFolderTest, UnusableValuesFallBackToTheProgramFolder) {
  // No folder can be made below an ordinary file, so the first row fails at creation.
  ASSERT_TRUE(WriteHostFile(temp.File("plain-file"), "x"));
  struct Case {
    const char* name;
    std::string value;
  } cases[] = {
      {"under a file", host::ToEnginePath(temp.File("plain-file/saves"))},
      {"longer than the system allows", host::ToEnginePath(temp.File(std::string(host::kMaxPath, 'x')))},
  };
  for (const Case& c : cases) {
    // Makes the application look the folder up again; without it the second row would get the
    // answer kept from the first and never test its own value.
    app->dataFolderPending_ = true;
    SetValue(c.value);
    EXPECT_TRUE(Folder().Equals(AppFolder())) << c.name;
  }
}

TEST_F(ApplicationTest, CreateFolderPathMakesEveryMissingLevel) {
  const std::string engine = host::ToEnginePath(temp.File("x/y/z"));
  // The path has no closing backslash, and the last level must be made all the same.
  app->CreateFolderPath(CString(engine.c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(temp.File("x/y/z")));
}

}  // namespace
