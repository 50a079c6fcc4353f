// A Quest board screen built from text: the board file and its parameter section are
// written by a small builder and read by the real level reader, the stage's pictures
// are plain colours made in code, the random numbers come from a script, the sound
// manager records what plays and the application records the commands it is sent
// instead of switching screens. Tests drive Tick, OnPointer and OnKey directly.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/surface.h"
#include "engine/io/memory_stream.h"
#include "engine/io/pak_archive.h"
#include "engine/sound/sound_manager.h"
#include "game/app/game_app.h"
#include "game/app/game_options.h"
#include "game/app/language_manager.h"
#include "game/play/board_effect.h"
#include "game/play/board_outline.h"
#include "game/play/board_particle.h"
#include "game/play/game_screen.h"
#include "game/play/quest_level.h"
#include "game/play/resource_group.h"
#include "game/play/rotator.h"
#include "support/engine_fixture.h"

// Stones, one character a cell, as the board file writes contents: '0' random, '1'..'5'
// world colours 0..4, '6' obsidian, '7' colour stone of world colour 1, '8' peg, '9'
// colour stone of world colour 3, ';' colour-mix stone, '?' spreading obsidian; ' ' no
// cell. Cells, same layout: '.' or '0' a normal cell without layers, '1'..'9' a normal
// cell with layers, 'q' a quorl cell without layers, 'a'..'c' a quorl cell with 1..3.
inline std::string BoardFileText(const std::vector<std::string>& stones, const std::vector<std::string>& cells,
                                 int pictureX = 0, int pictureY = 0) {
  std::size_t columns = 1;
  for (const std::string& row : stones) columns = std::max(columns, row.size());
  std::string text = "Rows = " + std::to_string(stones.size()) + "\nColumns = " + std::to_string(columns) +
                     "\nQuorl = 7\nBOARD_SHAPE =\n";
  for (std::size_t r = 0; r < stones.size(); ++r) {
    std::string line;
    for (std::size_t c = 0; c < columns; ++c) {
      const char s = c < stones[r].size() ? stones[r][c] : ' ';
      const char k = r < cells.size() && c < cells[r].size() ? cells[r][c] : '.';
      if (s == ' ') {
        line += "x00";
        continue;
      }
      if (k == 'q') line += "g0";
      else if (k >= 'a' && k <= 'c') line += std::string("g") + static_cast<char>('1' + (k - 'a'));
      else if (k >= '1' && k <= '9') line += std::string("n") + k;
      else line += "n0";
      line += s;
    }
    text += line + "\n";
  }
  text += "Quorl_offset_NewVGA = " + std::to_string(pictureX) + " " + std::to_string(pictureY) + "\n";
  return text;
}

// One world's parameter section for the board: every stone colour at weight 1 and
// cracking unless told otherwise.
struct LevelParams {
  std::string stones = "1 1 1 1 1 1 1 1 1 1";
  std::string extra;  // more lines of the section
  int time = 60;
};

inline std::string ParameterText(int world, int stage, const LevelParams& params) {
  char name[32];
  std::snprintf(name, sizeof name, "\"%d-%02d_%s\"", world, stage, QuestWorldSuffix(world));
  return std::string("level = ") + name + "\nstones = " + params.stones + "\nTime = " + std::to_string(params.time) +
         "\n" + params.extra + "level = \"end\"\n";
}

class CRecordingSoundManager : public CSoundManager {
 public:
  explicit CRecordingSoundManager(CApplication* application) : CSoundManager(application) {}
  int PlaySound(int slot) override {
    played.push_back(slot);
    return 0;
  }
  std::vector<int> played;
};

class CRecordingGameApp : public CGameApp {
 public:
  struct Command {
    int command;
    int p1;
  };
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override {
    commands.push_back({command, p1});
    return forward ? CGameApp::OnCommand(sender, command, p1, p2) : true;
  }
  bool SaveRun() override {
    ++saves;
    return true;
  }
  std::vector<Command> commands;
  int saves = 0;
  bool forward = false;  // switch screens as the application does
};

