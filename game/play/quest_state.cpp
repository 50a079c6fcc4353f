// The Quest board's auto-save: the running stage written behind the resume header and
// read back over the board that Init built, so play goes on where it stopped.
#include <cstdio>
#include <new>

#include "engine/io/memory_stream.h"
#include "engine/platform/heap.h"
#include "game/app/game_app.h"
#include "game/app/save_stream.h"
#include "game/play/board_effect.h"
#include "game/play/board_outline.h"
#include "game/play/board_state_stream.h"
#include "game/play/game_screen.h"

namespace {

constexpr char kQuestAutoSaveName[] = "QuestAutoSave";
constexpr int kBannerFrames = 6;         // the power-up names the banner shows
// SaveState writes this as one byte and LoadState masks it back to 255. As it is not below
// kBannerFrames, it restores no banner.
constexpr int kNoBannerFrame = 255;
// From here down the constants are the ranges LoadState accepts. A limit must cover each value the
// running board can hold, or a properly saved stage would be refused on resume.
constexpr int kEndBanners = 3;           // stage won, life lost, game over
constexpr std::int32_t kFullAlpha = 255;
// An alpha with 8 fraction bits, 65280 at full, unlike the plain 0 to 255 of kFullAlpha.
constexpr std::int32_t kPanelFull = 255 * 256;
constexpr std::int32_t kZoomAward = 5 * 256;
constexpr std::int32_t kGlowFrames = 6 * 256;
constexpr std::int32_t kAvailableDone = 10 * 256;
constexpr int kPulseStep = 4;
constexpr int kMaxCellLayers = 9;
constexpr int kMaxCellKind = 2;
// Only the two lowest bits may be set, so a state byte of 3 passes and 4 is refused.
constexpr std::uint8_t kCellStateBits = 0x03;
constexpr int kLastQuestPowerUp = kPowerUpMixer;
constexpr int kLastArmedPowerUp = kPowerUpSquish;
constexpr int kLastStoneCode = kStonePowerUpLast;
// Counters and 8.8 positions that run on every tick stay far from overflowing.
constexpr std::int32_t kSane = 1 << 24;
// Bounds the positions of the score, title and lives texts, far more tightly than kSane.
constexpr std::int32_t kSaneCoordinate = 1 << 16;

// The match is exact, with no tolerance, which is what lets LoadState notice positions that come
// from another layout.
bool IsCentre(const std::int32_t* centres, int count, std::int32_t value) {
  for (int i = 0; i < count; ++i) {
    if (centres[i] == value) return true;
  }
  return false;
}

// A stone's rectangle (8.8) of a size and place that its centre can be had from.
bool SaneRect(const RectXYWH& rect) {
  // With these limits x + w stays within 2^25, so working out a centre cannot overflow 32 bits.
  return rect.x >= -kSane && rect.x <= kSane && rect.y >= -kSane && rect.y <= kSane && rect.w >= 0 &&
         rect.w <= kSane && rect.h >= 0 && rect.h <= kSane;
}

// A step that leads away from its target would never arrive.
bool StepsTowards(std::int32_t at, std::int32_t target, std::int32_t step) {
  // At 100 with target 60, a step of -8 passes because both comparisons are false, while +8 fails
  // because they differ.
  if (at == target || step == 0) return true;
  return (target > at) == (step > 0);
}

}  // namespace

// Saves the board itself only while the stage is undecided. True can also mean that there was
// nothing to save, so it does not prove that an entry was written.
bool CGameScreen::AutoSave() {
  if (app_ == nullptr) return false;
  const GameRun& run = app_->Run();
  if (gameState_ != kGameStatePlay && gameState_ != kGameStateMixer && gameState_ != kGameStateFadeIn) {
    // The stage is decided: a run that goes on resumes at the level selector; one that
    // has ended leaves nothing to resume.
    if (run.lives < 0 || run.level > kLastQuestLevel) return true;
    return app_->AutoSave(kResumeLevelSelect);
  }
  // A key of 0 means there is no entry to write to, and the save fails before any work is done.
  const int key = app_->AutoSaveKey(kRunModeQuest);
  if (key == 0) return false;
  CGrowableStream stream;
  // Header and board go into a memory stream first, and the entry is stored only once both are
  // complete. A failed save therefore does not put a half-written state in the entry.
  if (!CGameApp::WriteResumeHeader(&stream, run, kResumeBoard) || !SaveState(&stream)) {
    std::fprintf(stderr, "quorl: the board could not be saved\n");
    return false;
  }
  return app_->PutSaveEntry(key, &stream, CString(kQuestAutoSaveName));
}

