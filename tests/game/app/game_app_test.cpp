// The game's application object: keys, pointer, folders and names, start-up on every
// display kind with the generated archives, and the options file at exit.
#include "game/app/game_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "engine/graphics/font.h"
#include "engine/graphics/surface.h"
#include "engine/io/byte_codec.h"
#include "engine/io/fake_file_system.h"
#include "engine/io/memory_stream.h"
#include "engine/io/options.h"
#include "engine/io/zip_writer.h"
#include "engine/platform/display.h"
#include "engine/platform/heap.h"
#include "engine/platform/shell.h"
#include "game/app/game_app_fixture.h"
#include "game/app/resource_folder.h"
#include "game/app/game_options.h"
#include "game/app/language_manager.h"
#include "game/play/rotator.h"
#include "support/engine_fixture.h"

namespace {

namespace fs = std::filesystem;

// Raw code of the right soft key; the key cases below use 112 for the left one.
constexpr int kSoftKey2 = 113;

// An application on the headless host without a display, with probe screens.
class GameAppTest : public EngineFixture {
 protected:
  // There is no display to supply a back buffer, so one is made by hand at 320 x 240, a size the
  // application knows. The options record is created empty of any file and then given its
  // defaults. Tests that need another size call Resize.
  void SetUp() override {
    StartHost();
    InstallProbeScreens();
    app = std::make_unique<CGameApp>();
    app->SetRoot(app.get());
    app->backBuffer_ = app->CreateSurface();
    ASSERT_TRUE(app->backBuffer_->Create(320, 240));
    ASSERT_TRUE(app->CreateOptions());
    app->options_->ResetDefaults();
  }
  // The application goes first, while the probe hooks that its screens rely on are still
  // installed. A test that has already reset the pointer loses nothing, since resetting an empty
  // unique_ptr does nothing.
  void TearDown() override {
    app.reset();
    ResetScreenHooks();
  }

  CGameOptions& Options() { return *app->GameOptions(); }
  // As the window procedure passes a key on.
  void Key(int code, int down) {
    // The raw code is stored before OnKey because the action alone does not tell enough: '7' and
    // both unbound soft keys all map to action 0, yet only code 113 toggles the menu on release.
    app->lastRawKeyCode_ = code;
    app->OnKey(app->MapKey(code), down);
  }
  // Changes the buffer size and clears the display kind and graphics folder kept from the former
  // size, so that the next queries work from the new one. A failed ASSERT here leaves only this
  // helper, not the calling test.
  void Resize(int width, int height) {
    ASSERT_TRUE(app->backBuffer_->Create(width, height));
    app->displayKind_ = 0;
    app->graphicsFolder_ = CString();
  }