// Colours the stage pictures are made of, so a probe can tell them apart.
struct Rgb {
  int r, g, b;
};
constexpr Rgb kStageColour = {0, 0, 200};
constexpr Rgb kInnerColour = {200, 200, 200};
constexpr Rgb kSpaceColour = {0, 160, 0};
constexpr Rgb kPictureColour = {248, 0, 0};

inline CSurface* SolidSurface(CApplication* app, int w, int h, Rgb colour, bool alpha = false) {
  CSurface* surface = app->CreateSurface();
  if (!CreateSurfaceOriented(app, surface, w, h)) {
    delete surface;
    return nullptr;
  }
  if (!alpha) surface->FreeAlpha();
  surface->Clear(colour.r, colour.g, colour.b);
  return surface;
}

class CTextGameScreen : public CGameScreen {
 public:
  CTextGameScreen(CGameApp* app, std::string boardText, std::string parameterText)
      : CGameScreen(app), boardText_(std::move(boardText)), parameterText_(std::move(parameterText)) {}

  std::deque<int> randoms;
  int randomDefault = 0;
  int randomCalls = 0;

  using CGameScreen::Random;
  int Random() override {
    ++randomCalls;
    if (randoms.empty()) return randomDefault;
    const int value = randoms.front();
    randoms.pop_front();
    return value;
  }

 protected:
  bool ReadLevelFiles(QuestLevel& level) override {
    CMemoryStream board;
    CMemoryStream parameters;
    Fill(board, boardText_);
    Fill(parameters, parameterText_);
    return ReadQuestLevel(board, parameters, world_, stage_, app_->GetDisplayKind(), level);
  }
  bool LoadStageImages() override {
    outline_ = new CBoardOutline(app_);
    timerBar_ = new CTimerBar(app_);
    timerBar_->SetTime(params_.stageTime << 8);
    particles_ = new CBoardParticles(app_);
    CSurface* target = app_->backBuffer_;
    stageBackground_ = SolidSurface(app_, target->Width(), target->Height(), kStageColour);
    innerTile_ = SolidSurface(app_, boardWidth_, boardHeight_, kInnerColour);
    spaceBackground_ = SolidSurface(app_, boardWidth_, boardHeight_, kSpaceColour);
    boardImage_ = SolidSurface(app_, boardWidth_ + 2 * boardImageMargin_, boardHeight_ + 2 * boardImageMargin_,
                               Rgb{0, 0, 0});
    return CreateEffects();
  }
  bool LoadQuorlPicture() override {
    quorlPicture_ = SolidSurface(app_, 7 * cellWidth_, 6 * cellHeight_, kPictureColour, true);
    return quorlPicture_ != nullptr;
  }

 private:
  static void Fill(CMemoryStream& stream, const std::string& text) {
    if (text.empty()) return;
    stream.Allocate(static_cast<int>(text.size()));
    stream.Write(text.data(), static_cast<int>(text.size()));
    stream.Seek(0, kSeekFromStart);
  }

  std::string boardText_;
  std::string parameterText_;
};

class GameScreenFixture : public EngineFixture {
 protected:
  static constexpr int kSoundCount = 28;

  void SetUp() override {
    StartHost();
    ResetScreenHooks();
    ResetBoardScreenHooks();
  }
  void TearDown() override {
    DropScreen();
    if (app != nullptr) {
      app->soundTable_ = SoundTable();
      app.reset();
    }
    ResetBoardScreenHooks();
  }

  // An application of the display kind with its layout, options and recorders.
  void MakeApp(int width = 320, int height = 240) {
    app = std::make_unique<CRecordingGameApp>();
    app->SetRoot(app.get());
    app->backBuffer_ = app->CreateSurface();
    ASSERT_TRUE(app->backBuffer_->Create(width, height));
    app->backBuffer_->FreeAlpha();
    const int longer = width > height ? width : height;
    const int shorter = width > height ? height : width;
    ASSERT_TRUE(app->AcceptScreen(longer, shorter));
    app->displayKind_ = AcceptedDisplayKind(longer, shorter);
    ASSERT_TRUE(app->CreateOptions());
    app->options_->ResetDefaults();
    sounds = new CRecordingSoundManager(app.get());
    app->soundManager_ = sounds;
    for (int i = 0; i < kSoundCount; ++i) handles[i] = i;
    app->soundTable_.handles = handles;
    app->soundTable_.count = kSoundCount;
    app->run_ = GameRun{kRunModeQuest, 1, 0, 3, 0};
  }

