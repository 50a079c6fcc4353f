/*
 * Runs one Action level from the opening fade to the command that starts the next screen. Init
 * reads the level, makes the first stones and draws the fixed parts once into composedBackground_,
 * which Draw then copies at the start of a frame. During play the timer or the Push button marks a
 * row as pending, Settle lets stones fall and gaps close, and the pending row comes in once
 * nothing moves. LevelComplete and LoseLife change gameState_, which stops the play steps and
 * shows the end panel until LeaveEndScreen sends the next command. AutoSave and RestoreAutoSave
 * carry the same state through a stream.
 */
#include "game/play/action_screen.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/graphics/font.h"
#include "engine/graphics/surface.h"
#include "engine/io/memory_stream.h"
#include "engine/io/stream.h"
#include "engine/ui/application.h"
#include "game/app/fade_helpers.h"
#include "game/app/game_app.h"
#include "game/app/game_options.h"
#include "game/app/language_manager.h"
#include "game/play/board_effect.h"
#include "game/play/board_outline.h"
#include "game/play/resource_group.h"
#include "game/play/stone.h"
#include "game/play/timer_bar.h"

namespace {

// Layout integers and fixed values the Action board reads.
constexpr int kIntCounterX = 235;
constexpr int kIntMatchedY = 236;
constexpr int kIntLinesLeftY = 237;
constexpr int kIntContinueBottom = 205;
constexpr int kIntBannerY = 247;
constexpr int kIntSummaryY = 248;
constexpr int kIntPushX = 261;
constexpr int kIntPushY = 262;
constexpr int kIntEndMessageY = 268;
constexpr int kFixedActionFall = 1;
constexpr int kFixedDrift = 3;
constexpr int kFixedColumnShift = 14;

constexpr char kActionAutoSaveName[] = "ActionAutoSave";
constexpr int kMenuDarkening = 96;
constexpr int kDarkeningStep = 4;
constexpr int kContinueString = 10;
constexpr int kExtraLifeString = 116;
constexpr int kPointsPerPowerUpStone = 5;
constexpr int kRatioBonusFrom = 243;  // about 95 % of the rows cleared
constexpr std::int64_t kTenthBonus = 26;  // 0.1 in 8.8
constexpr std::int64_t kFixedOne = 256;
// endPanelAlpha_ keeps 8 fraction bits, so 255 * 256 stands for an opaque panel and the drawing
// code shifts right by 8.
constexpr std::int32_t kPanelFull = 255 * 256;

// Matches values[] in BuildSummaryText index for index. An empty label gets no value but still
// takes up a line's height, and the trailing spaces part a label from its value, as the two meet
// at the screen's centre.
const char* const kSummaryLabelTexts[CActionScreen::kSummaryLines] = {
    "Lines Cleared: ", "Stones Matched: ", "Empty Rows Bonus: ", "", "", "Points Earned: ", "", "Total Score: "};

// Source and target share x and y, so the source picture has to be laid out in target coordinates.
// A width or height of zero or less copies nothing.
void CopySamePlace(CSurface* source, CSurface* target, int x, int y, int w, int h) {
  if (source == nullptr || target == nullptr || w <= 0 || h <= 0) return;
  source->BlitRect(target, x, y, w, h, x, y, 0);
}

void DrawWhole(CSurface* image, CSurface* target, int x, int y, int alphaOffset) {
  if (image == nullptr || target == nullptr) return;
  image->Draw(target, x, y, image->Width(), image->Height(), 0, alphaOffset);
}

// Both helpers compare the returned count with the 4 bytes of an int32, so a short write or read
// counts as a failure.
bool WriteAll(CStream* stream, std::int32_t value) { return stream->WriteInt32(value) == 4; }
bool ReadAll(CStream* stream, std::int32_t* value) { return stream->ReadInt32(value) == 4; }

}  // namespace

// ---------------------------------------------------------------- construction

CActionScreen::CActionScreen(CGameApp* application) : CGameScreen(application) {
  actionFlag_ = 1;
  // Provisional sizes from the cell size the base starts with; SetUpGeometry works them out again
  // from the layout.
  actionBoardWidth_ = kActionColumnCount * cellWidth_;
  actionBoardHeight_ = kActionRowCount * cellHeight_;
}

CActionScreen::~CActionScreen() {
  // The button was created with pushImages_.frames, so it goes before the pictures it draws with.
  DeleteChildWidget(pushButton_);
  // The set is this board's alone, so it goes whatever its count.
  FreeSharedImageSet(pushImages_);
  delete composedBackground_;
  composedBackground_ = nullptr;
}

bool CActionScreen::ReadActionLevelFiles(ActionLevel& level) {
  return LoadActionLevel(app_, world_, stage_, level);
}

// The order matters. World and stage choose the layout and the level files, ApplyActionLevel
// supplies the weights and times that the timer bar and the first stones need, and the HUD comes
// after whatever it draws. The first step that fails ends Init with false.
bool CActionScreen::Init() {
  if (app_ == nullptr || app_->Run().level < 1 || app_->Run().level > kActionLevelCount) return false;
  world_ = ActionWorldOfLevel(app_->Run().level);
  stage_ = ActionStageOfLevel(app_->Run().level);
  bonus_ = IsBonusStage(stage_) ? 1 : 0;
  // rowVariant_ is unsigned and cannot hold kRowVariantNone (-1), so a bonus board stores the push
  // variant instead. It has no effect there: TickTimer ends a bonus board instead of bringing in a
  // row, and PushNow returns at once.
  rowVariant_ = static_cast<std::uint8_t>(bonus_ != 0 ? kRowVariantPush : RowVariantOfStage(stage_));
  if (!SetUpGeometry()) return false;
  pictureOffsetX_ = 0;
  pictureOffsetY_ = 0;
  introIndex_ = -1;
  ActionLevel level;
  if (!ReadActionLevelFiles(level)) return false;
  ApplyActionLevel(level);
  SetupBoardCells();
  if (!LoadActionImages()) return false;
  if (!FillInitialRows()) {
    std::fprintf(stderr, "quorl: Action level %s cannot make its first stones\n", level.sectionName.Text());
    return false;
  }
  if (!CreatePushButton()) return false;
  UpdateTitleText();
  UpdateLivesText();
  UpdateScoreText();
  SetCounterTexts();
  BuildReciprocals();
  SeedShuffleRing();
  ResetIdle();
  FillBounceTable();
  FindAnyGroup();
  PlaceCursor();
  if (outline_ != nullptr) outline_->Build(board_);
  // Must follow the outline, the texts and the Push button, because it takes a picture of them for
  // later frames.
  if (!CreateHud()) return false;
  RequestSettle();
  gameState_ = kGameStateFadeIn;
  fadeAlpha_ = 255;
  const int track = PickMusicTrack();
  const BoardScreenHooks& hooks = InstalledBoardScreenHooks();
  if (hooks.playMusic != nullptr) hooks.playMusic(*app_, track);
  return true;
}

// Leaves the board's origin as the world's layout gives it and sets cell size and fall speed from
// the layout. The board's pixel size depends on the cell size, so it is computed after
// SetBoardGeometry: with cells 40 wide, ten columns make 400.
bool CActionScreen::SetUpGeometry() {
  if (!LoadWorldLayout(world_)) return false;
  const LayoutMetrics& layout = app_->Layout();
  SetBoardGeometry(boardX_, boardY_, layout.Int(kLayoutCellWidth), layout.Int(kLayoutCellHeight));
  SetFallSpeed(layout.Fixed(kFixedActionFall));
  actionBoardWidth_ = kActionColumnCount * cellWidth_;
  actionBoardHeight_ = kActionRowCount * cellHeight_;
  return true;
}

