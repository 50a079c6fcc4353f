// Frame strips: one picture cut into a grid of frames, kept in a reference-counted set
// that several users share; and the small helpers that place surfaces in the display's
// orientation.
#pragma once

#include <cstdint>

class CApplication;
class CSurface;

// Deleted by the set's release through its virtual destructor.
class CImageSetAttachment {
 public:
  virtual ~CImageSetAttachment() = default;
};

struct FrameOffset {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct SharedImageSet {
  CSurface** frames = nullptr;       // frameCount pointers, owned (EngineAlloc)
  std::uint32_t frameCount = 0;      // 0 while the set is not loaded
  std::int32_t referenceCount = 0;   // users of the set
  FrameOffset* offsets = nullptr;    // frameCount offsets when asked for, owned (EngineAlloc)
  CImageSetAttachment* ownedObject = nullptr;
};

// Loads the set on its first use, later only adds a reference. Paths are without
// extension and relative to the graphics folder; a null or equal mask path takes the
// mask from the picture itself. `unused` is accepted and ignored.
bool LoadFrameStrip(int frameCount, int columns, const char* imagePath, const char* maskPath,
                    int unused, std::int32_t& referenceCount, std::uint32_t& count,
                    CSurface**& frames, FrameOffset*& offsets, bool keepAlpha,
                    CApplication* app, bool wantOffsets);
// The same on a set.
bool LoadFrameStrip(SharedImageSet& set, int frameCount, int columns, const char* imagePath,
                    const char* maskPath, bool keepAlpha, CApplication* app,
                    bool wantOffsets = false);

// Frees every frame, the offsets and the owned object, whatever the reference count,
// and leaves the set empty so that the next load starts afresh.
void FreeSharedImageSet(SharedImageSet& set);

// CSurface::CopyPixelsTo / CopyAlphaTo with a logical point and size (0 = the source's
// logical width or height); the placement assumes the whole source.
void CopyPixelsOriented(CApplication* app, CSurface* source, CSurface* dest, int x, int y, int w,
                        int h);
void CopyAlphaOriented(CApplication* app, CSurface* source, CSurface* dest, int x, int y, int w,
                       int h);
// CSurface::Create with the logical size w x h turned for the display orientation.
bool CreateSurfaceOriented(CApplication* app, CSurface* surface, int w, int h);

// The device always has a stylus.
bool HasTouchScreen();