  std::unique_ptr<CGameApp> app;
};

// The table shows the order of precedence: a binding in keyCodes_ wins over the digit fallback and
// over the soft key toggle. With '5' bound to action 6 the screen gets 6 and not Select; with 113
// bound to 6 or 7 the release no longer toggles.
TEST_F(GameAppTest, KeysBecomeActionsWithDigitFallbacksAndTheSoftKeyToggle) {
  struct Case {
    const char* name;
    int bindAction;  // 0: nothing rebound
    int code;
    int action;          // what the screen gets on press and release
    int togglesOnRelease;
  } cases[] = {
      {"'5' unbound is Select", 0, '5', kActionSelect, 0},
      {"'5' bound to action 6", 6, '5', 6, 0},
      {"'2' unbound is Up", 0, '2', kActionUp, 0},
      {"'4' unbound is Left", 0, '4', kActionLeft, 0},
      {"'6' unbound is Right", 0, '6', kActionRight, 0},
      {"'8' unbound is Down", 0, '8', kActionDown, 0},
      {"'7' means nothing", 0, '7', 0, 0},
      {"the left arrow", 0, 0x25, kActionLeft, 0},
      {"the default menu key", 0, 0xC4, 6, 0},
      {"the right soft key unbound toggles the menu", 0, kSoftKey2, 0, 1},
      {"the right soft key bound to action 6", 6, kSoftKey2, 6, 0},
      {"the right soft key bound to action 7", 7, kSoftKey2, 7, 0},
      {"the left soft key never toggles", 0, 112, 0, 0},
  };
  for (const Case& c : cases) {
    // Undoes the binding of the case before. keyCodes_ is indexed by action and holds the key
    // code, so one assignment is enough to bind a key.
    Options().ResetKeys();
    if (c.bindAction != 0) Options().keyCodes_[c.bindAction] = c.code;
    ASSERT_TRUE(app->ShowQuestBoard()) << c.name;
    CProbeScreen* board = Probe(*app, kSlotQuestBoard);
    // The probe counters outlive a single case, so the count starts again once the board is up.
    Probes().toggles = 0;

    Key(c.code, 1);
    EXPECT_EQ(Probes().toggles, 0) << c.name << ": a press never toggles";
    Key(c.code, 0);
    EXPECT_EQ(Probes().toggles, c.togglesOnRelease) << c.name;
    // The screen hears of both press and release even when the key means nothing, as '7' arrives
    // twice with action 0. The size is asserted because the next lines index both entries.
    ASSERT_EQ(board->keys_.size(), 2u) << c.name;
    EXPECT_EQ(board->keys_[0].action, c.action) << c.name;
    EXPECT_EQ(board->keys_[0].down, 1) << c.name;
    EXPECT_EQ(board->keys_[1].action, c.action) << c.name;
    EXPECT_EQ(board->keys_[1].down, 0) << c.name;
  }
}

// The extra key gives Select unless the screen on show takes play keys itself. The level selector
// does so at all times, the boards and the pattern stage only while their menu is closed; there
// the key falls back to its own binding, or to 0 without one.
TEST_F(GameAppTest, ExtraActionKeyIsSelectWhereverPlayKeysAreNotTaken) {
  constexpr int kExtraKey = 0xC1;
  struct Case {
    const char* name;
    int slot;  // -1: no screen
    bool overlayOpen;
    int boundTo;  // action bound to the extra key as well, 0 none
    int action;
  } cases[] = {
      {"main menu", kSlotMainMenu, false, 0, kActionSelect},
      {"no screen", -1, false, 0, kActionSelect},
      {"level selector takes play keys", kSlotLevelSelect, false, 0, 0},
      {"level selector uses the key's own binding", kSlotLevelSelect, false, 7, 7},
      {"quest board in play", kSlotQuestBoard, false, 0, 0},
      {"quest board with its menu open", kSlotQuestBoard, true, 0, kActionSelect},
      {"action board with its menu open", kSlotActionBoard, true, 7, kActionSelect},
      {"pattern stage in play", kSlotPatternStage, false, 7, 7},
      {"pattern stage with its menu open", kSlotPatternStage, true, 0, kActionSelect},
  };
  for (const Case& c : cases) {
    Options().ResetKeys();
    // Has to follow ResetKeys, which sets the extra key back to the key of Select.
    Options().extraActionKey_ = kExtraKey;
    if (c.boundTo != 0) Options().keyCodes_[c.boundTo] = kExtraKey;
    // Without this the "no screen" case would still find the screen of an earlier case.
    app->DestroyScreens();
    bool shown = true;
    switch (c.slot) {
      case kSlotMainMenu: shown = app->ShowMainMenu(); break;
      case kSlotLevelSelect: shown = app->ShowLevelSelect(0); break;
      case kSlotQuestBoard: shown = app->ShowQuestBoard(); break;
      case kSlotActionBoard: shown = app->ShowActionBoard(); break;
      case kSlotPatternStage: shown = app->ShowPatternStage(); break;
      default: break;
    }
    ASSERT_TRUE(shown) << c.name;
    // Set in each case, to false as well, because the flag lives in the shared probe state and
    // would otherwise carry over.
    Probes().overlayOpen = c.overlayOpen;
    // With the action board's menu open the key is bound to 7 and still gives Select, so an open
    // menu outranks the binding. In the pattern stage with the menu closed the same binding gives
    // 7.
    EXPECT_EQ(app->MapKey(kExtraKey), c.action) << c.name;
  }
  // The flag is not part of the application, so it does not go away with it and is put back by
  // hand.
  Probes().overlayOpen = false;
}

TEST_F(GameAppTest, PointerTypesOutsideOneToThreeAreSwallowed) {
  ASSERT_TRUE(app->ShowMainMenu());
  CProbeScreen* menu = Probe(*app, kSlotMainMenu);
  // Types 4 and 5 are reported as handled, yet the menu records nothing.
  for (int type : {4, 5}) EXPECT_TRUE(app->OnPointer(10, 10, type));
  EXPECT_TRUE(menu->pointers_.empty());
  // The order 1, 3, 2 is not sorted, so the comparison also shows that events are passed on as
  // they come.
  for (int type : {1, 3, 2}) app->OnPointer(10, 10, type);
  EXPECT_EQ(menu->pointers_, (std::vector<int>{1, 3, 2}));
}

// The same calls are made under the main menu and then under a board. The menu ignores pause and
// the soft key but takes characters; the board does the reverse.
TEST_F(GameAppTest, PauseSoftKeyAndCharactersReachTheirScreensOnly) {
  ASSERT_TRUE(app->ShowMainMenu());
  app->OnPause();
  EXPECT_EQ(Probes().menusOpened, 0);
  EXPECT_FALSE(app->OnSoftKey(kSoftKey2));
  EXPECT_TRUE(app->OnChar('a'));
  EXPECT_EQ(Probes().chars, (std::vector<int>{'a'}));

  ASSERT_TRUE(app->ShowActionBoard());
  app->OnPause();
  // The counters are not cleared between the two halves. A count of one here, and one toggle
  // below, therefore also proves that the main menu added none.
  EXPECT_EQ(Probes().menusOpened, 1);
  EXPECT_TRUE(app->OnSoftKey(kSoftKey2));
  EXPECT_EQ(Probes().toggles, 1);
  EXPECT_FALSE(app->OnChar('b')) << "only the main menu takes typed characters";
  EXPECT_EQ(app->CurrentBoardScreen(), app->Screen(kSlotActionBoard));
}

// One application is resized through all the cases, so each answer must come from the current
// buffer. Both orientations of 320 x 480 and of 640 x 480 share a folder, an archive and a text
// style.
TEST_F(GameAppTest, FoldersArchivesAndTextStyleFollowTheBackBuffer) {
  struct Case {
    const char* name;
    int width, height;
    const char* folder;  // below the program folder; null: none
    const char* pak;
    int style;
  } cases[] = {
      {"176 x 220", 176, 220, "images_wms_final\\", "_game_wms_lo.pak", kTextPlain},
      {"240 x 240", 240, 240, "images_240s_final\\", "_game_240s.pak", kTextPlain},
      {"320 x 320", 320, 320, "images_palm_final\\", "empty.pak", kTextBlackHalo},
      {"320 x 480", 320, 480, "images_palm_final\\", "empty.pak", kTextBlackHalo},
      {"480 x 320", 480, 320, "images_palm_final\\", "empty.pak", kTextBlackHalo},
      {"320 x 240", 320, 240, "images_qvga_final\\", "_game_qvga.pak", kTextBlackHalo},
      {"640 x 480", 640, 480, "images_vga_final\\", "_game_vga.pak", kTextGlow},
      {"480 x 640", 480, 640, "images_vga_final\\", "_game_vga.pak", kTextGlow},
      {"an unknown size", 200, 200, nullptr, "empty.pak", kTextPlain},
  };
  const std::string program = app->AppFolder().Text();
  for (const Case& c : cases) {
    Resize(c.width, c.height);
    CString folder;
    app->GetGraphicsFolder(folder);
    // An unknown size gives an empty folder, not the bare program folder. The archive name is then
    // "empty.pak", as it also is for the 320 x 320 group.
    EXPECT_EQ(std::string(folder.Text()), c.folder != nullptr ? program + c.folder : std::string()) << c.name;
    CString pak;
    app->GetDisplayPakName(pak);
    EXPECT_STREQ(pak.Text(), c.pak) << c.name;
    // The style is chosen again for the new buffer before it is read.
    app->ChooseTextStyle();
    EXPECT_EQ(app->UiTextStyle(), c.style) << c.name;
  }
  // Asked while the buffer still has the unknown size of the last case, which shows that the sound
  // folder and the common archive do not depend on the display kind.
  CString sounds;
  app->GetSoundFolder(sounds);
  EXPECT_EQ(std::string(sounds.Text()), program + "Sounds\\");
  CString main;
  app->GetMainPakName(main);
  EXPECT_STREQ(main.Text(), "_game_common.pak");
}

// AcceptScreen takes the longer side first, so a 176 x 220 panel is passed as 220, 176.
TEST_F(GameAppTest, AcceptsOnlyScreensWithADisplayKind) {
  struct Case {
    const char* name;
    int longSide, shortSide;
    bool accepted;
  } cases[] = {
      {"176 x 220 arrives as 220, 176", 220, 176, true},
      {"480 x 320", 480, 320, true},
      {"640 x 480", 640, 480, true},
      {"300 x 200", 300, 200, false},
  };
  for (const Case& c : cases) {
    // A new application for each case, because a layout loaded for an accepted size would hide
    // that a later size was refused.
    CGameApp fresh;
    EXPECT_EQ(fresh.AcceptScreen(c.longSide, c.shortSide), c.accepted) << c.name;
    // A positive cell width shows that accepting a size also loads its layout; after a refusal the
    // value must not be positive.
    EXPECT_EQ(fresh.Layout().Int(kLayoutCellWidth) > 0, c.accepted) << c.name;
  }
}

TEST_F(GameAppTest, SaveFolderIsTheRegistrysSaveDir) {
  // The name has no trailing backslash and the folder does not exist yet. GetSaveFolder has to add
  // the one and create the other.
  const std::string folder = temp.EnginePath() + "saves";
  char16_t* wide = nullptr;
  ASSERT_EQ(AnsiToWide(folder.c_str(), &wide), kResultOk);
  ASSERT_EQ(host::WriteRegistryString(u"SOFTWARE\\Apps\\Quindolve Quorl", u"SaveDir", wide), host::kRegistryOk);
  // AnsiToWide allocates the text and the caller frees it. That is possible here because the
  // registry write is done.
  FreeWideText(wide);
  CString out;
  app->GetSaveFolder(out);
  EXPECT_EQ(std::string(out.Text()), folder + "\\");
  EXPECT_TRUE(fs::is_directory(temp.File("saves"))) << "a missing folder is made";
}

// The new width is half the old one, rounded down, less one, and at least 0. So 40 gives 20 - 1 =
// 19, 9 gives 4 - 1 = 3, and 1 gives 0 - 1, which is raised to 0.
TEST_F(GameAppTest, NarrowedBlankNeverGoesBelowZero) {
  struct Case {
    const char* name;
    int width;
    int narrowed;
  } cases[] = {{"a wide blank", 40, 19}, {"an odd width", 9, 3}, {"two units", 2, 0}, {"one unit", 1, 0},
               {"no width", 0, 0}};
  for (const Case& c : cases) {
    CFont font(app.get());
    // The blank is kept under '_'. Its three metrics are 4, the width and 8; only the middle one
    // may change, which the checks on m0 and m2 confirm.
    font.SetCharMetrics('_', 4, c.width, 8);
    CGameApp::NarrowBlank(font);
    const CharMetrics blank = font.GetCharMetrics('_');
    EXPECT_EQ(blank.m1, c.narrowed) << c.name;
    EXPECT_EQ(blank.m0, 4) << c.name;
    EXPECT_EQ(blank.m2, 8) << c.name;
  }
}

// A minus sign is kept and large numbers get no digit grouping.
TEST_F(GameAppTest, FormatIntPrintsDecimal) {
  EXPECT_STREQ(CGameApp::FormatInt(-42).Text(), "-42");
  EXPECT_STREQ(CGameApp::FormatInt(1234567).Text(), "1234567");
}

// A resource group stand-in that looks at its image set when it goes.
class CSetHolder : public CBoardPiece {
 public:
  // Takes the address of a flag in the test, since the holder itself is gone by the time the
  // result is read.
  CSetHolder(CGameApp* app, bool* setIntact) : CBoardPiece(app), setIntact_(setIntact) {}
  ~CSetHolder() override {
    // Both halves of the order are tested at this moment: set 10 must still have its frame, so the
    // sets go later, and the main menu slot must be empty, so the screens went earlier.
    const SharedImageSet* set = App()->SharedImages(10);
    *setIntact_ = set->frames != nullptr && set->frames[0] != nullptr && App()->Screen(kSlotMainMenu) == nullptr;
  }