void CActionScreen::ApplyActionLevel(const ActionLevel& level) {
  world_ = level.world;
  stage_ = level.stage;
  bonus_ = level.bonus ? 1 : 0;
  params_ = level.params;
  // Starts from an empty record so that just the two values known for an Action level are set and
  // nothing from an earlier level stays behind.
  derived_ = QuestLevelDerived{};
  derived_.coloursInPlay = level.coloursInPlay;
  derived_.boardCodeTotal = static_cast<std::int32_t>(level.weightSum);
  goldenWeight_ = level.goldenWeight;
  crunchWeight_ = level.crunchWeight;
  squishWeight_ = level.squishWeight;
  rowsToSpawn_ = level.rowsToSpawn;
  spawnInterval_ = level.spawnInterval;
  for (int i = 0; i < kSpawnIndexCount; ++i) spawnWeights_[i] = level.spawnWeights[i];
  weightSum_ = level.weightSum;
  bonusSeconds_ = level.params.stageTime;
  // Counts down from the level's rows in OnSpawnTimer, while rowsToSpawn_ keeps the starting
  // number for the sums in LevelComplete.
  linesLeft_ = rowsToSpawn_;
  // Copies sizeof board_ bytes, so board_ and the level's cells must keep the same type and
  // dimensions.
  std::memcpy(board_, level.board.cells, sizeof board_);
  boardFileName_ = level.sectionName;
}

// Resets each cell and puts back nothing but the content of the ten playing columns. The columns
// beyond them, up to the stride, stay at their defaults and so take no part in play.
void CActionScreen::SetupBoardCells() {
  for (int row = 0; row < kBoardRows; ++row) {
    for (int column = 0; column < kBoardStride; ++column) {
      BoardCell& cell = board_[row][column];
      const std::uint8_t content = cell.content;
      cell = BoardCell{};
      if (column < kActionColumnCount) {
        cell.kind = kCellNormal;
        cell.content = content;
      }
    }
  }
}

// Needs ApplyActionLevel to have run, since the timer bar is loaded with its time. A bonus board
// counts down whole seconds, which are shifted to fixed point; spawnInterval_ is in 8.8 already
// and is passed as it is.
bool CActionScreen::LoadActionImages() {
  outline_ = new (std::nothrow) CBoardOutline(app_);
  if (outline_ == nullptr || !outline_->Load(world_)) return false;
  timerBar_ = new (std::nothrow) CTimerBar(app_);
  if (timerBar_ == nullptr) return false;
  if (bonus_ != 0) {
    timerBar_->SetFilling(false);
    timerBar_->SetMode(kTimerModeNoHurryUp);
    if (!timerBar_->LoadImages(world_, bonusSeconds_ << kLayoutFixedShift)) return false;
  } else {
    timerBar_->SetFilling(true);
    timerBar_->SetMode(kTimerModeSilent);
    if (!timerBar_->LoadImages(world_, spawnInterval_)) return false;
  }
  if (!LoadBackgrounds(world_)) return false;
  if (!CreateMenuButton(world_)) return false;
  if (!LoadSpriteSheets()) return false;
  return CreateEffects();
}

// Gives the bar a full period again, in the same units as in LoadActionImages. OnSpawnTimer calls
// it for each row that falls due, also when the player asked for that row early.
void CActionScreen::StartSpawnTimer() {
  if (timerBar_ == nullptr) return;
  timerBar_->SetTime(bonus_ != 0 ? bonusSeconds_ << kLayoutFixedShift : spawnInterval_);
}

// A bonus board takes its stones from the board file. Other levels draw random ones row by row
// from the bottom, row 11 first, then row 10, so that no stone starts above an empty cell. One
// failed stone fails the level.
bool CActionScreen::FillInitialRows() {
  if (bonus_ != 0) return CreateStonesFromBoard();
  for (int k = 0; k < kInitialRows; ++k) {
    const int row = kActionRowCount - 1 - k;
    for (int column = 0; column < kActionColumnCount; ++column) {
      CBoardPiece* piece = SpawnRandomPiece();
      if (piece == nullptr) return false;
      piece->SetCentre(columnCentres_[column], rowCentres_[row]);
      // The list takes over the piece only when Add succeeds; until then it belongs to this
      // function and has to be deleted here.
      if (!stones_.Add(piece)) {
        delete piece;
        return false;
      }
    }
  }
  return true;
}

// Bonus boards get no new rows and so no button; the null pushButton_ is what the drawing and
// pointer code test for.
bool CActionScreen::CreatePushButton() {
  if (bonus_ != 0) return true;
  CString name;
  name.Format("stages\\_pak_push%d", world_);
  if (!LoadFrameStrip(pushImages_, 3, 1, name.Text(), name.Text(), true, app_)) {
    std::fprintf(stderr, "quorl: the Push button's picture %s is missing\n", name.Text());
    return false;
  }
  pushButton_ = CreateBoardImageButton(this, pushImages_.frames, kPushButtonId);
  if (pushButton_ == nullptr) return false;
  const WidgetSize size = pushButton_->GetSize();
  const LayoutMetrics& layout = app_->Layout();
  // The layout gives the button's centre relative to the board, while SetRect wants the top left
  // corner. With the board at 20, a centre of 450 and a width of 80 the left edge is 20 + 450 - 40
  // = 430.
  pushButton_->SetRect(boardX_ + layout.Int(kIntPushX) - size.width / 2, boardY_ + layout.Int(kIntPushY) - size.height / 2,
                       size.width, size.height);
  // The button never holds the focus: keys belong to the board.
  focus_ = nullptr;
  return true;
}

// ---------------------------------------------------------------- the HUD

void CActionScreen::DrawBoardArea() {
  CSurface* target = app_->backBuffer_;
  if (spaceBackground_ != nullptr) {
    spaceBackground_->BlitRect(target, boardX_, boardY_, actionBoardWidth_, actionBoardHeight_, 0, 0, 0);
  }
  // Only the ten playing columns show space; the rest of the 15-column area is stage.
  CopySamePlace(stageBackground_, target, boardX_ + actionBoardWidth_, boardY_, boardWidth_ - actionBoardWidth_,
                actionBoardHeight_);
}

// Draws what stays the same from frame to frame into the back buffer and copies the result, so
// that Draw can start from one picture. Anything that changes during play must stay out of here,
// or its first look would remain under each later frame.
bool CActionScreen::CreateHud() {
  CSurface* target = app_ != nullptr ? app_->backBuffer_ : nullptr;
  if (target == nullptr || stageBackground_ == nullptr) return false;
  DrawWhole(stageBackground_, target, 0, 0, 0);
  DrawBoardArea();
  if (outline_ != nullptr) outline_->Draw();
  DrawStaticHud();
  if (pushButton_ != nullptr) pushButton_->Draw();
  // A picture of its own, the back buffer's size: the stage background may be
  // smaller than the screen and is not what the frames should start from.
  delete composedBackground_;
  composedBackground_ = app_->CreateSurface();
  if (composedBackground_ == nullptr ||
      !CreateSurfaceOriented(app_, composedBackground_, target->Width(), target->Height())) {
    return false;
  }
  // The composed picture covers the whole buffer and needs no transparency, so its alpha is
  // dropped before the pixels go in.
  composedBackground_->FreeAlpha();
  CopyPixelsOriented(app_, target, composedBackground_, 0, 0, 0, 0);
  // The buttons' resting looks now live in the composed picture.
  DropSharedFrame(kSetMenuButton, 0);
  DropSharedFrame(kSetMenuButton, 1);
  // Frees frames 0 and 1, if the strip has them, and keeps the rest. Each freed entry is set to
  // null so that the array, which the button also received, holds no pointer to a deleted picture.
  for (int frame = 0; frame < 2 && pushImages_.frames != nullptr &&
                      static_cast<std::uint32_t>(frame) < pushImages_.frameCount;
       ++frame) {
    if (pushImages_.frames[frame] == nullptr) continue;
    pushImages_.frames[frame]->FreeAll();
    delete pushImages_.frames[frame];
    pushImages_.frames[frame] = nullptr;
  }
  return true;
}

