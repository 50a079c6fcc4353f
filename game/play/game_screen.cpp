/*
 * Plays one stage of the puzzle, from loading its files to handing over to the next screen.
 * SetLevel chooses world and stage, then Init loads layout, level, images and stones in that order
 * and starts a fade-in. Tick drives a state machine: fade-in, play (with a mixer variant), won or
 * ended, then a fade-out that sends the pending command. Keys, pointer and widget commands change
 * the same state, and an open menu page or pop-up takes ticks and input before the board does.
 * Loaded sheets are shared with the application, so the board records which ones it holds.
 */
#include "game/play/game_screen.h"

#include <cstdio>
#include <new>

#include "engine/graphics/font.h"
#include "engine/graphics/frame_strip.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "engine/sound/sound_manager.h"
#include "engine/ui/application.h"
#include "game/app/game_app.h"
#include "game/app/game_options.h"
#include "game/play/board_effect.h"
#include "game/play/board_hud.h"
#include "game/play/board_outline.h"
#include "game/play/board_menu_button.h"
#include "game/play/board_particle.h"
#include "game/play/pattern_section.h"
#include "game/play/resource_group.h"
#include "game/play/rotator.h"
#include "host/host.h"

namespace {

constexpr int kStagesPerQuestWorld = 25;
constexpr int kStagesPerActionWorld = 26;
constexpr int kFirstMusicTrack = 2;
constexpr int kMusicTracks = 4;
constexpr int kMusicDraws = 64;  // a scripted generator must not hold the board forever
// A draw is scaled to this range and values from 255 up are stored as kNoBounce. That covers
// 255..511, or 257 of 512 values, so slightly more than half of the table means no bounce.
constexpr int kBounceTableRange = 512;
constexpr std::uint8_t kNoBounce = 255;
constexpr int kTimeLowTutorial = 1;
constexpr int kPopupDone = 1;  // p1 of 1024: a stand-alone pop-up, no intro follows

// Layout fixed values the board reads.
constexpr int kFixedQuestFall = 0;
constexpr int kFixedActionFall = 1;
constexpr int kFixedSweepSpeed = 2;
constexpr int kFixedDrift = 3;
constexpr int kFixedUpgradeRise = 6;
constexpr int kFixedWaveStep = 15;

// In-game menu items.
constexpr int kItemContinue = 151;
constexpr int kItemMainMenu = 152;
constexpr int kItemAudioPage = 153;
constexpr int kItemBack = 211;
constexpr int kItemSound = 145;
constexpr int kItemSoundVolume = 146;
constexpr int kItemMusic = 147;
constexpr int kItemMusicVolume = 148;
constexpr int kItemMuteAll = 187;


// The position is the index given to ShowTutorial and also the index of the profile's
// tutorialShown_ flag, so reordering would mix up which tutorials a player has seen.
// kTimeLowTutorial = 1 picks the second name.
const char* const kTutorialScripts[] = {
    "tutorial_powerup_levelup.txt", "tutorial_time_low.txt", "tutorial_powerup_column.txt",
    "tutorial_powerup_mixer.txt",   "tutorial_powerup_paint.txt",
};
constexpr int kTutorialScriptCount = 5;

CString Joined(const CString& a, const char* b) {
  CString out;
  CString::Concat(out, a, CString(b));
  return out;
}

void DeleteSurfaceAndNull(CSurface*& surface) {
  delete surface;
  surface = nullptr;
}

}  // namespace

CWidget* CreateBoardImageButton(CWidget* parent, CSurface** frames, int id) {
  // The button is handed the frame array of a shared sheet, so the sheet has to outlive it. Null
  // when memory runs out.
  auto* button = new (std::nothrow) CBoardMenuButton(parent, frames);
  if (button != nullptr) button->SetId(id);
  return button;
}

BoardScreenHooks& InstalledBoardScreenHooks() {
  // One set of hooks serves all boards. Being local to the function, it is built on first use and
  // can be filled in before other globals exist.
  static BoardScreenHooks hooks;
  return hooks;
}

void ResetBoardScreenHooks() { InstalledBoardScreenHooks() = BoardScreenHooks(); }

// ---------------------------------------------------------------- construction

CGameScreen::CGameScreen(CGameApp* application) : CWidget(application, application), app_(application) {
  const int cellWidth = app_ != nullptr ? app_->Layout().Int(kLayoutCellWidth) : 1;
  const int cellHeight = app_ != nullptr ? app_->Layout().Int(kLayoutCellHeight) : 1;
  // A missing application or a zero size becomes 1, which keeps the divisions below from dividing
  // by zero.
  cellWidth_ = cellWidth > 0 ? cellWidth : 1;
  cellHeight_ = cellHeight > 0 ? cellHeight : 1;
  // Reciprocal of the cell size in 1/256 units, rounded down: 32 pixels give 4096 / 512 = 8, and
  // 30 pixels give 4096 / 480 = 8 as well.
  inverseCellWidth_ = (256 * 16) / (cellWidth_ * 16);
  inverseCellHeight_ = (256 * 16) / (cellHeight_ * 16);
  wavePeriod_ = cellWidth_ * 150;
  if (app_ != nullptr) {
    const LayoutMetrics& layout = app_->Layout();
    sweepSpeed_ = layout.Fixed(kFixedSweepSpeed);
    upgradeRise_ = layout.Fixed(kFixedUpgradeRise);
    waveStep_ = layout.Fixed(kFixedWaveStep);
  }
}

CGameScreen::~CGameScreen() {
  // Also cleans up after an Init that stopped halfway, since members not yet created are null.
  // Widgets go first and the sheets last, because the menu button was built on frames of a shared
  // sheet.
  DeleteSurfaceAndNull(quorlPicture_);
  DeleteChildWidget(menuButton_);
  DeleteChildWidget(menuPage_);
  DeleteChildWidget(popup_);
  stones_.Clear();
  DeleteAndNull(outline_);
  DeleteAndNull(timerBar_);
  DeleteSurfaceAndNull(stageBackground_);
  DeleteSurfaceAndNull(innerTile_);
  DeleteSurfaceAndNull(spaceBackground_);
  DeleteSurfaceAndNull(boardImage_);
  for (CBoardEffect*& effect : effects_) DeleteAndNull(effect);
  FreeMixerMoves();
  DeleteAndNull(particles_);
  ReleaseSheets();
}

