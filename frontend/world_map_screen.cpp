/*
 * Shows the map after a finished group of five stages and lets the newly won piece fly to its
 * place. SetLevel must run before Init, which builds the pictures, speeds and texts from its three
 * numbers and fails if they were not set. Tick then goes through fade-in, flight, the change of
 * the current island where its world is done, and the prompt; Draw only reads the state that Tick
 * leaves. Input counts once ready_ is set: Leave stores the next command and starts the fade-out,
 * at whose end Tick sends it.
 */
#include "frontend/world_map_screen.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/graphics/font.h"
#include "engine/graphics/frame_strip.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "frontend/level_selector.h"
#include "game/app/fade_helpers.h"
#include "game/app/game_app.h"
#include "game/app/language_manager.h"
#include "game/app/layout_metrics.h"
#include "game/play/resource_group.h"
#include "game/play/rotator.h"

namespace {

constexpr int kStagesPerPiece = 5;
constexpr int kLayoutPieceSpeed = 9;
constexpr std::int32_t kFixedOne = 1 << kLayoutFixedShift;
constexpr int kPromptString = 10;
constexpr int kPromptKeyString = 11;
constexpr int kCongratulationString = 116;
constexpr int kMapMusic = 0;
constexpr char kCompleteSuffix[] = " Complete!";

CString InFolder(const CString& folder, const char* file) {
  CString out;
  CString::Concat(out, folder, CString(file));
  return out;
}

}  // namespace

CWorldMapScreen::CWorldMapScreen(CGameApp& app)
    : CWidget(&app, &app), app_(app), mapScale_(MapScale::ForApp(app)),
      pieceSpeed_(app.Layout().Fixed(kLayoutPieceSpeed)) {}

CWorldMapScreen::~CWorldMapScreen() {
  DeleteSurface(map_);
  DeleteSurface(piece_);
  for (CSurface*& island : dark_) DeleteSurface(island);
  for (CSurface*& island : lit_) DeleteSurface(island);
}

// Level 6 gives a = 5 and piece 1; level 126 gives a = 125 and piece 25. Level 1 passes the
// remainder test with 0 pieces and is turned away by the range check. A rejected level leaves the
// fields at 0, which makes Init fail.
void CWorldMapScreen::SetLevel(int level) {
  const int a = level - 1;
  if (a % kStagesPerPiece != 0) return;
  const int pieces = a / kStagesPerPiece;
  // Only a level that follows a pattern stage names a piece of the table.
  if (pieces < 1 || pieces > kMapPieces) return;
  pieces_ = pieces;
  world_ = app_.WorldOfLevel(a);
  stageGroup_ = app_.StageOfLevel(a) / kStagesPerPiece;
}

// ---------------------------------------------------------------- set-up

bool CWorldMapScreen::Init() {
  if (world_ < 1 || stageGroup_ < 1 || pieces_ < 1 || world_ > kMapIslands || app_.backBuffer_ == nullptr) {
    std::fprintf(stderr, "quorl: world map: level %d follows no pattern stage\n", app_.Run().level);
    return false;
  }
  // ComposeMap comes first because the start position below is taken from the size of piece_. What
  // was made before a failure stays in the members for the destructor.
  if (!ComposeMap() || !CopyIslands(kMapDarkIslandsSet, kMapDarkIslandsFile, false) ||
      !CopyIslands(kMapLitIslandsSet, kMapLitIslandsFile, true)) {
    return false;
  }
  // The piece's centre starts at the top-left corner of the panel.
  const MapPiece& row = kMapPieceTable[pieces_ - 1];
  pieceX_ = -(piece_->Width() * kFixedOne) / 2;
  pieceY_ = -(piece_->Height() * kFixedOne) / 2;
  targetX_ = mapScale_.FixedX(row.destX * kFixedOne);
  targetY_ = mapScale_.FixedY(row.destY * kFixedOne);
  // Both ends are top-left corners in 8.8. The longer way gets the full speed and the shorter one
  // a proportional share, so the flight is close to a straight line; equal ways take the second
  // branch.
  const std::int32_t dx = std::abs(targetX_ - pieceX_);
  const std::int32_t dy = std::abs(targetY_ - pieceY_);
  if (dy < dx) {
    speedX_ = pieceSpeed_;
    speedY_ = ShorterAxisSpeed(dy, dx, pieceSpeed_);
  } else {
    speedY_ = pieceSpeed_;
    speedX_ = ShorterAxisSpeed(dx, dy, pieceSpeed_);
  }
  darkAlpha_ = kFadeLevelMax;
  litAlpha_ = 0;
  PlaceTexts();
  fadeState_ = kFadingIn;
  fadeAlpha_ = kFadeLevelMax;
  PlayTableSound(app_, kSoundSparkle);
  app_.PlayMusic(kMapMusic);
  return true;
}

