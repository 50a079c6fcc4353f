/*
 * Turns height differences between neighbouring cells into small image pieces drawn around the
 * grid's corner points. Load fetches the two stage images and works out each piece's source and
 * offset, Build turns the cells into two bit masks per corner, and Draw walks those masks. The
 * masks hold the board as it was at the last Build, so a change of layers or kind shows only after
 * another one.
 */
#include "game/play/board_outline.h"

#include <cstdio>

#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "engine/io/string.h"
#include "game/app/game_app.h"

namespace {

constexpr char kOuterImage[] = "_pak_outline_out%d";
constexpr char kInnerImage[] = "_pak_outline_in%d";
constexpr char kStagesFolder[] = "stages\\";

// The four comparisons of a corner.
enum CornerPair : int { kTop = 0, kBottom = 1, kLeft = 2, kRight = 3 };

// One mask bit: the piece it draws and the two steps that call for it.
struct PieceRule {
  int piece;
  int firstPair;
  int firstStep;
  int secondPair;
  int secondStep;
};

// Indexed by mask bit, not by piece number: bit 2 draws piece 6. Both steps must be present for
// the piece to appear. Reordering the rows changes what each stored bit means.
constexpr PieceRule kRules[CBoardOutline::kPieceCount] = {
    {0, kRight, kOutlineFalls, kBottom, kOutlineFalls},  // lower-right cell below both
    {1, kLeft, kOutlineFalls, kBottom, kOutlineRises},   // lower-left cell below both
    {6, kRight, kOutlineRises, kTop, kOutlineFalls},     // upper-right cell below both
    {7, kLeft, kOutlineRises, kTop, kOutlineRises},      // upper-left cell below both
    {2, kRight, kOutlineRises, kBottom, kOutlineRises},  // lower-right cell above both
    {3, kLeft, kOutlineRises, kBottom, kOutlineFalls},   // lower-left cell above both
    {8, kRight, kOutlineFalls, kTop, kOutlineRises},     // upper-right cell above both
    {9, kLeft, kOutlineFalls, kTop, kOutlineFalls},      // upper-left cell above both
    {4, kLeft, kOutlineRises, kRight, kOutlineRises},    // lower row above the upper
    {11, kLeft, kOutlineFalls, kRight, kOutlineFalls},   // lower row below the upper
    {10, kTop, kOutlineRises, kBottom, kOutlineRises},   // right column above the left
    {5, kTop, kOutlineFalls, kBottom, kOutlineFalls},    // right column below the left
};

// Whether each piece sits in the right or lower half of its square, and which of the
// three sizes (quarter, strip across, strip down) it has.
enum PieceSize : int { kQuarter, kAcross, kDown };
struct PiecePlace {
  bool shiftX;
  bool shiftY;
  PieceSize size;
};
// Indexed by piece number, unlike kRules. Piece 11, for a lower row below the upper, is a strip
// across the lower half of the square.
constexpr PiecePlace kPlaces[CBoardOutline::kPieceCount] = {
    {true, true, kQuarter},   {false, true, kQuarter},  {true, true, kQuarter},
    {false, true, kQuarter},  {false, true, kAcross},   {true, false, kDown},
    {true, false, kQuarter},  {false, false, kQuarter}, {true, false, kQuarter},
    {false, false, kQuarter}, {true, false, kDown},     {false, true, kAcross},
};

// The caller owns the returned surface; null means the load failed and was reported.
CSurface* LoadStageImage(CGameApp* app, const char* pattern, int world) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, world);
  CString folder;
  app->GetGraphicsFolder(folder);
  CString path;
  CString::Concat(path, folder, CString(kStagesFolder));
  CString full;
  CString::Concat(full, path, CString(name));
  CSurface* image = LoadImageFile(app, full.Text(), nullptr);
  if (image == nullptr)
    std::fprintf(stderr, "board outline: cannot load %s%s\n", kStagesFolder, name);
  return image;
}

}  // namespace

CBoardOutline::CBoardOutline(CGameApp* application) : app_(application) {}

CBoardOutline::~CBoardOutline() {
  DeleteSurface(outerImage_);
  DeleteSurface(innerImage_);
}

// Can run again for another world, as the old images are freed first. The masks are left alone, so
// Build has to follow for the new board's cells.
bool CBoardOutline::Load(int world) {
  if (app_ == nullptr) return false;
  const LayoutMetrics& layout = app_->Layout();
  const int cellWidth = layout.Int(kLayoutCellWidth);
  const int cellHeight = layout.Int(kLayoutCellHeight);
  // Half a cell back from the board's corner, so that each corner's cell-sized square is centred
  // on the point where its four cells meet. With a 25-pixel cell and the board at 100, the origin
  // is 88.
  originX_ = layout.WorldInt(world, kWorldBoardX) - (cellWidth >> 1);
  originY_ = layout.WorldInt(world, kWorldBoardY) - (cellHeight >> 1);

  DeleteSurface(outerImage_);
  DeleteSurface(innerImage_);
  outerImage_ = LoadStageImage(app_, kOuterImage, world);
  if (outerImage_ == nullptr) return false;
  innerImage_ = LoadStageImage(app_, kInnerImage, world);
  if (innerImage_ == nullptr) return false;

  const int quarterW = layout.Int(kLayoutOutlinePieces);
  const int quarterH = layout.Int(kLayoutOutlinePieces + 1);
  const int acrossW = layout.Int(kLayoutOutlinePieces + 2);
  const int acrossH = layout.Int(kLayoutOutlinePieces + 3);
  const int downW = layout.Int(kLayoutOutlinePieces + 4);
  const int downH = layout.Int(kLayoutOutlinePieces + 5);
  const int shiftX = layout.Int(kLayoutOutlinePieces + 6);
  const int shiftY = layout.Int(kLayoutOutlinePieces + 7);
  for (int k = 0; k < kPieceCount; ++k) {
    const PiecePlace& place = kPlaces[k];
    Piece& piece = pieces_[k];
    piece.offsetX = static_cast<std::uint8_t>(place.shiftX ? shiftX : 0);
    piece.offsetY = static_cast<std::uint8_t>(place.shiftY ? shiftY : 0);
    const int w = place.size == kQuarter ? quarterW : place.size == kAcross ? acrossW : downW;
    const int h = place.size == kQuarter ? quarterH : place.size == kAcross ? acrossH : downH;
    piece.width = static_cast<std::uint8_t>(w);
    piece.height = static_cast<std::uint8_t>(h);
    // The image is six cell-sized squares across, and a piece lies in its source square at the
    // same offset as on screen. Piece 8 with cells 24 wide and shiftX 12 starts at 2 * 24 + 12 =
    // 60. The fields have 8 bits, so these sums must stay at or below 255.
    piece.sourceX = static_cast<std::uint8_t>((k % kImageColumns) * cellWidth + piece.offsetX);
    piece.sourceY = static_cast<std::uint8_t>((k / kImageColumns) * cellHeight + piece.offsetY);
  }
  return true;
}