// Centres a text on the layout's counter column, moves it right if it would touch the board, then
// adds the board's offset. With a 400 wide board, a centre of 450 and a text 120 wide, left is
// 390, is raised to 401, and becomes 421 on a board at 20.
void CActionScreen::CounterTextPosition(const CString& text, int layoutY, std::int32_t* x, std::int32_t* y) {
  CFont* small = app_ != nullptr ? app_->SmallFont() : nullptr;
  const int width = small != nullptr ? small->TextWidth(text.Text()) : 0;
  const LayoutMetrics& layout = app_->Layout();
  int left = layout.Int(kIntCounterX) - width / 2;
  if (left < actionBoardWidth_ + 1) left = actionBoardWidth_ + 1;
  left += boardX_;
  // On the narrowest panels the counters would run off the screen's edge.
  const int screenWidth = app_->backBuffer_ != nullptr ? app_->backBuffer_->Width() : 0;
  // Applied last, so staying on the screen wins over staying clear of the board. In the example
  // above a 480 wide screen gives 480 - 120 - 1 = 359.
  if (screenWidth > 0 && left + width >= screenWidth) left = screenWidth - width - 1;
  *x = left;
  *y = layout.Int(layoutY) + boardY_;
}

void CActionScreen::UpdateMatchedText() {
  matchedText_.Format("Matched: %d", static_cast<int>(stonesMatched_));
  if (app_ != nullptr) CounterTextPosition(matchedText_, kIntMatchedY, &matchedX_, &matchedY_);
}

void CActionScreen::UpdateLinesLeftText() {
  linesLeftText_.Format("Lines left: %d", static_cast<int>(linesLeft_));
  if (app_ != nullptr) CounterTextPosition(linesLeftText_, kIntLinesLeftY, &linesLeftX_, &linesLeftY_);
}

void CActionScreen::SetCounterTexts() {
  UpdateMatchedText();
  UpdateLinesLeftText();
}

// Takes the values as they are at the call, so LevelComplete calls it after the bonus has been
// added to the level's points and the run's score.
void CActionScreen::BuildSummaryText() {
  const int values[kSummaryLines] = {linesCleared_, stonesMatched_, emptyRowsBonus_, 0, 0, levelPoints_, 0,
                                     app_ != nullptr ? app_->Run().score : 0};
  CFont* small = app_ != nullptr ? app_->SmallFont() : nullptr;
  const int width = app_ != nullptr && app_->backBuffer_ != nullptr ? app_->backBuffer_->Width() : 0;
  for (int i = 0; i < kSummaryLines; ++i) {
    summaryLabels_[i] = CString(kSummaryLabelTexts[i]);
    summaryValues_[i] = CString();
    // A bonus board keeps the first three labels but leaves their values blank, as it has no lines
    // or empty rows to count.
    const bool hasValue = summaryLabels_[i].Length() > 0 && !(bonus_ != 0 && i <= 2);
    if (hasValue) summaryValues_[i].Format("%d", values[i]);
    const int labelWidth = small != nullptr ? small->TextWidth(summaryLabels_[i].Text()) : 0;
    // Right-aligns the label so that it ends at the screen's centre, where DrawLevelSummary starts
    // the value.
    summaryLabelX_[i] = width / 2 - labelWidth;
  }
}

// ---------------------------------------------------------------- spawning

CBoardPiece* CActionScreen::SpawnRandomPiece() {
  // Weighted draw: a random number is scaled to the sum of the weights, and the first entry whose
  // running sum reaches it wins. A sum of zero gives null, which makes FillInitialRows fail. The
  // product is formed in 64 bits so that a large sum cannot overflow it.
  if (weightSum_ <= 0) return nullptr;
  const std::int64_t r = static_cast<std::int64_t>(Random()) * weightSum_ / kRandMax;
  std::int64_t sum = 0;
  for (int index = 0; index < kSpawnIndexCount; ++index) {
    // An entry without weight must be skipped, not just added as 0: with r = 0 the test sum >= r
    // would hold at once and pick a kind the level does not have.
    if (spawnWeights_[index] <= 0) continue;
    // The shift brings the weight to the 1/256 units of weightSum_. Weights 2.0 and 1.0 become 512
    // and 256 with a sum of 768; r = 600 passes over the first (512) and takes the second (768).
    sum += spawnWeights_[index] >> 8;
    if (sum >= r) return PieceForSpawnIndex(index);
  }
  return nullptr;
}

// Turns a position in the weights into a stone code. Positions 0..4 and 5..9 name colours of the
// current world, not fixed codes, so the same position gives different stones in different worlds.
// The caller owns the returned piece.
CBoardPiece* CActionScreen::PieceForSpawnIndex(int index) {
  int code = kStoneNone;
  if (index >= kSpawnFirstColour && index < kSpawnFirstColour + kWorldColourCount) {
    code = ::WorldStoneColour(world_, index - kSpawnFirstColour);
  } else if (index >= kSpawnFirstColourStone && index < kSpawnFirstColourStone + kWorldColourCount) {
    code = ::WorldStoneColour(world_, index - kSpawnFirstColourStone);
    // WorldStoneColour may report no colour with a negative code, which has to stay negative for
    // the check below and so gets no offset.
    if (code >= 0) code += kStoneColorStoneFirst;
  } else {
    switch (index) {
      case kSpawnMix: code = kStoneMix; break;
      case kSpawnObsidian: code = kStoneObsidian; break;
      case kSpawnGold: code = kStoneGold; break;
      case kSpawnRow:
      case kSpawnColumn:
      case kSpawnFlashbomb:
      case kSpawnCrunch:
      // Relies on the five power-ups standing in the same order in SpawnIndex, in the stone codes
      // and in PowerUpKindForCode. Crunch is 16 - 13 = 3, so its code is kStonePowerUpFirst + 3.
      case kSpawnSquish: code = kStonePowerUpFirst + (index - kSpawnRow); break;
      default: break;
    }
  }
  if (code < 0) return nullptr;
  CBoardPiece* piece = CreateStone(code);
  if (piece != nullptr) piece->AddFlag(kPieceNoCrack);
  return piece;
}

int CActionScreen::PowerUpKindForCode(int code) {
  switch (code) {
    case kStonePowerUpFirst: return kPowerUpRow;
    case kStonePowerUpFirst + 1: return kPowerUpColumn;
    case kStonePowerUpFirst + 2: return kPowerUpFlashbomb;
    case kStonePowerUpFirst + 3: return kPowerUpCrunch;
    case kStonePowerUpFirst + 4: return kPowerUpSquish;
    default: return kPowerUpNone;
  }
}