  // Builds and initialises the board of the run's level; the screen stands in the
  // quest board's slot so that its stones find it.
  CTextGameScreen* Build(const std::vector<std::string>& stones, const std::vector<std::string>& cells,
                         const LevelParams& params = LevelParams(), int level = 1) {
    if (app == nullptr) MakeApp();
    DropScreen();
    app->run_.level = level;
    const int world = (level - 1) / 25 + 1;
    const int stage = (level - 1) % 25 + 1;
    board = new CTextGameScreen(app.get(), BoardFileText(stones, cells), ParameterText(world, stage, params));
    app->screens_[kSlotQuestBoard] = board;
    board->SetLevel(level);
    if (!board->Init()) {
      ADD_FAILURE() << "the board did not initialise";
      return board;
    }
    board->SetRect(0, 0, app->backBuffer_->Width(), app->backBuffer_->Height());
    sounds->played.clear();
    return board;
  }

  void DropScreen() {
    if (app == nullptr) return;
    DeleteScreen(app->screens_[kSlotQuestBoard]);
    board = nullptr;
  }

  // Ticks through the fade-in and lets the board settle.
  void PlayFromStart() {
    for (int t = 0; t < 12 && board->gameState_ == kGameStateFadeIn; ++t) board->Tick();
    ASSERT_EQ(board->gameState_, kGameStatePlay);
    for (int t = 0; t < 200 && board->settlePending_ != 0; ++t) board->Tick();
  }
  void Ticks(int n) {
    for (int t = 0; t < n; ++t) board->Tick();
  }
  // A tap at the centre of a cell: down, then up.
  void Tap(int column, int row) {
    const int x = board->ColumnCentre(column) >> 8;
    const int y = board->RowCentre(row) >> 8;
    board->OnPointer(x, y, kPointerDown);
    board->OnPointer(x, y, kPointerUp);
  }
  void Key(int action) {
    board->OnKey(action, 1);
    board->OnKey(action, 0);
  }
  bool Played(int sound) const {
    return std::find(sounds->played.begin(), sounds->played.end(), sound) != sounds->played.end();
  }
  std::uint16_t Pixel(int x, int y) const {
    CSurface* target = app->backBuffer_;
    return target->Pixels16()[y * target->RawWidth() + x];
  }
  static std::uint16_t Packed(Rgb c) { return PackRgb565(c.r, c.g, c.b); }
  int CellX(int column) const { return board->boardX_ + column * board->cellWidth_ + board->cellWidth_ / 2; }
  int CellY(int row) const { return board->boardY_ + row * board->cellHeight_ + board->cellHeight_ / 2; }

  std::unique_ptr<CRecordingGameApp> app;
  CRecordingSoundManager* sounds = nullptr;
  CTextGameScreen* board = nullptr;
  std::int32_t handles[kSoundCount] = {};
};

// ---------------------------------------------------------------- with the real resources

// The program folder of the build, where the resource tools put the archives; engine
// form, with its trailing backslash.
inline std::string ResourceProgramFolder() {
  std::string exe = QUORL_EXE;
  std::string folder = exe.substr(0, exe.find_last_of('/') + 1);
  for (char& ch : folder) {
    if (ch == '/') ch = '\\';
  }
  return folder;
}

class CResourceGameApp : public CRecordingGameApp {
 public:
  void GetAppFolder(CString& out) override { out = CString(ResourceProgramFolder().c_str()); }
};

// The application as start-up leaves it for a board, on the generated archives: both
// archives of the display kind, the fonts, the rotator, the language and the three
// image groups; the sounds are recorded, not loaded.
class ResourceBoardFixture : public EngineFixture {
 protected:
  static constexpr int kSoundCount = 28;
  static constexpr int kImageGroups = 3;