 private:
  // Not owned; the flag must outlive the holder, whose destructor writes to it.
  bool* setIntact_;
};

TEST_F(GameAppTest, ExitDeletesScreensThenGroupsThenEveryImageSet) {
  SharedImageSet* set = app->SharedImages(10);
  ASSERT_NE(set, nullptr);
  // An index past the last set or below zero gives null, not an address outside the table.
  EXPECT_EQ(app->SharedImages(44), nullptr);
  EXPECT_EQ(app->SharedImages(-1), nullptr);
  // The array and the surface in it are handed over to the set. The test frees neither, because
  // releasing them at exit is the application's part.
  set->frames = static_cast<CSurface**>(EngineAlloc(sizeof(CSurface*)));
  ASSERT_NE(set->frames, nullptr);
  set->frames[0] = app->CreateSurface();
  ASSERT_TRUE(set->frames[0]->Create(8, 8));
  set->frameCount = 1;
  set->referenceCount = 2;  // references left over are no reason to keep a set at exit
  // Starts as false, so the test also fails if the holder is never destroyed.
  bool setIntact = false;
  // The resource list takes over the new holder and destroys it when the application goes.
  ASSERT_TRUE(app->resources_.Add(new CSetHolder(app.get(), &setIntact)));
  ASSERT_TRUE(app->ShowMainMenu());
  app.reset();  // the sanitizer's leak check sees a set that was not freed
  EXPECT_TRUE(setIntact) << "the groups go after the screens and before the sets";
  EXPECT_EQ(Probes().live, 0);
}

// ---------------------------------------------------------------- options at exit

constexpr char kSaveFolder[] = "\\save\\";
// Must stay kSaveFolder followed by "global.opt", as this is where the tests look for what the
// application wrote.
constexpr char kOptionsPath[] = "\\save\\global.opt";

// The save folder as the registry would have named it (the destructor asks for it
// again, when only the game's own operations are left).
void UseSaveFolder(CGameApp& app) {
  // With the pending flag cleared, the folder counts as already found and the value set on the
  // next line is used as it is.
  app.dataFolderPending_ = false;
  app.dataFolder_ = CString(kSaveFolder);
}

// Gives the bytes of a default options file, with one profile of the given name, or without a
// profile when the name is null.
std::string OptionsImage(const char* profileName) {
  CGameOptions options;
  options.ResetDefaults();
  if (profileName != nullptr) {
    const int index = options.AddProfile();
    std::snprintf(options.profiles_[index].name_, CProfile::kNameSize, "%s", profileName);
  }
  CMemoryStream image;
  image.Allocate(options.ImageSize());
  options.Write(image);
  // After the write, Tell is the number of bytes written. The length is passed on because the
  // image contains zero bytes, which would end a plain C string early.
  return std::string(reinterpret_cast<const char*>(image.Data()), static_cast<std::size_t>(image.Tell()));
}

bool DecodesAsOptions(const std::string& bytes, CGameOptions* out) {
  // The size is compared first, and && stops there, so DecodeImage is called only with a full
  // image.
  return bytes.size() == CGameOptions::kImageSize && out->DecodeImage(CByteReader(bytes.data(), bytes.size()));
}

TEST(GameAppOptionsTest, OptionsFileAtExitIsWrittenUnlessItCouldNotBeRead) {
  const std::string good = OptionsImage("Ann");
  std::string flipped = good;
  // The XOR changes one bit, so the byte surely differs. Byte 300 lies in the fourth profile
  // record, which starts at 192 + 3 * 28 = 276. That record is unused with a single profile, but
  // its bytes count for the CRC too.
  flipped[300] = static_cast<char>(flipped[300] ^ 0x40);
  struct Case {
    const char* name;
    const std::string* file;  // null: no file
    int failReads;
    bool firstRun;
    bool kept;         // the file is left byte for byte
    bool profileAnn;   // the written file holds the profile
  } cases[] = {
      {"no file yet", nullptr, 0, true, false, false},
      {"a good file is read and written back", &good, 0, false, true, true},
      {"a flipped byte is refused and replaced", &flipped, 0, true, false, false},
      {"a read error keeps the file", &good, 1000, true, true, true},
  };
  for (const Case& c : cases) {
    // Declared outside the inner block, so the fake files outlive the application and can be
    // examined after its destructor has written to them.
    CFakeFileSystem files;
    if (c.file != nullptr) files.Put(kOptionsPath, *c.file);
    files.failReads = c.failReads;
    {
      CGameApp app;
      UseSaveFolder(app);
      // Loading succeeds in every case, even when the file is absent, refused or unreadable;
      // firstRun_ is what tells that the defaults were taken.
      ASSERT_TRUE(app.LoadOptions()) << c.name;
      EXPECT_EQ(app.firstRun_, c.firstRun) << c.name;
      // Reading works again before the destructor runs. If the file is then left alone, it is
      // because the application remembers the failed load, not because the files still fail.
      files.failReads = 0;
    }
    ASSERT_TRUE(files.Has(kOptionsPath)) << c.name;
    const std::string after = files.Get(kOptionsPath);
    // Two cases end here for different reasons: the good file is written back with equal bytes,
    // and the unreadable one is not written at all.
    if (c.kept) {
      EXPECT_EQ(after, *c.file) << c.name;
    }
    CGameOptions read;
    ASSERT_TRUE(DecodesAsOptions(after, &read)) << c.name << ": a valid 680-byte file";
    // For the read error this is the telling check. Defaults written over the file would hold no
    // profile, and Ann would be lost.
    EXPECT_EQ(read.profileCount_, c.profileAnn ? 1 : 0) << c.name;
  }
}

// ---------------------------------------------------------------- start-up for real

std::string gProgramFolder;  // engine form, with its trailing backslash

class CFolderGameApp : public CGameApp {
 public:
  void GetAppFolder(CString& out) override { out = CString(gProgramFolder.c_str()); }
};

// With nothrow a failed allocation gives null instead of an exception.
CApplication* MakeFolderApp() { return new (std::nothrow) CFolderGameApp(); }

class GameStartupTest : public EngineFixture {
 protected:
  // The host is not started here, because each case needs its own panel size and calls StartOn. A
  // missing archive is a fatal failure in SetUp, so the test body is not run.
  void SetUp() override {
    InstallProbeScreens();
    for (const char* pak : {"_game_common.pak", "_game_qvga.pak", "_game_speech.pak"}) {
      ASSERT_TRUE(fs::exists(ResourceFolder() + pak))
          << pak << " is missing: build the quorl_resources target first";
    }
  }
  void TearDown() override { ResetScreenHooks(); }