void CGameScreen::ReleaseSheets() {
  // sizeof serves as the number of entries, which holds as long as one entry is one byte. Each
  // flag is cleared before its release, so a second call gives nothing back twice.
  for (int set = 0; set < static_cast<int>(sizeof heldSets_); ++set) {
    if (!heldSets_[set]) continue;
    heldSets_[set] = false;
    if (SharedImageSet* images = Images(set)) ReleaseSharedImageSet(*images);
  }
}

SharedImageSet* CGameScreen::Images(int set) const { return app_ != nullptr ? app_->SharedImages(set) : nullptr; }

CSurface* CGameScreen::ImageFrame(int set, int frame) const {
  SharedImageSet* images = Images(set);
  // The negative test comes before the cast, which would turn -1 into a huge unsigned number.
  // Callers get null for a missing set, a bad index or a dropped frame.
  if (images == nullptr || images->frames == nullptr || frame < 0 ||
      static_cast<std::uint32_t>(frame) >= images->frameCount) {
    return nullptr;
  }
  return images->frames[frame];
}

void CGameScreen::DropSharedFrame(int set, int frame) {
  SharedImageSet* images = Images(set);
  if (images == nullptr || images->frames == nullptr || frame < 0 ||
      static_cast<std::uint32_t>(frame) >= images->frameCount || images->frames[frame] == nullptr) {
    return;
  }
  // The frame disappears for anyone using the shared set. Its slot stays in the array as null, so
  // the indices of the other frames do not move.
  images->frames[frame]->FreeAll();
  delete images->frames[frame];
  images->frames[frame] = nullptr;
}

void CGameScreen::SetLevel(int level) {
  // Levels count from 1 and the run's mode must already be set. Level 26 in Quest is 25 / 25 + 1 =
  // world 2, stage 1; in Action it is 25 / 26 + 1 = world 1, stage 26. Call this before Init,
  // which loads whatever world_ and stage_ say.
  const bool action = app_ != nullptr && app_->Run().mode == kRunModeAction;
  const int perWorld = action ? kStagesPerActionWorld : kStagesPerQuestWorld;
  world_ = (level - 1) / perWorld + 1;
  stage_ = (level - 1) % perWorld + 1;
}

bool CGameScreen::Init() {
  // The order matters: the world layout supplies the board position for the geometry, the level
  // files supply the stage time and picture scale used by the loads after them, and StartStage
  // needs the finished board. A false return leaves what was already loaded to the destructor.
  if (app_ == nullptr || app_->Run().level < 1) return false;
  if (!LoadWorldLayout(world_)) return false;
  const LayoutMetrics& layout = app_->Layout();
  SetBoardGeometry(boardX_, boardY_, layout.Int(kLayoutCellWidth), layout.Int(kLayoutCellHeight));
  SetFallSpeed(layout.Fixed(actionFlag_ != 0 ? kFixedActionFall : kFixedQuestFall));
  boardImageMargin_ = kBoardImageMargin;
  if (!LoadLevelFiles(world_, stage_)) return false;
  if (!LoadStageImages()) return false;
  if (!CreateStonesFromBoard()) {
    std::fprintf(stderr, "quorl: board %s has a cell that gets no stone\n", boardFileName_.Text());
    return false;
  }
  if (!LoadQuorlPicture()) return false;
  StartStage();
  return true;
}

bool CGameScreen::LoadWorldLayout(int world) {
  WorldHudPlaces places;
  if (app_ == nullptr || !ReadWorldHudPlaces(app_->Layout(), world, &places)) return false;
  boardX_ = places.boardX;
  boardY_ = places.boardY;
  menuX_ = places.menuX;
  menuY_ = places.menuY;
  hudX_ = places.hudX;
  scoreCentreY_ = places.scoreCentreY;
  titleCentreY_ = places.titleCentreY;
  livesCentreX_ = places.livesCentreX;
  livesCentreY_ = places.livesCentreY;
  const LayoutMetrics& layout = app_->Layout();
  // World blocks lie one after the other and worlds count from 1, so world 3 starts two block
  // sizes after the first block.
  const int b = kLayoutWorldBlockStart + kLayoutWorldBlockSize * (world - 1);
  powerUpX_ = layout.Int(b + kWorldPowerUpX);
  powerUpY_ = layout.Int(b + kWorldPowerUpY);
  for (int i = 0; i < kWorldColourCount; ++i) stonePlaceX_[i] = layout.Int(b + kWorldStonePlaces + i);
  stonesY_ = layout.Int(b + kWorldStonesY);
  return true;
}

bool CGameScreen::ReadLevelFiles(QuestLevel& level) { return LoadQuestLevel(app_, world_, stage_, level); }

bool CGameScreen::LoadLevelFiles(int world, int stage) {
  pictureOffsetX_ = 0;
  pictureOffsetY_ = 0;
  // ShowNextIntroScript increments before it shows, so -1 makes script 0 the first.
  introIndex_ = -1;
  // Stored before the read because ReadLevelFiles takes world and stage from the members.
  world_ = world;
  stage_ = stage;
  QuestLevel level;
  if (!ReadLevelFiles(level)) return false;
  ApplyLevelRecord(level);
  pictureOffsetX_ = level.board.pictureOffsetX;
  pictureOffsetY_ = level.board.pictureOffsetY;
  pictureScale_ = level.board.pictureScale;
  boardNumber_ = level.board.boardNumber;
  boardFileName_ = level.sectionName;
  return true;
}

bool CGameScreen::LoadStageImages() {
  // Each object goes into its member before its load is checked, so a failed load is still freed
  // by the destructor.
  outline_ = new (std::nothrow) CBoardOutline(app_);
  if (outline_ == nullptr || !outline_->Load(world_)) return false;
  timerBar_ = new (std::nothrow) CTimerBar(app_);
  // The stage time is shifted to 8.8 fixed point: 60 becomes 15360.
  if (timerBar_ == nullptr || !timerBar_->LoadImages(world_, params_.stageTime << kLayoutFixedShift)) return false;
  particles_ = new (std::nothrow) CBoardParticles(app_);
  if (particles_ == nullptr || !particles_->Init()) return false;
  if (!LoadBackgrounds(world_)) return false;
  if (!CreateMenuButton(world_)) return false;
  if (!LoadSpriteSheets()) return false;
  return CreateEffects();
}

