/*
 * Holds the placement tables of the world map and turns design coordinates into panel pixels, with
 * helpers that blit the pieces and copy pictures. A MapScale comes from ForApp and is then used
 * for positions and sizes alike, so pieces and islands stay in step on a panel of another scale.
 * The two copying functions return new surfaces that belong to the caller, or null when a step
 * fails.
 */
#include "frontend/world_map_data.h"

#include "engine/graphics/frame_strip.h"
#include "engine/graphics/surface.h"
#include "game/app/game_app.h"
#include "game/app/layout_metrics.h"
#include "game/play/rotator.h"

namespace {

constexpr int kLayoutMapScale = 7;
constexpr int kLayoutMapOffset = 8;
constexpr std::int32_t kSmallMapScale = 56;             // 0.22
constexpr std::int32_t kSmallMapOffset = 44 << kLayoutFixedShift;

}  // namespace

// Row order is the order in which the pieces are won: the map screen blits rows 1 to n - 1 and
// lets row n fly in.
const MapPiece kMapPieceTable[kMapPieces] = {
    {0, 104, 118, 191, 63, 55},     {0, 0, 118, 104, 31, 73},      {0, 295, 118, 135, 138, 74},
    {118, 126, 110, 125, 137, 211}, {118, 0, 110, 126, 39, 204},   {512, 0, 111, 146, 610, 36},
    {512, 146, 111, 103, 608, 133}, {623, 0, 124, 104, 603, 172},  {512, 249, 111, 129, 533, 159},
    {512, 378, 111, 134, 684, 154}, {118, 251, 110, 102, 541, 351}, {228, 85, 130, 105, 520, 425},
    {118, 353, 110, 77, 467, 463},  {0, 430, 177, 82, 509, 488},   {228, 0, 130, 85, 607, 443},
    {228, 190, 130, 120, 90, 376},  {228, 310, 130, 120, 201, 414}, {358, 0, 128, 154, 232, 414},
    {358, 317, 128, 195, 156, 348}, {358, 154, 128, 163, 78, 348},  {747, 140, 114, 128, 293, 112},
    {623, 236, 124, 129, 389, 117}, {747, 0, 114, 140, 296, -10},  {623, 104, 124, 132, 380, -10},
    {623, 365, 124, 111, 338, 67},
};

const MapPoint kIslandMapPositions[kMapIslands] = {{212, 200}, {411, 200}, {419, 308}, {211, 299}, {312, 236}};
// Island 5 has the same corner here as on the map, so only the other four change place between the
// two layouts.
const MapPoint kIslandGatheredPositions[kMapIslands] = {{248, 210}, {375, 216}, {383, 292}, {247, 289}, {312, 236}};
const int kIslandDrawOrder[kMapIslands] = {1, 2, 5, 3, 4};

MapScale MapScale::ForApp(CGameApp& app) {
  MapScale map;
  if (app.GetDisplayKind() == kDisplayKindSmall) {
    map.scale = kSmallMapScale;
    map.offset = kSmallMapOffset;
  } else {
    map.scale = app.Layout().Fixed(kLayoutMapScale);
    map.offset = app.Layout().Fixed(kLayoutMapOffset);
  }
  return map;
}

std::int32_t MapScale::FixedX(std::int32_t v) const {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(v) * scale) >> kLayoutFixedShift);
}

std::int32_t MapScale::FixedY(std::int32_t v) const { return FixedX(v) + offset; }

// Multiplies instead of shifting because v can be negative. The last shift rounds down: at scale
// 56, X(512) is 112 and X(-10) is -3.
int MapScale::X(int v) const { return FixedX(v * (1 << kLayoutFixedShift)) >> kLayoutFixedShift; }

// The offset joins before the fraction is dropped: at scale 56 with an offset of 44 pixels, -10
// becomes 41.8 and so 41.
int MapScale::Y(int v) const { return FixedY(v * (1 << kLayoutFixedShift)) >> kLayoutFixedShift; }

void BlitMapPieces(CSurface* sheet, CSurface* target, const MapScale& map, int first, int last) {
  if (sheet == nullptr || target == nullptr) return;
  if (first < 1) first = 1;
  if (last > kMapPieces) last = kMapPieces;
  // A range such as 1..0, which the map screen asks for with the first piece, copies nothing.
  for (int k = first; k <= last; ++k) {
    // Width and height go through X as well, since Y would add the vertical offset to them.
    const MapPiece& piece = kMapPieceTable[k - 1];
    // The blit clips what falls off the panel (two pieces start above the map).
    sheet->BlitRect(target, map.X(piece.destX), map.Y(piece.destY), map.X(piece.width), map.X(piece.height),
                    map.X(piece.sourceX), map.X(piece.sourceY), 0);
  }
}

CSurface* SnapshotSurface(CGameApp& app, CSurface* source) {
  if (source == nullptr) return nullptr;
  CSurface* copy = app.CreateSurface();
  if (copy == nullptr) return nullptr;
  if (!CreateSurfaceOriented(&app, copy, source->Width(), source->Height())) {
    delete copy;
    return nullptr;
  }
  copy->FreeAlpha();
  CopyPixelsOriented(&app, source, copy, 0, 0, 0, 0);
  return copy;
}

CSurface* CopyIslandFrame(CGameApp& app, int set, int frame) {
  const SharedImageSet* images = app.SharedImages(set);
  CRotator* rotator = app.Rotator();
  if (images == nullptr || rotator == nullptr || images->frames == nullptr || frame < 0 ||
      static_cast<std::uint32_t>(frame) >= images->frameCount || images->frames[frame] == nullptr) {
    return nullptr;
  }
  return rotator->MakeRotatedImage(images->frames[frame], 0, CRotator::kScaleOne);
}
