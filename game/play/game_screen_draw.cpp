// The Quest board's picture: the stage background with the baked HUD, the cached
// image of the cells, the hidden picture where it shows, the stones, the cursor, the
// held power-up, the timer, effects, particles, the end banners and the fades; and the
// small per-tick animations that only change what is drawn.
#include <cstdio>

#include "engine/graphics/font.h"
#include "engine/graphics/frame_strip.h"
#include "engine/graphics/surface.h"
#include "engine/ui/application.h"
#include "game/app/fade_helpers.h"
#include "game/app/game_app.h"
#include "game/app/language_manager.h"
#include "game/play/board_effect.h"
#include "game/play/board_hud.h"
#include "game/play/board_outline.h"
#include "game/play/board_particle.h"
#include "game/play/game_screen.h"
#include "game/play/rotator.h"

namespace {

// Paints one frame of the board screen into the application's back buffer and steps the counters
// behind its small animations. Draw fixes the painting order. The back buffer also serves as a
// scratch surface: BakeHud, BakeAvailableStones and DrawBoard compose there and copy the result
// into stageBackground_ or boardImage_, so later frames reuse it. The Show and Flash methods set
// start values, the step methods move them by a fixed amount per call, and the drawing methods
// read them. Alpha counters run from 0 to 255 and reach the blits as an offset, value - 255, so 0
// is full strength.
constexpr int kMenuDarkening = 96;
constexpr int kPanelSize = 137;       // layout integer: half size of the power-up button
constexpr int kBannerReach = 138;     // layout integer: the name banner's right end
constexpr int kContinueTextY = 184;   // layout integer
constexpr int kContinueString = 10;
constexpr int kContinueKeyString = 11;
constexpr int kNoMovesLines = 3;
// Zooms, frame counters and several positions carry 8 fraction bits, so 256 is 1.0 and >> 8 gives
// the whole part.
constexpr std::int32_t kZoomOne = 256;
constexpr std::int32_t kZoomAward = 5 * 256;
// An award starts at 1280 and loses 51 a tick, so the icon is back at 256 after 21 ticks, the last
// step being clamped.
constexpr std::int32_t kZoomStep = 51;
constexpr std::int32_t kGlowFrames = 6 * 256;
// Half a frame per tick: each glow frame lasts two ticks and the six frames repeat after twelve.
constexpr std::int32_t kGlowStep = 128;
constexpr int kBannerStep = 16;
constexpr int kUpgradeFade = 8;
constexpr std::int32_t kPanelStep = 16 * 256;
constexpr std::int32_t kPanelFull = 255 * 256;
constexpr int kPulseStep = 4;
constexpr int kPulseLow = -100;
constexpr int kPulseLimit = 255;
constexpr int kFlashRunning = -255;
// A flash moves from -128 in steps of 4, so -252 is the last value that is drawn and the next one,
// -256, is idle.
constexpr int kFlashDrawn = -254;
constexpr std::int32_t kAvailableStep = 20;
// Gives a count of 10, above kMaxShownColours, so DrawAvailableStones stops by itself.
// BakeAvailableStones waits for exactly this value.
constexpr std::int32_t kAvailableDone = 10 * 256;
constexpr int kWaveDiagonals = 27;
constexpr int kBounceEvery = 32;
constexpr int kBouncesAtOnce = 4;
constexpr int kHintEvery = 330;
constexpr int kBounceIdle = 1;
constexpr int kBounceHint = 2;
constexpr int kBounceWave = 3;
constexpr int kMaxShownColours = 5;

// Icon frame of each power-up kind: Row, Column, ColorPick, Flashbomb, Paint, Mixer.
constexpr int kIconFrames[] = {1, 2, 10, 3, 4, 0};

int Min(int a, int b) { return a < b ? a : b; }
int Max(int a, int b) { return a > b ? a : b; }

// Accepts a null image, so callers can pass the result of ImageFrame unchecked. alphaOffset is 0
// for the image as it is and goes down towards -255 as it fades out.
void DrawWhole(CSurface* image, CSurface* target, int x, int y, int alphaOffset) {
  if (image == nullptr || target == nullptr) return;
  image->Draw(target, x, y, image->Width(), image->Height(), 0, alphaOffset);
}

// A part of the source at the same place of the target; nothing for an empty part.
void CopySamePlace(CSurface* source, CSurface* target, int x, int y, int w, int h) {
  if (source == nullptr || target == nullptr || w <= 0 || h <= 0) return;
  source->BlitRect(target, x, y, w, h, x, y, 0);
}

}  // namespace