bool CWorldMapScreen::ComposeMap() {
  CSurface* back = app_.backBuffer_;
  CString folder;
  app_.GetGraphicsFolder(folder);
  CSurface* background = LoadImageFile(&app_, InFolder(folder, kMapBackgroundFile).Text(), nullptr);
  if (background == nullptr) {
    std::fprintf(stderr, "quorl: world map: cannot load %s%s\n", folder.Text(), kMapBackgroundFile);
    return false;
  }
  background->Draw(back, 0, 0, 0, 0, kFlipNone, 0);
  DeleteSurface(background);
  CSurface* sheet = LoadImageFile(&app_, InFolder(folder, kMapPiecesFile).Text(), nullptr);
  if (sheet == nullptr) {
    std::fprintf(stderr, "quorl: world map: cannot load %s%s\n", folder.Text(), kMapPiecesFile);
    return false;
  }
  // The back buffer serves as the drawing board here. The new piece is left out because Draw adds
  // it in flight; for the first piece the range is 1..0 and the map stays bare.
  BlitMapPieces(sheet, back, mapScale_, 1, pieces_ - 1);
  // The new piece is cut out with its alpha, to fly over the map.
  const MapPiece& row = kMapPieceTable[pieces_ - 1];
  piece_ = app_.CreateSurface();
  const int width = mapScale_.X(row.width);
  const int height = mapScale_.X(row.height);
  if (piece_ == nullptr || width < 1 || height < 1 || !CreateSurfaceOriented(&app_, piece_, width, height)) {
    DeleteSurface(piece_);
    DeleteSurface(sheet);
    return false;
  }
  // The sheet is placed at minus the source corner, so that corner lands on 0, 0 of the small
  // surface and the surface's size cuts off the rest. Piece 4 at full scale is copied with an
  // offset of -118, -126.
  CopyPixelsOriented(&app_, sheet, piece_, -mapScale_.X(row.sourceX), -mapScale_.X(row.sourceY), 0, 0);
  CopyAlphaOriented(&app_, sheet, piece_, -mapScale_.X(row.sourceX), -mapScale_.X(row.sourceY), 0, 0);
  DeleteSurface(sheet);
  map_ = SnapshotSurface(app_, back);
  return map_ != nullptr;
}

bool CWorldMapScreen::CopyIslands(int set, const char* file, bool lit) {
  SharedImageSet* images = app_.SharedImages(set);
  if (images == nullptr || !LoadFrameStrip(*images, kMapIslands, kMapIslands, file, file, true, &app_)) {
    std::fprintf(stderr, "quorl: world map: cannot load %s\n", file);
    return false;
  }
  bool made = true;
  // In world 3 with stage group 2, islands 1 and 2 are lit and 3 to 5 dark. With stage group 5,
  // island 3 gets both copies, which the change from dark to lit needs.
  for (int w = 1; w <= kMapIslands && made; ++w) {
    // Dark: the current world and those after it; lit: the finished ones.
    const bool wanted = lit ? (w < world_ || (w == world_ && stageGroup_ == kStagesPerPiece)) : w >= world_;
    if (!wanted) continue;
    CSurface*& copy = lit ? lit_[w - 1] : dark_[w - 1];
    copy = CopyIslandFrame(app_, set, w - 1);
    made = copy != nullptr;
  }
  // The set is released even when a copy failed; the islands drawn later are the copies, not its
  // frames.
  ReleaseSharedImageSet(*images);
  return made;
}

void CWorldMapScreen::PlaceTexts() {
  const int w = app_.backBuffer_->Width();
  const int h = app_.backBuffer_->Height();
  CFont* font = app_.BigFont();
  CLanguageManager* language = app_.Language();
  const int line = font != nullptr ? font->LineHeight() : 0;
  // Without a font, widths and line height count as 0, so placing the texts still works.
  auto width = [font](const CString& text) { return font != nullptr ? font->TextWidth(text.Text()) : 0; };
  if (language != nullptr) prompt_ = language->GetString(HasTouchScreen() ? kPromptString : kPromptKeyString);
  promptX_ = (w - width(prompt_)) / 2;
  promptY_ = h - 2 * line;
  textAlpha_ = 0;
  // True for pieces 5, 10, 15 and 20. Piece 25 is excluded, as the closing cut-scene follows it;
  // the title and congratulation then stay empty.
  complete_ = pieces_ % kStagesPerPiece == 0 && pieces_ < kMapPieces ? 1 : 0;
  if (complete_ == 0) return;
  CString::Concat(title_, CString(WorldName(world_)), CString(kCompleteSuffix));
  titleX_ = (w - width(title_)) / 2;
  titleY_ = 2 * line;
  if (language != nullptr) congratulation_ = language->GetString(kCongratulationString);
  congratulationX_ = (w - width(congratulation_)) / 2;
  congratulationY_ = 3 * line;
}

