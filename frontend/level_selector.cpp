/*
 * Runs the level selector, where two pointers turn on rings of 25 stage slots and 5 world slots.
 * In choose mode the player picks an open level; otherwise the screen shows the run's level and
 * goes on at a key or touch. Init turns the run's level into a world and stage, loads the images,
 * places the slots and aims the pointers, which Tick then turns. Keys, buttons and touches end in
 * SelectWorld and SelectStage, or in Leave, which stores a command that Tick sends once the
 * fade-out is complete. The profile's best level decides how much is open, drawn and selectable.
 */
#include "frontend/level_selector.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/graphics/font.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "engine/sound/sound_manager.h"
#include "engine/ui/controls.h"
#include "game/app/fade_helpers.h"
#include "game/app/game_app.h"
#include "game/app/game_options.h"
#include "game/app/layout_metrics.h"
#include "game/play/board_piece.h"
#include "game/play/resource_group.h"
#include "game/play/rotator.h"

namespace {

constexpr const char* kWorldNames[CLevelSelectScreen::kWorlds] = {"Wood", "Fire", "Water", "Metal", "Aether"};

constexpr char kTopBackground[] = "selector\\_pak_selector_bg_top";
constexpr char kBottomBackground[] = "selector\\_pak_selector_bg_bottom";
constexpr char kStagePointer[] = "selector\\_pak_selector_pointer";
constexpr char kWorldPointer[] = "selector\\_pak_stage_pointer";
constexpr char kTopPanel[] = "selector\\_pak_top_panel";

// One image strip and the shared set it fills. A strip marked chooseOnly is skipped when the
// screen merely shows the next level, so its set holds no reference from this screen.
struct StripFile {
  int set;
  const char* file;
  int frames;
  int columns;
  bool chooseOnly;
};
// The ten-frame strips hold a plain and a highlighted frame for each of the five worlds, which is
// why the drawing code picks frames by twice the world number.
constexpr StripFile kStrips[] = {
    {CLevelSelectScreen::kStageBigSet, "selector\\_pak_selector_btn_big", 10, 2, false},
    {CLevelSelectScreen::kStageSmallSet, "selector\\_pak_selector_btn_small", 10, 2, false},
    {CLevelSelectScreen::kWorldButtonSet, "selector\\_pak_selector_btn_stage", 10, 2, false},
    {CLevelSelectScreen::kLevelLeftSet, "selector\\_pak_button_level_left", 3, 1, false},
    {CLevelSelectScreen::kLevelRightSet, "selector\\_pak_button_level_right", 3, 1, false},
    {CLevelSelectScreen::kStartSet, "selector\\_pak_start_button", 3, 1, true},
    {CLevelSelectScreen::kMenuSet, "selector\\_pak_btn_selector_menu", 3, 1, false},
};

// Layout integers of the selector.
constexpr int kLabelX = 135;
constexpr int kLabelY = 136;
constexpr int kRingX = 189;
constexpr int kPivotY = 190;
constexpr int kRingY = 191;
constexpr int kStagePivotBelow = 192;
constexpr int kStageRadius = 193;
constexpr int kStageHitHalf = 194;
constexpr int kWorldRadius = 195;
constexpr int kWorldHitHalf = 196;
constexpr int kWorldPivotBelow = 197;

// 14.4 degrees with 16 fraction bits: a full turn in 8.8 over 25 slots, scaled by 16.
constexpr std::int64_t kSlotStep = (92160LL * 256 * 16) / 400;
constexpr int kSpeedScale = 16;
constexpr int kSpeedDivisor = 528;  // 33 ticks with the 16 above
constexpr int kStagesPerPatternStage = 5;
// The best levels at which worlds 2 to 5 open, each the first level of its world with 25 stages to
// a world.
constexpr int kBestLevelWorldBreaks[4] = {26, 51, 76, 101};
constexpr int kSmallMenuX = 152;
constexpr int kSmallMenuY = 207;
constexpr char kSmallMenuText[] = "Menu";
constexpr char kBlankCaption[] = " ";

CString InFolder(const CString& folder, const char* file) {
  CString out;
  CString::Concat(out, folder, CString(file));
  return out;
}

// Yields null for an index outside the set and for a frame that has been cleared, so callers must
// test the result before drawing. The test for a negative index has to come before the unsigned
// cast.
CSurface* FrameOf(const SharedImageSet* set, int index) {
  if (set == nullptr || set->frames == nullptr || index < 0 || static_cast<std::uint32_t>(index) >= set->frameCount) {
    return nullptr;
  }
  return set->frames[index];
}

int ClampInt(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

const char* WorldName(int world) {
  return world >= 1 && world <= CLevelSelectScreen::kWorlds ? kWorldNames[world - 1] : "";
}

// The sound id is an index into the application's table, which gives the handle to play. A missing
// manager or table, an id out of range or a negative handle simply plays nothing.
void PlayTableSound(CGameApp& app, int soundId) {
  if (app.soundManager_ == nullptr) return;
  const SoundTable& table = app.soundTable_;
  if (table.handles == nullptr || soundId < 0 || soundId >= table.count) return;
  const int handle = table.handles[soundId];
  if (handle >= 0) app.soundManager_->PlaySound(handle);
}

CLevelSelectScreen::CLevelSelectScreen(CGameApp& app, int choose)
    : CWidget(&app, &app), app_(app), choose_(choose != 0 ? 1 : 0) {}

CLevelSelectScreen::~CLevelSelectScreen() {
  DeleteSurface(top_);
  DeleteSurface(bottom_);
  DeleteSurface(topPanel_);
  DeleteSurface(stagePointer_);
  DeleteSurface(worldPointer_);
  // The buttons were made with the frames of the shared sets, so they are deleted before the
  // references on those sets are given back.
  DeleteChildWidget(start_);
  DeleteChildWidget(menu_);
  DeleteChildWidget(previous_);
  DeleteChildWidget(next_);
  // Only the sets this screen took a reference on are given back: the start button's
  // set is never loaded outside choose mode.
  for (const StripFile& strip : kStrips) {
    if (!held_[strip.set]) continue;
    if (SharedImageSet* set = Set(strip.set)) ReleaseSharedImageSet(*set);
    held_[strip.set] = false;
  }
}

SharedImageSet* CLevelSelectScreen::Set(int index) const { return app_.SharedImages(index); }

// ---------------------------------------------------------------- open stages

int CLevelSelectScreen::BestLevel() {
  CGameOptions* options = app_.GameOptions();
  const CProfile* profile = options != nullptr ? options->CurrentProfile() : nullptr;
  return profile != nullptr ? profile->bestQuestLevel_ : 0;
}

int CLevelSelectScreen::WorldsOpen() {
  const int best = BestLevel();
  int worlds = 1;
  // Counts the breaks that the best level has reached: 25 gives 1 world, 26 gives 2, and 101 or
  // more gives all 5.
  for (int limit : kBestLevelWorldBreaks) {
    if (best < limit) return worlds;
    ++worlds;
  }
  return worlds;
}

int CLevelSelectScreen::StagesOpen() {
  // Worlds before the last open one are complete, so the partial count below matters only for the
  // last.
  if (world_ < WorldsOpen()) return kStages;
  const int best = BestLevel();
  if (best < kStages + 1) return best;
  // Brings the best level down to a stage number from 1 to 25. For 60 the quotient is (60 - 26) /
  // 25 = 1, so 60 - 25 - 25 = 10 stages are open; 50 gives 25 and 51 gives 1.
  return best - kStages - kStages * ((best - kStages - 1) / kStages);
}

void CLevelSelectScreen::RaiseBestLevel(int level) {
  CGameOptions* options = app_.GameOptions();
  CProfile* profile = options != nullptr ? options->CurrentProfile() : nullptr;
  if (profile == nullptr) return;
  // The best level only rises here, and it is clamped before the cast because the profile keeps it
  // in eight bits.
  if (level > profile->bestQuestLevel_) profile->bestQuestLevel_ = static_cast<std::uint8_t>(ClampInt(level, 0, kLastLevel));
  if (app_.IsProgressCodeName()) profile->bestQuestLevel_ = kLastLevel;
}

void CLevelSelectScreen::SetLevel(int level) {
  // A level beyond the last stage (from a saved run) would point past the rings.
  level = ClampInt(level, 0, kLastLevel);
  // Levels count from 1, so 1 is taken off before dividing: level 52 gives 51 / 25 + 1 = world 3
  // and 51 % 25 + 1 = stage 2. Level 0 would give stage 0, which has no slot; Init therefore
  // passes at least 1.
  world_ = (level - 1) / kStages + 1;
  stage_ = (level - 1) % kStages + 1;
  RaiseBestLevel(level);
}

// ---------------------------------------------------------------- rings

std::int32_t CLevelSelectScreen::StageSlotAngle(int stage) {
  stage = ClampInt(stage, 1, kStages);
  // The multiplication comes before the division so that the fraction is not lost at every slot.
  // Slot 25 gets 943718 * 24 / 256 = 88473, or 345.6 degrees in 8.8, where 24 rounded steps of
  // 3686 would give 88464.
  return static_cast<std::int32_t>(kSlotStep * (stage - 1) / 256);
}

std::int32_t CLevelSelectScreen::WorldSlotAngle(int world) {
  // Each world sits at the first of its five stage slots: worlds 1 to 5 use slots 1, 6, 11, 16 and
  // 21, which are 72 degrees apart.
  return StageSlotAngle(kStagesPerPatternStage * ClampInt(world, 1, kWorlds) - 4);
}

void CLevelSelectScreen::ComputeRingAngles() {
  for (int k = 1; k <= kStages; ++k) stageSlots_[k - 1] = StageSlotAngle(k);
  for (int w = 1; w <= kWorlds; ++w) worldSlots_[w - 1] = WorldSlotAngle(w);
  const int world = ClampInt(world_, 1, kWorlds);
  const int stage = ClampInt(stage_, 1, kStages);
  // In choose mode the pointer starts on the current stage. Otherwise it starts one stage back, so
  // that the selection made afterwards in Init turns it to the new one. For world 2, stage 1 that
  // means slot 25 and the world pointer on world 1; world 1, stage 1 has nothing before it and
  // starts in place.
  if (choose_ != 0) {
    stageAngle_ = stageSlots_[stage - 1];
  } else if (stage > 1) {
    stageAngle_ = stageSlots_[stage - 2];
  } else {
    stageAngle_ = world > 1 ? stageSlots_[kStages - 1] : stageSlots_[0];
  }
  const bool fromPreviousWorld = choose_ == 0 && stage_ == 1 && world > 1;
  worldAngle_ = worldSlots_[(fromPreviousWorld ? world - 1 : world) - 1];
  // Targets equal to the angles keep both pointers still until a selection gives them somewhere to
  // go.
  stageTarget_ = stageAngle_;
  worldTarget_ = worldAngle_;
}

void CLevelSelectScreen::RotatePoint(int radius, std::int32_t angle, int* x, int* y) const {
  const LayoutMetrics& layout = app_.Layout();
  const int cx = layout.Int(kRingX);
  const int cy = layout.Int(kRingY);
  // Sine and cosine are 8.8 values, hence the shift by 8 below. These defaults stand for angle 0
  // and put the point straight below the ring's centre, at the radius.
  std::int32_t s = 0;
  std::int32_t c = 256;
  if (const CRotator* rotator = app_.Rotator()) {
    const int index = rotator->AngleToIndex(angle);
    if (rotator->SineTable() != nullptr && rotator->CosineTable() != nullptr) {
      s = rotator->SineTable()[index];
      c = rotator->CosineTable()[index];
    }
  }
  *x = cx + ((-radius * s) >> 8);
  *y = cy + ((radius * c) >> 8);
}

void CLevelSelectScreen::ComputeRingPositions() {
  const LayoutMetrics& layout = app_.Layout();
  for (int k = 0; k < kStages; ++k) {
    RotatePoint(layout.Int(kStageRadius), stageSlots_[k], &stageCentres_[k][0], &stageCentres_[k][1]);
  }
  for (int w = 0; w < kWorlds; ++w) {
    RotatePoint(layout.Int(kWorldRadius), worldSlots_[w], &worldCentres_[w][0], &worldCentres_[w][1]);
  }
}

// Sets the target, the speed and the label, but does not check that the stage is open; callers
// taking player input do that. A number outside the ring changes nothing.
void CLevelSelectScreen::SelectStage(int stage) {
  if (stage < 1 || stage > kStages) return;
  stageTarget_ = stageSlots_[stage - 1];
  // A thirty-third of the way per tick. From slot 1 to slot 2 the speed is 3686 * 16 / 528 = 111;
  // after 33 ticks 23 units remain, and TurnPointer closes them on the next. The difference is not
  // wrapped at a full turn, so going from slot 25 to slot 1 runs back round the ring.
  stageSpeed_ = (stageTarget_ - stageAngle_) * kSpeedScale / kSpeedDivisor;
  stage_ = stage;
  UpdateLabel();
}

void CLevelSelectScreen::SelectWorld(int world) {
  if (world < 1 || world > kWorlds) return;
  worldTarget_ = worldSlots_[world - 1];
  worldSpeed_ = (worldTarget_ - worldAngle_) * kSpeedScale / kSpeedDivisor;
  world_ = world;
  // A new world starts at its first stage, so a caller that wants another stage has to call
  // SelectStage after this, not before.
  SelectStage(1);
}

void CLevelSelectScreen::UpdateLabel() {
  CString numbers;
  numbers.Format(" %d-%d", world_, stage_);
  CString::Concat(label_, CString(WorldName(world_)), numbers);
  const LayoutMetrics& layout = app_.Layout();
  const CFont* font = app_.BigFont();
  // The label is measured with the font that Draw uses, or it would not be centred on its layout
  // point. World 2, stage 7 reads "Fire 2-7".
  const int width = font != nullptr ? font->TextWidth(label_.Text()) : 0;
  const int height = font != nullptr ? font->LineHeight() : 0;
  labelX_ = layout.Int(kLabelX) - (width >> 1);
  labelY_ = layout.Int(kLabelY) - (height >> 1);
}

int CLevelSelectScreen::StageAt(int x, int y) const {
  const int c = app_.Layout().Int(kStageHitHalf);
  for (int k = 0; k < kStages; ++k) {
    const int cx = stageCentres_[k][0];
    const int cy = stageCentres_[k][1];
    // The square includes its left and top edges but not the right and bottom ones: a half size of
    // 12 around 100 takes 88 to 111. If squares overlap, the lowest stage wins. Closed stages are
    // reported as well, so the caller compares the result with StagesOpen.
    if (x >= cx - c && x < cx + c && y >= cy - c && y < cy + c) return k + 1;
  }
  return 0;
}

int CLevelSelectScreen::WorldAt(int x, int y) const {
  const int c = app_.Layout().Int(kWorldHitHalf);
  for (int w = 0; w < kWorlds; ++w) {
    const int cx = worldCentres_[w][0];
    const int cy = worldCentres_[w][1];
    if (x >= cx - c && x < cx + c && y >= cy - c && y < cy + c) return w + 1;
  }
  return 0;
}

// ---------------------------------------------------------------- set-up

bool CLevelSelectScreen::Init() {
  // A saved run's level is brought into the stages before it names a slot.
  SetLevel(ClampInt(app_.Run().level, 1, kLastLevel));
  // The order matters, because CreateButtons reads the frames of the sets that LoadStrips has
  // filled. After a failure the destructor still frees whatever was loaded.
  if (app_.Rotator() == nullptr || !LoadPictures() || !LoadStrips() || !CreateButtons()) return false;
  SetFocus(nullptr);
  ComputeRingAngles();
  ComputeRingPositions();
  // SelectWorld resets the stage to 1, so the run's stage is kept here and selected again
  // afterwards.
  const int stage = stage_;
  SelectWorld(world_);
  if (stage != 1) SelectStage(stage);
  fadeIn_ = kFadeLevelMax;
  if (choose_ == 0) PlayTableSound(app_, kSoundLevelLevel);
  return true;
}

bool CLevelSelectScreen::LoadPictures() {
  CString folder;
  app_.GetGraphicsFolder(folder);
  struct Picture {
    CSurface** surface;
    const char* file;
  };
  const Picture pictures[] = {
      {&top_, kTopBackground},
      {&bottom_, kBottomBackground},
      {&stagePointer_, kStagePointer},
      {&worldPointer_, kWorldPointer},
      {&topPanel_, kTopPanel},
  };
  for (const Picture& picture : pictures) {
    // The top panel is drawn only in choose mode, so outside it the pointer stays null and a
    // missing file cannot make Init fail.
    if (picture.surface == &topPanel_ && choose_ == 0) continue;
    *picture.surface = LoadImageFile(&app_, InFolder(folder, picture.file).Text(), nullptr);
    if (*picture.surface == nullptr) {
      std::fprintf(stderr, "quorl: level selector: cannot load %s%s\n", folder.Text(), picture.file);
      return false;
    }
  }
  return true;
}

bool CLevelSelectScreen::LoadStrips() {
  for (const StripFile& strip : kStrips) {
    if (strip.chooseOnly && choose_ == 0) continue;
    SharedImageSet* set = Set(strip.set);
    if (set == nullptr || !LoadFrameStrip(*set, strip.frames, strip.columns, strip.file, strip.file, true, &app_)) {
      std::fprintf(stderr, "quorl: level selector: cannot load %s\n", strip.file);
      return false;
    }
    // Marked only after a successful load, so that the destructor does not release a set whose
    // load failed or was never tried.
    held_[strip.set] = true;
  }
  return true;
}

bool CLevelSelectScreen::CreateButtons() {
  CFont* font = app_.BigFont();
  // Outside choose mode these three buttons stay null, and the code that places and hit-tests them
  // skips null ones. The menu button exists in both modes.
  if (choose_ != 0) {
    start_ = CreateButton(this, kStartId, kBlankCaption, Set(kStartSet)->frames, font, 0, 0, 0, 0, 0);
    previous_ = CreateButton(this, kPreviousLevelId, kBlankCaption, Set(kLevelLeftSet)->frames, font, 0, 0, 0, 0, 0);
    next_ = CreateButton(this, kNextLevelId, kBlankCaption, Set(kLevelRightSet)->frames, font, 0, 0, 0, 0, 0);
    if (start_ == nullptr || previous_ == nullptr || next_ == nullptr) return false;
  }
  menu_ = CreateButton(this, kMenuId, kBlankCaption, Set(kMenuSet)->frames, font, 0, 0, 0, 0, kSoftKeyRight);
  return menu_ != nullptr;
}

// The rectangle passed in is ignored: the screen covers the whole back buffer and places its
// buttons from that size.
void CLevelSelectScreen::SetRect(int, int, int, int) {
  CSurface* back = app_.backBuffer_;
  const int w = back != nullptr ? back->Width() : 0;
  const int h = back != nullptr ? back->Height() : 0;
  CWidget::SetRect(0, 0, w, h);
  const int labelY = app_.Layout().Int(kLabelY);
  // The narrow panels keep the arrows off the label: one button's width from the edges.
  const bool small = app_.GetDisplayKind() == kDisplayKindSmall || app_.GetDisplayKind() == kDisplayKindSquare;
  if (start_ != nullptr) {
    const WidgetSize size = start_->GetSize();
    start_->SetRect((w - size.width) / 2, 0, size.width, size.height);
  }
  if (menu_ != nullptr) {
    const WidgetSize size = menu_->GetSize();
    menu_->SetRect(w - size.width, h - size.height, size.width, size.height);
    // The bottom picture shows the menu button; only its pressed look is drawn over it.
    // The frames are cleared as they go, so a second placing deletes nothing twice.
    if (SharedImageSet* set = Set(kMenuSet); set != nullptr && set->frames != nullptr) {
      for (std::uint32_t i = 0; i < 2 && i < set->frameCount; ++i) {
        if (set->frames[i] == nullptr) continue;
        set->frames[i]->FreeAll();
        delete set->frames[i];
        set->frames[i] = nullptr;
      }
    }
  }
  if (previous_ != nullptr) {
    const WidgetSize size = previous_->GetSize();
    previous_->SetRect(small ? size.width : 2 * size.width, labelY - size.height / 2, size.width, size.height);
  }
  if (next_ != nullptr) {
    const WidgetSize size = next_->GetSize();
    // Mirrors the left arrow. With a width of 320 and buttons 30 wide, the left one starts at 60
    // and the right one at 230, so it ends 60 from the edge.
    next_->SetRect(small ? w - 2 * size.width : w - 3 * size.width, labelY - size.height / 2, size.width, size.height);
  }
}

// ---------------------------------------------------------------- ticks

void CLevelSelectScreen::TurnPointer(std::int32_t& angle, std::int32_t target, std::int32_t speed) {
  if (angle == target) return;
  // A speed that rounds to nothing would never arrive.
  if (speed == 0 || std::abs(speed) >= std::abs(target - angle)) {
    angle = target;
  } else {
    angle += speed;
  }
}

void CLevelSelectScreen::Tick() {
  if (fadeIn_ > 0) {
    fadeIn_ -= kFadeStep;
    if (fadeIn_ < 0) fadeIn_ = 0;
    // The pointers wait for the fade-in to finish, so their turn is not hidden behind the white.
    return;
  }
  if (fadeOut_ >= 1 && fadeOut_ <= kFadeLevelMax - 1) {
    fadeOut_ += kFadeStep;
    if (fadeOut_ > kFadeLevelMax - 1) {
      fadeOut_ = kFadeLevelMax;
      // The application deletes this screen inside the call.
      SendPendingCommand();
    }
    // Nothing of this object may be used after the command has been sent, so this return must stay
    // directly behind it.
    return;
  }
  TurnPointer(stageAngle_, stageTarget_, stageSpeed_);
  TurnPointer(worldAngle_, worldTarget_, worldSpeed_);
}

// ---------------------------------------------------------------- drawing

void CLevelSelectScreen::DrawWorldButtons() {
  const SharedImageSet* set = Set(kWorldButtonSet);
  if (set == nullptr || set->frameCount == 0) return;
  CSurface* back = app_.backBuffer_;
  const int open = WorldsOpen();
  for (int w = 1; w <= open && w <= kWorlds; ++w) {
    // Two frames per world, the second for the one under the pointer: world 3 uses frame 4, or 5
    // while touched.
    CSurface* frame = FrameOf(set, 2 * (w - 1) + (worldUnder_ == w ? 1 : 0));
    if (frame == nullptr) continue;
    frame->Draw(back, worldCentres_[w - 1][0] - frame->Width() / 2, worldCentres_[w - 1][1] - frame->Height() / 2, 0,
                0, kFlipNone, kAlphaOffsetNone);
  }
}

void CLevelSelectScreen::DrawStageButtons() {
  const SharedImageSet* big = Set(kStageBigSet);
  const SharedImageSet* small = Set(kStageSmallSet);
  if (big == nullptr || small == nullptr || big->frameCount == 0 || small->frameCount == 0) return;
  CSurface* back = app_.backBuffer_;
  const int open = StagesOpen();
  for (int k = 1; k <= open && k <= kStages; ++k) {
    // Every fifth stage uses the small strip. Within either strip the frame depends on the world
    // and the highlight, not on the stage.
    const SharedImageSet* set = k % kStagesPerPatternStage == 0 ? small : big;
    CSurface* frame = FrameOf(set, 2 * world_ - 2 + (stageUnder_ == k ? 1 : 0));
    if (frame == nullptr) continue;
    frame->Draw(back, stageCentres_[k - 1][0] - frame->Width() / 2, stageCentres_[k - 1][1] - frame->Height() / 2, 0,
                0, kFlipNone, kAlphaOffsetNone);
  }
}

void CLevelSelectScreen::DrawPointer(CSurface* image, std::int32_t angle, int pivotDistance) {
  CRotator* rotator = app_.Rotator();
  if (image == nullptr || rotator == nullptr) return;
  const LayoutMetrics& layout = app_.Layout();
  // Positions and pivot go to the rotator in the layout's fixed-point format. The pivot is half
  // the picture's width across and its height plus pivotDistance down from its top, so the picture
  // swings around that point.
  const std::int32_t one = 1 << kLayoutFixedShift;
  rotator->DrawRotatedAtPivot(image, app_.backBuffer_, layout.Int(kRingX) * one, layout.Int(kPivotY) * one, angle,
                              image->Width() * one / 2, (pivotDistance + image->Height()) * one, CRotator::kScaleOne);
}

void CLevelSelectScreen::Draw() {
  CSurface* back = app_.backBuffer_;
  if (back == nullptr) return;
  const LayoutMetrics& layout = app_.Layout();
  // Later pictures cover earlier ones: the bottom picture goes over the rings and pointers, the
  // label and buttons over that, and the white fade comes last so that it covers everything.
  if (top_ != nullptr) top_->Draw(back, 0, 0, 0, 0, kFlipNone, kAlphaOffsetNone);
  DrawWorldButtons();
  DrawStageButtons();
  DrawPointer(stagePointer_, stageAngle_, layout.Int(kStagePivotBelow));
  DrawPointer(worldPointer_, worldAngle_, layout.Int(kWorldPivotBelow));
  if (bottom_ != nullptr) bottom_->Draw(back, 0, back->Height() - bottom_->Height(), 0, 0, kFlipNone, kAlphaOffsetNone);
  if (CFont* font = app_.BigFont()) {
    font->DrawString(back, labelX_, labelY_, label_.Text(), 255, 255, 255, app_.UiTextStyle(), kFadeLevelMax);
  }
  if (choose_ != 0 && topPanel_ != nullptr) {
    topPanel_->Draw(back, (back->Width() - topPanel_->Width()) / 2, 0, 0, 0, kFlipNone, kAlphaOffsetNone);
  }
  CWidget::Draw();
  if (app_.GetDisplayKind() == kDisplayKindSmall) {
    if (CFont* font = app_.SmallFont()) {
      // Kept whole on the panel where the font is wider than the room to its right.
      const int x = std::min(kSmallMenuX, back->Width() - font->TextWidth(kSmallMenuText) - 1);
      font->DrawString(back, x, kSmallMenuY, kSmallMenuText, 255, 255, 255, kTextBlackHalo, kFadeLevelMax);
    }
  }
  if (fadeIn_ >= 1) {
    WhitenScreen(&app_, fadeIn_);
  } else if (fadeOut_ >= 1) {
    WhitenScreen(&app_, fadeOut_);
  }
}

// ---------------------------------------------------------------- input

void CLevelSelectScreen::Leave(int command, int p1) {
  // The command is only stored here. Tick sends it when the fade-out ends, and the nonzero fade
  // level makes the input handlers ignore whatever comes in between.
  SetPendingCommand(&app_, command, p1, 0);
  fadeOut_ = 1;
}

bool CLevelSelectScreen::OnKey(int action, int pressed) {
  // Keys act on release; the press is reported as handled and does nothing.
  if (pressed != 0) return true;
  // A key while the screen fades would start its way out again, or change where it goes.
  if (fadeOut_ != 0 || fadeIn_ > 0) return true;
  if (choose_ != 0 && action >= kActionLeft && action <= kActionDown) {
    // Direction keys become button ids by their offset from kActionLeft, so the ids from
    // kPreviousLevelId on must keep the same order as those actions.
    Click(kPreviousLevelId + action - kActionLeft);
  } else if (action == kActionSelect) {
    if (choose_ != 0) {
      // Only choose mode writes the level into the run; otherwise the run goes on with the level
      // it already has.
      app_.Run().level = LevelNumber();
      Leave(kAppCmdStartStage, 1);
    } else {
      Leave(kAppCmdStartStage, 0);
    }
  } else if (action == CGameOptions::kActionMenu) {
    Click(kMenuId);
  } else if (app_.IsLastKeySoft2()) {
    Click(kMenuId);
  }
  return true;
}

bool CLevelSelectScreen::OnPointer(int x, int y, int type) {
  if (fadeOut_ != 0 || fadeIn_ > 0) return true;
  CButton* buttons[4] = {previous_, next_, menu_, start_};
  for (CButton* button : buttons) {
    if (button != nullptr && button->HitTest(x, y)) {
      button->OnPointer(x, y, type);
      return true;
    }
  }
  if (choose_ == 0) {
    // Going on needs no choice, so the touch itself is enough; the lift that follows
    // meets a screen already on its way out.
    if (type == kPointerDown) Leave(kAppCmdStartStage, 0);
    return true;
  }
  // The highlight is rebuilt on each event: a press or move sets it again, while a lift or a touch
  // elsewhere leaves it cleared.
  stageUnder_ = 0;
  worldUnder_ = 0;
  const int stage = StageAt(x, y);
  if (stage >= 1 && stage <= StagesOpen()) {
    if (type == kPointerDown || type == kPointerMove) {
      stageUnder_ = stage;
    } else if (type == kPointerUp) {
      SelectStage(stage);
      PlayTableSound(app_, kSoundLevelLevel);
    }
    return true;
  }
  const int world = WorldAt(x, y);
  if (world >= 1 && world <= WorldsOpen()) {
    if (type == kPointerDown || type == kPointerMove) {
      worldUnder_ = world;
    } else if (type == kPointerUp) {
      SelectWorld(world);
      PlayTableSound(app_, kSoundLevelLevel);
    }
  }
  return true;
}

void CLevelSelectScreen::Click(int id) { OnCommand(this, kCmdButtonClicked, id, 0); }

bool CLevelSelectScreen::OnCommand(CWidget*, int command, int p1, int) {
  if (command != kCmdButtonClicked) return true;
  // A click that arrives once the screen is leaving must not change where it goes.
  if (fadeOut_ != 0) return true;
  const int n = LevelNumber();
  switch (p1) {
    case kStartId:
      if (choose_ != 0) {
        app_.Run().level = n;
        Leave(kAppCmdStartStage, 1);
      }
      break;
    case kMenuId:
      if (choose_ == 0) app_.SaveRun();
      Leave(kAppCmdMainMenu, 0);
      break;
    case kPreviousLevelId: {
      // One less than the zero-based index n - 1: level 26 gives 24, which is world 1, stage 25.
      // Level 1 gives -1, hence world 1 and stage 0; SelectStage ignores the 0 and the stage 1 set
      // by SelectWorld stands.
      const int c = n - 1 < 0 ? -1 : n - 2;
      SelectWorld(c / kStages + 1);
      SelectStage(c % kStages + 1);
      break;
    }
    case kNextLevelId: {
      const int world = n / kStages + 1;
      const int stage = n % kStages + 1;
      // StagesOpen still counts for the current world here. That is enough, because a step into
      // the next world lands on stage 1, as from level 25 to world 2, stage 1. After the last
      // level the world would be 6, which is never open.
      if (world <= WorldsOpen() && stage <= StagesOpen()) {
        SelectWorld(world);
        SelectStage(stage);
      }
      break;
    }
    case kPreviousWorldId:
      // Before the first world the number is held at 1, so the step only goes back to its first
      // stage.
      SelectWorld(world_ - 1 > 1 ? world_ - 1 : 1);
      SelectStage(1);
      break;
    case kNextWorldId:
      if (world_ + 1 <= WorldsOpen() && StagesOpen() >= 1) {
        SelectWorld(world_ + 1);
        SelectStage(1);
      }
      break;
    default:
      break;
  }
  return true;
}

// ---------------------------------------------------------------- the slot

void InstallLevelSelector(ScreenHooks& hooks) {
  hooks.classes[kSlotLevelSelect].create = [](CGameApp& app, const ScreenArgs& args) -> CWidget* {
    // Gives null when memory runs out instead of throwing, so the code that calls create has to
    // expect it.
    return new (std::nothrow) CLevelSelectScreen(app, args.choose);
  };
}