// The board must already be built by Init, because LoadState fills the existing timer bar and
// effects and compares positions with the current cell centres.
bool CGameScreen::RestoreAutoSave() {
  if (app_ == nullptr) return false;
  const int key = app_->AutoSaveKey(kRunModeQuest);
  CMemoryStream* stream = key != 0 ? app_->GetSaveEntry(key) : nullptr;
  if (stream == nullptr) return false;
  int type = 0;
  // The header has to be read first, as it stands before the state; if it fails, LoadState is not
  // called and the board is untouched.
  const bool restored = CGameApp::ReadResumeHeader(stream, &type, nullptr) && LoadState(stream);
  delete stream;
  return restored;
}

// An image pointer means nothing in a later session, so the banner is saved as its frame number,
// found by comparing pointers. An image that is not among the frames gives kNoBannerFrame.
int CGameScreen::BannerFrameIndex() const {
  if (bannerImage_ == nullptr) return kNoBannerFrame;
  int found = kNoBannerFrame;
  for (int i = 0; i < kBannerFrames; ++i) {
    if (ImageFrame(kSetPowerUpNames, i) == bannerImage_) found = i;
  }
  return found;
}

// The order and width of these writes are the format: LoadState must read the same fields in the
// same sequence, and no tags mark them. A field added here needs its counterpart at the same place
// there.
bool CGameScreen::SaveState(CStream* stream) {
  CStateWriter out(stream);
  out.I8(gameState_);
  // During the fade-in the state byte is the whole record, since LoadState then keeps the stage
  // Init made.
  if (gameState_ == kGameStateFadeIn) return out.Ok();

  // Stones are numbered for the Mixer records that point at them.
  stones_.NumberForSave();
  out.I32(stones_.Count());
  for (int i = 0; i < stones_.Count() && out.Ok(); ++i) {
    CBoardPiece* piece = stones_.At(i);
    // The code goes ahead of the stone's own data because LoadState must create the right kind of
    // stone before it can load it.
    out.I8(StoneCode(piece));
    out.Part(piece->Save(stream));
  }
  // A missing timer bar fails the save, just as it fails the load.
  out.Part(timerBar_ != nullptr && timerBar_->SaveState(stream));
  for (int row = 0; row < kBoardRows; ++row) {
    // Rows are written at their full stride, not just the kBoardColumns that are played on, and
    // LoadState uses the same width.
    for (int column = 0; column < kBoardStride; ++column) {
      const BoardCell& cell = board_[row][column];
      const std::uint8_t bytes[4] = {cell.kind, cell.layers, cell.state, cell.content};
      out.Bytes(bytes, 4);
    }
  }
  out.I32(previewColumn_);
  out.I32(previewRow_);
  // Without a move array the count is written as 0, whatever mixerMoveCount_ says, so the loop
  // never touches a null array.
  const int moves = mixerMoves_ != nullptr ? mixerMoveCount_ : 0;
  out.I32(moves);
  for (int i = 0; i < moves; ++i) {
    const MixerMove& move = mixerMoves_[i];
    // The stone pointer is written as the number NumberForSave gave it; LoadState turns it back
    // into a pointer to the newly created stone.
    out.U32(stones_.IdentityOf(move.stone));
    out.I32(move.stepX);
    out.I32(move.stepY);
    out.I32(move.targetX);
    out.I32(move.targetY);
  }
  // The numbers serve this one save and are dropped after their last use.
  stones_.ClearSavedIdentities();

  out.I8(ringIndex_);
  out.I16(goalCounter_);
  out.I32(sweepX_);
  out.I32(sweepSpeed_);
  out.I32(fadeAlpha_);
  out.I32(endPanelAlpha_);
  out.I32(endPanelDrift_);
  out.I32(wonCounter_);
  out.I32(endBanner_);
  // The order score, title, lives is repeated in LoadState's arrays; changing one alone would swap
  // the texts.
  const CString* texts[3] = {&scoreText_, &titleText_, &livesText_};
  const std::int32_t* xs[3] = {&scoreX_, &titleX_, &livesX_};
  const std::int32_t* ys[3] = {&scoreY_, &titleY_, &livesY_};
  for (int i = 0; i < 3; ++i) {
    out.Text(*texts[i]);
    out.I32(*xs[i]);
    out.I32(*ys[i]);
  }
  for (int i = 0; i < kEffectCount && out.Ok(); ++i) {
    CBoardEffect* effect = effects_[i];
    // The reader expects kEffectCount records, so a missing effect fails the save and cannot
    // simply be left out.
    if (effect == nullptr) {
      out.Part(false);
      break;
    }
    // The first kTextEffects entries are CFloatingText and the rest CFadingImage; the casts here
    // and in LoadState rely on that split.
    if (i < kTextEffects) {
      const auto* text = static_cast<CFloatingText*>(effect);
      // The font is saved as a flag, 1 for the big one. The null test keeps an effect without a
      // font from counting as big when BigFont is null too.
      out.I8(app_ != nullptr && text->Font() == app_->BigFont() && text->Font() != nullptr ? 1 : 0);
    } else {
      const auto* image = static_cast<CFadingImage*>(effect);
      // Every image effect shows the uncovered text; one that is not running has none
      // to speak of.
      out.I8(image->IsActive() && image->Image() != nullptr && image->Image() == ImageFrame(kSetUncovered, 0) ? 1 : 0);
    }
    out.Part(effect->Save(stream));
  }
  out.I32(nextTextEffect_);
  out.I32(nextImageEffect_);
  out.I32(spreadCountdown_);
  out.I8(heldPowerUp_);
  out.I8(powerUpLevel_);
  out.I32(powerUpCounter_);
  out.I8(armedPowerUp_);
  out.I16(upgradeX_);
  out.I32(upgradeY_);
  out.I32(upgradeRise_);
  out.I16(upgradeAlpha_);
  out.I32(iconZoom_);
  out.I16(bannerX_);
  out.I16(bannerY_);
  out.I16(bannerAlpha_);
  out.I8(bannerImage_ != nullptr ? 1 : 0);
  // Written only after a flag of 1. LoadState must skip it under the same condition, or everything
  // after it would shift.
  if (bannerImage_ != nullptr) out.I8(BannerFrameIndex());
  out.I32(glowFrame_);
  out.I32(availableCounter_);
  out.I32(picturePulse_);
  out.I32(pulseStep_);
  out.I32(pictureFlash_);
  out.I8(nextWobblePhase_);
  out.I16(endCounter_);
  out.I32(introIndex_);
  // A suspended pop-up counts as open, so its script is saved and it comes back after the resume.
  const bool popupOpen = popup_ != nullptr || popupSuspended_ != 0;
  out.I8(popupOpen ? 1 : 0);
  if (popupOpen) out.Text(suspendedScript_);
  out.I8(pickSoundToggle_);
  out.I32(idleCounter_);
  out.I32(wavePosition_);
  return out.Ok();
}