// ---------------------------------------------------------------- ticks

std::int32_t CWorldMapScreen::ShorterAxisSpeed(std::int32_t shorter, std::int32_t longer, std::int32_t speed) {
  if (longer < 1) return 0;
  // The result is about shorter * speed / longer. The divisor gives up four bits here and the
  // product gets them back by the shift of 4. With ways of 25600 and 51200 and a speed of 1024:
  // 102400 << 4 is 1638400, divided by 3200 gives 512, half the speed for half the way.
  const std::int32_t steps = longer >> 4;
  // A longer axis under 16 units of 8.8 has no scaled divisor: it takes one step.
  if (steps < 1) return shorter;
  return static_cast<std::int32_t>(((static_cast<std::int64_t>(shorter) * speed) >> 8 << 4) / steps);
}

// The direction comes from the remaining way, so the sign of speed has no effect. From 0 to 1000
// at 300 the positions are 300, 600, 900 and 1000; the landing step still returns true, and false
// comes on the call after it.
bool CWorldMapScreen::StepToward(std::int32_t& position, std::int32_t target, std::int32_t speed) {
  if (position == target) return false;
  const std::int32_t remaining = target - position;
  const std::int32_t step = std::abs(speed);
  // A step that rounds to nothing would never arrive; one as long as the way lands.
  if (step == 0 || step >= std::abs(remaining)) {
    position = target;
  } else {
    position += remaining > 0 ? step : -step;
  }
  return true;
}

void CWorldMapScreen::Tick() {
  // Both fades return early, so the piece, islands and texts stand still while the screen is
  // whitened.
  if (fadeState_ == kFadingIn) {
    fadeAlpha_ -= kFadeStep;
    if (fadeAlpha_ <= 0) {
      fadeAlpha_ = 0;
      fadeState_ = kSteady;
    }
    return;
  }
  if (fadeState_ == kFadingOut) {
    fadeAlpha_ += kFadeStep;
    if (fadeAlpha_ > kFadeLevelMax - 1) {
      fadeAlpha_ = kFadeLevelMax;
      // The application deletes this screen inside the call.
      SendPendingCommand();
    }
    return;
  }
  // The flags are tested before the code below sets them, so each stage starts one tick after the
  // one it waits for.
  if (ready_ != 0) textAlpha_ = textAlpha_ + kTextStep > kFadeLevelMax ? kFadeLevelMax : textAlpha_ + kTextStep;
  // After the last piece this delays the prompt by one more tick than after the others.
  if (lastStep_ != 0) ready_ = 1;
  if (arrived_ != 0 && stageGroup_ == kStagesPerPiece) {
    // Both levels move by the same step from opposite ends, so they finish in the same tick.
    darkAlpha_ = static_cast<std::int16_t>(darkAlpha_ - kIslandStep < 0 ? 0 : darkAlpha_ - kIslandStep);
    litAlpha_ = static_cast<std::int16_t>(litAlpha_ + kIslandStep > kFadeLevelMax ? kFadeLevelMax
                                                                                 : litAlpha_ + kIslandStep);
    if (darkAlpha_ == 0 && litAlpha_ == kFadeLevelMax) {
      if (pieces_ == kMapPieces) {
        lastStep_ = 1;
      } else {
        ready_ = 1;
      }
    }
  }
  if (arrived_ == 0) {
    const bool movedX = StepToward(pieceX_, targetX_, speedX_);
    const bool movedY = StepToward(pieceY_, targetY_, speedY_);
    // Neither axis moved, so both stood on their targets before this tick. One axis may land
    // earlier and wait for the other.
    if (!movedX && !movedY) {
      arrived_ = 1;
      if (stageGroup_ != kStagesPerPiece) ready_ = 1;
    }
  }
}

// ---------------------------------------------------------------- drawing

