// Start-up, its failure paths and shut-down, run in-process on the headless host.
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/surface.h"
#include "engine/io/options.h"
#include "engine/io/pak_archive.h"
#include "engine/platform/display.h"
#include "engine/platform/shell.h"
#include "support/engine_fixture.h"

namespace {

// The factory hands out an application prepared by the test.
CTestApp* gPrepared = nullptr;
// EngineStart takes the factory as a plain function, which can carry no state, so the application
// travels through the global. Without a Prepare() before it this returns null, just as NullFactory
// does.
CApplication* PreparedFactory() { return gPrepared; }
CApplication* NullFactory() { return nullptr; }

class StartupTest : public EngineFixture {
 protected:
  // Clears the pointer and deletes nothing: after a failed start or EngineShutdown the tests
  // expect liveCount to be 0, so by then the object is gone.
  void TearDown() override { gPrepared = nullptr; }
  // Call it before EngineStart and set the switches on the returned pointer. A later call replaces
  // the stored pointer without deleting the earlier application.
  CTestApp* Prepare() {
    gPrepared = new CTestApp();
    return gPrepared;
  }
  // Gives -1 when no orientation was set at all, because 0 is a real orientation that
  // RunsFramesAndShutsDownInOrder expects.
  int LastOrientationSet() {
    const auto& set = host::testing::Recorded().orientationsSet;
    return set.empty() ? -1 : set.back();
  }
};

TEST_F(StartupTest, FactoryFailureEndsAtOnce) {
  StartHost();
  EXPECT_FALSE(EngineStart(0, host::kShowNormal, NullFactory));
  EXPECT_EQ(Engine().mainWindow, 0u);
  EXPECT_EQ(Engine().displaySettingsModule, host::kNullHandle);
}

TEST_F(StartupTest, EachFailingStepDeletesTheApplicationAndPutsThePanelBack) {
  struct Case {
    const char* name;
    // Breaks one step of the start on a fresh application. The lambdas capture nothing, so they
    // convert to function pointers and can be compared further down.
    void (*spoil)(CTestApp*);
  } cases[] = {
      {"screen refused", [](CTestApp* app) { app->acceptScreen = false; }},
      {"options not made", [](CTestApp* app) { app->createOptions = false; }},
      {"archive missing", [](CTestApp* app) { app->mainPakName = "no-such.pak"; }},
      {"resources fail", [](CTestApp* app) { app->loadResources = false; }},
      {"start fails", [](CTestApp* app) { app->start = false; }},
  };
  for (const Case& c : cases) {
    // A portrait panel turned 270 degrees: the engine turns it back to portrait first.
    config.device.panelWidth = 480;
    config.device.panelHeight = 640;
    config.device.rotation = 4;
    // The host starts anew in each pass, after config is filled in, and is shut down at the end of
    // the pass.
    StartHost();
    c.spoil(Prepare());
    EXPECT_FALSE(EngineStart(0, host::kShowNormal, PreparedFactory)) << c.name;
    EXPECT_EQ(Engine().exitStatus, kExitFailure) << c.name;
    // The pointer from Prepare() dangles from here on; the next pass overwrites it with a new
    // application.
    EXPECT_EQ(CTestApp::liveCount, 0) << c.name;
    EXPECT_EQ(Engine().application, nullptr) << c.name;
    EXPECT_FALSE(Engine().inputOpen) << c.name;
    EXPECT_FALSE(Engine().timerRunning) << c.name;
    EXPECT_EQ(Display().properties, nullptr) << c.name;
    EXPECT_EQ(Engine().changeDisplaySettings, nullptr) << c.name;
    // "options not made" is left out of the orientation check. It is picked by its index, so
    // reordering the table means changing the 1 here.
    if (c.spoil != cases[1].spoil) {
      // 4 is the rotation the panel had before the start, so the last orientation set must be the
      // user's own.
      EXPECT_EQ(LastOrientationSet(), 4) << c.name;
    }
    host::Shutdown();
    // The host was shut down directly, so the fixture's flag is cleared by hand to match before
    // StartHost runs again.
    hostStarted = false;
  }
}

TEST_F(StartupTest, SecondInstanceEndsWithoutTouchingTheDisplay) {
  StartHost();
  Prepare();
  ASSERT_TRUE(EngineStart(0, host::kShowNormal, PreparedFactory));
  // The window and both counts are noted before the second attempt, so that the checks below show
  // what that attempt alone changed.
  const host::WindowHandle first = Engine().mainWindow;
  const int gxSuspends = host::testing::Recorded().gxSuspends;
  const std::size_t orientations = host::testing::Recorded().orientationsSet.size();

  // A second start in the same process finds the window by class and title.
  Engine().exitStatus = kExitFailure;
  // The status was set to failure just above, so reading kExitOk afterwards shows that this call
  // wrote it.
  EXPECT_FALSE(CreateMainWindow(0, host::kShowNormal));
  EXPECT_EQ(Engine().exitStatus, kExitOk) << "handing over to the first instance is no failure";
  EXPECT_EQ(Engine().mainWindow, first);
  EXPECT_EQ(host::testing::Recorded().gxSuspends, gxSuspends);
  EXPECT_EQ(host::testing::Recorded().orientationsSet.size(), orientations);
  EngineShutdown();
}

// The program's resource section names the window and its icon.
TEST_F(StartupTest, TheWindowTakesItsTitleAndIconFromTheProgramsResources) {
  config.resources.strings[kStringClassName] = u"QuorlClass";
  config.resources.strings[kStringWindowTitle] = u"Quorl";
  config.resources.iconFiles[kIconResource] = "quorl_icon.png";
  StartHost();
  Prepare();
  ASSERT_TRUE(EngineStart(0, host::kShowNormal, PreparedFactory));
  EXPECT_EQ(host::testing::Recorded().shownTitle, u"Quorl");
  const std::string icon = host::testing::Recorded().shownIconFile;
  // Compares only the file name. Without a slash rfind gives npos, npos + 1 wraps to 0 and the
  // whole string is compared.
  EXPECT_EQ(icon.substr(icon.rfind('/') + 1), "quorl_icon.png") << icon;
  EngineShutdown();
}

TEST_F(StartupTest, RunsFramesAndShutsDownInOrder) {
  config.device.panelWidth = 480;
  config.device.panelHeight = 640;
  config.device.rotation = 1;
  StartHost();
  CTestApp* app = Prepare();
  app->quitAfterFrames = 3;
  ASSERT_TRUE(EngineStart(0, host::kShowNormal, PreparedFactory));
  EXPECT_EQ(app->orientationHint_, 1);  // the panel was turned 90 degrees
  EXPECT_EQ(LastOrientationSet(), 0);
  ASSERT_NE(app->backBuffer_, nullptr);
  EXPECT_EQ(app->backBuffer_->RawWidth(), 480);
  EXPECT_EQ(app->backBuffer_->RawHeight(), 640);
  EXPECT_TRUE(Display().rawFrameBuffer);
  EXPECT_EQ(Display().pointerShift, 0);
  ASSERT_NE(app->mainArchive_, nullptr);
  EXPECT_TRUE(Engine().timerRunning);

  // Starts at a value that differs from the expected 0, so the pump has to have written the exit
  // code.
  int exitCode = -1;
  // Counts pumped messages so that the loop ends after 100000 even if the application never quits;
  // the frame check then fails instead of the test hanging.
  int messages = 0;
  while (EnginePumpOne(&exitCode) && messages < 100000) ++messages;
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(app->frames, 3);
  // The host's count may be one short of the application's three frames.
  EXPECT_GE(host::testing::Recorded().framesDone, 2);

  EngineShutdown();
  // The application is deleted now, so app must not be read below; only the engine's and the
  // host's state is checked.
  EXPECT_EQ(CTestApp::liveCount, 0);
  EXPECT_EQ(Engine().watcherThread, host::kNullHandle);
  EXPECT_FALSE(Engine().inputOpen);
  EXPECT_EQ(LastOrientationSet(), 1);  // the user's turn is back
}

TEST_F(StartupTest, FirstActivationDoesNotLoseTheFirstSelect) {
  StartHost();
  CTestApp* app = Prepare();
  ASSERT_TRUE(EngineStart(0, host::kShowNormal, PreparedFactory));
  // Start-up's input reset came after the window's first activation.
  EXPECT_FALSE(app->IsKeyLocked(kActionSelect));
  EngineShutdown();
}

TEST_F(StartupTest, OptionsFileMissingMeansFirstRunAndDefaults) {
  StartHost();
  CTestApp* app = Prepare();
  ASSERT_TRUE(EngineStart(0, host::kShowNormal, PreparedFactory));
  EXPECT_TRUE(app->firstRun_);
  // An ASSERT, because the next line reads through the pointer.
  ASSERT_NE(app->options_, nullptr);
  EXPECT_EQ(app->options_->soundVolume_, 50);
  EngineShutdown();
}

}  // namespace