// The order of the calls is the stacking order, later ones on top. A null back buffer ends the
// frame here, and the helpers called below rely on that because they use app_->backBuffer_ without
// a test.
void CGameScreen::Draw() {
  CSurface* target = app_ != nullptr ? app_->backBuffer_ : nullptr;
  if (target == nullptr) return;
  // Must be asked before DrawBoard, which resets boardDirty_. On a frame that composes the board
  // anew the answer is false and the target is cleared.
  if (!BoardFrameCoversTarget(target)) target->Clear(0, 0, 0);
  // Has to come before the board frame is drawn: on the tick it bakes, it paints the whole stage
  // background over the back buffer, and the steps below then build the real picture on top.
  BakeAvailableStones();
  DrawBoardFrame();
  DrawScoreText();
  DrawBoard();
  DrawAvailableStones();
  if (timerBar_ != nullptr) timerBar_->Draw();
  DrawStones();
  DrawCursor();
  DrawPowerUpPanel();
  if (particles_ != nullptr) particles_->Draw();
  DrawActiveEffects();
  // Darkens what has been drawn so far, so the menu page, the pop-up and the Menu button keep
  // their full brightness.
  if (menuPage_ != nullptr) DarkenScreen(app_, kMenuDarkening);
  if (menuPage_ != nullptr) menuPage_->Draw();
  if (popup_ != nullptr) popup_->Draw();
  if (menuButton_ != nullptr) menuButton_->Draw();
  // While a fade value is set, the white fade replaces the end darkening and also covers the
  // banner. The continue prompt is left out until the fade is over.
  if (fadeAlpha_ >= 1 && fadeAlpha_ <= 255) {
    DrawHighScoreBanner();
    WhitenScreen(app_, fadeAlpha_);
  } else if (gameState_ == kGameStateWon || gameState_ == kGameStateEnded) {
    DarkenScreen(app_, 255 - darkening_);
    DrawHighScoreBanner();
    DrawNoMovesText();
  }
}

// Paints background and static HUD into the back buffer, then copies the result back into
// stageBackground_, so title, lives and button cost nothing per frame. Text changed afterwards
// does not show through this picture, and a second bake would paint over the first texts.
void CGameScreen::BakeHud() {
  CSurface* target = app_ != nullptr ? app_->backBuffer_ : nullptr;
  if (target == nullptr || stageBackground_ == nullptr) return;
  DrawWhole(stageBackground_, target, 0, 0, 0);
  DrawStaticHud();
  CopyPixelsOriented(app_, target, stageBackground_, 0, 0, 0, 0);
  // The button's normal and focused frames are now part of the background, so their memory can go.
  // DropSharedFrame also empties the slots, which keeps the set's release from freeing them twice.
  DropSharedFrame(kSetMenuButton, 0);
  DropSharedFrame(kSetMenuButton, 1);
}

void CGameScreen::DrawStaticHud() {
  DrawBakedHudTexts(*app_, app_->backBuffer_, titleText_, titleX_, titleY_, livesText_, livesX_, livesY_, menuButton_);
}

namespace {

// Drawn as a plain copy of every pixel, whatever the target held.
bool CopiesOpaque(CSurface* image, CSurface* target) {
  // Alpha data, a colour key, another pixel format or a different rotation would each let old
  // target pixels through or need a conversion, so any of them makes the answer false.
  return image != nullptr && image->Pixels() != nullptr && image->Alpha() == nullptr && !image->IsColourKeyed() &&
         image->GetPixelFormat() == kPixelFormat565 && image->BytesPerPixel() == 2 &&
         target->BytesPerPixel() == 2 && image->GetRotation() == target->GetRotation();
}

}  // namespace

// The frame around the board and the cached board image together set every pixel of
// the target, so clearing it first would only be painted over. Not while the board
// is composed anew: that blends onto what the target holds.
bool CGameScreen::BoardFrameCoversTarget(CSurface* target) const {
  const int m = boardImageMargin_;
  // innerTile_ matters because DrawCellOverlays skips the cached image without it, which would
  // leave a hole. The sizes must match exactly: with a margin of 3, a board 100 wide needs an
  // image 106 wide.
  return boardDirty_ == 0 && innerTile_ != nullptr && target->Pixels() != nullptr &&
         CopiesOpaque(stageBackground_, target) && stageBackground_->Width() == target->Width() &&
         stageBackground_->Height() == target->Height() && CopiesOpaque(boardImage_, target) &&
         boardWidth_ >= 0 && boardHeight_ >= 0 && m >= 0 && boardImage_->Width() == boardWidth_ + 2 * m &&
         boardImage_->Height() == boardHeight_ + 2 * m;
}

