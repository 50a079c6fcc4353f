/*
 * Builds the world-map cut-scenes. The still scene paints background, map pieces and islands into
 * the back buffer once, then keeps a snapshot as its background. The animated scene glides the
 * islands between two tables of positions, and in the final scene fades them out while a continent
 * fades in. Init must succeed before ticking or drawing, because it sets the targets and makes the
 * island pictures. Positions are kept in fixed point and converted to screen coordinates through
 * map_ when drawn.
 */
#include "frontend/world_map_cutscene.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/graphics/frame_strip.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "game/app/game_app.h"
#include "game/app/layout_metrics.h"
#include "game/play/resource_group.h"
#include "game/play/rotator.h"

namespace {

constexpr int kStagesPerPiece = 5;
constexpr std::int32_t kFixedOne = 1 << kLayoutFixedShift;
constexpr int kOpaque = 255;

CString InFolder(const CString& folder, const char* file) {
  CString out;
  CString::Concat(out, folder, CString(file));
  return out;
}

}  // namespace

// ---------------------------------------------------------------- the composed map

CWorldMapCutscene::CWorldMapCutscene(CGameApp& app, const CString& scriptName)
    : CCutsceneScreen(app, scriptName), map_(MapScale::ForApp(app)) {}

// The island copies and the continent belong to this screen. After a failed Init some of them can
// still be null.
CWorldMapCutscene::~CWorldMapCutscene() {
  for (CSurface*& copy : darkCopies_) DeleteSurface(copy);
  for (CSurface*& copy : litCopies_) DeleteSurface(copy);
  DeleteSurface(continent_);
}

bool CWorldMapCutscene::Init() { return CCutsceneScreen::Init() && BuildMap(); }

// One piece is shown for each five completed levels: level 11 gives (11 - 1) / 5 = 2. Islands of
// earlier worlds are lit, the current and later ones dark. In world 1 the lit range is 1 to 0,
// which is empty and draws nothing.
bool CWorldMapCutscene::BuildMap() {
  const int level = app_.Run().level;
  const int pieces = (level - 1) / kStagesPerPiece;
  const int world = app_.WorldOfLevel(level);
  const bool islands = Number() != kCutsceneForest1 && Number() != kCutsceneForest2;
  return ComposeMap(1, pieces, islands, 1, world - 1, world, kMapIslands);
}

// The back buffer serves as the canvas, so the order of the calls is the order of the layers, and
// RenderMap must come last to catch them. A false result leaves the scene without a background,
// since DrawMapBackground has already dropped it.
bool CWorldMapCutscene::ComposeMap(int first, int last, bool withIslands, int litFirst, int litLast, int darkFirst,
                                   int darkLast) {
  if (app_.backBuffer_ == nullptr) return false;
  DrawMapBackground();
  if (!DrawQuorlPieces(first, last)) return false;
  if (withIslands && (!DrawActiveIslands(litFirst, litLast) || !DrawInactiveIslands(darkFirst, darkLast))) {
    return false;
  }
  return RenderMap();
}

void CWorldMapCutscene::DrawMapBackground() {
  // The old background must be painted before it is dropped; from here on it exists only as pixels
  // in the back buffer.
  DrawSceneBackground();
  ReplaceBackground(nullptr);
}

bool CWorldMapCutscene::DrawQuorlPieces(int first, int last) {
  // The range is 1-based and inclusive. It is cut to the existing pieces, and an empty range
  // succeeds without loading the sheet.
  if (first < 1) first = 1;
  if (last > kMapPieces) last = kMapPieces;
  if (first > last) return true;
  CString folder;
  app_.GetGraphicsFolder(folder);
  CSurface* sheet = LoadImageFile(&app_, InFolder(folder, kMapPiecesFile).Text(), nullptr);
  if (sheet == nullptr) {
    std::fprintf(stderr, "quorl: world-map cut-scene: cannot load %s%s\n", folder.Text(), kMapPiecesFile);
    return false;
  }
  BlitMapPieces(sheet, app_.backBuffer_, map_, first, last);
  DeleteSurface(sheet);
  return true;
}

bool CWorldMapCutscene::DrawActiveIslands(int first, int last) {
  return DrawIslands(kMapLitIslandsSet, kMapLitIslandsFile, first, last);
}

bool CWorldMapCutscene::DrawInactiveIslands(int first, int last) {
  return DrawIslands(kMapDarkIslandsSet, kMapDarkIslandsFile, first, last);
}

