// The map both the world map screen and its cut-scenes show: the 25 Quorl pieces cut
// from one sheet and placed on the map, the five world islands, the continent, and the
// mapping of the map's design coordinates onto the panel.
#pragma once

#include <cstdint>

class CGameApp;
class CSurface;

constexpr int kMapPieces = 25;
constexpr int kMapIslands = 5;
constexpr char kMapBackgroundFile[] = "worlds\\_pak_worlds_bg";
constexpr char kMapPiecesFile[] = "worlds\\_pak_worlds_quorls";
constexpr char kMapDarkIslandsFile[] = "worlds\\_pak_islands_inactive";
constexpr char kMapLitIslandsFile[] = "worlds\\_pak_islands_active";
constexpr char kMapContinentFile[] = "worlds\\_pak_continent";
constexpr int kMapDarkIslandsSet = 32;
constexpr int kMapLitIslandsSet = 33;

// One piece: source x, y, w, h in the pieces sheet and its destination on the map.
struct MapPiece {
  std::int16_t sourceX, sourceY, width, height, destX, destY;
};
// Piece k (1..25) is entry k - 1.
extern const MapPiece kMapPieceTable[kMapPieces];

struct MapPoint {
  std::int16_t x, y;
};
// Top-left corners of island i (1..5) on the map and gathered in the middle.
extern const MapPoint kIslandMapPositions[kMapIslands];
extern const MapPoint kIslandGatheredPositions[kMapIslands];
// The order in which the gliding islands are drawn.
extern const int kIslandDrawOrder[kMapIslands];
constexpr MapPoint kContinentPosition = {240, 196};

// Scale and vertical offset (8.8) of the map on the display kind: the layout's, except
// on the smallest panel, which draws the map smaller.
struct MapScale {
  std::int32_t scale = 256;
  std::int32_t offset = 0;

  static MapScale ForApp(CGameApp& app);
  // Pixels of a design x or width, and of a design y on the panel.
  int X(int v) const;
  int Y(int v) const;
  // The same for 8.8 design values, answered in 8.8 pixels.
  std::int32_t FixedX(std::int32_t v) const;
  std::int32_t FixedY(std::int32_t v) const;
};

// Copies pieces first..last (clipped to 1..25) of the sheet onto the target at their
// places, scaled.
void BlitMapPieces(CSurface* sheet, CSurface* target, const MapScale& map, int first, int last);
// A new surface of the target's size without an alpha plane holding its pixels; null
// when it cannot be made.
CSurface* SnapshotSurface(CGameApp& app, CSurface* source);
// A copy of frame i of a loaded set with its alpha, through the rotator at actual size;
// null when there is none.
CSurface* CopyIslandFrame(CGameApp& app, int set, int frame);