// Copies the background as four strips around the board and its margin: above, left, right and
// below. The middle is left to the cached board image, so those pixels are not written twice.
// CopySamePlace drops a strip with no width or height.
void CGameScreen::DrawBoardFrame() {
  CSurface* target = app_->backBuffer_;
  const int m = boardImageMargin_;
  const int x = boardX_ - m;
  const int y = boardY_ - m;
  const int w = boardWidth_ + 2 * m;
  const int h = boardHeight_ + 2 * m;
  const int width = target->Width();
  const int height = target->Height();
  CopySamePlace(stageBackground_, target, 0, 0, width, y);
  CopySamePlace(stageBackground_, target, 0, y, x, h);
  CopySamePlace(stageBackground_, target, x + w, y, width - (x + w), h);
  CopySamePlace(stageBackground_, target, 0, y + h, width, height - (y + h));
}

// Composes cells and outline once, keeps them in boardImage_ and reuses that until boardDirty_ is
// set again. Code that changes a cell's kind or layers has to set the flag, or the old picture
// stays.
void CGameScreen::DrawBoard() {
  if (boardDirty_ != 0) {
    ComposeBoardBackground();
    if (outline_ != nullptr) outline_->Draw();
    const int m = boardImageMargin_;
    // The negative offset moves the board's corner, margin included, to the image's origin: with
    // boardX_ 10 and a margin of 3, back buffer column 7 lands in image column 0.
    CopyPixelsOriented(app_, app_->backBuffer_, boardImage_, -(boardX_ - m), -(boardY_ - m), 0, 0);
    boardDirty_ = 0;
  }
  DrawCellOverlays();
}

// True when one of the eight neighbours, diagonals included, is a kCellQuorl cell. The cell itself
// is not looked at, so a lone goal cell gives false and callers test its kind as well.
bool CGameScreen::IsQuorlCellEdge(int column, int row) const {
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dc = -1; dc <= 1; ++dc) {
      if (dr == 0 && dc == 0) continue;
      const int r = row + dr;
      const int c = column + dc;
      // InBoard has to come first, since neighbours of a border cell can lie outside board_.
      if (InBoard(c, r) && board_[r][c].kind == kCellQuorl) return true;
    }
  }
  return false;
}

void CGameScreen::ComposeBoardBackground() {
  CSurface* target = app_->backBuffer_;
  if (innerTile_ == nullptr || target == nullptr) return;
  const int m = boardImageMargin_;
  // These four strips fill the margin ring, which belongs to the cached image but is covered by no
  // cell.
  CopySamePlace(stageBackground_, target, boardX_ - m, boardY_ - m, boardWidth_ + 2 * m, m);
  CopySamePlace(stageBackground_, target, boardX_ - m, boardY_ + boardHeight_, boardWidth_ + 2 * m, m);
  CopySamePlace(stageBackground_, target, boardX_ - m, boardY_, m, boardHeight_);
  CopySamePlace(stageBackground_, target, boardX_ + boardWidth_, boardY_, m, boardHeight_);
  const bool won = gameState_ == kGameStateWon || gameState_ == kGameStateFadeOut;
  for (int row = 0; row < kBoardRows; ++row) {
    for (int column = 0; column < kBoardColumns; ++column) {
      const BoardCell& cell = board_[row][column];
      const int dx = boardX_ + column * cellWidth_;
      const int dy = boardY_ + row * cellHeight_;
      // The source position is counted from the board's corner, not from the cell, so the tile and
      // space pictures run on across neighbouring cells without a seam.
      const int sx = column * cellWidth_;
      const int sy = row * cellHeight_;
      if (cell.kind == kCellNone) {
        CopySamePlace(stageBackground_, target, dx, dy, cellWidth_, cellHeight_);
        continue;
      }
      CSurface* space = spaceBackground_;
      // Once won, the goal and its neighbours get the space picture whatever layers they have
      // left, as the ground on which DrawCellOverlays lays the hidden picture.
      if (won && (cell.kind == kCellQuorl || IsQuorlCellEdge(column, row))) {
        if (space != nullptr) space->BlitRect(target, dx, dy, cellWidth_, cellHeight_, sx, sy, 0);
        continue;
      }
      // More layers show more of the tile: half, three quarters, then a full copy. 0 and values
      // above 3 count as uncovered and show space; DrawCellOverlays uses the same split.
      switch (cell.layers) {
        case 1:
          BlitWithColourEffect(app_, innerTile_, sx, sy, dx, dy, cellWidth_, cellHeight_, kColourEffectHalf);
          break;
        case 2:
          BlitWithColourEffect(app_, innerTile_, sx, sy, dx, dy, cellWidth_, cellHeight_, kColourEffectThreeQuarters);
          break;
        case 3: innerTile_->BlitRect(target, dx, dy, cellWidth_, cellHeight_, sx, sy, 0); break;
        default:
          if (space != nullptr) space->BlitRect(target, dx, dy, cellWidth_, cellHeight_, sx, sy, 0);
          break;
      }
    }
  }
}

