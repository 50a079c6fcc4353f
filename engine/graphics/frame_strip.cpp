/*
 * Cuts a sheet of equal cells into one surface per frame and helps other code place surfaces on a
 * turned screen. A load takes a reference on the set first; if the set already has frames it stops
 * there, otherwise it allocates the arrays, cuts the picture and then a separate mask, and
 * finishes each frame. Sizes are worked out in logical pixels, while copies run on the stored
 * buffers, whose axes are swapped in orientations 1 and 2. A failed first load empties the set and
 * gives its reference back.
 */
#include "engine/graphics/frame_strip.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "engine/io/string.h"
#include "engine/platform/heap.h"
#include "engine/ui/application.h"

namespace {

struct CellGeometry {
  int cellWidth = 0;
  int cellHeight = 0;
};

// Rounds the row count up so a partly filled last row still counts: 10 frames in 4 columns give
// (10 + 3) / 4 = 3 rows. Pixels left over by the cell divisions belong to no frame. columns must
// be at least 1.
CellGeometry GeometryFor(const CSurface* sheet, int frameCount, int columns) {
  const int rows = (frameCount + columns - 1) / columns;
  return {sheet->Width() / columns, sheet->Height() / std::max(rows, 1)};
}

// Where the sheet's stored buffer goes so that frame i's cell lands at the frame's origin.
void CellOffset(int orientation, const CSurface* sheet, const CellGeometry& cell, int index,
                int columns, int& x, int& y) {
  const int column = index % columns;
  const int row = index / columns;
  // Take a logical 40 x 60 sheet with 4 columns and 3 rows, so cells are 10 x 20, and index 5
  // (column 1, row 1). Unturned it goes to (-10, -20). Orientation 1 stores it 60 x 40 with
  // logical x running upwards, giving (-20, 2 * 10 - 40 = -20). Orientation 2 has logical y
  // running backwards along stored x, giving (2 * 20 - 60 = -20, -10).
  switch (orientation) {
    case 1:
      x = -row * cell.cellHeight;
      y = (column + 1) * cell.cellWidth - sheet->RawHeight();
      break;
    case 2:
      x = (row + 1) * cell.cellHeight - sheet->RawWidth();
      y = -column * cell.cellWidth;
      break;
    default:
      x = -column * cell.cellWidth;
      y = -row * cell.cellHeight;
      break;
  }
}

bool CreateCell(CApplication* app, CSurface*& frame, const CellGeometry& cell) {
  if (frame == nullptr) frame = app->CreateSurface();
  return frame != nullptr && CreateSurfaceOriented(app, frame, cell.cellWidth, cell.cellHeight);
}

// Back to the state of a set that was never loaded.
void EmptySet(std::uint32_t& count, CSurface**& frames, FrameOffset*& offsets) {
  // Slots the cut never reached are still null, so deleting all count of them works after a
  // partial failure.
  if (frames != nullptr) {
    for (std::uint32_t i = 0; i < count; ++i) delete frames[i];
    EngineFree(frames);
  }
  EngineFree(offsets);
  frames = nullptr;
  offsets = nullptr;
  count = 0;
}

CString InFolder(const CString& folder, const char* path) {
  CString out;
  CString::Concat(out, folder, CString(path));
  return out;
}

// Cuts the strip; false on any failure, with the set left for the caller to empty.
bool CutStrip(CApplication* app, const CString& folder, int frameCount, int columns,
              const char* imagePath, const char* maskPath, bool sameMask, CSurface** frames) {
  const int orientation = app->GetOrientation();
  if (imagePath != nullptr) {
    CSurface* sheet = app->CreateSurface();
    if (sheet == nullptr) return false;
    // The joined path is a temporary that lives until the full expression ends, so Text() stays
    // valid during the load.
    if (LoadImageFile(app, InFolder(folder, imagePath).Text(), sheet) == nullptr) {
      delete sheet;
      return false;
    }
    const CellGeometry cell = GeometryFor(sheet, frameCount, columns);
    for (int i = 0; i < frameCount; ++i) {
      if (!CreateCell(app, frames[i], cell)) {
        delete sheet;
        return false;
      }
      // Without a mask the frames are opaque.
      if (maskPath == nullptr) frames[i]->FreeAlpha();
      int x = 0;
      int y = 0;
      CellOffset(orientation, sheet, cell, i, columns, x, y);
      sheet->CopyPixelsTo(frames[i], x, y, 0, 0);
      // The picture file doubles as its own mask here, so its alpha is taken from the sheet
      // already loaded and the second pass is skipped.
      if (sameMask && maskPath != nullptr) sheet->CopyAlphaTo(frames[i], x, y, 0, 0);
    }
    delete sheet;
  }
  if (maskPath != nullptr && !sameMask) {
    CSurface* maskSheet = app->CreateSurface();
    if (maskSheet == nullptr) return false;
    if (LoadMaskFile(app, InFolder(folder, maskPath).Text(), maskSheet) == nullptr) {
      delete maskSheet;
      return false;
    }
    // Cells are measured on the mask sheet itself, while frames already cut from a picture keep
    // the picture's cell size.
    const CellGeometry cell = GeometryFor(maskSheet, frameCount, columns);
    for (int i = 0; i < frameCount; ++i) {
      if (frames[i] == nullptr) {
        // Mask-only frames carry nothing but alpha, for DrawColourMask.
        if (!CreateCell(app, frames[i], cell)) {
          delete maskSheet;
          return false;
        }
        frames[i]->FreePixels();
      }
      int x = 0;
      int y = 0;
      CellOffset(orientation, maskSheet, cell, i, columns, x, y);
      maskSheet->CopyAlphaTo(frames[i], x, y, 0, 0);
      frames[i]->AfterMaskCopy();
    }
    delete maskSheet;
  }
  return true;
}

}  // namespace