// A row has fallen due. With the stack at the ceiling this costs a life; otherwise the row is just
// marked, and ApplyPendingRows brings it in when the board is at rest. The line that takes
// linesLeft_ to 0 ends the level and adds no row.
void CActionScreen::OnSpawnTimer() {
  if (StackHeight() >= kActionRowCount) {
    LoseLife();
    return;
  }
  --linesLeft_;
  if (linesLeft_ <= 0) {
    linesLeft_ = 0;
    UpdateLinesLeftText();
    LevelComplete();
    return;
  }
  switch (rowVariant_) {
    case kRowVariantTop: topRowPending_ = 1; break;
    case kRowVariantAlternate:
      // An even count gives a push, an odd one a top row, so the first row of an alternating stage
      // is a push. The wrap from 255 to 0 keeps the alternation, and the saved value keeps the
      // turn across a restore.
      if ((alternation_ & 1) != 0) {
        topRowPending_ = 1;
      } else {
        pushPending_ = 1;
      }
      alternation_ = static_cast<std::uint8_t>(alternation_ + 1);
      break;
    default: pushPending_ = 1; break;
  }
  // The coming row changes what lies in the cells, so the preview is forgotten. Otherwise
  // SelectCell could take a Crunch or Squish preview on the same cell for a current one and keep
  // its old tags.
  previewColumn_ = -1;
  previewRow_ = -1;
  ClearTags();
  StartSpawnTimer();
  UpdateLinesLeftText();
}

// Running out means opposite things: on a bonus board the time is up and the level is complete,
// elsewhere the next row is due.
void CActionScreen::TickTimer() {
  if (timerBar_ == nullptr) return;
  timerBar_->Tick();
  if (!timerBar_->IsExpired()) return;
  if (bonus_ != 0) {
    LevelComplete();
  } else {
    OnSpawnTimer();
  }
}

void CActionScreen::PushNow() {
  if (bonus_ != 0 || gameState_ != kGameStatePlay) return;
  // Asks for at least two free rows, so the button itself can never cost a life: at a height of 11
  // it does nothing. An accepted push is a normal row, which counts as a line and restarts the
  // interval.
  if (kActionRowCount - StackHeight() > 1) OnSpawnTimer();
}

// One pending row per settle cycle: a push applied on top of a top row still falling
// in would lift the stack above the board.
void CActionScreen::ApplyPendingRows() {
  // Each pending flag is cleared before its row goes in, so a row comes in once. If both are set,
  // the top row goes first and the push waits for a later tick on which Settle reports no
  // movement.
  if (topRowPending_ != 0) {
    topRowPending_ = 0;
    AddTopRow();
    RequestSettle();
    return;
  }
  if (pushPending_ != 0) {
    pushPending_ = 0;
    if (StackHeight() >= kActionRowCount) {
      // The stack reached the top since the row fell due: it has no room to come in.
      LoseLife();
      return;
    }
    PushRow();
    RequestSettle();
  }
}

// Lifts each column by one cell and puts a new stone into the freed bottom cell. ApplyPendingRows
// has checked that the stack leaves the top row free, so no stone is lifted off the board.
void CActionScreen::PushRow() {
  const std::int32_t step = cellHeight_ << kPieceFixedShift;
  for (int column = 0; column < kActionColumnCount; ++column) {
    // Must go from the top down. A lifted stone lands in a row already visited; going upwards, the
    // loop would meet the same stone again in the next row and carry it on to the top.
    for (int row = 0; row < kActionRowCount; ++row) {
      CBoardPiece* piece = StoneAtPoint(columnCentres_[column], rowCentres_[row]);
      if (piece == nullptr) continue;
      std::int32_t x = 0;
      std::int32_t y = 0;
      piece->GetCentre(&x, &y);
      piece->SetCentre(x, y - step);
    }
    CBoardPiece* piece = SpawnRandomPiece();
    if (piece == nullptr) continue;
    // Clears the fraction bits so that the new stone starts on a whole pixel.
    piece->SetCentre(columnCentres_[column], (rowCentres_[kActionRowCount - 1] >> kPieceFixedShift) << kPieceFixedShift);
    static_cast<CStone*>(piece)->SetOpaque();
    if (!stones_.Add(piece)) delete piece;
  }
  PlayGameSound(kSoundAppear);
}

// Fills row 0 with new stones, which then fall once the caller has requested a settle. A stone
// already in the target cell is taken out first, so two stones never share it.
void CActionScreen::AddTopRow() {
  for (int column = 0; column < kActionColumnCount; ++column) {
    if (CBoardPiece* old = StoneAtPoint(columnCentres_[column], rowCentres_[0])) stones_.Remove(old);
    CBoardPiece* piece = SpawnRandomPiece();
    if (piece == nullptr) continue;
    piece->SetCentre(columnCentres_[column], rowCentres_[0]);
    static_cast<CStone*>(piece)->SetOpaque();
    if (!stones_.Add(piece)) delete piece;
  }
  // Keeps CeilingWarning quiet while the new stones are still up in the top row; Settle clears it
  // when they have come to rest.
  rowsMoving_ = 1;
  PlayGameSound(kSoundAppear);
}

// Does one tick of movement and returns true while anything moved. Gaps close only when no column
// is falling, and SettleDone runs only when neither kind of movement is left.
bool CActionScreen::Settle() {
  bool moved = false;
  // DropColumn stands before the || on purpose: the other way round, the first column that moved
  // would keep the later ones from falling in this tick.
  for (int column = 0; column < kActionColumnCount; ++column) moved = DropColumn(column) || moved;
  if (moved) return true;
  // Both halves are called before the results are combined, so the two sides slide in the same
  // tick.
  const bool left = CloseGapsLeft();
  const bool right = CloseGapsRight();
  if (left || right) return true;
  SettleDone();
  rowsMoving_ = 0;
  // Other stones may now lie under the cursor, so the preview is made again for the cell it points
  // at.
  if (cursorShown_ != 0 && cursorColumn_ >= 0 && cursorRow_ >= 0) SelectCell(cursorColumn_, cursorRow_, true);
  return false;
}