void CGameScreen::DrawQuorlPart(int column, int row) {
  if (quorlPicture_ == nullptr) return;
  CSurface* target = app_->backBuffer_;
  const int dx = boardX_ + column * cellWidth_;
  const int dy = boardY_ + row * cellHeight_;
  // The picture's corner lies pictureOffsetX_, pictureOffsetY_ from the board's corner. With cells
  // 30 wide and an offset of 45, column 2 starts at picture column 15.
  const int sx = column * cellWidth_ - pictureOffsetX_;
  const int sy = row * cellHeight_ - pictureOffsetY_;
  quorlPicture_->BlitRect(target, dx, dy, cellWidth_, cellHeight_, sx, sy, picturePulse_);
  if (pictureFlash_ >= kFlashDrawn) {
    quorlPicture_->BlitRectAdditive(target, dx, dy, cellWidth_, cellHeight_, sx, sy, pictureFlash_);
  }
}

// Puts the cached board image back, then adds what may change without recomposing it: the pulsing
// hidden picture and the crack marks. After a win the crack marks are left out.
void CGameScreen::DrawCellOverlays() {
  if (innerTile_ == nullptr) return;
  CSurface* target = app_->backBuffer_;
  DrawWhole(boardImage_, target, boardX_ - boardImageMargin_, boardY_ - boardImageMargin_, 0);
  const bool won = gameState_ == kGameStateWon || gameState_ == kGameStateFadeOut;
  for (int row = 0; row < kBoardRows; ++row) {
    for (int column = 0; column < kBoardColumns; ++column) {
      const BoardCell& cell = board_[row][column];
      if (cell.kind == kCellNone) continue;
      const bool nearGoal = cell.kind == kCellQuorl || IsQuorlCellEdge(column, row);
      if (won) {
        if (nearGoal) DrawQuorlPart(column, row);
        continue;
      }
      if ((cell.layers == 0 || cell.layers > 3) && nearGoal) DrawQuorlPart(column, row);
      if ((cell.state & kCellCrackPending) != 0) {
        // The frame depends on the position alone, so a cell keeps the same crack from tick to
        // tick while neighbours in a row or column differ.
        DrawWhole(ImageFrame(kSetCrackedCell, (row + column) % 4), target, boardX_ + column * cellWidth_,
                  boardY_ + row * cellHeight_, 0);
      }
    }
  }
}

void CGameScreen::DrawScoreText() {
  if (CFont* small = app_->SmallFont()) {
    small->DrawString(app_->backBuffer_, scoreX_, scoreY_, scoreText_.Text(), 255, 255, 255, app_->UiTextStyle(), 255);
  }
}

void CGameScreen::DrawActiveEffects() {
  for (CBoardEffect* effect : effects_) {
    if (effect != nullptr && effect->IsActive()) effect->Draw();
  }
}

void CGameScreen::DrawStones() {
  CSurface* target = app_->backBuffer_;
  // Runs backwards, so stones earlier in the list end up on top where they overlap.
  for (int i = stones_.Count() - 1; i >= 0; --i) {
    CBoardPiece* piece = stones_.At(i);
    if (piece != nullptr && !piece->IsDead()) piece->Draw(target, 0, 0);
  }
}

