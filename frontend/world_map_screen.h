// The world map after every pattern stage: the pieces won so far, the new piece flying
// in from the top-left corner to its place, the islands lit for finished worlds (the
// current one turning from dark to lit when its last stage is done), then the prompt,
// and after worlds 1 to 4 the world's name with " Complete!". A tap or the select key
// goes on: to the level selector, or after the last stage to the closing cut-scene.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "engine/ui/widget.h"
#include "frontend/world_map_data.h"
#include "game/app/screen_switcher.h"

class CGameApp;
class CSurface;

class CWorldMapScreen : public CWidget {
 public:
  static constexpr int kFadeStep = 24;
  static constexpr int kTextStep = 4;
  static constexpr int kIslandStep = 4;
  static constexpr int kLastScene = 13;

  enum FadeState : std::int8_t { kSteady = 0, kFadingIn = 2, kFadingOut = 4 };

  explicit CWorldMapScreen(CGameApp& app);
  ~CWorldMapScreen() override;

  // The run's level after a pattern stage; any other level leaves nothing to show.
  void SetLevel(int level);
  bool Init() override;
  void Tick() override;
  void Draw() override;
  bool OnKey(int action, int pressed) override;
  bool OnPointer(int x, int y, int type) override;
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override;

  // One axis of the flying piece one tick toward its target (8.8); true when it moved.
  static bool StepToward(std::int32_t& position, std::int32_t target, std::int32_t speed);
  // The speed of the shorter axis so that both arrive together (8.8 a tick).
  static std::int32_t ShorterAxisSpeed(std::int32_t shorter, std::int32_t longer, std::int32_t speed);

  int World() const { return world_; }
  int StageGroup() const { return stageGroup_; }
  int Pieces() const { return pieces_; }
  bool Ready() const { return ready_ != 0; }
  bool Arrived() const { return arrived_ != 0; }
  bool Complete() const { return complete_ != 0; }
  int FadeState() const { return fadeState_; }
  int FadeAlpha() const { return fadeAlpha_; }
  int TextAlpha() const { return textAlpha_; }
  int DarkAlpha() const { return darkAlpha_; }
  int LitAlpha() const { return litAlpha_; }
  const CString& Title() const { return title_; }
  const CString& Prompt() const { return prompt_; }
  std::int32_t PieceX() const { return pieceX_; }
  std::int32_t PieceY() const { return pieceY_; }
  std::int32_t TargetX() const { return targetX_; }
  std::int32_t TargetY() const { return targetY_; }
  CSurface* DarkIsland(int world) const { return dark_[world - 1]; }
  CSurface* LitIsland(int world) const { return lit_[world - 1]; }

 private:
  bool ComposeMap();
  bool CopyIslands(int set, const char* file, bool lit);
  void PlaceTexts();
  void Leave();
  void DrawText(const CString& text, int x, int y, int alpha);

  CGameApp& app_;
  CSurface* map_ = nullptr;
  CSurface* piece_ = nullptr;
  CSurface* dark_[kMapIslands] = {};
  CSurface* lit_[kMapIslands] = {};
  std::int32_t world_ = 0;
  std::int32_t stageGroup_ = 0;
  std::int32_t pieces_ = 0;
  CString prompt_;
  std::int32_t promptX_ = 0;
  std::int32_t promptY_ = 0;
  std::int32_t textAlpha_ = 0;
  CString congratulation_;
  std::int32_t congratulationX_ = 0;
  std::int32_t congratulationY_ = 0;
  std::uint8_t complete_ = 0;
  CString title_;
  std::int32_t titleX_ = 0;
  std::int32_t titleY_ = 0;
  MapScale mapScale_;
  std::int32_t pieceSpeed_ = 0;
  std::int8_t fadeState_ = kSteady;
  std::int32_t fadeAlpha_ = 0;
  std::int32_t pieceX_ = 0;
  std::int32_t pieceY_ = 0;
  std::int32_t targetX_ = 0;
  std::int32_t targetY_ = 0;
  std::int32_t speedX_ = 0;
  std::int32_t speedY_ = 0;
  std::uint8_t ready_ = 0;
  std::uint8_t arrived_ = 0;
  std::uint8_t lastStep_ = 0;
  std::int16_t darkAlpha_ = 0;
  std::int16_t litAlpha_ = 0;
};

// The screen class of the world map's slot.
void InstallWorldMap(ScreenHooks& hooks);