// The first column of the half, from the middle outwards, whose bottom cell is empty
// or whose stone is still sliding in; every stone beyond it moves towards it by the
// shift speed, or less so that none passes the gap column's centre.
bool CActionScreen::CloseGaps(int side) {
  const int half = kActionColumnCount / 2;
  int gap = -1;
  for (int i = 0; i < half; ++i) {
    // Walks outwards from the middle: columns 4, 3, 2, 1, 0 for the left half and 5 to 9 for the
    // right.
    const int column = side < 0 ? half - 1 - i : half + i;
    CBoardPiece* piece = StoneAtCell(column, kActionRowCount - 1);
    std::int32_t x = 0;
    if (piece != nullptr) piece->GetCentre(&x, nullptr);
    // A stone that has not reached its column's centre counts as a gap too. Without this a slide
    // would stop as soon as the stone's centre entered the cell, leaving the column off its place.
    if (piece == nullptr || (side < 0 ? x < columnCentres_[column] : x > columnCentres_[column])) {
      gap = column;
      break;
    }
  }
  // A gap at the edge column has nothing beyond it.
  if (gap < 0 || gap == (side < 0 ? 0 : kActionColumnCount - 1)) return false;
  const std::int32_t target = columnCentres_[gap];
  const auto beyond = [side, target](std::int32_t x) { return side < 0 ? x < target : x > target; };
  // The step for this tick, in the pieces' fixed point. A missing or non-positive layout value
  // falls back to one whole unit, so that a gap still closes.
  std::int32_t d = app_ != nullptr ? app_->Layout().Fixed(kFixedColumnShift) : 0;
  if (d <= 0) d = kPieceFixedOne;
  bool any = false;
  for (int i = 0; i < stones_.Count(); ++i) {
    CBoardPiece* piece = stones_.At(i);
    if (!IsLive(piece)) continue;
    std::int32_t x = 0;
    piece->GetCentre(&x, nullptr);
    if (!beyond(x)) continue;
    const std::int32_t distance = side < 0 ? target - x : x - target;
    // The nearest stone limits the step for the whole group, which keeps the columns' spacing and
    // lets the slide end exactly on the centre. With a step of 6 and the nearest stone 10 away the
    // group moves 6, then 4.
    if (distance < d) d = distance;
    any = true;
  }
  if (!any || d <= 0) return false;
  for (int i = 0; i < stones_.Count(); ++i) {
    CBoardPiece* piece = stones_.At(i);
    if (!IsLive(piece)) continue;
    std::int32_t x = 0;
    std::int32_t y = 0;
    piece->GetCentre(&x, &y);
    if (beyond(x)) piece->SetCentre(side < 0 ? x + d : x - d, y);
  }
  return true;
}

// Measures down from the ceiling to the first row with a free stone; holes below it do not matter.
// A topmost stone in row 4 gives 12 - 4 = 8, an empty board 0.
int CActionScreen::StackHeight() {
  for (int row = 0; row < kActionRowCount; ++row) {
    for (int column = 0; column < kActionColumnCount; ++column) {
      if (IsFree(StoneAtCell(column, row))) return kActionRowCount - row;
    }
  }
  return 0;
}

// Checks the height once per kCeilingTicks rather than on each tick, so the sound repeats at
// intervals while the stack stays high.
void CActionScreen::CeilingWarning() {
  if (bonus_ != 0) return;
  if (ceilingCounter_ < kCeilingTicks) {
    ++ceilingCounter_;
    return;
  }
  // Stones still falling from the top would look like a full stack. The counter stays at its limit
  // meanwhile, so the check follows on the first tick after they rest.
  if (rowsMoving_ != 0) return;
  ceilingCounter_ = 0;
  if (kActionRowCount - StackHeight() <= kCeilingFreeRows) PlayGameSound(kSoundCeiling);
}

// ---------------------------------------------------------------- stones on cells

CBoardPiece* CActionScreen::StoneAtPoint(std::int32_t x, std::int32_t y) {
  // Looks for a live stone whose centre lies in a cell-sized box around the point. The box
  // includes its left and top edges but not the right and bottom ones, so a centre on the border
  // of two cells belongs to just one of them.
  const std::int32_t w = cellWidth_ << kPieceFixedShift;
  const std::int32_t h = cellHeight_ << kPieceFixedShift;
  const std::int32_t left = x - w / 2;
  const std::int32_t top = y - h / 2;
  for (int i = 0; i < stones_.Count(); ++i) {
    CBoardPiece* piece = stones_.At(i);
    if (!IsLive(piece)) continue;
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    piece->GetCentre(&cx, &cy);
    if (cx >= left && cx < left + w && cy >= top && cy < top + h) return piece;
  }
  return nullptr;
}

// Same search as StoneAtPoint, but by cell number and in whole pixels, with null for a cell
// outside the ten by twelve board. Callers such as SelectCell can therefore pass any column and
// row.
CBoardPiece* CActionScreen::StoneAtCell(int column, int row) {
  if (column < 0 || column >= kActionColumnCount || row < 0 || row >= kActionRowCount) return nullptr;
  const int left = (columnCentres_[column] >> kPieceFixedShift) - cellWidth_ / 2;
  const int top = (rowCentres_[row] >> kPieceFixedShift) - cellHeight_ / 2;
  for (int i = 0; i < stones_.Count(); ++i) {
    CBoardPiece* piece = stones_.At(i);
    if (!IsLive(piece)) continue;
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    piece->GetCentre(&cx, &cy);
    const int px = cx >> kPieceFixedShift;
    const int py = cy >> kPieceFixedShift;
    if (px >= left && px < left + cellWidth_ && py >= top && py < top + cellHeight_) return piece;
  }
  return nullptr;
}

// ---------------------------------------------------------------- play

bool CActionScreen::SelectCell(int column, int row, bool previewOnly) {
  // Serves both the preview and the commit. The stones to go are tagged by ApplyPowerUp; a preview
  // stops there and remembers its cell, while a commit resolves the tags and forgets the cell.
  CBoardPiece* piece = StoneAtCell(column, row);
  if (!IsFree(piece)) return false;
  const int code = StoneCode(piece);
  const int own = PowerUpKindForCode(code);
  // A power-up stone arms itself. For any other stone, a power-up armed earlier stays in force for
  // this one selection and is disarmed at the end.
  if (own != kPowerUpNone) armedPowerUp_ = static_cast<std::int8_t>(own);
  // The random columns of a Crunch or Squish preview stay those of the commit.
  const bool keepTags = (armedPowerUp_ == kPowerUpCrunch || armedPowerUp_ == kPowerUpSquish) &&
                        column == previewColumn_ && row == previewRow_;
  bool tagged = false;
  int count = 0;
  if (!keepTags) {
    ClearTags();
    tagged = ApplyPowerUp(code, column, row, &count);
  } else {
    tagged = true;
  }
  if (previewOnly) {
    previewColumn_ = column;
    previewRow_ = row;
  } else {
    // An armed power-up is resolved even if nothing was tagged, whereas an ordinary stone without
    // a group leaves the board as it is.
    if (tagged || armedPowerUp_ != kPowerUpNone) ResolveTaggedStones(count);
    previewColumn_ = -1;
    previewRow_ = -1;
  }
  armedPowerUp_ = kPowerUpNone;
  return true;
}

void CActionScreen::AddMatchReward(int x, int y, int removed, int cracked, bool powerUpUsed) {
  CGameScreen::AddMatchReward(x, y, removed, cracked, powerUpUsed);
  stonesMatched_ += removed;
  UpdateMatchedText();
  if (removed <= 0) return;
  // A group's points grow faster than its size: 3 stones give 3 * 4 * 10 / 2 = 60 and 6 give 210.
  // Stones removed by a power-up are worth a flat 5 each, so 6 of them give 30.
  const int points = powerUpUsed ? kPointsPerPowerUpStone * removed : removed * (removed + 1) * 10 / 2;
  // Run and level totals grow together; the level's part is kept apart because the bonus in
  // LevelComplete is a share of it.
  if (app_ != nullptr) app_->Run().score += points;
  levelPoints_ += points;
  UpdateScoreText();
}

// Dead pieces are skipped here and taken out after the loop, so that the removal does not shift
// the list while it is being walked.
void CActionScreen::TickStones() {
  for (int i = stones_.Count() - 1; i >= 0; --i) {
    CBoardPiece* piece = stones_.At(i);
    if (piece != nullptr && !piece->IsDead()) piece->Tick();
  }
  RemoveDeadPieces();
}