void CGameScreen::DrawCursor() {
  if (cursorShown_ == 0 || !InBoard(cursorColumn_, cursorRow_)) return;
  CSurface* cursor = ImageFrame(kSetCursor, 1);
  if (cursor == nullptr) return;
  // The centres are fixed-point values; the shift turns them into pixels before half the cursor's
  // size is taken off.
  DrawWhole(cursor, app_->backBuffer_, (columnCentres_[cursorColumn_] >> kPieceFixedShift) - cursor->Width() / 2,
            (rowCentres_[cursorRow_] >> kPieceFixedShift) - cursor->Height() / 2, 0);
}

void CGameScreen::DrawPowerUpPanel() {
  CSurface* target = app_->backBuffer_;
  const int px = powerUpX_;
  const int py = powerUpY_;
  const int s = app_->Layout().Int(kPanelSize);
  const bool small = app_->GetDisplayKind() == kDisplayKindSmall;
  if (bannerAlpha_ > 0) {
    if (CSurface* glow = ImageFrame(kSetGlow, glowFrame_ >> 8)) {
      // With a power-up held the glow follows the banner's alpha. After it is gone the square
      // makes it fade faster than the banner: 128 gives 64.
      const int alpha = heldPowerUp_ != kPowerUpNone ? bannerAlpha_ : bannerAlpha_ * bannerAlpha_ / 256;
      glow->DrawColourMask(target, 255, 255, 255, px - glow->Width() / 2, py - glow->Height() / 2, glow->Width(),
                           glow->Height(), 0, alpha - 255);
    }
  }
  if (heldPowerUp_ >= 0 && heldPowerUp_ < static_cast<int>(sizeof kIconFrames / sizeof kIconFrames[0])) {
    if (CSurface* icon = ImageFrame(kSetPowerUpIcons, kIconFrames[heldPowerUp_])) {
      CRotator* rotator = app_->Rotator();
      // Above normal size the rotator draws the icon around its centre, given with 8 fraction
      // bits. At normal size, or without a rotator, a plain centred copy does.
      if (iconZoom_ > kZoomOne && rotator != nullptr) {
        rotator->DrawRotated(icon, target, px << 8, py << 8, 0, iconZoom_);
      } else {
        DrawWhole(icon, target, px - icon->Width() / 2, py - icon->Height() / 2, 0);
      }
    }
    if (CSurface* level = ImageFrame(kSetPowerUpLevels, powerUpLevel_)) {
      int x = powerUpLevel_ == 1 ? target->Width() - level->Width() : px - level->Width() / 2;
      if (small) x = 0;
      // A level 0 label fades in with the name banner. Higher levels cross-fade with the boost
      // text: at upgradeAlpha_ 200 the text is drawn with -55 and the label with -200.
      const int alpha = powerUpLevel_ == 0 ? bannerAlpha_ - 255 : -upgradeAlpha_;
      DrawWhole(level, target, x, py + s, alpha);
    }
    if (upgradeAlpha_ > 0) {
      DrawWhole(ImageFrame(kSetBoost, powerUpLevel_ == 1 ? 0 : 1), target, upgradeX_, upgradeY_ >> 8,
                upgradeAlpha_ - 255);
    }
    const int kind = app_->GetDisplayKind();
    if (!HasTouchScreen() && (kind == kDisplayKindQvga || kind == kDisplayKindSquare)) {
      if (CFont* font = app_->SmallFont()) {
        font->DrawString(target, 2, target->Height() - font->LineHeight() - 2, "Use Artifact", 255, 255, 255,
                         kTextBlackHalo, 255);
      }
    }
  }
  // Stands outside the test for a held power-up, because the name has to go on fading after the
  // power-up is used. bannerImage_ therefore keeps the last name.
  if (bannerAlpha_ > 0 && bannerImage_ != nullptr) DrawWhole(bannerImage_, target, bannerX_, bannerY_, bannerAlpha_ - 255);
}