bool CGameScreen::LoadBackgrounds(int world) {
  CString folder;
  app_->GetGraphicsFolder(folder);
  CString name;
  name.Format("%sstages\\_pak_bg_stage%d", folder.Text(), world);
  stageBackground_ = LoadImageFile(app_, name.Text(), nullptr);
  if (stageBackground_ == nullptr) return false;
  app_->BrightenBackgroundImages(&stageBackground_, 1);
  // The inner tile and the composed board image exist in Quest only; in Action both pointers stay
  // null.
  if (actionFlag_ == 0) {
    name.Format("%sstages\\_pak_inner_stage%d", folder.Text(), world);
    innerTile_ = LoadImageFile(app_, name.Text(), nullptr);
    if (innerTile_ == nullptr) return false;
    app_->BrightenBackgroundImages(&innerTile_, 1);
    boardImage_ = app_->CreateSurface();
    if (boardImage_ == nullptr ||
        !CreateSurfaceOriented(app_, boardImage_, boardWidth_ + 2 * boardImageMargin_,
                               boardHeight_ + 2 * boardImageMargin_)) {
      return false;
    }
    boardImage_->FreeAlpha();
  }
  spaceBackground_ = LoadImageFile(app_, Joined(folder, "gameplay\\_pak_space_bg").Text(), nullptr);
  if (spaceBackground_ == nullptr) return false;
  app_->BrightenBackgroundImages(&spaceBackground_, 1);
  return true;
}

bool CGameScreen::CreateMenuButton(int world) {
  // A small display gets no button and this still counts as success, so code using menuButton_ has
  // to accept null.
  if (app_->GetDisplayKind() == kDisplayKindSmall) return true;
  SharedImageSet* set = Images(kSetMenuButton);
  CString name;
  name.Format("stages\\_pak_menu_stage%d", world);
  if (set == nullptr || !LoadFrameStrip(*set, 3, 1, name.Text(), name.Text(), true, app_)) return false;
  // Marked after the load succeeded, so ReleaseSheets gives back just the references this board
  // took.
  heldSets_[kSetMenuButton] = true;
  CWidget* button = CreateBoardImageButton(this, set->frames, kMenuButtonId);
  if (button == nullptr) return false;
  button->SetRect(menuX_, menuY_, 0, 0);
  menuButton_ = button;
  // The button never holds the focus: keys belong to the board.
  focus_ = nullptr;
  return true;
}

bool CGameScreen::LoadSpriteSheets() {
  struct Sheet {
    int set;
    const char* image;
    const char* mask;
    int frames;
    int columns;
    bool questOnly;
  };
  const Sheet sheets[] = {
      {kSetUncovered, "gameplay\\_pak_text_uncovered", "gameplay\\_pak_text_uncovered", 1, 1, true},
      {kSetBigTexts, "gameplay\\_pak_big_texts", "gameplay\\_pak_big_texts", 5, 1, false},
      {kSetPowerUpLevels, "gameplay\\_pak_text_powerup_size", "gameplay\\_pak_text_powerup_size", 3, 1, true},
      {kSetBoost, "gameplay\\_pak_text_boost", "gameplay\\_pak_text_boost", 2, 1, true},
      {kSetPowerUpNames, "gameplay\\_pak_text_powerups", "gameplay\\_pak_text_powerups", 9, 1, true},
      {kSetGlow, nullptr, "gameplay\\_pak_powerup_glow_a", 6, 3, true},
      {kSetStonesAvailable, "gameplay\\_pak_stones_available", "gameplay\\_pak_stones_available", 16, 8, true},
  };
  for (const Sheet& sheet : sheets) {
    if (sheet.questOnly && actionFlag_ != 0) continue;
    SharedImageSet* set = Images(sheet.set);
    if (set == nullptr || !LoadFrameStrip(*set, sheet.frames, sheet.columns, sheet.image, sheet.mask, true, app_)) {
      // Reports the mask name because the image name may be null, as it is for the glow sheet.
      std::fprintf(stderr, "quorl: board cannot load %s\n", sheet.mask);
      return false;
    }
    heldSets_[sheet.set] = true;
    if (sheet.set == kSetBigTexts) {
      // Drops the banners this mode does not use: Action loses frames 0 and 3 and keeps 1, 2 and
      // 4, Quest loses 3 and 4 and keeps 0, 1 and 2. ImageFrame then answers null for the dropped
      // ones.
      DropSharedFrame(kSetBigTexts, actionFlag_ != 0 ? 0 : 3);
      DropSharedFrame(kSetBigTexts, actionFlag_ != 0 ? 3 : 4);
    }
    if (sheet.set == kSetStonesAvailable) {
      app_->BrightenStoneImages(set->frames, static_cast<int>(set->frameCount));
    }
  }
  return true;
}

bool CGameScreen::CreateEffects() {
  for (int i = 0; i < kEffectCount; ++i) {
    // The first kTextEffects slots hold floating texts and the rest fading images. The two groups
    // have separate next-slot counters, so a slot's index decides its class.
    if (i < kTextEffects) {
      effects_[i] = new (std::nothrow) CFloatingText(app_);
    } else {
      effects_[i] = new (std::nothrow) CFadingImage(app_);
    }
    if (effects_[i] == nullptr) return false;
  }
  nextTextEffect_ = 0;
  nextImageEffect_ = 0;
  return true;
}

bool CGameScreen::LoadQuorlPicture() {
  // Drops the earlier picture first, so a repeated call does not leak it.
  DeleteSurfaceAndNull(quorlPicture_);
  if (world_ < 1 || world_ > kQuestWorldCount) return false;
  CString folder;
  app_->GetGraphicsFolder(folder);
  CString name;
  // The two digits come from groups of five stages: stage 4 gives 14, stage 5 gives 20, stage 7
  // gives 22 and stage 25 gives 60.
  name.Format("%squorls\\quorl-%s-%d%d", folder.Text(), QuestSceneWord(world_), stage_ / 5 + 1, stage_ % 5);
  quorlPicture_ = LoadImageFile(app_, name.Text(), nullptr);
  if (quorlPicture_ == nullptr) {
    std::fprintf(stderr, "quorl: board picture %s is missing\n", name.Text());
    return false;
  }
  // A scale of 256 is full size and needs no second surface.
  return pictureScale_ == 256 || ScaleQuorlPicture();
}

