// Display output: opening the panel, keeping it portrait, presenting frames.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "host/host.h"

class CSurface;
struct DirtyRect;

constexpr std::uint32_t kRotation0 = 0;
constexpr std::uint32_t kRotation90 = 1;
constexpr std::uint32_t kRotation180 = 2;
constexpr std::uint32_t kRotation270 = 4;
constexpr int kFpsSampleFrames = 100;

// Process-wide display state (one instance).
struct DisplayState {
  int width = 0;   // after the portrait switch, halved at half resolution
  int height = 0;
  int pointerShift = 0;
  bool rawFrameBuffer = false;
  host::RawFrameBufferInfo rawInfo;
  host::GxDisplayProperties* properties = nullptr;  // heap copy, freed at shut-down
  bool displayOpen = false;
  bool gxDisplayOpen = false;
  bool orientationSwitched = false;
  int savedOrientation = 0;
  bool directCopy = true;
  int frameWidth = 0;   // the destination frame's own size, in pixels
  int frameHeight = 0;
  int presentRows = 0;
  int presentColumns = 0;
  int frameCounter = 0;
  std::uint32_t fpsStartTime = 0;
  bool fpsStarted = false;
  int fpsValue = 0;  // 8 fraction bits
};

DisplayState& Display();
void ResetDisplayState();
// The frames-per-second text drawn by the overlay.
CString& FpsText();

bool OpenDisplay(host::WindowHandle window);
void CloseDisplay();
void FreeDisplayProperties();

void PresentFrame();
void PresentRawFrame();
void PresentDirtyRects(std::uint16_t* destination);
void RotateDirtyRect(DirtyRect& out, const CSurface& surface, int orientation, const DirtyRect& rect);
void CopyRectRows(std::uint16_t* destination, int destinationPitch, const std::uint16_t* source,
                  int left, int top, int right, int bottom);
void PresentLetterboxBars();
void PresentBarsRaw();
void PresentBarsGapiBlock();
void PresentBarsGapiPitched();
// The frames-per-second value in 8 fraction bits for n frames in elapsedMs.
int FpsValueFor(int frames, std::uint32_t elapsedMs);

bool QueryRawFrameBuffer();
int GetDisplayOrientation();
bool SetDisplayOrientation(int rotation);
void RestorePortraitOrientation();
std::uint32_t RemapArrowKey(std::uint32_t code);

int GXOpenDisplay(host::WindowHandle window, std::uint32_t flags);
int GXCloseDisplay();
void* GXBeginDraw();
int GXEndDraw();
int GXOpenInput();
int GXCloseInput();
int GXSuspend();
int GXResume();
host::GxDisplayProperties* GXGetDisplayProperties();