// heldPowerUp_ must already hold the new kind, as it selects the name image. Alpha starts at 0 and
// AnimateHud brings it to 255 in 16 ticks.
void CGameScreen::ShowPowerUpBanner() {
  bannerImage_ = ImageFrame(kSetPowerUpNames, heldPowerUp_);
  const int w = bannerImage_ != nullptr ? bannerImage_->Width() : 0;
  const int h = bannerImage_ != nullptr ? bannerImage_->Height() : 0;
  const int width = app_->backBuffer_ != nullptr ? app_->backBuffer_->Width() : 0;
  bannerY_ = static_cast<std::int16_t>(powerUpY_ - h - app_->Layout().Int(kPanelSize));
  int x = powerUpX_ + app_->Layout().Int(kBannerReach) - w;
  // Keeps the name on the screen: on a target 320 wide, a banner 100 wide that would end at 330
  // moves from x 230 to 220.
  if (x + w > width) x = width - w;
  if (app_->GetDisplayKind() == kDisplayKindSmall) x = 0;
  bannerX_ = static_cast<std::int16_t>(x);
  bannerAlpha_ = 0;
  iconZoom_ = kZoomAward;
}

// powerUpLevel_ must already be the new level: 1 takes boost frame 0, other values frame 1. The
// text then rises by upgradeRise_ a tick and is gone after 32 ticks.
void CGameScreen::ShowUpgradeBanner() {
  CSurface* boost = ImageFrame(kSetBoost, powerUpLevel_ == 1 ? 0 : 1);
  const int w = boost != nullptr ? boost->Width() : 0;
  const int width = app_->backBuffer_ != nullptr ? app_->backBuffer_->Width() : 0;
  int x = powerUpX_ - w / 2;
  if (app_->GetDisplayKind() == kDisplayKindSmall) x = 0;
  if (x + w > width) x = width - w;
  upgradeX_ = static_cast<std::int16_t>(x);
  upgradeY_ = powerUpY_ * 256;
  upgradeAlpha_ = 255;
  iconZoom_ = kZoomAward;
}

void CGameScreen::AnimateHud() {
  if (upgradeAlpha_ > 0) {
    upgradeAlpha_ = static_cast<std::int16_t>(Max(upgradeAlpha_ - kUpgradeFade, 0));
    upgradeY_ -= upgradeRise_;
  }
  if (iconZoom_ > kZoomOne) iconZoom_ = Max(iconZoom_ - kZoomStep, kZoomOne);
  if (heldPowerUp_ != kPowerUpNone) {
    bannerAlpha_ = static_cast<std::int16_t>(Min(bannerAlpha_ + kBannerStep, 255));
  } else {
    bannerAlpha_ = static_cast<std::int16_t>(Max(bannerAlpha_ - kBannerStep, 0));
  }
  glowFrame_ += kGlowStep;
  if (glowFrame_ >= kGlowFrames) glowFrame_ -= kGlowFrames;
}

// Reaches the full value in 16 calls. The clamp to exactly kPanelFull matters, because
// DrawNoMovesText waits for it.
void CGameScreen::FadeEndPanel() { endPanelAlpha_ = Min(endPanelAlpha_ + kPanelStep, kPanelFull); }

void CGameScreen::StepPicturePulse() {
  // Both stay within what a saved board may hold, wherever a loaded state left them.
  if (pictureFlash_ >= kFlashRunning) {
    pictureFlash_ = Max(pictureFlash_ - kPulseStep, kFlashRunning - 1);
    return;
  }
  // The turning points lie one step past the limits: the value falls to -104, turns, rises to 4
  // and turns again. The wider clamp only matters for a value that starts far outside.
  picturePulse_ = Min(Max(picturePulse_ + pulseStep_, -kPulseLimit), kPulseLimit);
  if (picturePulse_ < kPulseLow) {
    pulseStep_ = kPulseStep;
  } else if (picturePulse_ > 0) {
    pulseStep_ = -kPulseStep;
  }
}

void CGameScreen::FlashQuorlPicture() {
  pictureFlash_ = -128;
  picturePulse_ = 0;
}

// Reveals the stone colours one at a time, about 13 ticks each. With 4 colours in play the limit
// is 1280, reached after 64 ticks; the next call jumps to kAvailableDone.
void CGameScreen::CountUpAvailableStones() {
  const std::int32_t limit = (derived_.coloursInPlay + 1) * 256;
  if (availableCounter_ >= limit) {
    availableCounter_ = kAvailableDone;
    return;
  }
  const int before = availableCounter_ >> 8;
  availableCounter_ += kAvailableStep;
  // The sound plays when the whole part changes, so once per newly shown colour and once more for
  // the extra step at the end.
  if ((availableCounter_ >> 8) != before) PlayGameSound(kSoundMatchingAppear);
}