bool CGameScreen::ScaleQuorlPicture() {
  CRotator* rotator = app_->Rotator();
  if (rotator == nullptr) return false;
  CSurface* scaled = rotator->MakeRotatedImage(quorlPicture_, 0, pictureScale_);
  if (scaled == nullptr) return false;
  // The original is deleted once the scaled copy exists, so a failed scaling leaves quorlPicture_
  // valid.
  delete quorlPicture_;
  quorlPicture_ = scaled;
  return true;
}

void CGameScreen::StartStage() {
  // Runs when stones, images and level data are in place, since it counts cells, searches for a
  // group and builds the outline from them. FillBounceTable and PickMusicTrack both draw from
  // Random, so swapping such steps changes what a scripted generator produces.
  goalCounter_ = static_cast<std::int16_t>(CountQuorlCells());
  UpdateTitleText();
  UpdateLivesText();
  UpdateScoreText();
  BuildReciprocals();
  SeedShuffleRing();
  ResetIdle();
  FillBounceTable();
  FindAnyGroup();
  PlaceCursor();
  if (outline_ != nullptr) outline_->Build(board_);
  BakeHud();
  RequestSettle();
  gameState_ = kGameStateFadeIn;
  // 255 is fully covered; Tick counts it down to 0 before play begins.
  fadeAlpha_ = 255;
  const int track = PickMusicTrack();
  const BoardScreenHooks& hooks = InstalledBoardScreenHooks();
  if (hooks.playMusic != nullptr) hooks.playMusic(*app_, track);
}

int CGameScreen::PickMusicTrack() {
  int track = kFirstMusicTrack;
  for (int draw = 0; draw < kMusicDraws; ++draw) {
    // Scales a draw to tracks 2..5: a value slightly above half of kRandMax gives 2 + 2 = 4. The
    // product is taken in 64 bits so it cannot overflow. A track equal to the application's
    // musicOrder_ is drawn again, and after 64 draws the last one is accepted even if it repeats.
    track = kFirstMusicTrack + static_cast<int>(static_cast<std::int64_t>(Random()) * kMusicTracks / kRandMax);
    if (app_ == nullptr || track != app_->musicOrder_) break;
  }
  return track;
}

void CGameScreen::FillBounceTable() {
  for (std::uint8_t& entry : bounceTable_) {
    const int v = static_cast<int>(static_cast<std::int64_t>(Random()) * kBounceTableRange / kRandMax);
    entry = v >= kNoBounce ? kNoBounce : static_cast<std::uint8_t>(v);
  }
}

void CGameScreen::CentredText(CString& text, std::int32_t* x, std::int32_t* y, int centreX, int centreY, bool big) {
  CFont* font = app_ != nullptr ? (big ? app_->BigFont() : app_->SmallFont()) : nullptr;
  CentreHudText(font, text, centreX, centreY, x, y);
}

void CGameScreen::UpdateTitleText() {
  const char* name = QuestWorldName(world_);
  titleText_.Format("%s %d-%d", name, world_, stage_);
  CentredText(titleText_, &titleX_, &titleY_, hudX_, titleCentreY_, false);
}

void CGameScreen::UpdateLivesText() {
  livesText_.Format("%d", app_ != nullptr ? app_->Run().lives : 0);
  CentredText(livesText_, &livesX_, &livesY_, livesCentreX_, livesCentreY_, true);
}

void CGameScreen::UpdateScoreText() {
  scoreText_ = CGameApp::FormatInt(app_ != nullptr ? app_->Run().score : 0);
  CentredText(scoreText_, &scoreX_, &scoreY_, hudX_, scoreCentreY_, false);
}

// ---------------------------------------------------------------- stones

CBoardPiece* CGameScreen::CreateStone(int code) {
  // Negative codes and those from kBoardCodeRandom up get no stone, so a random cell must be given
  // a real code before it comes here.
  if (code < 0 || code >= kBoardCodeRandom) return nullptr;
  CStone* stone = nullptr;
  // The tests depend on their order. The range tests have only an upper bound, so the exact codes
  // have to be checked before the power-up range, which could otherwise swallow them. Codes above
  // that range become plain stones.
  if (code <= kStoneColourLast) {
    stone = new (std::nothrow) CStone(app_);
  } else if (code <= kStoneColorStoneLast) {
    stone = new (std::nothrow) CColorStone(app_);
  } else if (code == kStoneMix) {
    stone = new (std::nothrow) CMixStone(app_);
  } else if (code == kStoneObsidian) {
    stone = new (std::nothrow) CObsidianStone(app_);
  } else if (code == kStoneSpreadingObsidian) {
    stone = new (std::nothrow) CSpreadingObsidianStone(app_);
  } else if (code == kStonePeg) {
    stone = new (std::nothrow) CPegStone(app_);
  } else if (code == kStoneGold) {
    stone = new (std::nothrow) CGoldStone(app_);
  } else if (code <= kStonePowerUpLast) {
    stone = new (std::nothrow) CPowerUpStone(app_);
  } else {
    stone = new (std::nothrow) CStone(app_);
  }
  if (stone == nullptr) return nullptr;
  stone->SetCode(code);
  if (!stone->Init()) {
    // A stone that fails Init is deleted here, so the caller receives either a ready stone it owns
    // or null.
    delete stone;
    return nullptr;
  }
  return stone;
}

// These casts are unchecked: the piece must be non-null and a CStone, which holds for pieces made
// by CreateStone.
int CGameScreen::StoneCode(const CBoardPiece* piece) const { return static_cast<const CStone*>(piece)->Code(); }
int CGameScreen::StoneMatchKey(CBoardPiece* piece) { return static_cast<CStone*>(piece)->MatchKey(); }
bool CGameScreen::IsTagged(const CBoardPiece* piece) const { return static_cast<const CStone*>(piece)->Wobbling(); }
void CGameScreen::SetTagged(CBoardPiece* piece, bool tagged) { static_cast<CStone*>(piece)->SetWobble(tagged); }
void CGameScreen::StartStoneDisappear(CBoardPiece* piece, int cell) {
  static_cast<CStone*>(piece)->StartDisappear(cell);
}