  // The panel has to be set before StartHost, which brings the host up with this configuration.
  void StartOn(int width, int height) {
    config.device.panelWidth = width;
    config.device.panelHeight = height;
    config.device.rotation = 0;
    StartHost();
  }
  // Lets one test run several hosts in turn. Clearing the flag tells the fixture that this host is
  // already down.
  void EndHost() {
    host::Shutdown();
    hostStarted = false;
  }
  CGameApp* App() { return static_cast<CGameApp*>(Engine().application); }
  // Ends the run as the quit flag does: the frame tick posts the quit message.
  void QuitAndShutDown() {
    App()->quit_ = true;
    // Starts as -1, so a final 0 shows that the quit message really delivered its code.
    int exitCode = -1;
    // The count bounds the loop: a run that never quits ends after 100000 messages and does not
    // hang.
    int messages = 0;
    while (EnginePumpOne(&exitCode) && messages < 100000) ++messages;
    EXPECT_EQ(exitCode, 0);
    EngineShutdown();
  }
  std::string OptionsFile() const { return temp.File("quorl/global.opt"); }
};

TEST_F(GameStartupTest, StartsOnEveryDisplayKindAndLeavesAValidOptionsFile) {
  struct Case {
    const char* name;
    // The panel is given as built, not as played: 240 x 320 is used turned and must give the same
    // folder as a 320 x 240 buffer.
    int width, height;  // the panel
    int kind;
    const char* folder;
    bool closeBox;
    int style;
  } cases[] = {
      {"320 x 320", 320, 320, kDisplayKindPalm, "images_palm_final\\", true, kTextBlackHalo},
      {"320 x 480", 320, 480, kDisplayKindPalm, "images_palm_final\\", true, kTextBlackHalo},
      {"240 x 320 played turned", 240, 320, kDisplayKindQvga, "images_qvga_final\\", true, kTextBlackHalo},
      {"480 x 640 played turned", 480, 640, kDisplayKindVga, "images_vga_final\\", true, kTextGlow},
      {"240 x 240", 240, 240, kDisplayKindSquare, "images_240s_final\\", true, kTextPlain},
      {"176 x 220 without a close box", 176, 220, kDisplayKindSmall, "images_wms_final\\", false, kTextPlain},
  };
  gProgramFolder = EngineForm(ResourceFolder());
  for (const Case& c : cases) {
    StartOn(c.width, c.height);
    testing::internal::CaptureStderr();
    const bool started = EngineStart(0, host::kShowNormal, MakeFolderApp);
    // Ends the capture before the assertion below can leave the test, and supplies the text for
    // its message.
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << c.name << "\n" << err;
    CGameApp* app = App();
    EXPECT_EQ(app->GetDisplayKind(), c.kind) << c.name;
    EXPECT_EQ(std::string(app->graphicsFolder_.Text()), gProgramFolder + c.folder) << c.name;
    EXPECT_NE(app->displayArchive_, nullptr) << c.name;
    EXPECT_TRUE(app->SpeechPresent()) << c.name;
    EXPECT_EQ(app->UiTextStyle(), c.style) << c.name;
    EXPECT_EQ(app->closeBoxPicture_ != nullptr, c.closeBox) << c.name;
    EXPECT_EQ(app->closeBoxPressedPicture_ != nullptr, c.closeBox) << c.name;

    // The loading screen (a probe here) is the one screen, over the whole back buffer.
    ASSERT_EQ(CurrentSlot(*app), kSlotLoading) << c.name;
    const WidgetRect rect = app->Screen(kSlotLoading)->GetRect();
    EXPECT_EQ(rect.width, app->backBuffer_->Width()) << c.name;
    EXPECT_EQ(rect.height, app->backBuffer_->Height()) << c.name;

    ASSERT_NE(app->Rotator(), nullptr) << c.name;
    EXPECT_TRUE(app->Rotator()->IsEnabled()) << c.name;
    EXPECT_EQ(app->Rotator()->Steps(), CGameApp::kRotatorSteps) << c.name;
    EXPECT_NE(app->Rotator()->SineTable(), nullptr) << c.name;

    ASSERT_NE(app->Language(), nullptr) << c.name;
    EXPECT_EQ(app->Language()->StringCount(), 120) << c.name;
    EXPECT_STREQ(app->Language()->GetStringPtr(4), "Play") << c.name;

    // Fonts: the layout's spacing, 'c' measured like 'q', and the narrower blank of
    // the small display.
    CFont* big = app->BigFont();
    CFont* small = app->SmallFont();
    ASSERT_NE(big, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(app->GetDebugFont(), small);
    EXPECT_EQ(big->GetLetterSpacing(), app->Layout().Int(kLayoutBigLetterSpacing)) << c.name;
    EXPECT_EQ(small->GetLetterSpacing(), app->Layout().Int(kLayoutSmallLetterSpacing)) << c.name;
    EXPECT_EQ(big->GetExtraLineHeight(), app->Layout().Int(kLayoutBigExtraLine)) << c.name;
    EXPECT_EQ(small->GetExtraLineHeight(), app->Layout().Int(kLayoutSmallExtraLine)) << c.name;
    // The big font's 'c' takes over all three metrics of 'q'. The widths of "ccc" and "qqq" are
    // then compared to show that text measuring uses them too.
    const CharMetrics q = big->GetCharMetrics('q');
    const CharMetrics cm = big->GetCharMetrics('c');
    EXPECT_EQ(cm.m0, q.m0) << c.name;
    EXPECT_EQ(cm.m1, q.m1) << c.name;
    EXPECT_EQ(cm.m2, q.m2) << c.name;
    EXPECT_EQ(big->TextWidth("ccc"), big->TextWidth("qqq")) << c.name;
    // The same picture loaded a second time, without the changes the application makes to its own
    // font. It gives the blank's width before any narrowing.
    CFont asStored(app);
    ASSERT_TRUE(asStored.Load((std::string(app->graphicsFolder_.Text()) + "ui\\FontSmall.jpg").c_str()));
    const CharMetrics stored = asStored.GetCharMetrics('_');
    const CharMetrics blank = small->GetCharMetrics('_');
    if (c.kind == kDisplayKindSmall) {
      // The same rule as in the NarrowBlank test, now on the real font: half the stored width less
      // one, not below zero. The advance must really shrink as well.
      EXPECT_EQ(blank.m1, std::max(0, stored.m1 / 2 - 1)) << c.name;
      EXPECT_LT(small->Advance('_'), asStored.Advance('_')) << c.name;
    } else {
      EXPECT_EQ(blank.m1, stored.m1) << c.name;
    }
    EXPECT_EQ(blank.m0, stored.m0) << c.name;
    EXPECT_EQ(blank.m2, stored.m2) << c.name;
    // Words stay apart: a blank is at least half a letter wide in both fonts.
    for (CFont* font : {big, small}) {
      // Taking the width of "ab" from that of "a b" leaves what the blank adds between two
      // letters.
      const int gap = font->TextWidth("a b") - font->TextWidth("ab");
      // Half a letter is rounded up and never less than 3: an 'n' of 9 asks for 5, and one of 4
      // asks for 3, not 2.
      EXPECT_GE(gap, std::max(3, (font->CharWidth('n') + 1) / 2))
          << c.name << (font == big ? ": big font" : ": small font");
    }

    QuitAndShutDown();
    EXPECT_EQ(Probes().live, 0) << c.name;
    const std::string written = ReadHostFile(OptionsFile());
    CGameOptions read;
    EXPECT_TRUE(DecodesAsOptions(written, &read)) << c.name << ": " << written.size() << " bytes";
    // Removed so that the next case starts without an options file and has to write its own.
    fs::remove(OptionsFile());
    EndHost();
  }
}

TEST_F(GameStartupTest, MissingPartsOfTheResourcesEndStartUpWithTheirNames) {
  const std::string resources = ResourceFolder();
  // A well-formed archive with one text file in it. Start-up thus fails on the members it cannot
  // find, not on an archive it cannot open.
  const std::string noMembers = BuildZip({{"Levels\\none.txt", "nothing here\n"}});
  struct Case {
    const char* name;
    bool ownCommon;  // a common archive without the language files
    bool ownQvga;    // a display archive without the fonts
    bool started;
    const char* message;  // part of what start-up prints
  } cases[] = {
      {"without the speech archive", false, false, true, nullptr},
      {"without the fonts", false, true, false, "images_qvga_final\\ui\\FontBig.jpg"},
      {"without the language files", true, false, false, "Resource"},
  };
  for (const Case& c : cases) {
    // A new program folder for each case, and none of them gets a speech archive. The first case
    // therefore leaves out nothing else.
    CTempDir folder;
    const std::string common = folder.File("_game_common.pak");
    const std::string qvga = folder.File("_game_qvga.pak");
    if (c.ownCommon) {
      ASSERT_TRUE(WriteHostFile(common, noMembers));
    } else {
      // The real archive is linked in, not copied.
      fs::create_symlink(resources + "_game_common.pak", common);
    }
    if (c.ownQvga) {
      ASSERT_TRUE(WriteHostFile(qvga, noMembers));
    } else {
      fs::create_symlink(resources + "_game_qvga.pak", qvga);
    }
    gProgramFolder = EngineForm(folder.Path());

    // This panel is played turned and uses the qvga resources, hence the display archive prepared
    // above.
    StartOn(240, 320);
    testing::internal::CaptureStderr();
    const bool started = EngineStart(0, host::kShowNormal, MakeFolderApp);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(started, c.started) << c.name << "\n" << err;
    if (c.message != nullptr) {
      EXPECT_NE(err.find(c.message), std::string::npos) << c.name << "\n" << err;
    }
    // Speech is optional: start-up goes on without it, and only the flag and the null archive
    // pointer show it. Missing fonts or language files end the start.
    if (started) {
      EXPECT_FALSE(App()->SpeechPresent()) << c.name;
      EXPECT_EQ(App()->extraArchive_, nullptr) << c.name;
      QuitAndShutDown();
    } else {
      // A failed start must have cleaned up by itself. There is no application left to quit, so
      // QuitAndShutDown is called only in the other branch.
      EXPECT_EQ(Engine().application, nullptr) << c.name;
      EXPECT_EQ(Probes().live, 0) << c.name;
    }
    // After a failed start there may be no such file; remove then just returns false.
    fs::remove(OptionsFile());
    EndHost();
  }
}

}  // namespace