// Every value is read and checked before anything of the board changes; only the
// stones go straight into the list, which a failed load leaves for the board's
// deletion (the resume then fails and the screen goes).
bool CGameScreen::LoadState(CStream* stream) {
  CStateReader in(stream);
  const std::int32_t state = in.I8(kGameStatePlay, kGameStateFadeIn);
  if (!in.Ok()) return false;
  // Saved during its fade-in: the fresh stage that Init made.
  if (state == kGameStateFadeIn) return true;

  // The moves point at stones, so they go before the stones they refer to.
  FreeMixerMoves();
  stones_.Clear();
  // The count is limited to the list's capacity before any stone is created.
  const std::int32_t stoneCount = in.I32(0, CPieceList::kCapacity);
  for (int i = 0; i < stoneCount && in.Ok(); ++i) {
    const std::int32_t code = in.I8(0, kLastStoneCode);
    if (!in.Ok()) break;
    CBoardPiece* piece = CreateStone(code);
    // The list takes the stone over only when Add succeeds, and Add comes last. If any test fails
    // the stone is still owned here and is deleted; deleting null does nothing.
    if (piece == nullptr || !piece->Load(stream) || !SaneRect(piece->Rect()) || !stones_.Add(piece)) {
      delete piece;
      in.Fail();
    }
  }
  in.Part(timerBar_ != nullptr && timerBar_->LoadState(stream));

  // Cells are collected in a local copy, so a bad byte in the last row still leaves board_ as it
  // was.
  BoardCell cells[kBoardRows][kBoardStride] = {};
  for (int row = 0; row < kBoardRows && in.Ok(); ++row) {
    for (int column = 0; column < kBoardStride && in.Ok(); ++column) {
      std::uint8_t bytes[4] = {};
      in.Bytes(bytes, 4);
      if (bytes[0] > kMaxCellKind || bytes[1] > kMaxCellLayers || (bytes[2] & ~kCellStateBits) != 0) in.Fail();
      cells[row][column] = BoardCell{bytes[0], bytes[1], bytes[2], bytes[3]};
    }
  }
  const std::int32_t previewColumn = in.I32(-1, kBoardColumns - 1);
  const std::int32_t previewRow = in.I32(-1, kBoardRows - 1);
  // There can be at most one move per stone, which also bounds the allocation below.
  const std::int32_t moveCount = in.I32(0, stoneCount);
  MixerMove* moves = nullptr;
  int kept = 0;
  if (in.Ok() && moveCount > 0) {
    moves = static_cast<MixerMove*>(EngineAlloc(sizeof(MixerMove) * static_cast<std::size_t>(moveCount)));
    if (moves == nullptr) in.Fail();
  }
  for (int i = 0; i < moveCount && in.Ok(); ++i) {
    const std::uint32_t identity = in.U32();
    // The braces matter: they guarantee that the four reads run from left to right, giving step x,
    // step y, target x and target y as saved. Function arguments would carry no such guarantee.
    MixerMove move{nullptr, in.I32(), in.I32(), in.I32(), in.I32()};
    if (!in.Ok()) break;
    // The Mixer moves stones onto cell centres only.
    if (!IsCentre(columnCentres_, kBoardColumns, move.targetX) || !IsCentre(rowCentres_, kBoardRows, move.targetY)) {
      in.Fail();
      break;
    }
    // This works only while the loaded stones still hold their saved numbers, so it must come
    // before ClearSavedIdentities.
    move.stone = stones_.FindBySavedIdentity(identity);
    // A record whose stone is not among the loaded ones has nothing to move.
    if (move.stone == nullptr) continue;
    std::int32_t x = 0;
    std::int32_t y = 0;
    move.stone->GetCentre(&x, &y);
    // The direction is checked from the centre the stone was loaded with, separately for each
    // axis.
    if (!StepsTowards(x, move.targetX, move.stepX) || !StepsTowards(y, move.targetY, move.stepY)) {
      in.Fail();
      break;
    }
    // Kept moves are packed to the front: with three records and the second one skipped, kept ends
    // at 2 and slots 0 and 1 are filled.
    moves[kept++] = move;
  }
  // Reached after a failure too, since the loops above only break, so no saved number outlives the
  // load.
  stones_.ClearSavedIdentities();
  // Stones lie in their columns (those the Mixer carries excepted) and within the
  // board: a state from another display's layout does not.
  for (int i = 0; i < stones_.Count() && in.Ok(); ++i) {
    CBoardPiece* piece = stones_.At(i);
    std::int32_t x = 0;
    std::int32_t y = 0;
    piece->GetCentre(&x, &y);
    bool carried = false;
    // A stone in one of the kept moves may be between columns; the others must sit exactly on a
    // column centre.
    for (int m = 0; m < kept && !carried; ++m) carried = moves[m].stone == piece;
    const bool inColumn = carried || IsCentre(columnCentres_, kBoardColumns, x);
    // The height may lie anywhere from one cell above the top row's centre down to the bottom
    // row's centre. With a top centre of 20 and a cell height of 40, in whole units, the upper
    // limit is -20.
    const bool inBoard = y >= rowCentres_[0] - (cellHeight_ << kPieceFixedShift) && y <= rowCentres_[kBoardRows - 1];
    if (!inColumn || !inBoard) in.Fail();
  }

  const std::int32_t ringIndex = in.I8(0, kShuffleRingSize - 1);
  // At most one count for each playable cell of the board.
  const std::int32_t goalCounter = in.I16(0, kBoardRows * kBoardColumns);
  const std::int32_t sweepX = in.I32(-kSane, kSane);
  const std::int32_t sweepSpeed = in.I32(0, boardWidth_ << kPieceFixedShift);
  const std::int32_t fadeAlpha = in.I32(0, kFullAlpha);
  const std::int32_t endPanelAlpha = in.I32(0, kPanelFull);
  const std::int32_t endPanelDrift = in.I32(-kSane, kSane);
  const std::int32_t wonCounter = in.I32(0, kWonTicks);
  const std::int32_t endBanner = in.I32(0, kEndBanners - 1);
  CString texts[3];
  std::int32_t xs[3] = {};
  std::int32_t ys[3] = {};
  for (int i = 0; i < 3; ++i) {
    texts[i] = in.Text();
    xs[i] = in.I32(-kSaneCoordinate, kSaneCoordinate);
    ys[i] = in.I32(-kSaneCoordinate, kSaneCoordinate);
  }
  // Each effect checks its own record and changes only when the whole record is good.
  for (int i = 0; i < kEffectCount && in.Ok(); ++i) {
    CBoardEffect* effect = effects_[i];
    const std::int32_t flag = in.I8(0, 1);
    if (effect == nullptr || !in.Ok()) {
      in.Fail();
      break;
    }
    if (i < kTextEffects) {
      // The font is chosen from the flag and set before the effect loads its own record.
      static_cast<CFloatingText*>(effect)->SetFont(flag == 1 ? app_->BigFont() : app_->SmallFont());
    } else {
      // The flag has been read to keep the stream in step, but its value is not needed: each image
      // effect gets the same picture.
      static_cast<CFadingImage*>(effect)->SetImage(ImageFrame(kSetUncovered, 0));
    }
    in.Part(effect->Load(stream));
  }
  const std::int32_t nextText = in.I32(0, kSane);
  const std::int32_t nextImage = in.I32(0, kSane);
  const std::int32_t spreadCountdown = in.I32(-kSane, kSane);
  const std::int32_t held = in.I8(kPowerUpNone, kLastQuestPowerUp);
  const std::int32_t level = in.I8(0, 2);
  const std::int32_t powerUpCounter = in.I32(0, kSane);
  const std::int32_t armed = in.I8(kPowerUpNone, kLastArmedPowerUp);
  // The full 16-bit range is accepted, so this read can fail only if the stream does.
  const std::int32_t upgradeX = in.I16(INT16_MIN, INT16_MAX);
  const std::int32_t upgradeY = in.I32(-kSane, kSane);
  const std::int32_t upgradeRise = in.I32(-kSane, kSane);
  const std::int32_t upgradeAlpha = in.I16(0, kFullAlpha);
  const std::int32_t iconZoom = in.I32(0, kZoomAward);
  const std::int32_t bannerX = in.I16(INT16_MIN, INT16_MAX);
  const std::int32_t bannerY = in.I16(INT16_MIN, INT16_MAX);
  const std::int32_t bannerAlpha = in.I16(0, kFullAlpha);
  const std::int32_t bannerPresent = in.I8(0, 1);
  std::int32_t bannerIndex = kNoBannerFrame;
  // A saved 255 is read as the signed byte -1, and the mask turns it back into 255.
  if (bannerPresent == 1) bannerIndex = in.I8(INT8_MIN, INT8_MAX) & 0xFF;
  // The upper limit is exclusive here, 1535 at most, whereas the availability counter below may
  // reach its end value of 2560.
  const std::int32_t glowFrame = in.I32(0, kGlowFrames - 1);
  const std::int32_t availableCounter = in.I32(0, kAvailableDone);
  const std::int32_t picturePulse = in.I32(-kFullAlpha, kFullAlpha);
  const std::int32_t pulseStep = in.I32(-kPulseStep, kPulseStep);
  // The range reaches one step below the other alphas, down to -256.
  const std::int32_t pictureFlash = in.I32(-kFullAlpha - 1, kFullAlpha);
  const std::int32_t wobblePhase = in.I8(INT8_MIN, INT8_MAX);
  const std::int32_t endCounter = in.I16(0, kEndCounterLeft);
  // The top value is one past the last script slot, and -1 is accepted as well.
  const std::int32_t introIndex = in.I32(-1, kMaxIntroScripts);
  const std::int32_t popupFlag = in.I8(0, 1);
  CString script;
  // The text is in the stream only when the flag is 1; reading it regardless would swallow the
  // fields that follow.
  if (popupFlag == 1) script = in.Text();
  const std::int32_t pickToggle = in.I8(0, 1);
  const std::int32_t idleCounter = in.I32(0, kSane);
  const std::int32_t wavePosition = in.I32(0, kSane);
  // One test covers all the reads above. The move array is still owned here and not by the board,
  // so it must be freed before leaving.
  if (!in.Ok()) {
    EngineFree(moves);
    return false;
  }

  // Nothing from here on can make the load fail, so the board takes over the checked values as a
  // whole.
  gameState_ = static_cast<std::int8_t>(state);
  for (int row = 0; row < kBoardRows; ++row) {
    for (int column = 0; column < kBoardStride; ++column) board_[row][column] = cells[row][column];
  }
  previewColumn_ = previewColumn;
  previewRow_ = previewRow;
  mixerMoves_ = moves;
  mixerMoveCount_ = kept;
  // If every record was skipped, the array is freed and the pointer cleared, leaving the same
  // state as a board without moves.
  if (kept == 0) {
    EngineFree(moves);
    mixerMoves_ = nullptr;
  }
  ringIndex_ = static_cast<std::int8_t>(ringIndex);
  goalCounter_ = static_cast<std::int16_t>(goalCounter);
  sweepX_ = sweepX;
  sweepSpeed_ = sweepSpeed;
  fadeAlpha_ = fadeAlpha;
  endPanelAlpha_ = endPanelAlpha;
  endPanelDrift_ = endPanelDrift;
  wonCounter_ = wonCounter;
  endBanner_ = endBanner;
  CString* fieldTexts[3] = {&scoreText_, &titleText_, &livesText_};
  std::int32_t* fieldXs[3] = {&scoreX_, &titleX_, &livesX_};
  std::int32_t* fieldYs[3] = {&scoreY_, &titleY_, &livesY_};
  for (int i = 0; i < 3; ++i) {
    *fieldTexts[i] = texts[i];
    *fieldXs[i] = xs[i];
    *fieldYs[i] = ys[i];
  }
  nextTextEffect_ = nextText;
  nextImageEffect_ = nextImage;
  spreadCountdown_ = spreadCountdown;
  heldPowerUp_ = static_cast<std::int8_t>(held);
  powerUpLevel_ = static_cast<std::int8_t>(level);
  powerUpCounter_ = powerUpCounter;
  armedPowerUp_ = static_cast<std::int8_t>(armed);
  upgradeX_ = static_cast<std::int16_t>(upgradeX);
  upgradeY_ = upgradeY;
  upgradeRise_ = upgradeRise;
  upgradeAlpha_ = static_cast<std::int16_t>(upgradeAlpha);
  iconZoom_ = iconZoom;
  bannerX_ = static_cast<std::int16_t>(bannerX);
  bannerY_ = static_cast<std::int16_t>(bannerY);
  bannerAlpha_ = static_cast<std::int16_t>(bannerAlpha);
  // Any index outside the banner frames, kNoBannerFrame included, resumes without a banner.
  bannerImage_ = bannerPresent == 1 && bannerIndex < kBannerFrames ? ImageFrame(kSetPowerUpNames, bannerIndex) : nullptr;
  glowFrame_ = glowFrame;
  availableCounter_ = availableCounter;
  picturePulse_ = picturePulse;
  pulseStep_ = pulseStep;
  pictureFlash_ = pictureFlash;
  nextWobblePhase_ = static_cast<std::int8_t>(wobblePhase);
  endCounter_ = static_cast<std::int16_t>(endCounter);
  introIndex_ = introIndex;
  pickSoundToggle_ = static_cast<std::uint8_t>(pickToggle);
  idleCounter_ = idleCounter;
  wavePosition_ = wavePosition;
  boardDirty_ = 1;

  // The outline is built from the cells, so this has to wait until they have been copied into
  // board_.
  if (outline_ != nullptr) outline_->Build(board_);
  if (popupFlag == 1) {
    // A pop-up that is already there goes first and the suspended mark is cleared, so the saved
    // script is shown afresh, even if it was suspended when saved.
    DeleteChildWidget(popup_);
    popupSuspended_ = 0;
    ShowScript(script);
  }
  return true;
}