int CGameScreen::Random() { return host::Rand(); }

void PlaySoundOf(CGameApp* app, int soundId) {
  if (app == nullptr || app->soundManager_ == nullptr) return;
  const SoundTable& table = app->soundTable_;
  if (table.handles == nullptr || soundId < 0 || soundId >= table.count) return;
  // The table translates a sound number to the manager's handle, and a negative handle stays
  // silent. A missing manager or table is silent too, so callers need no checks.
  const int handle = table.handles[soundId];
  if (handle >= 0) app->soundManager_->PlaySound(handle);
}

void CGameScreen::PlayGameSound(int soundId) { PlaySoundOf(app_, soundId); }

void CGameScreen::AddStageTime(std::int32_t fixedSeconds) {
  // Time bonuses count in Quest only; in Action the call does nothing.
  if (timerBar_ != nullptr && actionFlag_ == 0) timerBar_->AddTime(fixedSeconds);
}

void CGameScreen::AddScore(int points) {
  if (app_ == nullptr) return;
  app_->Run().score += points;
  UpdateScoreText();
}

void CGameScreen::OnCellCracked(int x, int y) {
  if (particles_ != nullptr) particles_->Emit(x, y);
  // The cracked cell changes how the board looks, so it is marked dirty along with the particle
  // burst.
  boardDirty_ = 1;
}

void CGameScreen::RebuildOutline() {
  if (outline_ != nullptr) outline_->Build(board_);
}

std::int8_t CGameScreen::TakeWobblePhase() {
  const std::int8_t phase = nextWobblePhase_;
  // Gives successive stones successive phases. The counter is one signed byte and wraps from 127
  // to -128.
  nextWobblePhase_ = static_cast<std::int8_t>(nextWobblePhase_ + 1);
  return phase;
}

void CGameScreen::OnStoneGone(int cell, int code, std::int32_t centreX, std::int32_t centreY) {
  CMatchingBoard::OnStoneGone(cell, code, centreX, centreY);
}

void CGameScreen::OnMixStoneChanged(CStone* stone) { CMatchingBoard::OnMixStoneChanged(stone); }

std::int32_t CGameScreen::StoneWeight(int index) const {
  return index >= 0 && index < kWorldColourCount ? params_.stoneWeights[index] : 0;
}

// The leading :: is required: without it the name finds this member, which takes a single
// argument.
int CGameScreen::WorldStoneColour(int index) const { return ::WorldStoneColour(world_, index); }

void CGameScreen::OnTimeLow() { ShowTutorial(kTimeLowTutorial); }

// ---------------------------------------------------------------- the play loop

bool CGameScreen::TickOverlays() {
  if (menuPage_ != nullptr) {
    menuPage_->Tick();
    return true;
  }
  if (popup_ != nullptr) {
    popup_->Tick();
    return true;
  }
  return false;
}

void CGameScreen::Tick() {
  // An open menu page or pop-up uses up the whole tick, so timer, stones and fades stand still
  // beneath it. The menu page goes before the pop-up.
  if (TickOverlays()) return;
  const std::int32_t drift = app_ != nullptr ? app_->Layout().Fixed(kFixedDrift) : 0;
  switch (gameState_) {
    case kGameStateFadeIn:
      fadeAlpha_ -= kFadeStep;
      if (fadeAlpha_ > 0) return;
      fadeAlpha_ = 0;
      // Play must be the state before a script opens, because OnKey swallows keys during the
      // fade-in before a pop-up could receive them.
      gameState_ = kGameStatePlay;
      ShowNextIntroScript();
      return;
    case kGameStateFadeOut:
      endPanelDrift_ -= drift;
      fadeAlpha_ += kFadeStep;
      TickEffects();
      if (fadeAlpha_ >= 255) {
        fadeAlpha_ = 255;
        // The application replaces this screen inside the call.
        SendPendingCommand();
      }
      return;
    case kGameStateEnded:
      // This state has two phases. The end panel shows until LeaveEndScreen raises the counter to
      // kEndCounterLeft; from then on the screen fades out below.
      if (endCounter_ < kEndCounterLeft) {
        TickEffects();
        FadeEndPanel();
        endPanelDrift_ -= drift;
        darkening_ = darkening_ + 4 > kMaxDarkening ? kMaxDarkening : darkening_ + 4;
        return;
      }
      fadeAlpha_ += kFadeStep;
      if (fadeAlpha_ >= 255) {
        fadeAlpha_ = 255;
        // Touch no member after this call, as this screen may already have been replaced.
        SendPendingCommand();
      }
      return;
    case kGameStateWon:
      FadeEndPanel();
      endPanelDrift_ -= drift;
      // Stones are ticked inside SweepBoard here, since RunPlaySteps does not run in this state.
      // That is also why the particles get their own update below.
      SweepBoard();
      TickEffects();
      darkening_ = darkening_ + 4 > kMaxDarkening ? kMaxDarkening : darkening_ + 4;
      if (particles_ != nullptr) particles_->Update();
      return;
    case kGameStateMixer:
      // The stage timer is not ticked in this state, so a running mixer costs no time.
      TickMixer();
      RunPlaySteps();
      return;
    default:
      // A pending settle goes first so the steps below work on the settled board. The timer ticks
      // before RunPlaySteps, which reads its expiry in the same tick.
      if (settlePending_ != 0) Settle();
      if (timerBar_ != nullptr) timerBar_->Tick();
      RunPlaySteps();
      return;
  }
}

// Once a step decides the stage, the rest of the tick's steps do not run: a stage won
// in this tick cannot also lose a life to the timer or the no-moves check.
void CGameScreen::RunPlaySteps() {
  if (!StillPlaying()) return;
  if (particles_ != nullptr) particles_->Update();
  // Runs downwards because RemoveAt closes gaps: if the current or a later slot goes, only pieces
  // already ticked move. Deletion itself waits for RemoveDeadPieces.
  for (int i = stones_.Count() - 1; i >= 0; --i) {
    CBoardPiece* piece = stones_.At(i);
    if (piece != nullptr && !piece->IsDead()) piece->Tick();
  }
  RemoveDeadPieces();
  UpdateGoalCells();
  if (!StillPlaying()) return;
  TickEffects();
  AnimateHud();
  AnimateIdleStones();
  StepPicturePulse();
  CountUpAvailableStones();
  // An expired timer skips the no-moves check, so one tick cannot end the stage twice.
  if (timerBar_ != nullptr && timerBar_->IsExpired()) {
    LoseLife();
  } else {
    CheckNoMoves();
  }
}