// Island numbers start at 1, while frames and positions are indexed from 0. A strip that cannot be
// loaded is a failure, but a single missing frame is skipped.
bool CWorldMapCutscene::DrawIslands(int set, const char* file, int first, int last) {
  if (first < 1) first = 1;
  if (last > kMapIslands) last = kMapIslands;
  if (first > last) return true;
  SharedImageSet* images = app_.SharedImages(set);
  if (images == nullptr || !LoadFrameStrip(*images, kMapIslands, kMapIslands, file, file, true, &app_)) {
    std::fprintf(stderr, "quorl: world-map cut-scene: cannot load %s\n", file);
    return false;
  }
  for (int i = first; i <= last; ++i) {
    if (static_cast<std::uint32_t>(i - 1) >= images->frameCount || images->frames[i - 1] == nullptr) continue;
    const MapPoint& at = kIslandMapPositions[i - 1];
    images->frames[i - 1]->Draw(app_.backBuffer_, map_.X(at.x), map_.Y(at.y), 0, 0, kFlipNone, 0);
  }
  // The strip is needed only while painting, as the islands live on in the snapshot.
  ReleaseSharedImageSet(*images);
  return true;
}

bool CWorldMapCutscene::RenderMap() {
  // A copy is needed because the back buffer is drawn over by later frames.
  CSurface* map = SnapshotSurface(app_, app_.backBuffer_);
  if (map == nullptr) return false;
  ReplaceBackground(map);
  return true;
}

// ---------------------------------------------------------------- the gliding islands

CWorldMapAnimCutscene::CWorldMapAnimCutscene(CGameApp& app, const CString& scriptName)
    : CWorldMapCutscene(app, scriptName) {}

bool CWorldMapAnimCutscene::BuildMap() {
  // The final scene gets the full map without islands, since they are drawn separately as they
  // glide; the island ranges are therefore unused zeros. Other scenes keep the background they
  // were loaded with.
  if (Number() == kCutsceneWorldFinal) return ComposeMap(1, kMapPieces, false, 0, 0, 0, 0);
  return true;
}

bool CWorldMapAnimCutscene::Init() {
  if (!CWorldMapCutscene::Init()) return false;
  const MapPoint* starts = nullptr;
  // The two scenes run the same path in opposite directions: from the gathered positions out to
  // the map, or from the map back together. Any other scene number is refused, as it would have no
  // targets.
  if (Number() == kCutsceneStart2) {
    starts = kIslandGatheredPositions;
    targets_ = kIslandMapPositions;
  } else if (Number() == kCutsceneWorldFinal) {
    starts = kIslandMapPositions;
    targets_ = kIslandGatheredPositions;
  } else {
    return false;
  }
  for (int i = 0; i < kMapIslands; ++i) {
    x_[i] = starts[i].x * kFixedOne;
    y_[i] = starts[i].y * kFixedOne;
    // Speed is a fixed fraction of each axis's own distance, so near and far islands take about
    // the same number of ticks and move in nearly straight lines. It is stored without a sign;
    // Glide finds the direction.
    speedX_[i] = (std::abs(targets_[i].x - starts[i].x) * kFixedOne) >> kGlideShift;
    speedY_[i] = (std::abs(targets_[i].y - starts[i].y) * kFixedOne) >> kGlideShift;
  }
  if (Number() == kCutsceneStart2) return MakeIslandCopies(kMapDarkIslandsSet, kMapDarkIslandsFile, darkCopies_);
  if (!MakeIslandCopies(kMapLitIslandsSet, kMapLitIslandsFile, litCopies_)) return false;
  CString folder;
  app_.GetGraphicsFolder(folder);
  continent_ = LoadImageFile(&app_, InFolder(folder, kMapContinentFile).Text(), nullptr);
  if (continent_ == nullptr) {
    std::fprintf(stderr, "quorl: world-map cut-scene: cannot load %s%s\n", folder.Text(), kMapContinentFile);
    return false;
  }
  return true;
}

bool CWorldMapAnimCutscene::MakeIslandCopies(int set, const char* file, CSurface** copies) {
  SharedImageSet* images = app_.SharedImages(set);
  if (images == nullptr || !LoadFrameStrip(*images, kMapIslands, kMapIslands, file, file, true, &app_)) {
    std::fprintf(stderr, "quorl: world-map cut-scene: cannot load %s\n", file);
    return false;
  }
  bool made = true;
  for (int i = 0; i < kMapIslands && made; ++i) {
    // The screen needs its own copies because the shared strip is released below. Copies made
    // before a failure stay in the array for the destructor to delete.
    copies[i] = CopyIslandFrame(app_, set, i);
    made = copies[i] != nullptr;
  }
  // The strip is given back whether or not every copy could be made.
  ReleaseSharedImageSet(*images);
  return made;
}