  void SetUp() override {
    StartHost();
    ResetScreenHooks();
    ResetBoardScreenHooks();
  }
  void TearDown() override { EndApp(); }

  bool MakeApp(int width, int height) {
    EndApp();
    app = std::make_unique<CResourceGameApp>();
    app->SetRoot(app.get());
    app->backBuffer_ = app->CreateSurface();
    if (!app->backBuffer_->Create(width, height)) return false;
    app->backBuffer_->FreeAlpha();
    const int longer = width > height ? width : height;
    const int shorter = width > height ? height : width;
    if (!app->AcceptScreen(longer, shorter)) return false;
    app->displayKind_ = AcceptedDisplayKind(longer, shorter);
    if (!app->CreateOptions()) return false;
    app->options_->ResetDefaults();
    CString folder;
    app->GetAppFolder(folder);
    for (int which = 0; which < 2; ++which) {
      CString name;
      if (which == 0) {
        app->GetMainPakName(name);
      } else {
        app->GetDisplayPakName(name);
      }
      CString path;
      CString::Concat(path, folder, name);
      auto* archive = new CPakArchive();
      if (archive->Open(path) != kPakOk) {
        delete archive;
        if (which == 0) {
          ADD_FAILURE() << path.Text() << " is missing: build the quorl_resources target first";
          return false;
        }
        continue;  // kind 1 has no archive of its own
      }
      (which == 0 ? app->mainArchive_ : app->displayArchive_) = archive;
    }
    app->singleArchive_ = false;
    if (!app->LoadResources()) return false;
    app->rotator_ = new CRotator(app.get(), 720);
    if (!app->rotator_->BuildTables()) return false;
    app->rotator_->SetEnabled(1);
    for (int kind = 0; kind < kImageGroups; ++kind) {
      CBoardPiece* group = CreateResourceGroup(app.get(), kind);
      if (group == nullptr || !app->resources_.Add(group)) {
        delete group;
        return false;
      }
      if (!group->Init()) {
        ADD_FAILURE() << "image group " << kind << " did not load";
        return false;
      }
    }
    sounds = new CRecordingSoundManager(app.get());
    app->soundManager_ = sounds;
    for (int i = 0; i < kSoundCount; ++i) handles[i] = i;
    app->soundTable_.handles = handles;
    app->soundTable_.count = kSoundCount;
    app->run_ = GameRun{kRunModeQuest, 1, 0, 3, 0};
    return true;
  }

  // The shipped string table, read as start-up reads it.
  bool LoadLanguage() {
    auto* language = new CLanguageManager();
    language->SetApplication(app.get());
    language->LoadLanguageList(CString(kLanguageListFile));
    DeleteLanguageManager(app->language_);
    app->language_ = language;
    return language->LoadLanguage(0);
  }

  void EndApp() {
    if (app == nullptr) return;
    DropScreen();
    app->soundTable_ = SoundTable();
    app.reset();
  }

  // The real board of a Quest level, through its Init.
  CGameScreen* Open(int level) {
    DropScreen();
    app->run_.level = level;
    board = new CGameScreen(app.get());
    app->screens_[kSlotQuestBoard] = board;
    board->SetLevel(level);
    if (!board->Init()) {
      DropScreen();
      return nullptr;
    }
    board->SetRect(0, 0, app->backBuffer_->Width(), app->backBuffer_->Height());
    return board;
  }

  void DropScreen() {
    if (app == nullptr) return;
    DeleteScreen(app->screens_[kSlotQuestBoard]);
    board = nullptr;
  }

  std::unique_ptr<CResourceGameApp> app;
  CRecordingSoundManager* sounds = nullptr;
  CGameScreen* board = nullptr;
  std::int32_t handles[kSoundCount] = {};
};

// The back-buffer size of each display kind, as the game lays it out.
struct KindSize {
  const char* name;
  int width, height;
};
constexpr KindSize kKindSizes[] = {
    {"kind 1 (320 x 320)", 320, 320}, {"kind 2 (320 x 240)", 320, 240}, {"kind 4 (640 x 480)", 640, 480},
    {"kind 5 (240 x 240)", 240, 240}, {"kind 6 (176 x 220)", 176, 220},
};