void CGameScreen::DrawAvailableStones() {
  if (availableBaked_ != 0) return;
  const int n = availableCounter_ >> 8;
  if (n > kMaxShownColours) return;
  CSurface* target = app_->backBuffer_;
  int k = 0;
  for (int i = 0; i < kWorldColourCount && k < n; ++i) {
    if (params_.stoneWeights[i] <= 0) continue;
    // The leading :: is needed, since the class has its own WorldStoneColour with one parameter
    // that hides this function.
    const int code = ::WorldStoneColour(world_, i);
    // While colours are still being added they appear in their plain form. In the extra step,
    // colours that do not crack cells change to the frame 8 further on.
    const bool plain = n <= derived_.coloursInPlay || params_.crackingColours[i] != 0;
    CSurface* frame = ImageFrame(kSetStonesAvailable, plain ? code : code + 8);
    if (frame != nullptr) {
      const int x = stonePlaceX_[k] - cellWidth_ / 2;
      const int y = stonesY_ - cellHeight_ / 2;
      // A black copy one pixel down and to the right gives the stone a shadow.
      frame->DrawColourMask(target, 0, 0, 0, x + 1, y + 1, frame->Width(), frame->Height(), 0, 0);
      DrawWhole(frame, target, x, y, 0);
    }
    // Counts places, not colours: a colour with weight 0 is skipped without a gap, while one whose
    // frame is missing still uses up its place.
    ++k;
  }
}

// Runs once, when the count-up is done: paints the final row of stones onto the background and
// stores it there, after which availableBaked_ stops the separate drawing. Without a stage
// background it is not done.
void CGameScreen::BakeAvailableStones() {
  if (availableBaked_ != 0 || availableCounter_ != kAvailableDone || stageBackground_ == nullptr) return;
  CSurface* target = app_->backBuffer_;
  DrawWhole(stageBackground_, target, 0, 0, 0);
  int k = 0;
  for (int i = 0; i < kWorldColourCount; ++i) {
    if (params_.stoneWeights[i] <= 0) continue;
    const int code = ::WorldStoneColour(world_, i);
    CSurface* frame = ImageFrame(kSetStonesAvailable, params_.crackingColours[i] != 0 ? code : code + 8);
    if (frame != nullptr) {
      const int x = stonePlaceX_[k] - cellWidth_ / 2;
      const int y = stonesY_ - cellHeight_ / 2;
      frame->DrawColourMask(target, 0, 0, 0, x + 1, y + 1, frame->Width(), frame->Height(), 0, 0);
      DrawWhole(frame, target, x, y, 0);
    }
    ++k;
  }
  CopyPixelsOriented(app_, target, stageBackground_, 0, 0, 0, 0);
  availableBaked_ = 1;
}

void CGameScreen::DrawHighScoreBanner() {
  if (endPanelAlpha_ == 0) return;
  CSurface* target = app_->backBuffer_;
  const int width = target->Width();
  const int height = target->Height();
  CSurface* banner = ImageFrame(kSetBigTexts, endBanner_);
  const int w = banner != nullptr ? banner->Width() : 0;
  const int h = banner != nullptr ? banner->Height() : 0;
  const int alpha = endPanelAlpha_ >> 8;
  const int top = (height - h) / 2;
  // A faint second copy, at most a quarter strong (63 of 255), drawn first so that the banner lies
  // over it. endPanelDrift_ shifts it vertically, with 8 fraction bits.
  DrawWhole(banner, target, (width - w) / 2, top + (endPanelDrift_ >> 8), alpha / 4 - 255);
  DrawWhole(banner, target, (width - w) / 2, top, alpha - 255);
  if (newHighScore_ != 0 && endBanner_ == 2) {
    if (CFont* big = app_->BigFont()) {
      const char* text = "New High Score!";
      big->DrawString(target, (width - big->TextWidth(text)) / 2, top + h, text, 255, 255, 0, kTextBlackHalo, 255);
    }
  }
}

// Waits until the end panel is fully faded in, then writes the prompt to continue, worded for
// stylus or keys, and the no-moves line when noMoves_ is set.
void CGameScreen::DrawNoMovesText() {
  if (endPanelAlpha_ < kPanelFull) return;
  CFont* big = app_->BigFont();
  if (big == nullptr) return;
  CSurface* target = app_->backBuffer_;
  const int width = target->Width();
  if (CLanguageManager* language = app_->Language()) {
    const CString text = language->GetString(HasTouchScreen() ? kContinueString : kContinueKeyString);
    big->DrawString(target, (width - big->TextWidth(text.Text())) / 2, app_->Layout().Int(kContinueTextY),
                    text.Text(), 255, 255, 255, kTextBlackHalo, 255);
  }
  if (noMoves_ != 0) {
    const char* text = "No moves left!";
    big->DrawString(target, (width - big->TextWidth(text)) / 2, kNoMovesLines * big->LineHeight(), text, 255, 255,
                    255, kTextBlackHalo, 255);
  }
}