void CWorldMapScreen::DrawText(const CString& text, int x, int y, int alpha) {
  if (CFont* font = app_.BigFont()) font->DrawString(app_.backBuffer_, x, y, text.Text(), 255, 255, 255, kTextBlackHalo, alpha);
}

void CWorldMapScreen::Draw() {
  CSurface* back = app_.backBuffer_;
  if (back == nullptr) return;
  if (map_ != nullptr) {
    map_->Draw(back, (back->Width() - map_->Width()) / 2, (back->Height() - map_->Height()) / 2, 0, 0, kFlipNone, 0);
  }
  // The alpha offset is 0 for full strength and negative for fainter. Islands that were not wanted
  // have null copies and are skipped.
  auto drawIsland = [&](CSurface* island, int world, int alphaOffset) {
    if (island == nullptr) return;
    const MapPoint& at = kIslandMapPositions[world - 1];
    island->Draw(back, mapScale_.X(at.x), mapScale_.Y(at.y), 0, 0, kFlipNone, alphaOffset);
  };
  for (int w = 1; w < world_; ++w) drawIsland(lit_[w - 1], w, 0);
  // Outside a world's last group darkAlpha_ stays at its maximum and litAlpha_ at 0, so just the
  // dark copy shows.
  if (darkAlpha_ >= 1) drawIsland(dark_[world_ - 1], world_, darkAlpha_ - kFadeLevelMax);
  if (litAlpha_ > 0) drawIsland(lit_[world_ - 1], world_, litAlpha_ - kFadeLevelMax);
  for (int w = world_ + 1; w <= kMapIslands; ++w) drawIsland(dark_[w - 1], w, 0);
  // DrawRotated gets the centre, while pieceX_ and pieceY_ are the top-left corner, hence the
  // added half size. The piece is drawn after landing too, since map_ does not contain it.
  if (piece_ != nullptr && app_.Rotator() != nullptr) {
    app_.Rotator()->DrawRotated(piece_, back, pieceX_ + piece_->Width() * kFixedOne / 2,
                                pieceY_ + piece_->Height() * kFixedOne / 2, 0, CRotator::kScaleOne);
  }
  if (ready_ != 0) {
    DrawText(prompt_, promptX_, promptY_, textAlpha_);
    if (complete_ != 0) {
      // Title and congratulation appear at twice the pace of the prompt and are full when it is
      // halfway.
      const int alpha = 2 * textAlpha_ > kFadeLevelMax ? kFadeLevelMax : 2 * textAlpha_;
      DrawText(title_, titleX_, titleY_, alpha);
      DrawText(congratulation_, congratulationX_, congratulationY_, alpha);
    }
  }
  // The white comes last so that it covers the texts as well.
  if (fadeAlpha_ >= 1 && fadeAlpha_ <= kFadeLevelMax) WhitenScreen(&app_, fadeAlpha_);
}

// ---------------------------------------------------------------- input

void CWorldMapScreen::Leave() {
  // The command is only stored here; Tick sends it once the screen is white. Callers check for
  // kSteady first, so a second tap during the fade cannot start it again.
  if (pieces_ == kMapPieces) {
    SetPendingCommand(&app_, kAppCmdCutscene, kLastScene, 0);
  } else {
    SetPendingCommand(&app_, kAppCmdQuestRun, 1, 0);
  }
  fadeState_ = kFadingOut;
  fadeAlpha_ = 0;
}

bool CWorldMapScreen::OnKey(int action, int pressed) {
  // The key acts on release, and every key is reported as handled, even while the prompt is not
  // up.
  if (fadeState_ == kSteady && ready_ != 0 && pressed == 0 && action == kActionSelect) Leave();
  return true;
}

bool CWorldMapScreen::OnPointer(int x, int y, int type) {
  // The base class gets the pointer first, and what it handles does not leave the screen.
  if (CWidget::OnPointer(x, y, type)) return true;
  if (fadeState_ == kSteady && ready_ != 0 && type == kPointerUp) Leave();
  return true;
}

bool CWorldMapScreen::OnCommand(CWidget*, int, int, int) { return true; }

// ---------------------------------------------------------------- the slot

void InstallWorldMap(ScreenHooks& hooks) {
  ScreenClass& screen = hooks.classes[kSlotWorldMap];
  screen.create = [](CGameApp& app, const ScreenArgs&) -> CWidget* { return new (std::nothrow) CWorldMapScreen(app); };
  // The level has to arrive through this call before Init, which reads the numbers derived from
  // it.
  screen.setUp = [](CWidget& widget, const ScreenArgs& args) { static_cast<CWorldMapScreen&>(widget).SetLevel(args.level); };
}