bool LoadFrameStrip(int frameCount, int columns, const char* imagePath, const char* maskPath,
                    int /*unused*/, std::int32_t& referenceCount, std::uint32_t& count,
                    CSurface**& frames, FrameOffset*& offsets, bool keepAlpha, CApplication* app,
                    bool wantOffsets) {
  // A null mask also counts as the same, which keeps the separate mask pass from running. The
  // comparison is by exact spelling, case included.
  const bool sameMask =
      maskPath == nullptr || (imagePath != nullptr && std::strcmp(maskPath, imagePath) == 0);
  if (columns < 1 || app == nullptr) return false;
  CString folder;
  app->GetGraphicsFolder(folder);
  ++referenceCount;
  // The existing frames are kept whatever paths, counts or flags this call passes.
  if (count != 0) return true;  // already loaded: shared

  // With neither a picture nor a mask there would be no frames to hand out.
  if (frameCount < 1 || (imagePath == nullptr && maskPath == nullptr)) {
    --referenceCount;
    return false;
  }
  count = static_cast<std::uint32_t>(frameCount);
  const std::size_t n = static_cast<std::size_t>(frameCount);
  frames = static_cast<CSurface**>(EngineAlloc(n * sizeof(CSurface*)));
  bool ok = frames != nullptr;
  // CreateCell tells a missing frame by its null slot, and EmptySet deletes every slot, so the raw
  // memory must be cleared before cutting starts.
  if (ok) std::fill(frames, frames + n, nullptr);
  if (ok && wantOffsets) {
    offsets = static_cast<FrameOffset*>(EngineAlloc(n * sizeof(FrameOffset)));
    ok = offsets != nullptr;
    if (ok) std::fill(offsets, offsets + n, FrameOffset());
  }
  if (ok) ok = CutStrip(app, folder, frameCount, columns, imagePath, maskPath, sameMask, frames);
  if (!ok) {
    EmptySet(count, frames, offsets);
    --referenceCount;
    return false;
  }
  // Every slot is filled by now, because at least one path was given and each pass creates the
  // frames it finds missing.
  for (std::size_t i = 0; i < n; ++i) {
    frames[i]->AfterFrameCut();
    if (!keepAlpha) frames[i]->MakeColourKeyed();
  }
  return true;
}

bool LoadFrameStrip(SharedImageSet& set, int frameCount, int columns, const char* imagePath,
                    const char* maskPath, bool keepAlpha, CApplication* app, bool wantOffsets) {
  return LoadFrameStrip(frameCount, columns, imagePath, maskPath, 0, set.referenceCount,
                        set.frameCount, set.frames, set.offsets, keepAlpha, app, wantOffsets);
}

// x, y, w and h are logical. With a 100 x 50 destination stored as 50 x 100 and a 20 x 10 source
// stored as 10 x 20, the place (5, 7) becomes (7, 100 - 20 - 5 = 75) in orientation 1 and (50 - 10
// - 7 = 33, 5) in orientation 2.
void CopyPixelsOriented(CApplication* app, CSurface* source, CSurface* dest, int x, int y, int w,
                        int h) {
  if (app == nullptr || source == nullptr || dest == nullptr) return;
  switch (app->GetOrientation()) {
    case 1:
      source->CopyPixelsTo(dest, y, dest->RawHeight() - source->RawHeight() - x, h, w);
      break;
    case 2:
      source->CopyPixelsTo(dest, dest->RawWidth() - source->RawWidth() - y, x, h, w);
      break;
    default:
      source->CopyPixelsTo(dest, x, y, w, h);
      break;
  }
}

void CopyAlphaOriented(CApplication* app, CSurface* source, CSurface* dest, int x, int y, int w,
                       int h) {
  if (app == nullptr || source == nullptr || dest == nullptr) return;
  switch (app->GetOrientation()) {
    case 1:
      source->CopyAlphaTo(dest, y, dest->RawHeight() - source->RawHeight() - x, h, w);
      break;
    case 2:
      source->CopyAlphaTo(dest, dest->RawWidth() - source->RawWidth() - y, x, h, w);
      break;
    default:
      source->CopyAlphaTo(dest, x, y, w, h);
      break;
  }
}

// Takes a logical size and swaps it for any nonzero orientation, the layout that the oriented
// copies and CellOffset rely on.
bool CreateSurfaceOriented(CApplication* app, CSurface* surface, int w, int h) {
  if (app == nullptr || surface == nullptr) return false;
  if (app->GetOrientation() != 0) return surface->Create(h, w);
  return surface->Create(w, h);
}

bool HasTouchScreen() { return true; }

// Frees at once without looking at referenceCount, so the caller decides when the last user is
// gone. The final reset clears the pointers and counts, so the set can be loaded again.
void FreeSharedImageSet(SharedImageSet& set) {
  if (set.frames != nullptr) {
    for (std::uint32_t i = 0; i < set.frameCount; ++i) {
      if (set.frames[i] != nullptr) set.frames[i]->FreeAll();
      delete set.frames[i];
    }
    EngineFree(set.frames);
  }
  EngineFree(set.offsets);
  delete set.ownedObject;
  set = SharedImageSet();
}