int CBoardOutline::CellAt(const BoardCell (&cells)[kBoardRows][kBoardStride], int row, int column) {
  // Positions off the board count as missing cells, so Build can ask for neighbours beyond the
  // border without checks of its own.
  if (row < 0 || row >= kBoardRows || column < 0 || column >= kBoardColumns) return kMissingHeight;
  const BoardCell& cell = cells[row][column];
  if (cell.kind == kCellNone) return kMissingHeight;
  return cell.layers;
}

// Equal heights give 0, also for two missing cells. A missing cell followed by one of 3 layers
// gives falls and edge, 5, because 256 is above 3.
int CBoardOutline::CompareCells(int first, int second) {
  int step = 0;
  if (second < first) step |= kOutlineFalls;
  if (second > first) step |= kOutlineRises;
  if ((first == kMissingHeight) != (second == kMissingHeight)) step |= kOutlineEdge;
  return step;
}

// The top and bottom steps run left to right, the left and right steps downwards, and kRules
// relies on those directions. With only the lower-right cell present, right and bottom both give
// falls and edge, so outer becomes 1 and inner stays 0.
void CBoardOutline::CornerMasks(int ul, int ur, int ll, int lr, std::uint16_t& inner,
                                std::uint16_t& outer) {
  int steps[4];
  steps[kTop] = CompareCells(ul, ur);
  steps[kBottom] = CompareCells(ll, lr);
  steps[kLeft] = CompareCells(ul, ll);
  steps[kRight] = CompareCells(ur, lr);
  inner = 0;
  outer = 0;
  for (int bit = 0; bit < kPieceCount; ++bit) {
    const PieceRule& rule = kRules[bit];
    const int first = steps[rule.firstPair];
    const int second = steps[rule.secondPair];
    if ((first & rule.firstStep) == 0 || (second & rule.secondStep) == 0) continue;
    const auto flag = static_cast<std::uint16_t>(1u << bit);
    // A piece belongs to the rim only when both its steps border a missing cell; with one such
    // step or none it comes from the inner image.
    if ((first & kOutlineEdge) != 0 && (second & kOutlineEdge) != 0) {
      outer = static_cast<std::uint16_t>(outer | flag);
    } else {
      inner = static_cast<std::uint16_t>(inner | flag);
    }
  }
}

int CBoardOutline::PieceOfBit(int bit) {
  return bit >= 0 && bit < kPieceCount ? kRules[bit].piece : -1;
}

void CBoardOutline::Build(const BoardCell (&cells)[kBoardRows][kBoardStride]) {
  for (int i = 0; i < kCornerRows; ++i) {
    for (int j = 0; j < kCornerColumns; ++j) {
      // Corner i, j is the upper-left point of cell i, j, so the last row and column of corners
      // close the board's lower and right sides.
      CornerMasks(CellAt(cells, i - 1, j - 1), CellAt(cells, i - 1, j), CellAt(cells, i, j - 1),
                  CellAt(cells, i, j), innerMasks_[i][j], outerMasks_[i][j]);
    }
  }
}

void CBoardOutline::Draw() {
  if (app_ == nullptr) return;
  CSurface* target = app_->backBuffer_;
  const LayoutMetrics& layout = app_->Layout();
  const int cellWidth = layout.Int(kLayoutCellWidth);
  const int cellHeight = layout.Int(kLayoutCellHeight);
  for (int i = 0; i < kCornerRows; ++i) {
    for (int j = 0; j < kCornerColumns; ++j) {
      const int squareX = originX_ + j * cellWidth;
      const int squareY = originY_ + i * cellHeight;
      // Inner pieces go first so that rim pieces of the same corner lie over them.
      DrawMask(innerImage_, innerMasks_[i][j], squareX, squareY, target);
      DrawMask(outerImage_, outerMasks_[i][j], squareX, squareY, target);
    }
  }
}

void CBoardOutline::DrawMask(CSurface* image, std::uint16_t mask, int squareX, int squareY,
                             CSurface* target) {
  if (image == nullptr || mask == 0) return;
  for (int bit = 0; bit < kPieceCount; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    const Piece& piece = pieces_[kRules[bit].piece];
    image->BlitRect(target, squareX + piece.offsetX, squareY + piece.offsetY, piece.width,
                    piece.height, piece.sourceX, piece.sourceY, kAlphaOffsetNone);
  }
}