void CGameScreen::SweepBoard() {
  // The sweep position is 8.8 and the board origin in pixels, so the origin is shifted up before
  // subtracting and the result shifted down. Comparing the column before and after the step
  // triggers each column once. A column is handled only if a step lands in it, so sweepSpeed_ must
  // not exceed one cell width a tick.
  const int before = XToColumn((sweepX_ - (boardX_ << kPieceFixedShift)) >> kPieceFixedShift);
  sweepX_ += sweepSpeed_;
  const int after = XToColumn((sweepX_ - (boardX_ << kPieceFixedShift)) >> kPieceFixedShift);
  if (after != before && after >= 0 && after < kBoardColumns) {
    for (int i = 0; i < stones_.Count(); ++i) {
      CBoardPiece* piece = stones_.At(i);
      if (!IsFree(piece)) continue;
      std::int32_t x = 0;
      piece->GetCentre(&x, nullptr);
      // An exact comparison works because SetCentre and GetCentre round the same way, so a stone
      // placed on a column centre reports that same value.
      if (x == columnCentres_[after]) StartStoneDisappear(piece, -1);
    }
  }
  for (int i = stones_.Count() - 1; i >= 0; --i) {
    CBoardPiece* piece = stones_.At(i);
    if (piece != nullptr && !piece->IsDead()) piece->Tick();
  }
  RemoveDeadPieces();
  ++wonCounter_;
  // Leaves without input after kWonTicks. LeaveEndScreen can do the same earlier, and the change
  // of state keeps this from running again.
  if (wonCounter_ == kWonTicks) {
    gameState_ = kGameStateFadeOut;
    fadeAlpha_ = 0;
    SetPendingCommand(app_, kAppCmdQuestRun, 1, 0);
  }
}

void CGameScreen::LevelComplete() {
  gameState_ = kGameStateWon;
  GameRun& run = app_->Run();
  // Raised before saving, so a resumed run starts at the next stage. Past the last level there is
  // nothing to resume: the auto-save is deleted and the score entered instead.
  ++run.level;
  if (run.level > kLastQuestLevel) {
    app_->DeleteAutoSave(kRunModeQuest);
    if (CGameOptions* options = app_->GameOptions()) options->InsertScore(run);
    app_->SaveOptions();
  } else {
    app_->SaveRun();
  }
  // Starts one cell and one pixel left of the first column's centre. With 32-pixel cells and that
  // centre at pixel 16 this is pixel -17, outside the board, so the first column is entered like
  // the others.
  sweepX_ = columnCentres_[0] - (cellWidth_ << kPieceFixedShift) - kPieceFixedOne;
  endPanelAlpha_ = 0;
  wonCounter_ = 0;
  endBanner_ = 0;
  PlayGameSound(kSoundQuorlUncover);
}

void CGameScreen::LoseLife() {
  gameState_ = kGameStateEnded;
  GameRun& run = app_->Run();
  --run.lives;
  // The run ends below zero, so a player with 0 lives is still playing the last one: 1 becomes 0
  // and the stage can be retried, 0 becomes -1 and the game is over.
  if (run.lives < 0) {
    app_->DeleteAutoSave(kRunModeQuest);
    CGameOptions* options = app_->GameOptions();
    newHighScore_ = options != nullptr && options->InsertScore(run) ? 1 : 0;
    app_->SaveOptions();
    endBanner_ = 2;
    PlayGameSound(kSoundGameOver);
  } else {
    app_->SaveRun();
    endBanner_ = 1;
    PlayGameSound(kSoundLifeLost);
  }
  endCounter_ = 0;
  fadeAlpha_ = 0;
  endPanelAlpha_ = 0;
}

void CGameScreen::LeaveEndScreen() {
  // Raising the counter starts the fade in Tick and also makes later presses fail this test, so
  // the command is chosen once. The first argument of kAppCmdQuestRun is 2 after a lost life and 1
  // after a win.
  if (gameState_ == kGameStateEnded && endCounter_ < kEndCounterLeft) {
    if (app_->Run().lives < 0) {
      SetPendingCommand(app_, kAppCmdHighScores, 0, 0);
    } else {
      SetPendingCommand(app_, kAppCmdQuestRun, 2, 0);
    }
    endCounter_ = kEndCounterLeft;
  } else if (gameState_ == kGameStateWon && wonCounter_ >= kWonLeaveTicks) {
    gameState_ = kGameStateFadeOut;
    SetPendingCommand(app_, kAppCmdQuestRun, 1, 0);
    fadeAlpha_ = 0;
  }
}

// ---------------------------------------------------------------- input

bool CGameScreen::OnKey(int action, int down) {
  // Keys are consumed in every state. The end screens react to the release, so a key still held
  // from play does not dismiss them until it is let go.
  if (gameState_ == kGameStateWon || gameState_ == kGameStateEnded) {
    if (down == 0) LeaveEndScreen();
    return true;
  }
  if (gameState_ == kGameStateFadeIn || gameState_ == kGameStateFadeOut) return true;
  // Tested before the overlays, so the menu key can close an open page or replace a pop-up.
  if (action == CGameOptions::kActionMenu) {
    if (down == 0) ToggleMenu();
    return true;
  }
  if (menuPage_ != nullptr) {
    menuPage_->OnKey(action, down);
    return true;
  }
  if (popup_ != nullptr) {
    popup_->OnKey(action, down);
    return true;
  }
  // In the mixer state the menu and overlays still work, but the cursor and power-up keys do
  // nothing.
  if (gameState_ != kGameStatePlay) return true;
  if (action == CGameOptions::kActionPowerUp) {
    if (down == 0) OnPowerUpKey();
    return true;
  }
  if (cursorShown_ == 0) {
    // The first key only shows where the cursor is.
    if (down == 0) {
      cursorShown_ = 1;
      SelectCell(cursorColumn_, cursorRow_, true);
    }
    return true;
  }
  // The range test needs the four direction actions to be consecutive, from kActionLeft to
  // kActionDown. Movement happens on the press and selection on the release.
  if (down != 0 && action >= kActionLeft && action <= kActionDown) {
    int column = -1;
    int row = -1;
    switch (action) {
      case kActionLeft: CursorLeft(cursorColumn_, cursorRow_, &column, &row); break;
      case kActionRight: CursorRight(cursorColumn_, cursorRow_, &column, &row); break;
      case kActionUp: CursorUp(cursorColumn_, cursorRow_, &column, &row); break;
      default: CursorDown(cursorColumn_, cursorRow_, &column, &row); break;
    }
    cursorColumn_ = column;
    cursorRow_ = row;
    SelectCell(column, row, true);
  } else if (down == 0 && action == kActionSelect && cursorColumn_ >= 0 && cursorRow_ >= 0) {
    SelectCell(cursorColumn_, cursorRow_, false);
  }
  return true;
}