// Starts the vanishing of the remaining stones but removes none itself: TickStones does that
// during the end states. A stone already on its way out is left alone, so its effect does not
// start again.
void CActionScreen::ClearAllStones() {
  for (int i = 0; i < stones_.Count(); ++i) {
    CBoardPiece* piece = stones_.At(i);
    if (piece == nullptr || piece->IsDead() || piece->HasFlag(kPieceDisappearing)) continue;
    StartStoneDisappear(piece, -1);
  }
}

void CActionScreen::CheckBonusCleared() {
  // Tests the list itself, so the level ends only after the last vanishing stone has been removed.
  // That is why Tick calls this after TickStones.
  if (bonus_ != 0 && gameState_ == kGameStatePlay && stones_.Count() == 0) LevelComplete();
}

// Waits for kNoMovesIdleTicks calls without a reset, then looks at one column per call, which
// spreads the search over ten ticks. A column with a group ends the search; ten without one
// complete the board with noMoves_ set for the message.
bool CActionScreen::CheckNoMoves() {
  ++idleCounter_;
  if (idleCounter_ < kNoMovesIdleTicks) return false;
  if (scanColumn_ < 0 || scanColumn_ >= kActionColumnCount) scanColumn_ = 0;
  if (ColumnHasGroup(scanColumn_)) {
    ResetIdle();
    return false;
  }
  ++scanColumn_;
  if (scanColumn_ < kActionColumnCount) return false;
  noMoves_ = 1;
  LevelComplete();
  return true;
}

void CActionScreen::LevelComplete() {
  // Ending a level twice would advance the run twice, so a second call does nothing.
  if (app_ == nullptr || gameState_ == kGameStateWon) return;
  gameState_ = kGameStateWon;
  newWorld_ = 0;
  GameRun& run = app_->Run();
  const int oldWorld = ActionWorldOfLevel(run.level);
  // The run moves on before it is saved, so a restored run starts at the next level. Passing from
  // level 26 to 27 changes the world and earns a life; passing 130 ends the run, whose automatic
  // save is then deleted.
  ++run.level;
  if (run.level <= kActionLevelCount) {
    if (ActionWorldOfLevel(run.level) != oldWorld) {
      ++run.lives;
      newWorld_ = 1;
      UpdateLivesText();
    }
    app_->SaveRun();
  } else {
    app_->DeleteAutoSave(kRunModeAction);
    if (CGameOptions* options = app_->GameOptions()) options->InsertScore(run);
    app_->SaveOptions();
  }
  endPanelAlpha_ = 0;
  wonCounter_ = 0;
  endBanner_ = kBannerLevelComplete;
  fadeAlpha_ = 0;
  darkening_ = 0;

  // Measured before ClearAllStones starts the stones vanishing, as both the lines cleared and the
  // empty rows depend on it.
  const int height = StackHeight();
  linesCleared_ = rowsToSpawn_ - height + kInitialRows;
  std::int64_t ratio = 0;
  if (rowsToSpawn_ > 0) {
    // The share of rows cleared in 8.8, since 4096 / 16 = 256. With 20 rows, 19 cleared give 243,
    // which is not above kRatioBonusFrom, while 20 give 256 and earn the tenth. The division is
    // guarded because a level may have no rows.
    ratio = (static_cast<std::int64_t>(linesCleared_) * 4096) / (static_cast<std::int64_t>(rowsToSpawn_) * 16);
  } else if (bonus_ == 0) {
    std::fprintf(stderr, "quorl: Action level %d-%d has no rows to spawn; it earns no ratio bonus\n",
                 static_cast<int>(world_), static_cast<int>(stage_));
  }
  if (wonByGold_ != 0) ratio = kFixedOne;
  std::int64_t m = 0;
  if (bonus_ == 0 && ratio > kRatioBonusFrom) m += kTenthBonus;
  // One percent per empty row in 8.8, as 4096 / 1600 = 2.56. A height of 2 leaves 10 empty rows
  // and gives 25; with 1000 level points that is 1000 * 25 / 256 = 97, and 199 if the tenth of 26
  // is added.
  const std::int64_t e = (static_cast<std::int64_t>(kActionRowCount - height) * 4096) / 1600;
  if (bonus_ == 0) m += e;
  // A win by gold adds this tenth on any board, on top of the one its full ratio earns on a normal
  // level.
  if (wonByGold_ != 0) m += kTenthBonus;
  const std::int64_t points = levelPoints_;
  emptyRowsBonus_ = static_cast<std::int32_t>((points * e) / kFixedOne);
  const std::int32_t bonus = static_cast<std::int32_t>((points * m) / kFixedOne);
  run.score += bonus;
  levelPoints_ += bonus;
  UpdateScoreText();
  BuildSummaryText();
  ClearAllStones();
}

// The guard keeps one defeat from taking two lives.
void CActionScreen::LoseLife() {
  if (app_ == nullptr || gameState_ == kGameStateEnded) return;
  gameState_ = kGameStateEnded;
  GameRun& run = app_->Run();
  --run.lives;
  // The count holds spare lives: going from 1 to 0 lets the run continue, going from 0 to -1 ends
  // it. An ended run loses its automatic save and goes to the high scores, a continued one is
  // saved with the life already taken.
  if (run.lives < 0) {
    app_->DeleteAutoSave(kRunModeAction);
    CGameOptions* options = app_->GameOptions();
    newHighScore_ = 0;
    if (options != nullptr && options->InsertScore(run)) newHighScore_ = static_cast<std::uint8_t>(run.rank);
    app_->SaveOptions();
    endBanner_ = kBannerGameOver;
    PlayGameSound(kSoundGameOver);
  } else {
    app_->SaveRun();
    endBanner_ = kBannerLifeLost;
    PlayGameSound(kSoundLifeLost);
  }
  ClearAllStones();
  endCounter_ = 0;
  fadeAlpha_ = 0;
  endPanelAlpha_ = 0;
}

void CActionScreen::LeaveEndScreen() {
  // The panel has to stand for a while before it can be dismissed. The upper bound makes this a
  // single event: the command is sent once, and kEndCounterLeft then marks the screen as left.
  if (gameState_ == kGameStateEnded && endCounter_ >= kEndLeaveFrom && endCounter_ < kEndCounterLeft) {
    if (app_->Run().lives < 0) {
      SetPendingCommand(app_, kAppCmdHighScores, 1, 0);
    } else {
      SetPendingCommand(app_, kAppCmdActionRun, 2, 0);
    }
    endCounter_ = kEndCounterLeft;
  } else if (gameState_ == kGameStateWon && wonCounter_ >= kWonLeaveTicks) {
    // The level was already advanced in LevelComplete, so the test asks whether a next one exists.
    // The fade state also keeps a second click from sending the command again.
    gameState_ = kGameStateFadeOut;
    if (app_->Run().level <= kActionLevelCount) {
      SetPendingCommand(app_, kAppCmdActionRun, 1, 0);
    } else {
      SetPendingCommand(app_, kAppCmdWellDone, 0, 0);
    }
    fadeAlpha_ = 0;
  }
}