void CGameScreen::ShowMatchCount(int n, int x, int y) {
  // The first four slots are used in turn, so the fifth text takes slot 0 again even if that one
  // is still running. The cast relies on CreateEffects putting CFloatingText objects there.
  auto* text = static_cast<CFloatingText*>(effects_[nextTextEffect_ % kTextEffects]);
  ++nextTextEffect_;
  if (text == nullptr) return;
  char line[CFloatingText::kTextField] = {};
  std::snprintf(line, sizeof line, "%d match!", n);
  text->Start(x, y, line, nullptr, 255, 255, 255, n < 10 ? app_->SmallFont() : app_->BigFont());
}

void CGameScreen::ShowUncoveredText(int x, int y) {
  // Slots 4 to 7 form a second ring for CFadingImage objects, with its own counter, so images and
  // texts do not push each other out.
  auto* image = static_cast<CFadingImage*>(effects_[kTextEffects + nextImageEffect_ % (kEffectCount - kTextEffects)]);
  ++nextImageEffect_;
  if (image != nullptr) image->Start(x, y, ImageFrame(kSetUncovered, 0));
}

void CGameScreen::TickEffects() {
  for (CBoardEffect* effect : effects_) {
    if (effect != nullptr && effect->IsActive()) effect->Tick();
  }
}

// Visits the cells whose two indices add up to d: for 2 these are (0, 2), (1, 1) and (2, 0).
// Stones already bouncing are left alone, so the wave does not restart them.
void CGameScreen::BounceDiagonal(int d) {
  for (int i = 0; i <= d; ++i) {
    auto* stone = static_cast<CStone*>(StoneAtCell(i, d - i));
    if (stone != nullptr && stone->BounceKind() == 0) stone->SetBounce(kBounceWave);
  }
}

// Drives three independent movements: a wave across the diagonals, single bounces taken from
// bounceTable_, and a regular bounce of the stones marked as a hint.
void CGameScreen::AnimateIdleStones() {
  // The position runs past the board up to wavePeriod_, which makes the pause between two waves.
  // The restart bounces diagonal 0 itself, since the branch below reacts only to a change of
  // column.
  if (wavePosition_ > wavePeriod_ * 256) {
    wavePosition_ = 0;
    BounceDiagonal(0);
  } else if (wavePosition_ > (boardWidth_ + boardHeight_) * 256) {
    wavePosition_ += waveStep_;
  } else {
    const int before = XToColumn(wavePosition_ >> 8);
    wavePosition_ += waveStep_;
    const int after = XToColumn(wavePosition_ >> 8);
    // Comparing the column before and after the step bounces a diagonal once as the wave enters
    // it, not on each tick spent inside.
    if (after != before && after >= 0 && after < kWaveDiagonals) BounceDiagonal(after);
  }

  // True on every 33rd tick. Four entries are taken each time, so the 720 entries last 180 rounds.
  if (++bounceTick_ > kBounceEvery) {
    bounceTick_ = 0;
    for (int k = 0; k < kBouncesAtOnce; ++k) {
      const int entry = bounceTable_[bounceIndex_];
      bounceIndex_ = (bounceIndex_ + 1) % kBounceTableSize;
      // 255 marks an empty entry, and an index past the end of the list is passed over. Both still
      // use up one of the four turns.
      if (entry == 255 || entry >= stones_.Count()) continue;
      auto* stone = static_cast<CStone*>(stones_.At(entry));
      if (IsFree(stone)) stone->SetBounce(kBounceIdle);
    }
  }

  if (++hintTick_ >= kHintEvery) {
    hintTick_ = 0;
    for (int i = 0; i < stones_.Count(); ++i) {
      CBoardPiece* piece = stones_.At(i);
      // Unlike the wave, the hint is set without asking whether the stone is already bouncing, so
      // the marked stones start together.
      if (piece != nullptr && piece->HasFlag(kPieceHintGroup)) static_cast<CStone*>(piece)->SetBounce(kBounceHint);
    }
  }
}
