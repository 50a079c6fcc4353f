/*
 * Plays a memory game: a melody is shown on four pictures, the player repeats it against a timer,
 * and at the end the pictures slide together. SetLevel must come before Init, which reads the
 * stage's section, loads the pictures and bakes the fixed texts into the background. Tick then
 * drives state_ from banner to demonstration to play, while key and pointer input goes through
 * PlayPiece and CheckNote and is settled later by Judge. Points move from pending to level to run
 * score as melodies and the stage finish. An open menu page or popup halts Tick's own work, and
 * the hooks at the end tie the stage into the application's screen table.
 */
#include "game/play/pattern_stage.h"

#include <cstdio>
#include <new>

#include "engine/graphics/font.h"
#include "engine/graphics/frame_strip.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "engine/io/memory_stream.h"
#include "engine/sound/sound_manager.h"
#include "game/app/fade_helpers.h"
#include "game/app/game_app.h"
#include "game/app/game_options.h"
#include "game/app/save_stream.h"
#include "game/play/board_effect.h"
#include "game/play/board_hud.h"
#include "game/play/board_menu_button.h"
#include "game/play/game_screen.h"
#include "game/play/resource_group.h"
#include "game/play/rotator.h"

namespace {

constexpr char kQuestAutoSaveName[] = "QuestAutoSave";
constexpr char kRestartText[] = "Restarting Pattern";
const char* const kBannerTexts[3] = {"Watch the Pattern", "Begin", "Try Again"};
constexpr int kTimerSeconds = 1000;
constexpr int kMenuDarkening = 96;
constexpr int kBannerSpacing = 218;  // layout integer: the banners' letter spacing
constexpr int kFixedDrift = 3;
constexpr int kFixedRise = 4;
// Alpha in 8.8: 16 a tick, so the end panel reaches its cap of 255 on the sixteenth step.
constexpr std::int32_t kPanelStep = 16 * 256;
constexpr std::int32_t kPanelFull = 255 * 256;
constexpr int kSetMenuButton = CGameScreen::kSetMenuButton;
constexpr int kSetBigTexts = CGameScreen::kSetBigTexts;
constexpr int kBigTextFrames = 5;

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
constexpr int kItemStonesBrightness = 202;
constexpr int kItemBackgroundBrightness = 203;

void DeleteSurfaceAndNull(CSurface*& surface) {
  delete surface;
  surface = nullptr;
}

// Callers turn an alpha a into the offset a - 255, so 0 is full strength.
void DrawWhole(CSurface* image, CSurface* target, int x, int y, int alphaOffset) {
  if (image == nullptr || target == nullptr) return;
  image->Draw(target, x, y, image->Width(), image->Height(), 0, alphaOffset);
}

std::int32_t Clamp32(std::int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

// Null also stands for a slot that DropFrame has emptied, so callers test the result before
// drawing.
CSurface* Frame(SharedImageSet* set, int frame) {
  if (set == nullptr || set->frames == nullptr || frame < 0 || static_cast<std::uint32_t>(frame) >= set->frameCount) {
    return nullptr;
  }
  return set->frames[frame];
}

// Frees one frame of a shared set and leaves its slot empty for the set's release.
void DropFrame(SharedImageSet* set, int frame) {
  CSurface* image = Frame(set, frame);
  if (image == nullptr) return;
  image->FreeAll();
  delete image;
  set->frames[frame] = nullptr;
}

}  // namespace

CPatternStage::CPatternStage(CGameApp* application) : CWidget(application, application), app_(application) {}

CPatternStage::~CPatternStage() {
  for (CFloatingText*& text : scoreTexts_) DeleteAndNull(text);
  for (CSurface*& image : pieceImages_) DeleteSurfaceAndNull(image);
  DeleteAndNull(timerBar_);
  // The button was built on the frames of a shared set, so it goes before that set is released
  // below.
  DeleteChildWidget(menuButton_);
  DeleteChildWidget(menuPage_);
  DeleteChildWidget(popup_);
  DeleteSurfaceAndNull(stageBackground_);
  DeleteSurfaceAndNull(spaceBackground_);
  const int sets[2] = {kSetMenuButton, kSetBigTexts};
  for (int i = 0; i < 2; ++i) {
    // heldSets_ is set after a successful load, so an Init that stopped half-way gives back just
    // the sets it took.
    if (!heldSets_[i] || app_ == nullptr) continue;
    if (SharedImageSet* set = app_->SharedImages(sets[i])) ReleaseSharedImageSet(*set);
  }
}

void CPatternStage::SetLevel(int level) {
  if (app_ == nullptr) return;
  world_ = app_->WorldOfLevel(level);
  stage_ = app_->StageOfLevel(level);
}

bool CPatternStage::LoadWorldLayout(int world) {
  return app_ != nullptr && ReadWorldHudPlaces(app_->Layout(), world, &hud_);
}

bool CPatternStage::ReadLevelFile(int world, int stage) {
  // Needs hud_ and the board's size filled in, because the section's positions are computed while
  // its lines are read.
  BeginPatternSection(section_, world, stage, static_cast<DisplayKind>(app_->GetDisplayKind()), hud_.boardX,
                      hud_.boardY, boardWidth_, boardHeight_);
  CMemoryStream* stream = app_->CreateMemoryStream();
  if (stream == nullptr) return false;
  CString folder;
  app_->GetAppFolder(folder);
  CString path;
  CString::Concat(path, folder, section_.fileName);
  if (!stream->Open(app_, path, kStreamRead)) {
    std::fprintf(stderr, "quorl: parameter file %s could not be opened\n", section_.fileName.Text());
    delete stream;
    return false;
  }
  ReadPatternSection(*stream, section_);
  stream->Close();
  delete stream;
  return true;
}

// A false return may leave some members built; the destructor frees those. The steps depend on
// each other: layout, board size, section, then the pictures and texts made from them.
bool CPatternStage::Init() {
  if (app_ == nullptr || app_->Run().level < 1) return false;
  if (!LoadWorldLayout(world_)) return false;
  const LayoutMetrics& layout = app_->Layout();
  boardWidth_ = kBoardColumns * layout.Int(kLayoutCellWidth);
  boardHeight_ = kBoardRows * layout.Int(kLayoutCellHeight);
  if (!ReadLevelFile(world_, stage_)) return false;
  const char* why = nullptr;
  if (!PatternSectionPlayable(section_, &why)) {
    std::fprintf(stderr, "quorl: pattern stage %s of %s cannot be played: %s\n", section_.sectionName.Text(),
                 section_.fileName.Text(), why);
    return false;
  }
  timerBar_ = new (std::nothrow) CTimerBar(app_);
  if (timerBar_ == nullptr || !timerBar_->LoadImages(world_, kTimerSeconds << kLayoutFixedShift)) return false;
  timerBar_->SetTimeLowListener(this);
  for (int i = 0; i < kPatternPieces; ++i) {
    // The start offset is relative to the base position, while finalX and finalY are complete
    // positions that Complete later aims at.
    pieceX_[i] = Clamp32(static_cast<std::int64_t>(section_.baseX[i]) + section_.startOffsetX[i]);
    pieceY_[i] = Clamp32(static_cast<std::int64_t>(section_.baseY[i]) + section_.startOffsetY[i]);
  }
  const std::int32_t rise = layout.Fixed(kFixedRise) / 2;
  for (CFloatingText*& text : scoreTexts_) {
    text = new (std::nothrow) CFloatingText(app_);
    if (text == nullptr) return false;
    text->SetRiseSpeed(rise);
  }
  CString folder;
  app_->GetGraphicsFolder(folder);
  CString name;
  name.Format("%sstages\\_pak_bg_stage%d", folder.Text(), world_);
  stageBackground_ = LoadImageFile(app_, name.Text(), nullptr);
  name.Format("%sgameplay\\_pak_space_bg", folder.Text());
  spaceBackground_ = LoadImageFile(app_, name.Text(), nullptr);
  if (stageBackground_ == nullptr || spaceBackground_ == nullptr) return false;
  app_->BrightenBackgroundImages(&stageBackground_, 1);
  app_->BrightenBackgroundImages(&spaceBackground_, 1);
  // The small display gets no menu button: menuButton_ stays null and heldSets_[0] false, and
  // later code tests both.
  if (app_->GetDisplayKind() != kDisplayKindSmall) {
    SharedImageSet* set = app_->SharedImages(kSetMenuButton);
    name.Format("stages\\_pak_menu_stage%d", world_);
    if (set == nullptr || !LoadFrameStrip(*set, 3, 1, name.Text(), name.Text(), true, app_)) return false;
    // Marked before the button is created, so the set is still released if that allocation fails.
    heldSets_[0] = true;
    auto* button = new (std::nothrow) CBoardMenuButton(this, set->frames);
    if (button == nullptr) return false;
    button->SetId(kMenuButtonId);
    button->SetRect(hud_.menuX, hud_.menuY, 0, 0);
    menuButton_ = button;
    focus_ = nullptr;  // keys belong to the stage
  }
  SharedImageSet* big = app_->SharedImages(kSetBigTexts);
  if (big == nullptr ||
      !LoadFrameStrip(*big, kBigTextFrames, 1, "gameplay\\_pak_big_texts", "gameplay\\_pak_big_texts", true, app_)) {
    return false;
  }
  heldSets_[1] = true;
  // Keeps frame 3 of the five; the end panel is drawn from this set.
  for (int frame : {0, 1, 2, 4}) DropFrame(big, frame);
  if (!LoadPieceImages()) return false;

  titleText_.Format("%s %d-%d", QuestWorldName(world_), world_, stage_);
  CentredText(titleText_, &titleX_, &titleY_, hud_.hudX, hud_.titleCentreY, false);
  livesText_.Format("%d", app_->Run().lives);
  CentredText(livesText_, &livesX_, &livesY_, hud_.livesCentreX, hud_.livesCentreY, true);
  UpdateScoreText();
  // Comes after the texts have their positions and the images are loaded, since it bakes them
  // together.
  if (!CreateHud()) return false;

  state_ = kPatternFadeIn;
  fadeAlpha_ = 255;
  for (int i = 0; i < 3; ++i) bannerTexts_[i] = CString(kBannerTexts[i]);
  combination_ = 0;
  note_ = 0;
  pressedPiece_ = -1;
  failures_ = 0;
  levelPoints_ = 0;
  // ShowNextScriptIfAny advances before it reads, so -1 makes the first intro number 0.
  introIndex_ = -1;
  const BoardScreenHooks& hooks = InstalledBoardScreenHooks();
  if (hooks.playMusic != nullptr) hooks.playMusic(*app_, kMusicTrack);
  return true;
}

// Fills pieceImages_ with turned and scaled copies and frees each loaded original. The copies have
// sizes of their own, which is why piece positions are centres and not corners.
bool CPatternStage::LoadPieceImages() {
  CRotator* rotator = app_->Rotator();
  if (rotator == nullptr) return false;
  CString folder;
  app_->GetGraphicsFolder(folder);
  for (int i = 0; i < kPatternPieces; ++i) {
    const CString name = PatternPieceName(section_, i);
    if (name.Length() == 0) {
      std::fprintf(stderr, "quorl: pattern stage %s: piece %d names no picture\n", section_.sectionName.Text(), i);
      return false;
    }
    CString path;
    CString::Concat(path, folder, name);
    CSurface* loaded = LoadImageFile(app_, path.Text(), nullptr);
    if (loaded == nullptr) {
      std::fprintf(stderr, "quorl: pattern stage picture %s is missing\n", name.Text());
      return false;
    }
    pieceImages_[i] = rotator->MakeRotatedImage(loaded, PatternPieceAngle(section_, i), section_.scales[i]);
    delete loaded;
    if (pieceImages_[i] == nullptr) return false;
  }
  return true;
}

void CPatternStage::CentredText(const CString& text, std::int32_t* x, std::int32_t* y, int centreX, int centreY,
                                bool big) {
  CentreHudText(big ? app_->BigFont() : app_->SmallFont(), text, centreX, centreY, x, y);
}

void CPatternStage::UpdateScoreText() {
  // Points of the melody in progress are left out; they show here once BankPendingPoints has moved
  // them to levelPoints_.
  scoreText_.Format("%d", app_->Run().score + levelPoints_);
  CentredText(scoreText_, &scoreX_, &scoreY_, hud_.hudX, hud_.scoreCentreY, false);
}

// Composes background, space picture, title and lives in the back buffer and copies the result
// into stageBackground_. Draw then needs one picture for all of these and adds the score itself,
// because the score changes. Calling it before the back buffer exists fails.
bool CPatternStage::CreateHud() {
  CSurface* target = app_->backBuffer_;
  if (target == nullptr || stageBackground_ == nullptr) return false;
  DrawWhole(stageBackground_, target, 0, 0, 0);
  DrawWhole(spaceBackground_, target, hud_.boardX, hud_.boardY, 0);
  DrawBakedHudTexts(*app_, target, titleText_, titleX_, titleY_, livesText_, livesX_, livesY_, menuButton_);
  CopyPixelsOriented(app_, target, stageBackground_, 0, 0, 0, 0);
  SharedImageSet* set = app_->SharedImages(kSetMenuButton);
  // The button takes part in the composition above, so its first two frames can go only after it.
  if (heldSets_[0]) {
    DropFrame(set, 0);
    DropFrame(set, 1);
  }
  return true;
}

// ---------------------------------------------------------------- play

void CPatternStage::PlaySound(int soundId) { PlaySoundOf(app_, soundId); }

void CPatternStage::SetTime() {
  if (timerBar_ == nullptr || combination_ < 0 || combination_ >= section_.combinationCount) return;
  const PatternCombination& c = section_.combinations[combination_];
  // Notes times factor times seconds per note, with the factor and the time both 8.8, so one shift
  // brings the product back. Four notes of 0.5 s (128) at factor 8 (2048) give 4 * 2048 * 128 >> 8
  // = 4096, or 16 seconds. It reads combination_, which must be advanced before the call.
  const std::int64_t perNote = (static_cast<std::int64_t>(c.noteCount) * section_.timeFactor);
  const std::int64_t seconds = (perNote * c.time) >> kLayoutFixedShift;
  timerBar_->SetTime(Clamp32(seconds));
}

// Also puts out the lit piece, so no light from the previous phase carries over.
void CPatternStage::ResetBanner() {
  bannerSize_ = 0;
  bannerStep_ = kBannerGrow;
  highlight_ = 0;
}

// The size climbs until it passes kBannerTop, then the step changes and it runs back, stopping at
// 0.
void CPatternStage::GrowBanner() {
  bannerSize_ += bannerStep_;
  if (bannerSize_ > kBannerTop) bannerStep_ = kBannerShrink;
  if (bannerSize_ < 0) bannerSize_ = 0;
}

// While an overlay is open it alone is ticked, so timer, fades, banners and demonstration all
// stand still until it closes.
void CPatternStage::Tick() {
  if (menuPage_ != nullptr) {
    menuPage_->Tick();
    return;
  }
  if (popup_ != nullptr) {
    popup_->Tick();
    return;
  }
  if (state_ == kPatternFadeIn) {
    fadeAlpha_ -= kFadeStep;
    if (fadeAlpha_ > 0) return;
    fadeAlpha_ = 0;
    state_ = kPatternWatchBanner;
    ResetBanner();
    SetTime();
    // The intro popup opens over the first banner, which waits for it because the next tick goes
    // to the popup.
    ShowNextScriptIfAny();
    return;
  }
  for (CFloatingText* text : scoreTexts_) {
    if (text != nullptr && text->IsActive()) text->Tick();
  }
  switch (state_) {
    case kPatternWatchBanner:
      GrowBanner();
      if (BannerDone()) {
        state_ = kPatternDemonstration;
        demoCounter_ = 0;
      }
      return;
    case kPatternDemonstration:
      TickDemonstration();
      return;
    case kPatternBeginBanner:
      // Clears the mark of an earlier wrong note. Presses are still refused until the state
      // reaches kPatternPlay.
      inputAllowed_ = 1;
      GrowBanner();
      if (BannerDone()) {
        state_ = kPatternPlay;
        demoCounter_ = 0;
        // The demonstration left note_ on the last note; the player starts from the first.
        note_ = 0;
      }
      return;
    // Both banners lead back to the demonstration of the same melody with a full timer;
    // combination_ is unchanged.
    case kPatternTryAgainBanner:
    case kPatternRestartBanner:
      GrowBanner();
      if (BannerDone()) {
        note_ = 0;
        ResetBanner();
        state_ = kPatternWatchBanner;
        SetTime();
        demoCounter_ = 0;
      }
      return;
    case kPatternPlay:
    case kPatternNotePlayed: {
      if (timerBar_ != nullptr) timerBar_->Tick();
      // A missing timer counts as run out, so play cannot continue without one.
      const bool expired = timerBar_ == nullptr || timerBar_->IsExpired();
      if (state_ == kPatternNotePlayed) {
        highlight_ = highlight_ - kHighlightStep < 0 ? 0 : highlight_ - kHighlightStep;
        // The verdict waits until the pressed piece's light has faded. A further press relights
        // it, so several quick notes may be checked by CheckNote before one call to Judge.
        if (highlight_ > 0 && !expired) return;
        Judge(expired);
      } else if (expired) {
        Judge(expired);
      }
      return;
    }
    case kPatternJoining: {
      const int n = joinTicks_;
      if (n == kJoinSoundTick) PlaySound(kSoundQuorlPutTogether);
      // Moves on ticks 0 to kJoinMoveTicks - 1, exactly the number of steps Complete divided the
      // distance by.
      if (n < kJoinMoveTicks) {
        for (int i = 0; i < kPatternPieces; ++i) {
          pieceX_[i] += velocityX_[i];
          pieceY_[i] += velocityY_[i];
        }
      }
      if (n == kJoinMoveTicks) {
        endPanelAlpha_ = 0;
        endBanner_ = kEndBanner;
      }
      if (n > kJoinMoveTicks) StepEndPanel();
      if (n >= kJoinEndTick) {
        // The command is stored now and sent when the fade ends. joinTicks_ stays above zero,
        // which tells AutoSave that this fade-out follows a finished stage.
        state_ = kPatternFadeOut;
        fadeAlpha_ = 0;
        SetPendingCommand(app_, kAppCmdWorldMap, 0, 0);
      }
      joinTicks_ = n + 1;
      return;
    }
    case kPatternFadeOut:
      StepEndPanel();
      fadeAlpha_ += kFadeStep;
      if (fadeAlpha_ > 254) {
        fadeAlpha_ = 255;
        // The application replaces this screen inside the call.
        SendPendingCommand();
      }
      return;
    default:
      return;
  }
}

void CPatternStage::TickDemonstration() {
  if (combination_ < 0 || combination_ >= section_.combinationCount) return;
  const PatternCombination& c = section_.combinations[combination_];
  const int p = c.ticksPerNote;  // at least two
  const int t = demoCounter_;
  // k is the note being shown. With 16 ticks per note, ticks 0 to 15 show note 0 and tick 16
  // begins note 1.
  const int k = t / p;
  if (k >= c.noteCount) {
    note_ = c.noteCount - 1;
    state_ = kPatternBeginBanner;
    ResetBanner();
    SetTime();
    return;
  }
  const bool changed = k != note_;
  note_ = k;
  // The first note needs the test on t, since note_ may already be 0. Comparing note indexes and
  // not pieces lets the same piece sound twice in a row.
  if (t == 0 || changed) PlaySound(kSoundNote1 + c.notes[k]);
  const int r = t % p;
  const int h = p / 2;
  // The light rises and falls within a note: for p = 16, h is 8 and phase runs 0 to 8 and back to
  // 1. For an odd p = 5 it runs 0, 1, 2, 1, 0, so it does not go negative.
  const int phase = r <= h ? r : 2 * h - r;
  highlight_ = phase * kDemoPeak / h;
  ++demoCounter_;
}

// Settles the last press or an expired timer: failure, melody unfinished, or melody complete.
// Expiry is tested first, so a melody played correctly still fails if time runs out while its last
// light fades.
void CPatternStage::Judge(bool expired) {
  const int count = combination_ < section_.combinationCount ? section_.combinations[combination_].noteCount : 0;
  if (inputAllowed_ == 0 || expired) {
    ClearPendingPoints();
    PlaySound(kSoundWrongPattern);
    // Counted over the whole stage and not reset for a new melody. At kMaxFailures the stage ends
    // through Complete, which keeps the points of finished melodies and advances the level as a
    // success would.
    ++failures_;
    if (failures_ < kMaxFailures) {
      inputAllowed_ = 1;
      ResetBanner();
      state_ = kPatternTryAgainBanner;
      SetTime();
    } else {
      Complete();
    }
    return;
  }
  if (note_ < count) {
    state_ = kPatternPlay;
    return;
  }
  BankPendingPoints();
  // Advanced before SetTime, which computes the time of the melody that combination_ names.
  ++combination_;
  if (combination_ < section_.combinationCount) {
    ResetBanner();
    SetTime();
    state_ = kPatternWatchBanner;
  } else {
    Complete();
  }
}

void CPatternStage::StepEndPanel() {
  endPanelAlpha_ = endPanelAlpha_ + kPanelStep > kPanelFull ? kPanelFull : endPanelAlpha_ + kPanelStep;
  // Draw subtracts the drift, so as it falls below zero the faint copy of the panel slides down
  // from the solid one.
  endPanelDrift_ -= app_ != nullptr ? app_->Layout().Fixed(kFixedDrift) : 0;
}

// A preview lights the piece and stops there; a real press also starts judging. Piece and light
// are set before CheckNote because it compares both. A miss arrives as -1 and changes nothing.
void CPatternStage::PlayPiece(int piece, bool previewOnly) {
  if (piece < 0 || piece >= kPatternPieces) return;
  pressedPiece_ = piece;
  highlight_ = kHighlightFull;
  if (previewOnly) return;
  state_ = kPatternNotePlayed;
  CheckNote();
  PlaySound(kSoundNote1 + piece);
}

void CPatternStage::CheckNote() {
  if (combination_ < 0 || combination_ >= section_.combinationCount) return;
  const PatternCombination& c = section_.combinations[combination_];
  // Once the melody is complete, extra presses before the verdict neither score nor spoil it.
  if (note_ >= c.noteCount) return;
  if (inputAllowed_ != 0 && highlight_ == kHighlightFull && pressedPiece_ == c.notes[note_]) {
    // Doubles with each note and grows with the melody: the third note (note_ 2) of the second
    // melody (combination_ 1) earns 2 * 100 * 4 = 800.
    const int points = (combination_ + 1) * 100 * (1 << note_);
    ShowScore(points, pieceX_[pressedPiece_] >> kLayoutFixedShift, pieceY_[pressedPiece_] >> kLayoutFixedShift);
    ++note_;
  } else {
    // Further input is blocked at once; the failure itself is counted by Judge after the light has
    // faded.
    inputAllowed_ = 0;
  }
}

// Returns the first piece, in index order, that is solid enough under the point, or -1. The box
// test comes first, then the picture's alpha, so a transparent corner lets the search go on to the
// next piece.
int CPatternStage::HitPiece(int x, int y) const {
  for (int i = 0; i < kPatternPieces; ++i) {
    CSurface* image = pieceImages_[i];
    if (image == nullptr) continue;
    const int w = image->Width();
    const int h = image->Height();
    const int dx = x - ((pieceX_[i] >> kLayoutFixedShift) - w / 2);
    const int dy = y - ((pieceY_[i] >> kLayoutFixedShift) - h / 2);
    if (dx < 0 || dx >= w || dy < 0 || dy >= h) continue;
    const std::uint8_t* alpha = image->Alpha();
    // A picture without an alpha plane is opaque all over.
    if (alpha == nullptr) return i;
    int sx = dx;
    int sy = dy;
    // The alpha plane is indexed in the surface's raw layout, so the point is converted and
    // checked against the raw size before the lookup.
    RotatePointForSurface(image, sx, sy);
    if (sx < 0 || sy < 0 || sx >= image->RawWidth() || sy >= image->RawHeight()) continue;
    if (alpha[sy * image->RawWidth() + sx] > kAlphaHit) return i;
  }
  return -1;
}

void CPatternStage::ShowScore(int points, int x, int y) {
  // Added before the text is chosen, so the points count even when there is no text to show them.
  pendingPoints_ += points;
  // The texts are used in turn; when they have all been used, the oldest is started again.
  CFloatingText* text = scoreTexts_[scoreTextIndex_ % kScoreTexts];
  scoreTextIndex_ = (scoreTextIndex_ + 1) % kScoreTexts;
  if (text == nullptr) return;
  CString value;
  value.Format("%d", points);
  text->Start(x, y, value.Text(), nullptr, 150, 150, 255, app_->BigFont());
}

void CPatternStage::BankPendingPoints() {
  levelPoints_ += pendingPoints_;
  pendingPoints_ = 0;
  UpdateScoreText();
}

void CPatternStage::BankLevelPoints() {
  // Moved and then zeroed before the text is rebuilt, since UpdateScoreText adds both numbers.
  app_->Run().score += levelPoints_;
  levelPoints_ = 0;
  UpdateScoreText();
}

// Ends the stage after the last melody or the last allowed failure. The score is banked first, so
// the save or high-score entry below includes it.
void CPatternStage::Complete() {
  BankLevelPoints();
  joinTicks_ = 0;
  for (int i = 0; i < kPatternPieces; ++i) {
    // Distance over ticks, cut towards zero: a piece may stop short of its target by less than
    // kJoinMoveTicks / 256 pixels.
    velocityX_[i] = Clamp32((static_cast<std::int64_t>(section_.finalX[i]) - pieceX_[i]) / kJoinMoveTicks);
    velocityY_[i] = Clamp32((static_cast<std::int64_t>(section_.finalY[i]) - pieceY_[i]) / kJoinMoveTicks);
  }
  state_ = kPatternJoining;
  GameRun& run = app_->Run();
  // Taken before the level advances, to notice the step into a new world, which earns a life.
  const int oldWorld = app_->WorldOfLevel(run.level);
  ++run.level;
  if (run.level <= kLastQuestLevel) {
    if (app_->WorldOfLevel(run.level) != oldWorld) ++run.lives;
    app_->SaveRun();
  } else {
    // The run is over: its resume entry goes and its score is offered to the score list.
    app_->DeleteAutoSave(kRunModeQuest);
    if (CGameOptions* options = app_->GameOptions()) options->InsertScore(run);
    app_->SaveOptions();
  }
}

// ---------------------------------------------------------------- drawing

void CPatternStage::Draw() {
  CSurface* target = app_ != nullptr ? app_->backBuffer_ : nullptr;
  if (target == nullptr) return;
  // The background already holds title, lives and space picture, so the changing parts follow on
  // top of it.
  DrawWhole(stageBackground_, target, 0, 0, 0);
  if (timerBar_ != nullptr) timerBar_->Draw();
  if (CFont* small = app_->SmallFont()) {
    small->DrawString(target, scoreX_, scoreY_, scoreText_.Text(), 255, 255, 255, app_->UiTextStyle(), 255);
  }
  DrawPieces();
  if (endPanelAlpha_ > 0) {
    CSurface* panel = Frame(app_->SharedImages(kSetBigTexts), endBanner_);
    if (panel != nullptr) {
      const int a = endPanelAlpha_ >> kLayoutFixedShift;
      const int x = (target->Width() - panel->Width()) / 2;
      const int y = (target->Height() - panel->Height()) / 2;
      // A fainter copy lies under the panel: at a = 255 its offset is 255 / 4 - 255 = -192,
      // against 0 for the panel itself.
      DrawWhole(panel, target, x, y - (endPanelDrift_ >> kLayoutFixedShift), a / 4 - 255);
      DrawWhole(panel, target, x, y, a - 255);
    }
  }
  DrawBanner();
  for (CFloatingText* text : scoreTexts_) {
    if (text != nullptr && text->IsActive()) text->Draw();
  }
  if (menuPage_ != nullptr) DarkenScreen(app_, kMenuDarkening);
  if (menuPage_ != nullptr) menuPage_->Draw();
  if (popup_ != nullptr) popup_->Draw();
  if (menuButton_ != nullptr) menuButton_->Draw();
  // Drawn last so that the white covers overlays and button too.
  if (fadeAlpha_ >= 1 && fadeAlpha_ <= 255) WhitenScreen(app_, fadeAlpha_);
}

void CPatternStage::DrawPieces() {
  CSurface* target = app_->backBuffer_;
  // During the demonstration the melody decides which piece is lit, during play the player's last
  // press; in other states no piece is lit.
  int lit = -1;
  if (state_ == kPatternDemonstration && combination_ < section_.combinationCount) {
    lit = section_.combinations[combination_].notes[note_];
  } else if (state_ == kPatternPlay || state_ == kPatternNotePlayed) {
    lit = pressedPiece_;
  }
  for (int i = 0; i < kPatternPieces; ++i) {
    CSurface* image = pieceImages_[i];
    if (image == nullptr) continue;
    const int x = (pieceX_[i] >> kLayoutFixedShift) - image->Width() / 2;
    const int y = (pieceY_[i] >> kLayoutFixedShift) - image->Height() / 2;
    DrawWhole(image, target, x, y, 0);
    if (i == lit && highlight_ > 0) {
      image->BlitRectAdditive(target, x, y, image->Width(), image->Height(), 0, 0, highlight_ - 255);
    }
  }
}

void CPatternStage::DrawBanner() {
  const char* text = nullptr;
  switch (state_) {
    case kPatternWatchBanner: text = bannerTexts_[0].Text(); break;
    case kPatternBeginBanner: text = bannerTexts_[1].Text(); break;
    case kPatternTryAgainBanner: text = bannerTexts_[2].Text(); break;
    case kPatternRestartBanner: text = kRestartText; break;
    default: return;
  }
  CFont* font = app_->BigFont();
  CSurface* target = app_->backBuffer_;
  if (font == nullptr || bannerSize_ <= 0) return;
  // The font is shared, so its spacing is put back after drawing. The width is measured with the
  // wide spacing in place, otherwise the text would sit off centre.
  const int spacing = font->GetLetterSpacing();
  font->SetLetterSpacing(app_->Layout().Int(kBannerSpacing));
  const int x = (target->Width() - font->TextWidth(text)) / 2;
  const int y = (target->Height() - font->LineHeight()) / 2;
  font->DrawString(target, x, y, text, 200, 200, 255, kTextBlackHalo, bannerSize_ > 255 ? 255 : bannerSize_);
  font->SetLetterSpacing(spacing);
}

// ---------------------------------------------------------------- input

bool CPatternStage::OnKey(int action, int down) {
  if (state_ == kPatternFadeIn || state_ == kPatternFadeOut) return true;
  // Handled before the overlays, so the menu key works while a page or popup is open. It acts on
  // release, the piece keys on press.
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
  if ((state_ != kPatternPlay && state_ != kPatternNotePlayed) || inputAllowed_ == 0 || down == 0) return true;
  // The directions match the cross laid out by a shape line with positive spread: 0 above, 1
  // below, 2 left, 3 right.
  switch (action) {
    case kActionUp: PlayPiece(0, false); break;
    case kActionDown: PlayPiece(1, false); break;
    case kActionLeft: PlayPiece(2, false); break;
    case kActionRight: PlayPiece(3, false); break;
    default: break;
  }
  return true;
}

bool CPatternStage::OnPointer(int x, int y, int type) {
  if (menuPage_ != nullptr) {
    menuPage_->OnPointer(x, y, type);
    return true;
  }
  if (popup_ != nullptr) {
    popup_->OnPointer(x, y, type);
    return true;
  }
  if (state_ != kPatternFadeIn && state_ != kPatternFadeOut && menuButton_ != nullptr && menuButton_->HitTest(x, y)) {
    menuButton_->OnPointer(x, y, type);
    return true;
  }
  if ((state_ != kPatternPlay && state_ != kPatternNotePlayed) || inputAllowed_ == 0) return true;
  // Pressing and dragging light the piece under the pointer without playing it; the note counts on
  // release, for the piece then under the pointer.
  if (type == kPointerDown || type == kPointerMove) {
    PlayPiece(HitPiece(x, y), true);
  } else if (type == kPointerUp) {
    PlayPiece(HitPiece(x, y), false);
  }
  return true;
}

bool CPatternStage::OnCommand(CWidget* sender, int command, int p1, int p2) {
  switch (command) {
    case kCmdButtonClicked:
      switch (p1) {
        case kMenuButtonId:
          // Relies on the order of the state values: states after the restart banner do not open
          // the menu.
          if (state_ <= kPatternRestartBanner) OpenPauseMenu();
          return true;
        case kItemContinue:
          CloseMenu();
          return true;
        case kItemMainMenu:
          DeleteChildWidget(menuPage_);
          app_->SaveRun();
          fadeAlpha_ = 0;
          // The stage was not finished, so level and joinTicks_ stay as they were and AutoSave
          // keeps the stage for a resume.
          state_ = kPatternFadeOut;
          SetPendingCommand(app_, kAppCmdMainMenu, 0, 0);
          return true;
        case kItemAudioPage:
          // The page must go first, because OpenAudioMenu does nothing while menuPage_ is set; the
          // way back below follows the same order.
          DeleteChildWidget(menuPage_);
          OpenAudioMenu();
          return true;
        case kItemBack:
          DeleteChildWidget(menuPage_);
          OpenPauseMenu();
          return true;
        case kItemSound:
          app_->ToggleSound(menuPage_);
          return true;
        case kItemMusic:
          app_->ToggleMusic(menuPage_, kMusicTrack);
          return true;
        case kItemMuteAll:
          app_->ToggleMuteAll(menuPage_, kMusicTrack);
          return true;
        default:
          return true;
      }
    case kCmdSliderChanged:
      if (p1 == kItemSoundVolume) app_->SetSoundVolume(menuPage_, p2);
      if (p1 == kItemMusicVolume) app_->SetMusicVolume(menuPage_, p2, kMusicTrack);
      if (p1 == kItemStonesBrightness) app_->SetStoneBrightness(menuPage_, p2);
      if (p1 == kItemBackgroundBrightness) app_->SetBackgroundBrightness(menuPage_, p2);
      return true;
    case kAppCmdPopupClosed:
      DeleteChildWidget(popup_);
      // Closing one intro opens the next, so the scripts run in sequence before the banner
      // continues.
      ShowNextScriptIfAny();
      return true;
    default:
      return parent_ != nullptr && parent_->OnCommand(sender, command, p1, p2);
  }
}

bool CPatternStage::NoOverlayOpen() { return menuPage_ == nullptr && popup_ == nullptr; }

void CPatternStage::ToggleMenu() {
  if (menuPage_ != nullptr) {
    CloseMenu();
    return;
  }
  if (popup_ != nullptr) {
    // The popup makes way for the menu; the flag lets CloseMenu bring its script back from
    // scriptName_.
    DeleteChildWidget(popup_);
    scriptSuspended_ = 1;
  }
  // Goes through the button's own command, so key and button obey the same state test.
  OnCommand(this, kCmdButtonClicked, kMenuButtonId, 0);
}

void CPatternStage::OpenMenuIfClosed() {
  if (menuPage_ == nullptr) ToggleMenu();
}

void CPatternStage::OpenPauseMenu() {
  if (menuPage_ == nullptr) menuPage_ = OpenBoardMenuPage(*app_, *this, kBoardPausePage);
}

void CPatternStage::OpenAudioMenu() {
  if (menuPage_ == nullptr) menuPage_ = OpenBoardMenuPage(*app_, *this, kBoardAudioPage);
}

// Leaving the menu restarts the current melody from its demonstration: pending points are dropped
// and the timer is refilled, but failures_ and the finished melodies stay.
void CPatternStage::CloseMenu() {
  app_->SaveRun();
  DeleteChildWidget(menuPage_);
  inputAllowed_ = 1;
  ResetBanner();
  state_ = kPatternRestartBanner;
  SetTime();
  ClearPendingPoints();
  if (scriptSuspended_ != 0) {
    // Cleared before the script is shown again, so a later close does not repeat it.
    scriptSuspended_ = 0;
    ShowScript(scriptName_);
  }
}

void CPatternStage::ShowScript(const CString& name) {
  if (name.Length() == 0) return;
  const BoardScreenHooks& hooks = InstalledBoardScreenHooks();
  // Without a popup the stage simply carries on; intros are optional.
  if (hooks.createScriptPopup == nullptr) return;
  CWidget* popup = hooks.createScriptPopup(*app_, *this, name);
  if (popup == nullptr) return;
  popup->SetRect(0, 0, 0, 0);
  popup_ = popup;
  scriptName_ = name;
}

void CPatternStage::ShowNextScriptIfAny() {
  // Advances even past the end, where it has no further effect.
  ++introIndex_;
  if (introIndex_ >= 0 && introIndex_ < section_.introCount) ShowScript(section_.intros[introIndex_]);
}

// ---------------------------------------------------------------- saving

bool CPatternStage::AutoSave() {
  if (app_ == nullptr) return false;
  const GameRun& run = app_->Run();
  // A run that has ended leaves nothing to resume.
  if (run.level > kLastQuestLevel || run.lives < 0) return true;
  // Only a finished stage has advanced the level; a quit during the fade-out has not.
  if (state_ == kPatternJoining || (state_ == kPatternFadeOut && joinTicks_ > 0)) {
    // The level has already moved on, so the resume point is the world map and not this board.
    return app_->AutoSave(kResumeWorldMap);
  }
  const int key = app_->AutoSaveKey(kRunModeQuest);
  if (key == 0) return false;
  CGrowableStream stream;
  // The entry holds the run's header and nothing about the melody reached, so a resumed stage
  // starts at its first melody.
  if (!CGameApp::WriteResumeHeader(&stream, run, kResumeBoard)) return false;
  return app_->PutSaveEntry(key, &stream, CString(kQuestAutoSaveName));
}

bool CPatternStage::RestoreAutoSave() {
  if (app_ == nullptr) return false;
  const int key = app_->AutoSaveKey(kRunModeQuest);
  CMemoryStream* stream = key != 0 ? app_->GetSaveEntry(key) : nullptr;
  if (stream == nullptr) return false;
  int type = 0;
  // Confirms that the entry has a readable header; the resume type is not used. The stream is
  // owned here and deleted whatever the result.
  const bool read = CGameApp::ReadResumeHeader(stream, &type, nullptr);
  delete stream;
  return read;
}

// ---------------------------------------------------------------- the screen table

namespace {

// The overlay hooks as they were before this stage joined them (the boards' own).
void (*gBoardOpenMenu)(CWidget&, ScreenSlot) = nullptr;
bool (*gBoardToggleMenu)(CWidget&, ScreenSlot) = nullptr;
bool (*gBoardNoOverlay)(CWidget&, ScreenSlot) = nullptr;

// Null for another slot or another class of screen, which sends the callers on to the boards'
// hooks.
CPatternStage* StageOf(CWidget& screen, ScreenSlot slot) {
  return slot == kSlotPatternStage ? dynamic_cast<CPatternStage*>(&screen) : nullptr;
}

void OpenMenuStage(CWidget& screen, ScreenSlot slot) {
  if (CPatternStage* stage = StageOf(screen, slot)) {
    stage->OpenMenuIfClosed();
  } else if (gBoardOpenMenu != nullptr) {
    gBoardOpenMenu(screen, slot);
  }
}

bool ToggleMenuStage(CWidget& screen, ScreenSlot slot) {
  if (CPatternStage* stage = StageOf(screen, slot)) {
    stage->ToggleMenu();
    return true;
  }
  return gBoardToggleMenu != nullptr && gBoardToggleMenu(screen, slot);
}

bool NoOverlayStage(CWidget& screen, ScreenSlot slot) {
  if (CPatternStage* stage = StageOf(screen, slot)) return stage->NoOverlayOpen();
  // With no board hook installed, the answer is that no overlay is open.
  return gBoardNoOverlay == nullptr || gBoardNoOverlay(screen, slot);
}

}  // namespace

void InstallPatternStageScreen(ScreenHooks& hooks) {
  hooks.classes[kSlotPatternStage] = {
      [](CGameApp& app, const ScreenArgs&) -> CWidget* { return new (std::nothrow) CPatternStage(&app); },
      [](CWidget& screen, const ScreenArgs& args) { static_cast<CPatternStage&>(screen).SetLevel(args.level); },
      [](CGameApp&, CWidget& screen) {
        CPatternStage* stage = StageOf(screen, kSlotPatternStage);
        return stage != nullptr && stage->AutoSave();
      },
      [](CGameApp&, CWidget& screen) {
        CPatternStage* stage = StageOf(screen, kSlotPatternStage);
        return stage != nullptr && stage->RestoreAutoSave();
      }};
  // Remembers the earlier hooks unless they are already this stage's own. Without the test, a
  // second installation would make each function forward to itself without end.
  if (hooks.openMenuIfClosed != &OpenMenuStage) gBoardOpenMenu = hooks.openMenuIfClosed;
  if (hooks.toggleMenu != &ToggleMenuStage) gBoardToggleMenu = hooks.toggleMenu;
  if (hooks.noOverlayOpen != &NoOverlayStage) gBoardNoOverlay = hooks.noOverlayOpen;
  hooks.openMenuIfClosed = &OpenMenuStage;
  hooks.toggleMenu = &ToggleMenuStage;
  hooks.noOverlayOpen = &NoOverlayStage;
}