void CActionScreen::Tick() {
  // An open overlay that takes the tick stops the timer, the stones and the end counters with it.
  if (TickOverlays()) return;
  const std::int32_t drift = app_ != nullptr ? app_->Layout().Fixed(kFixedDrift) : 0;
  // Adds 4 per tick up to kMaxDarkening; Draw passes 255 less this value, so ten ticks turn 255
  // into 215.
  const auto darken = [this] {
    darkening_ = darkening_ + kDarkeningStep > kMaxDarkening ? kMaxDarkening : darkening_ + kDarkeningStep;
  };
  switch (gameState_) {
    case kGameStateFadeIn:
    case kGameStateFadeOut:
      CGameScreen::Tick();
      return;
    case kGameStateEnded:
      if (endCounter_ >= kEndCounterLeft) {
        // The player has left: the base's fade-out to the pending command.
        CGameScreen::Tick();
        return;
      }
      TickStones();
      TickEffects();
      FadeEndPanel();
      endPanelDrift_ -= drift;
      // Stops at kEndCounterHeld, so that waiting alone never reaches kEndCounterLeft; only
      // LeaveEndScreen sets that.
      if (endCounter_ < kEndCounterHeld) ++endCounter_;
      darken();
      return;
    case kGameStateWon:
      darken();
      TickStones();
      FadeEndPanel();
      endPanelDrift_ -= drift;
      ++wonCounter_;
      TickEffects();
      return;
    default:
      break;
  }
  // Play: once a step decides the level, the rest of the tick does not run, so a
  // level cannot be completed (and saved) twice or lose a life it has already won.
  TickTimer();
  if (LevelDecided()) return;
  bool settling = false;
  if (settlePending_ != 0) settling = Settle();
  // Rows come in only when Settle reports no movement, since the cell searches in PushRow and
  // AddTopRow expect stones at rest.
  if (!settling) ApplyPendingRows();
  if (LevelDecided()) return;
  CeilingWarning();
  TickStones();
  if (LevelDecided()) return;
  CheckBonusCleared();
  if (LevelDecided()) return;
  TickEffects();
  AnimateIdleStones();
  // Normal levels need no such search, because new rows keep coming.
  if (bonus_ != 0) CheckNoMoves();
}

// ---------------------------------------------------------------- input

bool CActionScreen::OnPointer(int x, int y, int type) {
  if (PointerToOverlays(x, y, type)) return true;
  // The buttons are asked before the board, so a click on one of them does not also select a
  // stone. In the end states they are passed over and a release anywhere tries to leave.
  if (gameState_ == kGameStatePlay || gameState_ == kGameStateMixer) {
    if (menuButton_ != nullptr && menuButton_->HitTest(x, y)) {
      menuButton_->OnPointer(x, y, type);
      return true;
    }
    if (pushButton_ != nullptr && pushButton_->HitTest(x, y)) {
      pushButton_->OnPointer(x, y, type);
      return true;
    }
  }
  if (gameState_ == kGameStatePlay) {
    // The board gets coordinates relative to its own corner and only the size of the ten playing
    // columns.
    PointAtBoard(x - boardX_, y - boardY_, type, actionBoardWidth_, actionBoardHeight_);
    return true;
  }
  if ((gameState_ == kGameStateWon || gameState_ == kGameStateEnded) && type == kPointerUp) LeaveEndScreen();
  return true;
}

bool CActionScreen::OnCommand(CWidget* sender, int command, int p1, int p2) {
  if (command == kCmdButtonClicked && p1 == kPushButtonId) {
    PushNow();
    return true;
  }
  return CGameScreen::OnCommand(sender, command, p1, p2);
}

// ---------------------------------------------------------------- drawing

void CActionScreen::Draw() {
  CSurface* target = app_ != nullptr ? app_->backBuffer_ : nullptr;
  if (target == nullptr) return;
  // Copying the composed picture also wipes out the last frame, so the moving parts are drawn
  // afresh on top. Without it the buffer is cleared to black for the same reason.
  if (composedBackground_ != nullptr) {
    CopyPixelsOriented(app_, composedBackground_, target, 0, 0, 0, 0);
  } else {
    target->Clear(0, 0, 0);
  }
  DrawScoreText();
  if (bonus_ == 0) DrawCounterTexts();
  if (timerBar_ != nullptr) timerBar_->Draw();
  DrawStones();
  DrawCursor();
  DrawActiveEffects();
  // Darkens what has been drawn so far; the buttons and the menu page follow and keep their full
  // brightness.
  if (menuPage_ != nullptr) DarkenScreen(app_, kMenuDarkening);
  if (menuButton_ != nullptr) menuButton_->Draw();
  if (pushButton_ != nullptr) pushButton_->Draw();
  if (menuPage_ != nullptr) menuPage_->Draw();
  if (popup_ != nullptr) popup_->Draw();
  if (gameState_ == kGameStateWon || gameState_ == kGameStateEnded) {
    if (fadeAlpha_ < 1) DarkenScreen(app_, 255 - darkening_);
    DrawEndBanner();
    if (gameState_ == kGameStateWon && endPanelAlpha_ > 0) DrawLevelSummary();
  }
  if (fadeAlpha_ >= 1 && fadeAlpha_ <= 255) WhitenScreen(app_, fadeAlpha_);
}

void CActionScreen::DrawCounterTexts() {
  CFont* small = app_->SmallFont();
  if (small == nullptr) return;
  CSurface* target = app_->backBuffer_;
  small->DrawString(target, matchedX_, matchedY_, matchedText_.Text(), 255, 255, 255, app_->UiTextStyle(), 255);
  small->DrawString(target, linesLeftX_, linesLeftY_, linesLeftText_.Text(), 255, 255, 255, app_->UiTextStyle(),
                    255);
}

void CActionScreen::DrawEndBanner() {
  if (endPanelAlpha_ <= 0) return;
  CSurface* target = app_->backBuffer_;
  const int width = target->Width();
  CSurface* banner = ImageFrame(kSetBigTexts, endBanner_);
  const int w = banner != nullptr ? banner->Width() : 0;
  const int h = banner != nullptr ? banner->Height() : 0;
  const int alpha = endPanelAlpha_ >> 8;
  const int top = app_->Layout().Int(kIntBannerY);
  // A faint second copy that drifts away from the banner. At full alpha its offset is 255 / 4 -
  // 255 = -192, about a quarter of the opacity of the main copy, which is drawn over it with
  // offset 0.
  DrawWhole(banner, target, (width - w) / 2, top + (endPanelDrift_ >> 8), alpha / 4 - 255);
  DrawWhole(banner, target, (width - w) / 2, top, alpha - 255);
  if (newHighScore_ != 0 && endBanner_ == kBannerGameOver) {
    if (CFont* big = app_->BigFont()) {
      const char* text = "New High Score!";
      big->DrawString(target, (width - big->TextWidth(text)) / 2, top + h, text, 255, 255, 0, kTextBlackHalo, 255);
    }
  }
  // The prompts wait until the panel has finished fading in.
  if (endPanelAlpha_ >= kPanelFull) DrawNoMovesText();
}

void CActionScreen::DrawLevelSummary() {
  CFont* small = app_->SmallFont();
  if (small == nullptr) return;
  CSurface* target = app_->backBuffer_;
  const int centre = target->Width() / 2;
  const int alpha = endPanelAlpha_ >> 8;
  int y = app_->Layout().Int(kIntSummaryY);
  // The line advance stands in the loop header so that a blank line, skipped by continue, still
  // leaves its space.
  for (int i = 0; i < kSummaryLines; ++i, y += small->LineHeight()) {
    if (summaryLabels_[i].Length() == 0) continue;
    small->DrawString(target, summaryLabelX_[i], y, summaryLabels_[i].Text(), 255, 255, 255, app_->UiTextStyle(),
                      alpha);
    small->DrawString(target, centre, y, summaryValues_[i].Text(), 255, 255, 255, app_->UiTextStyle(), alpha);
  }
}