bool CWorldMapAnimCutscene::IslandArrived(int island) const {
  // The exact comparison works because Glide sets the position to the target itself at the end
  // instead of stepping past it.
  return x_[island - 1] == targets_[island - 1].x * kFixedOne && y_[island - 1] == targets_[island - 1].y * kFixedOne;
}

namespace {

// One axis one tick toward the target; true when it moved.
bool Glide(std::int32_t& position, std::int32_t target, std::int32_t speed) {
  if (position == target) return false;
  if (position < target) {
    // The last step is cut to the target: from 10 to 15 at speed 3 the positions are 13 and then
    // 15. A speed that was rounded down to 0 jumps straight there, so the island cannot get stuck.
    position = position + speed >= target || speed <= 0 ? target : position + speed;
  } else {
    position = position - speed <= target || speed <= 0 ? target : position - speed;
  }
  return true;
}

}  // namespace

bool CWorldMapAnimCutscene::TickScene() {
  // A fade may have sent the scene's command, which deletes this screen: touch nothing.
  if (CCutsceneScreen::TickScene()) return true;
  bool moved = false;
  for (int i = 0; i < kMapIslands; ++i) {
    // Glide stands on the left of the || so that it runs for both axes of each island; with moved
    // first, one moving axis would stop the rest.
    moved = Glide(x_[i], targets_[i].x * kFixedOne, speedX_[i]) || moved;
    moved = Glide(y_[i], targets_[i].y * kFixedOne, speedY_[i]) || moved;
  }
  // The continent waits for a tick in which no island moved. Its alpha is limited to kOpaque,
  // where the fade ends.
  if (!moved && Number() == kCutsceneWorldFinal && continentAlpha_ < kOpaque) {
    continentAlpha_ = static_cast<std::int16_t>(continentAlpha_ + kContinentStep > kOpaque ? kOpaque
                                                                                           : continentAlpha_ + kContinentStep);
  }
  return false;
}

void CWorldMapAnimCutscene::DrawGlidingIslands() {
  CSurface* back = app_.backBuffer_;
  CRotator* rotator = app_.Rotator();
  for (int island : kIslandDrawOrder) {
    const int i = island - 1;
    // Init fills only one of the two arrays, lit copies for the final scene and dark ones for the
    // start scene, so this picks whichever exists.
    CSurface* image = litCopies_[i] != nullptr ? litCopies_[i] : darkCopies_[i];
    if (image == nullptr) continue;
    const std::int32_t px = map_.FixedX(x_[i]);
    const std::int32_t py = map_.FixedY(y_[i]);
    if (IslandArrived(island)) {
      // An island at rest is drawn at whole pixels. The offset fades it out as the continent fades
      // in: at a continentAlpha_ of 55 the island gets -55 and the continent -200.
      image->Draw(back, px >> kLayoutFixedShift, py >> kLayoutFixedShift, 0, 0, kFlipNone, -continentAlpha_);
    } else if (rotator != nullptr) {
      // A moving island goes through the rotator with angle 0, because that takes a fixed-point
      // position and so keeps the fraction of a pixel. Half the picture's size is added to pass
      // its centre. Without a rotator the island is not drawn until it arrives.
      rotator->DrawRotated(image, back, px + image->Width() * kFixedOne / 2, py + image->Height() * kFixedOne / 2, 0,
                           CRotator::kScaleOne);
    }
  }
}

void CWorldMapAnimCutscene::DrawContinent() {
  if (continent_ == nullptr || continentAlpha_ <= 0) return;
  continent_->Draw(app_.backBuffer_, map_.X(kContinentPosition.x), map_.Y(kContinentPosition.y), 0, 0, kFlipNone,
                   continentAlpha_ - kOpaque);
}

// The continent is drawn after the islands so that it covers them, and the overlay comes on top of
// both.
void CWorldMapAnimCutscene::Draw() {
  if (app_.backBuffer_ == nullptr) return;
  DrawSceneBackground();
  DrawGlidingIslands();
  DrawContinent();
  DrawSceneOverlay();
}

// Enters the functions that make the two kinds of scene. They return null when memory runs out,
// and Init is left to the caller.
void InstallWorldMapCutscenes() {
  CutsceneMakers& makers = InstalledCutsceneMakers();
  makers.worldMap = [](CGameApp& app, const CString& script) -> CCutsceneScreen* {
    return new (std::nothrow) CWorldMapCutscene(app, script);
  };
  makers.worldMapAnim = [](CGameApp& app, const CString& script) -> CCutsceneScreen* {
    return new (std::nothrow) CWorldMapAnimCutscene(app, script);
  };
}
