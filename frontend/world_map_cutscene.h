// The cut-scenes over the world map. CWorldMapCutscene composes the map of the run (the
// pieces won so far, the islands lit for finished worlds) once and plays its script over
// it; CWorldMapAnimCutscene glides the five islands apart (the opening) or together
// (after the last stage, where the continent then fades in as the islands fade out).
#pragma once

#include <cstdint>

#include "frontend/cutscene_screen.h"
#include "frontend/world_map_data.h"

class CWorldMapCutscene : public CCutsceneScreen {
 public:
  CWorldMapCutscene(CGameApp& app, const CString& scriptName);
  ~CWorldMapCutscene() override;

  bool Init() override;
  // Composes the scene's background from the run's level.
  virtual bool BuildMap();

  // Pieces first..last; with islands, lit islands litFirst..litLast and dark ones
  // darkFirst..darkLast, over the script's background; the result becomes the background.
  bool ComposeMap(int first, int last, bool withIslands, int litFirst, int litLast, int darkFirst, int darkLast);

  const MapScale& Map() const { return map_; }

 protected:
  void DrawMapBackground();
  bool DrawQuorlPieces(int first, int last);
  bool DrawActiveIslands(int first, int last);
  bool DrawInactiveIslands(int first, int last);
  bool DrawIslands(int set, const char* file, int first, int last);
  bool RenderMap();

  CSurface* darkCopies_[kMapIslands] = {};
  CSurface* litCopies_[kMapIslands] = {};
  CSurface* continent_ = nullptr;
  MapScale map_;
};

class CWorldMapAnimCutscene : public CWorldMapCutscene {
 public:
  static constexpr int kGlideShift = 7;  // a 128th of the way a tick
  static constexpr int kContinentStep = 2;

  CWorldMapAnimCutscene(CGameApp& app, const CString& scriptName);

  bool Init() override;
  bool TickScene() override;
  void Draw() override;
  bool BuildMap() override;

  // 8.8 map coordinates of island i (1..5).
  std::int32_t IslandX(int island) const { return x_[island - 1]; }
  std::int32_t IslandY(int island) const { return y_[island - 1]; }
  bool IslandArrived(int island) const;
  int ContinentAlpha() const { return continentAlpha_; }

 private:
  bool MakeIslandCopies(int set, const char* file, CSurface** copies);
  void DrawGlidingIslands();
  void DrawContinent();

  const MapPoint* targets_ = nullptr;
  std::int32_t x_[kMapIslands] = {};
  std::int32_t y_[kMapIslands] = {};
  std::int32_t speedX_[kMapIslands] = {};
  std::int32_t speedY_[kMapIslands] = {};
  std::int16_t continentAlpha_ = 0;
};

// The two world-map classes as the cut-scene factory's makers.
void InstallWorldMapCutscenes();
