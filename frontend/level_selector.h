// The Quest mode's map of stages: five world buttons on an outer ring and the stages
// of the selected world on an inner ring, two pointers that turn to the selection, a
// label with the world's name and numbers, and buttons to start, to step level by
// level and to go back to the menu. In choose mode the player picks any open stage;
// otherwise it shows the run's level and any tap or the select key goes on with it.
#pragma once

#include <cstdint>

#include "engine/graphics/frame_strip.h"
#include "engine/io/string.h"
#include "engine/ui/widget.h"
#include "game/app/screen_switcher.h"

class CButton;
class CGameApp;
class CSurface;

// "Wood", "Fire", "Water", "Metal", "Aether" for worlds 1..5; "" otherwise.
const char* WorldName(int world);
// Plays sound id 0..27 of the application's sound table; nothing without one.
void PlayTableSound(CGameApp& app, int soundId);

class CLevelSelectScreen : public CWidget {
 public:
  static constexpr int kStartId = 172;
  static constexpr int kMenuId = 173;
  static constexpr int kPreviousLevelId = 174;
  static constexpr int kNextLevelId = 175;
  static constexpr int kPreviousWorldId = 176;
  static constexpr int kNextWorldId = 177;
  static constexpr int kWorlds = 5;
  static constexpr int kStages = 25;
  static constexpr int kLastLevel = kWorlds * kStages;
  static constexpr int kFadeStep = 24;
  static constexpr int kTurnTicks = 33;
  // Shared image sets of the selector's strips.
  static constexpr int kStartSet = 5;
  static constexpr int kMenuSet = 6;
  static constexpr int kStageBigSet = 35;
  static constexpr int kStageSmallSet = 36;
  static constexpr int kWorldButtonSet = 37;
  static constexpr int kLevelLeftSet = 38;
  static constexpr int kLevelRightSet = 39;

  CLevelSelectScreen(CGameApp& app, int choose);
  ~CLevelSelectScreen() override;

  bool Init() override;
  void Tick() override;
  void Draw() override;
  bool OnKey(int action, int pressed) override;
  bool OnPointer(int x, int y, int type) override;
  void SetRect(int x, int y, int width, int height) override;
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override;

  static int LevelNumber(int world, int stage) { return world * kStages + stage - kStages; }
  int LevelNumber() const { return LevelNumber(world_, stage_); }
  // The current profile's best Quest level; 0 without a profile.
  int BestLevel();
  int WorldsOpen();
  // Of the selected world.
  int StagesOpen();
  void RaiseBestLevel(int level);
  void SetLevel(int level);
  void SelectWorld(int world);
  void SelectStage(int stage);
  // The stage or world whose button square holds the point; 0 for none.
  int StageAt(int x, int y) const;
  int WorldAt(int x, int y) const;

  // Slot angles in 8.8 degrees.
  static std::int32_t StageSlotAngle(int stage);
  static std::int32_t WorldSlotAngle(int world);
  // One tick of a pointer: by its speed, or onto the target when that is as near.
  static void TurnPointer(std::int32_t& angle, std::int32_t target, std::int32_t speed);

  bool ChooseMode() const { return choose_ != 0; }
  int World() const { return world_; }
  int Stage() const { return stage_; }
  const CString& Label() const { return label_; }
  int LabelX() const { return labelX_; }
  int LabelY() const { return labelY_; }
  std::int32_t StagePointerAngle() const { return stageAngle_; }
  std::int32_t StagePointerTarget() const { return stageTarget_; }
  std::int32_t StagePointerSpeed() const { return stageSpeed_; }
  std::int32_t WorldPointerAngle() const { return worldAngle_; }
  std::int32_t WorldPointerTarget() const { return worldTarget_; }
  int StageCentreX(int stage) const { return stageCentres_[stage - 1][0]; }
  int StageCentreY(int stage) const { return stageCentres_[stage - 1][1]; }
  int WorldCentreX(int world) const { return worldCentres_[world - 1][0]; }
  int WorldCentreY(int world) const { return worldCentres_[world - 1][1]; }
  int FadeInAlpha() const { return fadeIn_; }
  int FadeOutAlpha() const { return fadeOut_; }
  CButton* StartButton() const { return start_; }
  CButton* MenuButton() const { return menu_; }
  CButton* PreviousLevelButton() const { return previous_; }
  CButton* NextLevelButton() const { return next_; }

 private:
  bool LoadPictures();
  bool LoadStrips();
  bool CreateButtons();
  void ComputeRingAngles();
  void ComputeRingPositions();
  void RotatePoint(int radius, std::int32_t angle, int* x, int* y) const;
  void UpdateLabel();
  // The start command (1001) and the fade-out.
  void Leave(int command, int p1);
  void Click(int id);
  void DrawWorldButtons();
  void DrawStageButtons();
  void DrawPointer(CSurface* image, std::int32_t angle, int pivotDistance);
  SharedImageSet* Set(int index) const;

  CGameApp& app_;
  std::int32_t choose_;
  CSurface* top_ = nullptr;
  CSurface* bottom_ = nullptr;
  CSurface* topPanel_ = nullptr;
  CSurface* stagePointer_ = nullptr;
  CSurface* worldPointer_ = nullptr;
  CButton* start_ = nullptr;
  CButton* menu_ = nullptr;
  CButton* previous_ = nullptr;
  CButton* next_ = nullptr;
  std::int32_t world_ = 0;
  std::int32_t stage_ = 0;
  std::int32_t fadeIn_ = 255;
  std::int32_t fadeOut_ = 0;
  CString label_;
  std::int32_t labelX_ = 0;
  std::int32_t labelY_ = 0;
  std::int32_t stageAngle_ = 0;
  std::int32_t stageTarget_ = 0;
  std::int32_t stageSlots_[kStages] = {};
  std::int32_t stageSpeed_ = 0;
  std::int32_t worldAngle_ = 0;
  std::int32_t worldTarget_ = 0;
  std::int32_t worldSlots_[kWorlds] = {};
  std::int32_t worldSpeed_ = 0;
  std::int32_t stageCentres_[kStages][2] = {};
  std::int32_t stageUnder_ = 0;
  std::int32_t worldCentres_[kWorlds][2] = {};
  std::int32_t worldUnder_ = 0;
  // The shared sets this screen holds one reference on, by set number.
  bool held_[48] = {};
};

// The screen class of the level selector's slot.
void InstallLevelSelector(ScreenHooks& hooks);