void CActionScreen::DrawNoMovesText() {
  // One of the two counters must have passed the limit: endCounter_ runs after a lost life and
  // wonCounter_ after a win.
  if (endCounter_ <= kEndPromptTicks && wonCounter_ <= kEndPromptTicks) return;
  CFont* big = app_->BigFont();
  if (big == nullptr) return;
  CSurface* target = app_->backBuffer_;
  const int width = target->Width();
  const LayoutMetrics& layout = app_->Layout();
  if (CLanguageManager* language = app_->Language()) {
    const CString text = language->GetString(kContinueString);
    big->DrawString(target, (width - big->TextWidth(text.Text())) / 2,
                    target->Height() - big->LineHeight() - layout.Int(kIntContinueBottom), text.Text(), 255, 255, 255,
                    kTextBlackHalo, 255);
  }
  if (bonus_ != 0 && noMoves_ != 0) {
    const char* text = "No moves left!";
    big->DrawString(target, (width - big->TextWidth(text)) / 2, layout.Int(kIntEndMessageY), text, 255, 255, 255,
                    kTextBlackHalo, 255);
  } else if (newWorld_ != 0 && gameState_ == kGameStateWon) {
    if (CLanguageManager* language = app_->Language()) {
      const CString text = language->GetString(kExtraLifeString);
      big->DrawString(target, (width - big->TextWidth(text.Text())) / 2, layout.Int(kIntEndMessageY), text.Text(),
                      255, 255, 255, kTextBlackHalo, 255);
    }
  }
}

// ---------------------------------------------------------------- saving

bool CActionScreen::SaveState(CStream* stream) {
  // The base's part comes first in the stream and LoadState reads in the same order, so the two
  // have to change together.
  if (stream == nullptr || !CGameScreen::SaveState(stream)) return false;
  return SaveActionFields(stream, gameState_);
}

bool CActionScreen::LoadState(CStream* stream) {
  if (stream == nullptr || !CGameScreen::LoadState(stream)) return false;
  return LoadActionFields(stream, gameState_);
}

bool CActionScreen::SaveActionFields(CStream* stream, int savedGameState) const {
  if (stream == nullptr) return false;
  // During the opening fade nothing is written, as the fields still have the values Init gave
  // them. LoadActionFields makes the same test on the loaded state; if the two differed, the reads
  // would go out of step.
  if (savedGameState == kGameStateFadeIn) return true;
  // One byte and seven int32 values, 29 bytes in all. Their order is that of v[0] to v[6] in
  // LoadActionFields.
  return stream->WriteInt8(static_cast<std::int8_t>(alternation_)) == 1 && WriteAll(stream, stonesMatched_) &&
         WriteAll(stream, linesLeft_) && WriteAll(stream, topRowPending_ != 0 ? 1 : 0) &&
         WriteAll(stream, pushPending_ != 0 ? 1 : 0) && WriteAll(stream, levelPoints_) &&
         WriteAll(stream, ceilingCounter_) && WriteAll(stream, rowsMoving_ != 0 ? 1 : 0);
}

bool CActionScreen::LoadActionFields(CStream* stream, int savedGameState) {
  if (stream == nullptr) return false;
  if (savedGameState != kGameStateFadeIn) {
    std::int8_t alternation = 0;
    std::int32_t v[7] = {};
    if (stream->ReadInt8(&alternation) != 1) return false;
    for (std::int32_t& value : v) {
      if (!ReadAll(stream, &value)) return false;
    }
    // Counts no level of ours can reach are a damaged save, not a board to play.
    const bool valid = v[0] >= 0 && v[1] >= 0 && v[2] >= 0 && v[3] >= 0 && v[5] >= 0 &&
                       v[5] <= kCeilingTicks && v[6] >= 0;
    if (!valid) return false;
    // The fields are set only after all values have been read and checked, so a refused block
    // leaves them unchanged.
    alternation_ = static_cast<std::uint8_t>(alternation);
    stonesMatched_ = v[0];
    linesLeft_ = v[1];
    topRowPending_ = v[2] > 0 ? 1 : 0;
    pushPending_ = v[3] > 0 ? 1 : 0;
    levelPoints_ = v[4];
    ceilingCounter_ = v[5];
    rowsMoving_ = v[6] > 0 ? 1 : 0;
  }
  // The counter texts are not saved; they are formatted again from the loaded numbers.
  SetCounterTexts();
  return true;
}

// While the board can still be played, its full state is stored. Once the level is decided, only
// the run is, and the next start begins a level afresh.
bool CActionScreen::AutoSave() {
  if (app_ == nullptr) return false;
  const GameRun& run = app_->Run();
  if (gameState_ == kGameStatePlay || gameState_ == kGameStateMixer || gameState_ == kGameStateFadeIn) {
    const int key = app_->AutoSaveKey(kRunModeAction);
    if (key == 0) return false;
    CMemoryStream* stream = app_->CreateMemoryStream();
    if (stream == nullptr) return false;
    // The resume header goes before the state, as RestoreAutoSave reads them. The stream stays
    // this function's own and is deleted whether or not the entry was stored.
    bool saved = stream->Allocate(kAutoSaveSize) && CGameApp::WriteResumeHeader(stream, run, kResumeBoard) &&
                 SaveState(stream);
    if (saved) saved = app_->PutSaveEntry(key, stream, CString(kActionAutoSaveName));
    delete stream;
    if (saved) return true;
    // Without the board's state the run itself is kept: the level starts afresh.
    return app_->AutoSave(kResumeActionLevel);
  }
  if (run.lives >= 0 && run.level <= kActionLevelCount) return app_->AutoSave(kResumeActionLevel);
  // The run is over, by lives or by the last level, and its save was deleted at that point. Having
  // nothing to keep counts as success.
  return true;
}

bool CActionScreen::RestoreAutoSave() {
  if (app_ == nullptr) return false;
  const int key = app_->AutoSaveKey(kRunModeAction);
  if (key == 0) return false;
  CMemoryStream* stream = app_->GetSaveEntry(key);
  if (stream == nullptr) return false;
  int type = 0;
  GameRun run;
  // The && chain reads the stream in order and stops at the first failure. A save that holds just
  // the run has another type, so it is refused here before LoadState could take its bytes for a
  // board.
  const bool restored = CGameApp::ReadResumeHeader(stream, &type, &run) && type == kResumeBoard && LoadState(stream);
  delete stream;
  return restored;
}

// ---------------------------------------------------------------- the screen table

CWidget* CreateActionBoardScreen(CGameApp& app, const ScreenArgs&) { return new (std::nothrow) CActionScreen(&app); }

// Enters the Action board in the screen table. The two save hooks receive a plain widget, and the
// dynamic_cast makes them answer false for a screen of another class.
void InstallActionBoardScreen(ScreenHooks& hooks) {
  ScreenClass& entry = hooks.classes[kSlotActionBoard];
  entry.create = CreateActionBoardScreen;
  entry.setUp = nullptr;
  entry.autoSave = [](CGameApp&, CWidget& screen) {
    auto* board = dynamic_cast<CActionScreen*>(&screen);
    return board != nullptr && board->AutoSave();
  };
  entry.restoreAutoSave = [](CGameApp&, CWidget& screen) {
    auto* board = dynamic_cast<CActionScreen*>(&screen);
    return board != nullptr && board->RestoreAutoSave();
  };
}
