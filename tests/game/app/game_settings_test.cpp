// The application's music, speech and option-page handlers, on the generated archives
// and the real sound kit mixing into the silent output: what the player hears, what is
// stored, and what the page's controls are told.
#include "game/app/game_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/frame_strip.h"
#include "engine/graphics/surface.h"
#include "engine/io/pak_archive.h"
#include "engine/sound/sound_manager.h"
#include "engine/ui/widget.h"
#include "game/app/game_app.h"
#include "game/app/game_options.h"
#include "game/app/language_manager.h"
#include "game/app/resource_folder.h"
#include "game/play/board_piece.h"
#include "game/play/resource_group.h"
#include "host/sound_kit.h"
#include "support/engine_fixture.h"

namespace {

namespace fs = std::filesystem;

// One second of output, the stretch Heard mixes unless told otherwise.
constexpr int kSecond = 11025;  // output frames

int Peak(const std::vector<std::int16_t>& samples) {
  int peak = 0;
  // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
  for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

// The program's folder is where the generated archives lie.
class CResourceFolderApp : public CGameApp {
 public:
  explicit CResourceFolderApp(std::string folder) : folder_(std::move(folder)) {}
  // The application builds its file paths from this folder: the module, for one, is looked for
  // under it as Sounds\QUORL.s3m.
  void GetAppFolder(CString& out) override { out = CString(folder_.c_str()); }

 private:
  std::string folder_;
};

// The real manager, noting which music calls the application makes.
class CMusicSpyManager : public CSoundManager {
 public:
  using CSoundManager::CSoundManager;
  // Noted before the call is passed on, so a load that fails is counted too.
  int LoadMusic(const CString& path) override {
    loads.push_back(path.Text());
    return CSoundManager::LoadMusic(path);
  }
  // The start position is the order the application was asked for: PlayMusic(3) on the application
  // adds 3 to plays.
  int PlayMusic(int startPosition) override {
    plays.push_back(startPosition);
    return CSoundManager::PlayMusic(startPosition);
  }
  std::vector<std::string> loads;
  std::vector<int> plays;
};

// What the front end's controls were told, by widget id.
struct ControlLog {
  // Holds the last text for each id. A control that was told nothing has no entry, which lets a
  // test tell that apart from an empty caption.
  std::map<int, std::string> captions;
  struct Range {
    int maximum, step, value;
  };
  std::map<int, Range> ranges;
  int stonePreviews = 0;
  int menuBackgrounds = 0;
};

// The hooks capture nothing, so they write to this shared log. It outlives a test, and SetUp
// starts it afresh.
ControlLog& Controls() {
  static ControlLog log;
  return log;
}

// A page holding one child per id, as the option pages' tables make them.
class CTestPage : public CWidget {
 public:
  CTestPage(CApplication* root, std::initializer_list<int> ids) : CWidget(nullptr, root) {
    for (int id : ids) {
      auto* control = new CWidget(this, root);
      control->SetId(id);
      controls_.push_back(control);
    }
  }
  ~CTestPage() override {
    for (CWidget* control : controls_) {
      // Unlinked before it is deleted, because the base class destructor runs after this one and
      // must not find a deleted child.
      RemoveChild(control);
      delete control;
    }
  }

 private:
  std::vector<CWidget*> controls_;
};

// SetUp installs only the hooks. A test calls MakeApp itself, so it can leave out an archive or,
// as the music table does, build a new application for each row.
class SettingsTest : public EngineFixture {
 protected:
  SettingsTest()
      : kit([this] {
          // The kit gets its output from this callback. The pointer is kept so that Heard can mix
          // from the same output the manager plays into.
          sink = new host::CNullSoundOutput();
          return sink;
        }) {}

  void SetUp() override {
    // Checked first because a fatal failure in SetUp keeps the test body from running, which
    // leaves one clear message instead of many later ones.
    for (const char* pak : {"_game_common.pak", "_game_qvga.pak", "_game_speech.pak"}) {
      ASSERT_TRUE(fs::exists(ResourceFolder() + pak)) << pak << " is missing: build the quorl_resources target first";
    }
    StartHost();
    Controls() = ControlLog();
    ResetScreenHooks();
    OptionControlHooks& hooks = InstalledOptionControlHooks();
    // Logged by widget id, so a test can ask for a control's caption without holding the control.
    hooks.setCaption = [](CWidget& control, const CString& text) { Controls().captions[control.GetId()] = text.Text(); };
    hooks.setSliderRange = [](CWidget& slider, int maximum, int step, int value) {
      Controls().ranges[slider.GetId()] = {maximum, step, value};
    };
    InstalledScreenHooks().loadStonePreview = [](CWidget&) { ++Controls().stonePreviews; };
    InstalledScreenHooks().reloadMenuBackground = [](CWidget&) { ++Controls().menuBackgrounds; };
  }
  void TearDown() override {
    if (app != nullptr) {
      // A test may have put a local widget in this slot. If it ended early the slot would still
      // point to it, so it is emptied before the application goes.
      app->screens_[kSlotMainMenu] = nullptr;
      app.reset();
    }
    ResetOptionControlHooks();
    ResetScreenHooks();
  }

  // An application with the common archive (the music), the speech archive when asked,
  // the language table and a sound manager on the silent output with both switches as
  // the options say.
  void MakeApp(bool speech = true, bool common = true) {
    const std::string folder = EngineForm(ResourceFolder());
    app = std::make_unique<CResourceFolderApp>(folder);
    app->SetRoot(app.get());
    app->backBuffer_ = app->CreateSurface();
    ASSERT_TRUE(app->backBuffer_->Create(320, 240));
    ASSERT_TRUE(app->CreateOptions());
    // Each test starts from the default settings. The options have to exist before the manager is
    // set up, because its switches and volumes are read from them below.
    app->options_->ResetDefaults();
    if (common) {
      app->mainArchive_ = new CPakArchive(app.get());
      ASSERT_EQ(app->mainArchive_->Open(CString((folder + "_game_common.pak").c_str())), kPakOk);
    }
    app->displayArchive_ = new CPakArchive(app.get());
    ASSERT_EQ(app->displayArchive_->Open(CString((folder + "_game_qvga.pak").c_str())), kPakOk);
    if (speech) app->speechPresent_ = app->OpenExtraPak(CString((folder + "_game_speech.pak").c_str())) ? 1 : 0;
    // The language table is loaded only along with the common archive, so a test that compares
    // captions has to leave common true.
    if (common) {
      app->language_ = new CLanguageManager();
      app->language_->SetApplication(app.get());
      app->language_->LoadLanguageList(CString(kLanguageListFile));
      ASSERT_TRUE(app->language_->LoadLanguage(0));
    }
    manager = new CMusicSpyManager(app.get(), &kit);
    app->soundManager_ = manager;
    ASSERT_TRUE(manager->Init());
    // The manager keeps its own copy of the switches and volumes. A test that later writes an
    // option field directly has to pass the change on itself, as the music table does.
    manager->SetSoundsEnabled(app->IsSoundOn());
    manager->SetMusicEnabled(app->IsMusicOn());
    manager->SetSoundVolume(app->GetSoundVolume());
    manager->SetMusicVolume(app->GetMusicVolume());
  }

  CGameOptions& Options() { return *app->GameOptions(); }
  // Returns the peak of a freshly mixed stretch. Tests compare it with 0, which is silence, so
  // they do not depend on how loud a sound is.
  int Heard(int frames = kSecond) { return Peak(sink->Mix(frames)); }
  // Looks before indexing, because operator[] would insert an empty caption and upset the tests
  // that count captions.
  std::string Caption(int id) { return Controls().captions.count(id) != 0 ? Controls().captions[id] : "(none)"; }

  // Declared before kit: members are initialised in order of declaration, so this null cannot
  // overwrite a pointer the kit's callback has already stored.
  host::CNullSoundOutput* sink = nullptr;
  host::CSoundKit kit;
  // Declared after kit so that it is destroyed first: its sound manager was given the kit's
  // address.
  std::unique_ptr<CGameApp> app;
  CMusicSpyManager* manager = nullptr;  // owned by the application
};

// ---------------------------------------------------------------- music

TEST_F(SettingsTest, MusicIsHeardFromItsOrderAndStopsWithTheMusicSwitch) {
  MakeApp();
  EXPECT_EQ(Heard(), 0) << "nothing plays before a screen asks";
  app->PlayMusic(2);
  EXPECT_EQ(app->MusicOrder(), 2);
  EXPECT_GT(Heard(), 0);

  // With no page, no caption is set. The order passed in counts only when the switch goes on:
  // switching off with 4 leaves order 2 in place, and switching on with 4 moves to it.
  app->ToggleMusic(nullptr, 4);
  EXPECT_FALSE(Options().musicOn_);
  EXPECT_EQ(Heard(), 0) << "the switch silences the module";
  EXPECT_EQ(app->MusicOrder(), 2) << "switching off does not change what the screen plays";

  app->ToggleMusic(nullptr, 4);
  EXPECT_EQ(app->MusicOrder(), 4);
  EXPECT_GT(Heard(), 0) << "switched on again, the screen's music starts";

  // Mute all follows the same rule with order 5: muting only silences, and unmuting starts the
  // given order.
  app->ToggleMuteAll(nullptr, 5);
  EXPECT_EQ(Heard(), 0) << "muting all silences the music too";
  app->ToggleMuteAll(nullptr, 5);
  EXPECT_EQ(app->MusicOrder(), 5);
  EXPECT_GT(Heard(), 0);

  app->PlayMusic(CGameApp::kNoMusic);
  EXPECT_EQ(Heard(), 0);
  EXPECT_EQ(app->MusicOrder(), CGameApp::kNoMusic);
}

// PlayMusic compares the order with the current one, so a second 3 causes neither a load nor a
// start. Order 7 becomes the current order and ends what was playing, but never reaches the
// manager's PlayMusic; order 0 afterwards starts normally.
TEST_F(SettingsTest, PlayMusicStartsAnOrderOnceAndOnlyOrdersZeroToSixLoad) {
  MakeApp();
  const std::string module = EngineForm(ResourceFolder()) + "Sounds\\QUORL.s3m";
  app->PlayMusic(3);
  app->PlayMusic(3);
  EXPECT_EQ(manager->plays, std::vector<int>{3}) << "the same order again does nothing";
  EXPECT_EQ(manager->loads, std::vector<std::string>{module});
  app->PlayMusic(6);
  EXPECT_EQ(manager->plays, (std::vector<int>{3, 6}));
  app->PlayMusic(7);
  EXPECT_EQ(manager->plays, (std::vector<int>{3, 6})) << "an order past the module only stops it";
  EXPECT_EQ(app->MusicOrder(), 7);
  EXPECT_EQ(Heard(), 0);
  app->PlayMusic(0);
  EXPECT_EQ(manager->plays, (std::vector<int>{3, 6, 0}));
  EXPECT_GT(Heard(), 0);
}

// The order is remembered even though the load failed. That is what stops the second PlayMusic(3)
// from trying again, so there is one load and no start.
TEST_F(SettingsTest, MusicThatCannotLoadIsSilentAndNotRetried) {
  MakeApp(true, false);  // no common archive: no module
  app->PlayMusic(3);
  EXPECT_EQ(app->MusicOrder(), 3);
  app->PlayMusic(3);
  EXPECT_EQ(manager->loads.size(), 1u);
  EXPECT_TRUE(manager->plays.empty());
  EXPECT_EQ(Heard(), 0);

  // Without a sound manager nothing happens, the order included.
  CGameApp silent;
  // This application has options, so what it lacks is only the sound manager.
  ASSERT_TRUE(silent.CreateOptions());
  silent.PlayMusic(3);
  EXPECT_EQ(silent.MusicOrder(), CGameApp::kNoMusic);
  silent.ToggleMusic(nullptr, 3);
  EXPECT_EQ(silent.MusicOrder(), CGameApp::kNoMusic);
}

// A handler starts the order it was given only when the music goes from silent to audible. Moving
// the volume while music plays is no such change: order 5 is passed in, yet 3 stays current and
// nothing starts.
TEST_F(SettingsTest, MusicRestartsOnlyWhenItBecomesAudible) {
  struct Case {
    const char* name;
    bool musicOn, muteAll;   // before
    int handler;             // 0 music switch, 1 music volume, 2 mute all, each with order 5
    std::vector<int> plays;  // what the handler started
    int order;               // afterwards
    bool heard;
  } cases[] = {
      {"music switched on starts the given order", false, false, 0, {5}, 5, true},
      {"music switched off only stops", true, false, 0, {}, 3, false},
      {"the volume while music plays does not restart", true, false, 1, {}, 3, true},
      {"the volume while music is off does not start it", false, false, 1, {}, 3, false},
      {"mute all stops", true, false, 2, {}, 3, false},
      {"unmuting restarts", true, true, 2, {5}, 5, true},
      {"unmuting with music off stays silent", false, true, 2, {}, 3, false},
  };
  for (const Case& c : cases) {
    MakeApp();
    Options().musicOn_ = c.musicOn;
    Options().muteAll_ = c.muteAll;
    // The options were written directly, past the handlers, so the manager has to be told by hand.
    manager->SetMusicEnabled(app->IsMusicOn());
    // Order 3 is current in each row before the handler runs with 5, so the order afterwards shows
    // whether the handler took its own.
    app->PlayMusic(3);
    // Drops the start made by the setup; what remains is what the handler did.
    manager->plays.clear();
    if (c.handler == 0) app->ToggleMusic(nullptr, 5);
    if (c.handler == 1) app->SetMusicVolume(nullptr, 80, 5);
    if (c.handler == 2) app->ToggleMuteAll(nullptr, 5);
    EXPECT_EQ(manager->plays, c.plays) << c.name;
    EXPECT_EQ(app->MusicOrder(), c.order) << c.name;
    EXPECT_EQ(Heard() > 0, c.heard) << c.name;
    // Releases the application and its manager before the next row builds another pair on the same
    // kit.
    app.reset();
  }
}

// Switching off leaves order 4 as the current one, and PlayMusic ignores an order that is already
// current. The second 4 in the list therefore shows that switching on first goes to no music.
TEST_F(SettingsTest, TurningTheSameOrderBackOnStartsItAgain) {
  MakeApp();
  app->PlayMusic(4);
  app->ToggleMusic(nullptr, 4);
  app->ToggleMusic(nullptr, 4);
  EXPECT_EQ(manager->plays, (std::vector<int>{4, 4})) << "through none first, so order 4 starts again";
  EXPECT_GT(Heard(), 0);
}

// ---------------------------------------------------------------- volumes and switches

TEST_F(SettingsTest, VolumesClampAndTheirSlidersSayWhatIsStored) {
  // The value is clamped to 0 to 100 before it is stored. Converting to the kit's units and back
  // can lose a step: music 50 is stored as 50, but the manager returns 49. The caption says 50, so
  // it follows the stored value.
  struct Case {
    const char* name;
    bool music;
    int value;
    int stored;
    int managerReads;  // back from the kit's units
    const char* caption;
  } cases[] = {
      {"sound 150 is 100", false, 150, 100, 100, "Sound/speech: 100%"},
      {"sound -5 is 0", false, -5, 0, 0, "Sound/speech: 0%"},
      {"sound 50", false, 50, 50, 50, "Sound/speech: 50%"},
      {"music 150 is 100", true, 150, 100, 100, "Music: 100%"},
      {"music -5 is 0", true, -5, 0, 0, "Music: 0%"},
      {"music 50 reads back as 49", true, 50, 50, 49, "Music: 50%"},
  };
  MakeApp();
  CTestPage page(app.get(), {kOptionSoundVolume, kOptionMusicVolume});
  for (const Case& c : cases) {
    // Emptied for each row, so that "(none)" proves the other slider's caption was not touched.
    Controls().captions.clear();
    if (c.music) {
      app->SetMusicVolume(&page, c.value, 3);
      EXPECT_EQ(Options().musicVolume_, c.stored) << c.name;
      EXPECT_EQ(manager->GetMusicVolume(), c.managerReads) << c.name;
      EXPECT_EQ(Caption(kOptionMusicVolume), c.caption) << c.name;
      EXPECT_EQ(Caption(kOptionSoundVolume), "(none)") << c.name;
    } else {
      app->SetSoundVolume(&page, c.value);
      EXPECT_EQ(Options().soundVolume_, c.stored) << c.name;
      EXPECT_EQ(manager->GetSoundVolume(), c.managerReads) << c.name;
      EXPECT_EQ(Caption(kOptionSoundVolume), c.caption) << c.name;
      EXPECT_EQ(Caption(kOptionMusicVolume), "(none)") << c.name;
    }
  }
  // Without a page only the setting changes.
  app->SetSoundVolume(nullptr, 20);
  EXPECT_EQ(Options().soundVolume_, 20);
  // The engine's own volume keys still reach the plain operation.
  app->SetSoundVolume(70);
  EXPECT_EQ(Options().soundVolume_, 70);
}

TEST_F(SettingsTest, SwitchesAreInvertedAppliedAndCaptioned) {
  MakeApp();
  CTestPage page(app.get(), {kOptionSoundSwitch, kOptionMusicSwitch, kOptionMuteAll});
  // A real sample gives PlaySound something to answer for: it returns the slot when the sound may
  // play and -1 while sounds are off.
  const int pick = manager->LoadOgg(CString((EngineForm(ResourceFolder()) + "Sounds\\pick1.ogg").c_str()));
  ASSERT_GE(pick, 0);

  app->ToggleSound(&page);
  EXPECT_FALSE(Options().soundOn_);
  EXPECT_EQ(Caption(kOptionSoundSwitch), "Sound: Off");
  EXPECT_EQ(manager->PlaySound(pick), -1) << "the manager has the switch";
  app->ToggleSound(&page);
  EXPECT_EQ(Caption(kOptionSoundSwitch), "Sound: On");
  EXPECT_EQ(manager->PlaySound(pick), pick);

  app->ToggleMusic(&page, 3);
  EXPECT_EQ(Caption(kOptionMusicSwitch), "Music: Off");
  app->ToggleMusic(&page, 3);
  EXPECT_EQ(Caption(kOptionMusicSwitch), "Music: On");

  // The label in front of Off and On, taken from the language table. The word says whether sound
  // is heard, the reverse of muteAll_: muted reads Off, unmuted reads On.
  const std::string allSound = app->Language()->GetStringPtr(27);
  app->ToggleMuteAll(&page, 3);
  EXPECT_TRUE(Options().muteAll_);
  EXPECT_EQ(Caption(kOptionMuteAll), allSound + "Off");
  EXPECT_EQ(manager->PlaySound(pick), -1) << "muting all silences the sounds";
  EXPECT_TRUE(Options().soundOn_) << "the sound switch itself stays";
  app->ToggleMuteAll(&page, 3);
  EXPECT_EQ(Caption(kOptionMuteAll), allSound + "On");
  EXPECT_EQ(manager->PlaySound(pick), pick);

  // The pause page's label alone.
  Controls().captions.clear();
  // This call sets one caption and leaves the page's other two controls alone, so the log must
  // hold exactly one entry.
  app->UpdateMuteAllLabel(&page);
  EXPECT_EQ(Controls().captions.size(), 1u);
  EXPECT_EQ(Caption(kOptionMuteAll), allSound + "On");
}

TEST_F(SettingsTest, SoundPageIsFilledFromTheStoredSettings) {
  MakeApp();
  // Written straight into the field, because SetSoundVolume would already clamp 130 to 100 and the
  // page would never meet a value out of range.
  Options().soundVolume_ = 130;  // a damaged value shows as the limit
  Options().musicVolume_ = 40;
  Options().musicOn_ = false;
  CTestPage page(app.get(), {kOptionSoundSwitch, kOptionSoundVolume, kOptionMusicSwitch, kOptionMusicVolume});
  app->FillSoundOptions(&page);
  EXPECT_EQ(Controls().ranges[kOptionSoundVolume].maximum, 100);
  EXPECT_EQ(Controls().ranges[kOptionSoundVolume].step, 10);
  EXPECT_EQ(Controls().ranges[kOptionSoundVolume].value, 100);
  EXPECT_EQ(Controls().ranges[kOptionMusicVolume].value, 40);
  EXPECT_EQ(Caption(kOptionSoundVolume), "Sound/speech: 100%");
  EXPECT_EQ(Caption(kOptionMusicVolume), "Music: 40%");
  EXPECT_EQ(Caption(kOptionSoundSwitch), "Sound: On");
  EXPECT_EQ(Caption(kOptionMusicSwitch), "Music: Off");

  // A page without some of the controls only skips their captions.
  Controls() = ControlLog();
  // Holds just the music switch, so the fill may set one caption and no slider range.
  CTestPage partial(app.get(), {kOptionMusicSwitch});
  app->FillSoundOptions(&partial);
  EXPECT_TRUE(Controls().ranges.empty());
  EXPECT_EQ(Controls().captions.size(), 1u);
}

// ---------------------------------------------------------------- speech

TEST_F(SettingsTest, SpeechPlaysOncePhraseByPhraseAndOnlyWithItsArchive) {
  MakeApp();
  ASSERT_TRUE(app->SpeechPresent());
  app->PlaySpeech(CString("phrase1.ogg"));
  // The manager's slot for the current phrase, -1 when there is none. It is kept to show that the
  // next phrase gets the same slot, which is possible only if the first was freed before the
  // second was loaded.
  const int first = app->speechSample_;
  ASSERT_GE(first, 0);
  EXPECT_GT(Heard(kSecond / 4), 0);
  app->PlaySpeech(CString("tut3.ogg"));
  EXPECT_GE(app->speechSample_, 0);
  EXPECT_EQ(app->speechSample_, first) << "the first phrase's slot was freed for the next";
  app->StopSpeech();
  EXPECT_EQ(app->speechSample_, -1);
  EXPECT_FALSE(manager->IsSlotUsed(first));
  EXPECT_EQ(Heard(), 0) << "stopping frees the phrase and its channel";

  struct Case {
    const char* name;
    const char* phrase;
  } cases[] = {
      {"an empty name stops the phrase and plays nothing", ""},
      {"a phrase missing from the archive plays nothing", "tut13.ogg"},
  };
  for (const Case& c : cases) {
    // Each row begins with a phrase in its slot, so that a call which starts nothing new is still
    // seen to end the old one.
    app->PlaySpeech(CString("phrase2.ogg"));
    const int playing = app->speechSample_;
    ASSERT_GE(playing, 0) << c.name;
    app->PlaySpeech(CString(c.phrase));
    EXPECT_EQ(app->speechSample_, -1) << c.name;
    EXPECT_FALSE(manager->IsSlotUsed(playing)) << c.name;
    // Looks at each slot, not only the old one, because a load that failed could also leave a slot
    // occupied.
    for (int slot = 0; slot < CSoundManager::kSlotCount; ++slot) {
      EXPECT_FALSE(manager->IsSlotUsed(slot)) << c.name << " slot " << slot;
    }
    EXPECT_EQ(Heard(), 0) << c.name;
  }
}

TEST_F(SettingsTest, WithoutTheSpeechArchiveThereIsNoSpeechAndNoMessage) {
  MakeApp(false);
  ASSERT_FALSE(app->SpeechPresent());
  // Capturing starts after the application is built, so only the two speech calls can add to the
  // text. A game without the speech archive is a normal case and must not print anything.
  testing::internal::CaptureStderr();
  app->PlaySpeech(CString("phrase1.ogg"));
  app->StopSpeech();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(app->speechSample_, -1);
  EXPECT_FALSE(manager->IsSlotUsed(0));
  EXPECT_EQ(Heard(), 0);
}

// ---------------------------------------------------------------- brightness

// A resource-list entry that counts its reloads.
class CReloadCounter : public CBoardPiece {
 public:
  CReloadCounter(CGameApp* app, int* reloads) : CBoardPiece(app), reloads_(reloads) {}
  bool Reload() override {
    ++*reloads_;
    return true;
  }

 private:
  int* reloads_;
};

// FillDisplayOptions stands for opening the page and ApplyBrightnessChange for leaving it.
// Reloading waits until the page is left and depends on the stone value alone, however often the
// slider moved in between.
TEST_F(SettingsTest, BrightnessReloadsTheStoneImagesOnceWhenItChangedAndNeverOtherwise) {
  MakeApp();
  int reloads = 0;
  auto* stones = new CStoneImageGroup(app.get());
  ASSERT_TRUE(stones->Init());
  ASSERT_TRUE(app->resources_.Add(stones));
  // Sits in the same list as the stone images, so each reload of the list adds one to the count.
  ASSERT_TRUE(app->resources_.Add(new CReloadCounter(app.get(), &reloads)));
  CTestPage page(app.get(), {kOptionStonesBrightness, kOptionBackgroundBrightness, kOptionOrientation});

  // A value of -1 leaves that slider alone. The reload counts add up over the steps, so a number
  // that repeats means the step caused no reload.
  struct Step {
    const char* name;
    int stones, background;  // what the page sets after opening
    int reloads;             // by the end of the step
  } steps[] = {
      {"nothing changed", -1, -1, 0},
      {"only the background changed", -1, 60, 0},
      {"stones changed", 30, -1, 1},
      {"stones moved and back to where they were", 30, -1, 1},
      {"stones changed again", 100, -1, 2},
  };
  for (const Step& s : steps) {
    app->FillDisplayOptions(&page);
    if (s.stones >= 0) {
      // Moves the slider twice in one visit. In the third step it goes to 20 and then 30, which
      // costs one reload; in the fourth it leaves 30 for 20 and comes back, so nothing differs on
      // leaving and nothing is reloaded.
      app->SetStoneBrightness(&page, 20);
      app->SetStoneBrightness(&page, s.stones);
    }
    if (s.background >= 0) app->SetBackgroundBrightness(&page, s.background);
    app->ApplyBrightnessChange();
    EXPECT_EQ(reloads, s.reloads) << s.name;
    EXPECT_EQ(app->appliedStonesBrightness_, Options().stonesBrightness_) << s.name;
    // Holds for the second step too: a new background value is noted as applied although it
    // reloads nothing.
    EXPECT_EQ(app->appliedBackgroundBrightness_, Options().backgroundBrightness_) << s.name;
  }
  // After the reloads every stone frame is brightened once from the stored picture.
  SharedImageSet fresh{};
  ASSERT_TRUE(LoadFrameStrip(fresh, 24, 3, "stones\\_pak_stones_01", "stones\\_pak_stones_01", true, app.get()));
  CSurface* shown = app->SharedImages(10)->frames[5];
  ASSERT_NE(shown, nullptr);
  // The last step left the stones at 100, after an earlier reload at 30. A newly loaded strip
  // brightened once by 100 matches only if the reload began from the stored picture and did not
  // add to the earlier brightening.
  fresh.frames[5]->AdjustBrightness(100);
  int differing = 0;
  for (int y = 0; y < shown->RawHeight(); ++y) {
    for (int x = 0; x < shown->RawWidth(); ++x) {
      // Adds one for each pixel that differs. Both pictures are indexed with the width of the
      // shown one, so they need to be the same size.
      differing += shown->Pixels16()[y * shown->RawWidth() + x] != fresh.frames[5]->Pixels16()[y * shown->RawWidth() + x];
    }
  }
  EXPECT_EQ(differing, 0);
  // This set was loaded for the comparison alone and is not one of the application's shared sets,
  // so the test frees it.
  FreeSharedImageSet(fresh);
}

TEST_F(SettingsTest, DisplayPageCaptionsItsSlidersAndTheOrientationAndReloadsTheMainMenu) {
  MakeApp();
  CTestPage page(app.get(), {kOptionStonesBrightness, kOptionBackgroundBrightness, kOptionOrientation});
  Options().stonesBrightness_ = 40;
  // Put in directly as an out-of-range value. Filling the page passes it through the normal
  // handler, which clamps the stored option as well as the slider and the caption.
  Options().backgroundBrightness_ = 250;
  app->FillDisplayOptions(&page);
  EXPECT_EQ(Controls().ranges[kOptionStonesBrightness].maximum, 100);
  EXPECT_EQ(Controls().ranges[kOptionStonesBrightness].step, 10);
  EXPECT_EQ(Controls().ranges[kOptionStonesBrightness].value, 40);
  EXPECT_EQ(Controls().ranges[kOptionBackgroundBrightness].value, 100);
  EXPECT_EQ(Caption(kOptionStonesBrightness), "Stones : 40%");
  EXPECT_EQ(Caption(kOptionBackgroundBrightness), "Background : 100%");
  EXPECT_EQ(Options().backgroundBrightness_, 100) << "stored clamped through the handler";
  EXPECT_EQ(Controls().stonePreviews, 0) << "no main menu, nothing to reload";

  // Choices 0, 1 and 2 show strings 112, 113 and 114, and -2 shares string 112 with 0. The
  // remaining two, 3 and -1, show string 0.
  struct Case {
    int choice;
    int string;
  } cases[] = {{0, 112}, {-2, 112}, {1, 113}, {2, 114}, {3, 0}, {-1, 0}};
  for (const Case& c : cases) {
    Options().orientationChoice_ = c.choice;
    app->FillDisplayOptions(&page);
    EXPECT_EQ(Caption(kOptionOrientation), app->Language()->GetStringPtr(c.string)) << "choice " << c.choice;
  }

  // While the main menu is the screen, each brightness change reloads its pictures.
  CWidget menu(nullptr, app.get());
  // A bare widget is enough here, since the handlers only look for something in the main menu's
  // slot and pass it to the hooks.
  app->screens_[kSlotMainMenu] = &menu;
  Controls().stonePreviews = 0;
  Controls().menuBackgrounds = 0;
  // Filling the page runs both brightness handlers, so each picture count rises by one. The single
  // changes below then raise only their own count.
  app->FillDisplayOptions(&page);
  EXPECT_EQ(Controls().stonePreviews, 1);
  EXPECT_EQ(Controls().menuBackgrounds, 1);
  app->SetStoneBrightness(&page, 70);
  EXPECT_EQ(Controls().stonePreviews, 2);
  EXPECT_EQ(Controls().menuBackgrounds, 1);
  app->SetBackgroundBrightness(&page, -20);
  EXPECT_EQ(Options().backgroundBrightness_, 0);
  EXPECT_EQ(Caption(kOptionBackgroundBrightness), "Background : 0%");
  EXPECT_EQ(Controls().menuBackgrounds, 2);
  // The widget is a local, so the slot has to be empty before the test ends and the widget goes.
  app->screens_[kSlotMainMenu] = nullptr;
}

TEST_F(SettingsTest, BrightenersApplyTheStoredValueToEachPictureOnce) {
  MakeApp();
  // Each picture is one flat grey, so comparing its first pixel is enough to judge the whole of
  // it.
  auto grey = [&](int level) {
    CSurface* s = app->CreateSurface();
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda has
    // to return the surface.
    EXPECT_TRUE(s->Create(2, 2));
    s->Clear(level, level, level);
    return s;
  };
  // The two options differ in each row, so a brightener that read the wrong one would give another
  // result. With stones at 0 the background is 80, and the stone picture must still come out
  // unchanged.
  struct Case {
    const char* name;
    bool stones;
    int stonesBrightness, backgroundBrightness;
    int amount;  // what reaches the pictures; 0 none
  } cases[] = {
      {"stones at 0 stay as loaded", true, 0, 80, 0},
      {"stones at 100", true, 100, 0, 100},
      {"background at 0 stays as loaded", false, 80, 0, 0},
      {"background at 60", false, 0, 60, 60},
  };
  for (const Case& c : cases) {
    Options().stonesBrightness_ = c.stonesBrightness;
    Options().backgroundBrightness_ = c.backgroundBrightness;
    // The gap in the middle must be stepped over and stay null.
    CSurface* pictures[3] = {grey(96), nullptr, grey(160)};
    // Starts with the same grey as the first picture and is adjusted at most once, so a picture
    // brightened twice would not match it.
    CSurface* expected = grey(96);
    if (c.amount > 0) expected->AdjustBrightness(static_cast<std::int16_t>(c.amount));
    if (c.stones) app->BrightenStoneImages(pictures, 3);
    else app->BrightenBackgroundImages(pictures, 3);
    EXPECT_EQ(pictures[0]->Pixels16()[0], expected->Pixels16()[0]) << c.name;
    EXPECT_EQ(pictures[1], nullptr) << c.name;
    for (CSurface* p : {pictures[0], pictures[2], expected}) delete p;
  }
  app->BrightenStoneImages(nullptr, 3);  // no array, nothing to do
  EXPECT_TRUE(app->LoadBorderImages()) << "the game has no letterbox bars";
  EXPECT_EQ(app->sideBarPicture_, nullptr);
  EXPECT_EQ(app->topBarPicture_, nullptr);
}

}  // namespace