bool CGameScreen::HitPowerUpButton(int x, int y) const {
  const int s = app_ != nullptr ? app_->Layout().Int(137) : 0;
  const int dx = x - powerUpX_;
  const int dy = y - powerUpY_;
  // A square around the button's centre with half side s, edges excluded: s = 20 accepts offsets
  // from -19 to 19. Without an application s is 0 and nothing hits.
  return (dx < 0 ? -dx : dx) < s && (dy < 0 ? -dy : dy) < s;
}

bool CGameScreen::PointerToOverlays(int x, int y, int type) {
  // Pointer input hides the keyboard cursor, even when an overlay takes the event. The next board
  // key then shows it again before it moves.
  cursorShown_ = 0;
  if (menuPage_ != nullptr) {
    menuPage_->OnPointer(x, y, type);
    return true;
  }
  if (popup_ != nullptr) {
    popup_->OnPointer(x, y, type);
    return true;
  }
  return false;
}

void CGameScreen::PointAtBoard(int dx, int dy, int type, int width, int height) {
  if (dx >= 0 && dx < width && dy >= 0 && dy < height) {
    // The last argument is true for a preview and false to act, so pressing and dragging highlight
    // a cell and the release plays it. Leaving the board drops the preview and the tags.
    SelectCell(XToColumn(dx), YToRow(dy), type != kPointerUp);
  } else {
    previewColumn_ = -1;
    previewRow_ = -1;
    ClearTags();
  }
}

bool CGameScreen::OnPointer(int x, int y, int type) {
  if (PointerToOverlays(x, y, type)) return true;
  if ((gameState_ == kGameStatePlay || gameState_ == kGameStateMixer) && menuButton_ != nullptr &&
      menuButton_->HitTest(x, y)) {
    menuButton_->OnPointer(x, y, type);
    return true;
  }
  if (gameState_ == kGameStatePlay) {
    // A release on the button moves the held power-up to armed. It is consumed even with nothing
    // held, but once a power-up is armed the same spot is passed on as a board position.
    if (type == kPointerUp && armedPowerUp_ == kPowerUpNone && HitPowerUpButton(x, y)) {
      if (heldPowerUp_ != kPowerUpNone) {
        armedPowerUp_ = heldPowerUp_;
        heldPowerUp_ = kPowerUpNone;
        ResetIdle();
      }
      return true;
    }
    PointAtBoard(x - boardX_, y - boardY_, type, boardWidth_, boardHeight_);
    return true;
  }
  if ((gameState_ == kGameStateWon || gameState_ == kGameStateEnded) && type == kPointerUp) LeaveEndScreen();
  return true;
}

bool CGameScreen::OnCommand(CWidget* sender, int command, int p1, int p2) {
  switch (command) {
    case kCmdButtonClicked:
      switch (p1) {
        case kMenuButtonId:
          if (gameState_ == kGameStatePlay || gameState_ == kGameStateMixer) OpenPauseMenu();
          return true;
        case kItemContinue:
          app_->SaveRun();
          // The sender may be a button on the page deleted here, so do not use sender after this.
          CloseMenuPage();
          if (popupSuspended_ != 0) {
            popupSuspended_ = 0;
            ShowScript(suspendedScript_);
          }
          return true;
        case kItemMainMenu:
          CloseMenuPage();
          app_->SaveRun();
          gameState_ = kGameStateFadeOut;
          fadeAlpha_ = 0;
          SetPendingCommand(app_, kAppCmdMainMenu, 0, 0);
          return true;
        case kItemAudioPage:
          CloseMenuPage();
          OpenAudioMenu();
          return true;
        case kItemBack:
          // The page must be closed first, because OpenPauseMenu does nothing while menuPage_ is
          // set.
          CloseMenuPage();
          OpenPauseMenu();
          return true;
        case kItemSound:
          app_->ToggleSound(menuPage_);
          return true;
        case kItemMusic:
          app_->ToggleMusic(menuPage_, PickMusicTrack());
          return true;
        case kItemMuteAll:
          app_->ToggleMuteAll(menuPage_, PickMusicTrack());
          return true;
        default:
          return true;
      }
    case kCmdSliderChanged:
      if (p1 == kItemSoundVolume) app_->SetSoundVolume(menuPage_, p2);
      if (p1 == kItemMusicVolume) app_->SetMusicVolume(menuPage_, p2, PickMusicTrack());
      return true;
    case kAppCmdPopupClosed:
      DeleteChildWidget(popup_);
      // Closing one intro script opens the next. A stand-alone tutorial reports kPopupDone and
      // leaves that sequence where it was.
      if (p1 != kPopupDone) ShowNextIntroScript();
      return true;
    default:
      return parent_ != nullptr && parent_->OnCommand(sender, command, p1, p2);
  }
}

bool CGameScreen::NoOverlayOpen() { return menuPage_ == nullptr && popup_ == nullptr; }

void CGameScreen::ToggleMenu() {
  if (menuPage_ != nullptr) {
    CloseMenuPage();
    if (popupSuspended_ != 0) {
      popupSuspended_ = 0;
      ShowScript(suspendedScript_);
    }
    return;
  }
  if (popup_ != nullptr) {
    // The pop-up gives way to the menu. Its script name stays in suspendedScript_, and closing the
    // menu with this key or with Continue creates the pop-up anew.
    DeleteChildWidget(popup_);
    popupSuspended_ = 1;
  }
  // Goes through the button's own command, so the key and the button share the test that allows
  // the menu in play and mixer states only.
  OnCommand(nullptr, kCmdButtonClicked, kMenuButtonId, 0);
}

void CGameScreen::OpenMenuIfClosed() {
  if (menuPage_ == nullptr) ToggleMenu();
}

CWidget* OpenBoardMenuPage(CGameApp& app, CWidget& board, int table) {
  const BoardScreenHooks& hooks = InstalledBoardScreenHooks();
  CWidget* page = hooks.createMenuPage != nullptr ? hooks.createMenuPage(app, board, table) : nullptr;
  // Without a hook, or when it makes no page, the board simply goes on unpaused.
  if (page == nullptr) return nullptr;
  if (table == kBoardPausePage) {
    app.UpdateMuteAllLabel(page);
    if (CWidget* item = page->FindChildById(kItemContinue)) page->SetFocus(item);
  } else {
    app.FillSoundOptions(page);
  }
  return page;
}

void CGameScreen::OpenPauseMenu() {
  if (menuPage_ == nullptr) menuPage_ = OpenBoardMenuPage(*app_, *this, kBoardPausePage);
}

void CGameScreen::OpenAudioMenu() {
  if (menuPage_ == nullptr) menuPage_ = OpenBoardMenuPage(*app_, *this, kBoardAudioPage);
}

void CGameScreen::CloseMenuPage() { DeleteChildWidget(menuPage_); }

bool CGameScreen::TutorialsOn() {
  CGameOptions* options = app_ != nullptr ? app_->GameOptions() : nullptr;
  CProfile* profile = options != nullptr ? options->CurrentProfile() : nullptr;
  return profile != nullptr && profile->tutorialsOn_ != 0;
}

void CGameScreen::ShowScript(const CString& name) {
  if (!TutorialsOn() || name.Length() == 0) return;
  const BoardScreenHooks& hooks = InstalledBoardScreenHooks();
  if (hooks.createScriptPopup == nullptr) return;
  CWidget* popup = hooks.createScriptPopup(*app_, *this, name);
  if (popup == nullptr) return;
  popup->SetRect(0, 0, 0, 0);
  popup_ = popup;
  // Remembered in case the menu interrupts this pop-up and it has to be opened again.
  suspendedScript_ = name;
}

void CGameScreen::ShowTutorial(int index) {
  if (index < 0 || index >= kTutorialScriptCount || !TutorialsOn()) return;
  // TutorialsOn has just shown that application, options and profile exist, so the chain needs no
  // further checks.
  CProfile* profile = app_->GameOptions()->CurrentProfile();
  if (profile->tutorialShown_[index] == 1) return;
  CWidget* before = popup_;
  ShowScript(CString(kTutorialScripts[index]));
  const BoardScreenHooks& hooks = InstalledBoardScreenHooks();
  // ShowScript reports no result, so comparing with the earlier pointer tells whether a new pop-up
  // opened. Only that one is made stand-alone.
  if (popup_ != nullptr && popup_ != before && hooks.setPopupStandalone != nullptr) {
    hooks.setPopupStandalone(*popup_, true);
  }
  profile->tutorialShown_[index] = 1;
}

void CGameScreen::ShowIntroScript(int index) {
  if (!TutorialsOn() || index < 0 || index >= kMaxIntroScripts) return;
  ShowScript(params_.introScripts[index]);
}

void CGameScreen::ShowNextIntroScript() {
  if (!TutorialsOn()) return;
  ++introIndex_;
  // With two scripts, the fade-in shows 0, closing it shows 1, and closing that raises the index
  // to 2, which shows nothing.
  if (introIndex_ < params_.introCount) ShowIntroScript(introIndex_);
}

// ---------------------------------------------------------------- the screen table

CWidget* CreateQuestBoardScreen(CGameApp& app, const ScreenArgs&) { return new (std::nothrow) CGameScreen(&app); }

void SetUpQuestBoardScreen(CWidget& screen, const ScreenArgs& args) {
  // The cast is valid for screens made by CreateQuestBoardScreen, with which this function is
  // paired in the table.
  static_cast<CGameScreen&>(screen).SetLevel(args.level);
}

namespace {

CGameScreen* BoardOf(CWidget& screen, ScreenSlot slot) {
  // Other slots are turned away first, and the cast then gives null if the screen in a board slot
  // is of another class.
  if (slot != kSlotQuestBoard && slot != kSlotActionBoard) return nullptr;
  return dynamic_cast<CGameScreen*>(&screen);
}

}  // namespace

// Creation, saving and restoring are registered for the Quest slot alone, while the three menu
// hooks below serve both board slots through BoardOf.
void InstallQuestBoardScreen(ScreenHooks& hooks) {
  hooks.classes[kSlotQuestBoard] = {
      CreateQuestBoardScreen, SetUpQuestBoardScreen,
      [](CGameApp&, CWidget& screen) {
        CGameScreen* board = BoardOf(screen, kSlotQuestBoard);
        return board != nullptr && board->AutoSave();
      },
      [](CGameApp&, CWidget& screen) {
        CGameScreen* board = BoardOf(screen, kSlotQuestBoard);
        return board != nullptr && board->RestoreAutoSave();
      }};
  hooks.openMenuIfClosed = [](CWidget& screen, ScreenSlot slot) {
    if (CGameScreen* board = BoardOf(screen, slot)) board->OpenMenuIfClosed();
  };
  hooks.toggleMenu = [](CWidget& screen, ScreenSlot slot) {
    CGameScreen* board = BoardOf(screen, slot);
    // False tells the caller that the current screen is not a board and no menu was toggled.
    if (board == nullptr) return false;
    board->ToggleMenu();
    return true;
  };
  hooks.noOverlayOpen = [](CWidget& screen, ScreenSlot slot) {
    CGameScreen* board = BoardOf(screen, slot);
    // A screen that is not a board counts as having no overlay open.
    return board == nullptr || board->NoOverlayOpen();
  };
}
