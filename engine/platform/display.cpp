/*
 * Opens the panel, copies the application's back buffer to it frame by frame, and puts the panel
 * back on closing. OpenDisplay chooses between writing to the driver's raw frame buffer and
 * drawing through the Game API, and records the choice, the sizes and the steps already taken in
 * gDisplay. PresentFrame and PresentLetterboxBars rely on that record: rawFrameBuffer picks the
 * route, and directCopy tells whether rows can be moved as one block or need pixel steps. Dirty
 * rectangles and arrow keys are turned to match the application's orientation.
 */
#include "engine/platform/display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/graphics/font.h"
#include "engine/graphics/surface.h"
#include "engine/platform/shell.h"
#include "engine/ui/application.h"

namespace {

DisplayState gDisplay;
CString gFpsText;

constexpr int kNativeLimit = 320;
constexpr int kBytesPerPixel = 2;
constexpr int kFpsTextStyleOutline = 2;

struct PanelSize {
  int width;
  int height;
};

PanelSize ScreenSize() {
  return {host::ScreenMetric(host::kMetricScreenWidth), host::ScreenMetric(host::kMetricScreenHeight)};
}

// At these sizes the raw frame buffer is used whenever the driver offers a usable one, without
// asking the application as is done for panels wider than 320.
bool IsSmallRawSize(int w, int h) {
  return (w == 240 && h == 240) || (w == 240 && h == 320) || (w == 320 && h == 240);
}

const std::uint16_t* BackPixels(CApplication* app) {
  return app->backBuffer_ != nullptr ? reinterpret_cast<const std::uint16_t*>(app->backBuffer_->Pixels())
                                     : nullptr;
}

// Counts one frame per call and renews the text once per kFpsSampleFrames calls; in between, the
// last text is drawn again. It draws into the back buffer, so it must run before the copy to the
// panel.
void DrawFpsOverlay(CApplication* app) {
  const std::uint32_t now = host::TickCount();
  if (!gDisplay.fpsStarted) {
    gDisplay.fpsStarted = true;
    gDisplay.fpsStartTime = now;
  }
  if (++gDisplay.frameCounter >= kFpsSampleFrames) {
    // Unsigned subtraction stays right when the tick counter wraps: a start of 0xFFFFFFFB and a
    // now of 5 give 10 ms.
    const std::uint32_t elapsed = now - gDisplay.fpsStartTime;
    if (elapsed > 0) {
      gDisplay.fpsValue = FpsValueFor(gDisplay.frameCounter, elapsed);
      // fpsValue carries eight fraction bits, which the shift drops: 8000 is shown as 31.00.
      gFpsText.Format("%2.2f fps", static_cast<double>(gDisplay.fpsValue >> 8));
    }
    gDisplay.fpsStartTime = now;
    gDisplay.frameCounter = 0;
  }
  CFont* font = app->GetDebugFont();
  if (font != nullptr && app->backBuffer_ != nullptr && gFpsText.Length() > 0) {
    font->DrawString(app->backBuffer_, 2, 2, gFpsText.CStr(), 255, 255, 255, kFpsTextStyleOutline, 255);
  }
}

// Rows and columns of the back buffer that fit the frame below the top bar.
int ClippedRows(int barHeight) {
  // With a frame of 320 rows, a bar of 40 and a picture of 320 rows, 280 rows are copied. A
  // negative bar counts as 0, and a bar taller than the frame gives 0 rows rather than a negative
  // count.
  return std::max(0, std::min(gDisplay.presentRows, gDisplay.frameHeight - std::max(barHeight, 0)));
}
int ClippedColumns() { return std::max(0, std::min(gDisplay.presentColumns, gDisplay.frameWidth)); }

// Copies rows pixel by pixel with the screen's own steps (in pixels) between them.
void CopyPitched(std::uint16_t* destination, int xStep, int yStep, const std::uint16_t* source, int rows,
                 int columns, int sourceStride) {
  // The steps are signed, so a panel scanned sideways or backwards works too, provided destination
  // points at the picture's first pixel. With xStep -320 and yStep 1, row 2, column 3 lands 958
  // pixels before it.
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) destination[column * xStep] = source[column];
    destination += yStep;
    source += sourceStride;
  }
}

// The back buffer's rows, cut to what the frame holds.
void CopyPitchedRows(std::uint16_t* destination, int xStep, int yStep, const std::uint16_t* source, int rows,
                     int columns) {
  // The stride is the full width of the back buffer, not the clipped column count; otherwise each
  // row after a cut one would start too early.
  CopyPitched(destination, xStep, yStep, source, rows, columns, gDisplay.presentColumns);
}

// A bar's pixels, at most the count asked for, so a small bar never over-reads.
void CopyBarBlock(std::uint16_t* destination, CSurface* bar, std::size_t pixels) {
  if (bar == nullptr || bar->Pixels() == nullptr) return;
  const std::size_t available = static_cast<std::size_t>(bar->RawWidth()) * bar->RawHeight();
  // This is one unbroken copy, so the bar's rows line up with the screen's only when both have the
  // same width. If the bar holds 4800 pixels and 9600 are asked for, 4800 are copied and the rest
  // of the area is left as it was.
  std::memcpy(destination, bar->Pixels(), std::min(pixels, available) * kBytesPerPixel);
}

void CopyBarPitched(std::uint16_t* destination, int xStep, int yStep, CSurface* bar, int rows, int columns) {
  if (bar == nullptr || bar->Pixels() == nullptr) return;
  // Rows and columns are clipped separately while the stride stays the bar's own width, so a bar
  // of another width than the screen keeps its shape.
  rows = std::min(rows, bar->RawHeight());
  columns = std::min(columns, bar->RawWidth());
  CopyPitched(destination, xStep, yStep, reinterpret_cast<const std::uint16_t*>(bar->Pixels()), rows, columns,
              bar->RawWidth());
}

}  // namespace

DisplayState& Display() { return gDisplay; }

// The properties are freed first because the assignment overwrites the pointer that owns them.
// This does not close the display: it also clears the flags CloseDisplay needs, so closing has to
// come before it. The frame rate text is kept outside DisplayState and survives.
void ResetDisplayState() {
  FreeDisplayProperties();
  gDisplay = DisplayState{};
}

CString& FpsText() { return gFpsText; }

// ---------------------------------------------------------------- opening and closing

namespace {
bool OpenDisplaySteps(host::WindowHandle window);
}  // namespace

bool OpenDisplay(host::WindowHandle window) {
  if (OpenDisplaySteps(window)) return true;
  // Whatever opening did is undone: the user's rotation back, display and input closed.
  CloseDisplay();
  return false;
}

namespace {
// Each step that needs undoing sets its flag as it goes, so a false return at any point leaves
// CloseDisplay enough to go by. The rotation is settled before the sizes are chosen, and the sizes
// before the application sets up its display.
bool OpenDisplaySteps(host::WindowHandle window) {
  CApplication* app = Engine().application;
  if (app == nullptr) return false;
  app->SetRoot(app);
  if (!app->LoadOptions()) return false;

  FreeDisplayProperties();
  gDisplay.properties = GXGetDisplayProperties();

  PanelSize size = ScreenSize();
  app->SetOrientationHint(0);
  // Taken for landscape and for square panels. Both need a working changeDisplaySettings, since
  // opening fails when the rotation cannot be set to 0.
  if (size.width >= size.height) {
    const int rotation = GetDisplayOrientation();
    // Flag and old rotation are stored before the change is tried, so CloseDisplay restores the
    // user's rotation even if the attempt fails.
    gDisplay.orientationSwitched = true;
    gDisplay.savedOrientation = rotation;
    if (rotation == static_cast<int>(kRotation90)) app->SetOrientationHint(1);
    if (rotation == static_cast<int>(kRotation270)) app->SetOrientationHint(2);
    if (!SetDisplayOrientation(0)) return false;
    // Width and height may have changed places: a 320x240 panel now reads 240x320.
    size = ScreenSize();
    // The Game API describes the display as it is turned now.
    FreeDisplayProperties();
    gDisplay.properties = GXGetDisplayProperties();
  }

  gDisplay.pointerShift = 0;
  gDisplay.rawFrameBuffer = false;
  if (size.width > kNativeLimit) {
    // The query fills rawInfo even if the application then declines, so later code must go by
    // rawFrameBuffer and not by rawInfo.
    if (QueryRawFrameBuffer() && app->WantsNativeResolution()) {
      gDisplay.rawFrameBuffer = true;
    } else {
      // Without native resolution the engine works at half size: 480x640 becomes 240x320, and
      // pointerShift 1 records the halving.
      size.width >>= 1;
      size.height >>= 1;
      gDisplay.pointerShift = 1;
    }
  } else if (IsSmallRawSize(size.width, size.height)) {
    gDisplay.rawFrameBuffer = QueryRawFrameBuffer();
  }
  gDisplay.width = size.width;
  gDisplay.height = size.height;

  if (!gDisplay.rawFrameBuffer) {
    if (GXOpenDisplay(window, host::kGxFullScreen) == 0) return false;
    // Set at once, so that the failures below still close the display.
    gDisplay.gxDisplayOpen = true;
    // Every copy writes 16-bit pixels.
    if (gDisplay.properties == nullptr || gDisplay.properties->bitsPerPixel != 16) {
      std::fprintf(stderr, "quorl: the display is not 16 bits a pixel\n");
      return false;
    }
    gDisplay.frameWidth = static_cast<int>(gDisplay.properties->width);
    gDisplay.frameHeight = static_cast<int>(gDisplay.properties->height);
  } else {
    gDisplay.frameWidth = gDisplay.rawInfo.width;
    gDisplay.frameHeight = gDisplay.rawInfo.height;
  }
  if (GXOpenInput() == 0) return false;
  // Kept in Engine() rather than in gDisplay, so ResetDisplayState does not touch it.
  Engine().inputOpen = true;

  host::ShowTopWindow(window, host::kShowNormal);
  host::UpdateTopWindow(window);
  EnterFullScreen(window);
  host::ShowTopWindow(window, host::kShowNormal);
  host::UpdateTopWindow(window);

  if (!app->InitDisplay(gDisplay.width, gDisplay.height)) {
    std::fprintf(stderr, "quorl: the application's display set-up failed\n");
    return false;
  }

  // The picture's size is taken from the back buffer as it stands after InitDisplay, and may
  // differ from the size passed in. Without a back buffer the chosen size serves.
  if (app->backBuffer_ != nullptr) {
    gDisplay.presentRows = app->backBuffer_->RawHeight();
    gDisplay.presentColumns = app->backBuffer_->RawWidth();
  } else {
    gDisplay.presentRows = gDisplay.height;
    gDisplay.presentColumns = gDisplay.width;
  }

  // A block copy needs rows that follow each other without padding.
  const bool fitsRows = gDisplay.presentColumns == gDisplay.width && gDisplay.frameWidth == gDisplay.width;
  if (gDisplay.rawFrameBuffer) {
    // Strides are in bytes: a picture 240 wide needs an xStride of 2, a yStride of 480 and a frame
    // 240 wide.
    gDisplay.directCopy = gDisplay.rawInfo.xStride == 2 && gDisplay.rawInfo.yStride == gDisplay.width * 2 && fitsRows;
  } else {
    const host::GxDisplayProperties* p = gDisplay.properties;
    gDisplay.directCopy = (p->format & host::kGxLandscape) == 0 && p->xPitch == 2 && p->yPitch == gDisplay.width * 2 &&
                          fitsRows;
  }

  StartFrameTimer();
  // Set last, so it stands for a completed opening; RestorePortraitOrientation does nothing before
  // that.
  gDisplay.displayOpen = true;
  return true;
}
}  // namespace

// Each flag is cleared with its step, so a second call does nothing more to the panel. The display
// properties are not freed here; they stay until the next opening or ResetDisplayState.
void CloseDisplay() {
  // Undoes only what opening did, so a failed or never-started opening leaves the panel alone.
  if (gDisplay.gxDisplayOpen) {
    GXCloseDisplay();
    gDisplay.gxDisplayOpen = false;
  }
  if (Engine().inputOpen) {
    Engine().inputOpen = false;
    GXCloseInput();
  }
  if (gDisplay.orientationSwitched) {
    SetDisplayOrientation(gDisplay.savedOrientation);
    gDisplay.orientationSwitched = false;
  }
  gDisplay.displayOpen = false;
}

void FreeDisplayProperties() {
  delete gDisplay.properties;
  gDisplay.properties = nullptr;
}

bool QueryRawFrameBuffer() {
  host::RawFrameBufferInfo info;
  if (host::DisplayEscape(host::kEscapeRawFrameBuffer, &info, sizeof info) <= 0) return false;
  // The driver's description is not trusted: only a 16-bit frame of some size is used.
  if (info.bitsPerPixel != 16 || info.frame == nullptr || info.width <= 0 || info.height <= 0) return false;
  // Stored only after the checks, so a failed query leaves the previous description in place.
  gDisplay.rawInfo = info;
  return true;
}

// Makes a test call that asks for the orientation field and returns what the record holds
// afterwards. Without a changeDisplaySettings function the answer is 0, the same as for an
// unturned display.
int GetDisplayOrientation() {
  host::ChangeDisplaySettingsFn change = Engine().changeDisplaySettings;
  if (change == nullptr) return 0;
  host::DisplaySettings settings;
  settings.size = host::kDisplaySettingsRecordSize;
  settings.fields = host::kDisplayFieldOrientation;
  change(nullptr, &settings, 0, host::kDisplaySettingsTest, nullptr);
  return settings.orientation;
}

// The fields mask names the orientation alone, so the record's other members need no values. A
// missing function counts as failure.
bool SetDisplayOrientation(int rotation) {
  host::ChangeDisplaySettingsFn change = Engine().changeDisplaySettings;
  if (change == nullptr) return false;
  host::DisplaySettings settings;
  settings.size = host::kDisplaySettingsRecordSize;
  settings.fields = host::kDisplayFieldOrientation;
  settings.orientation = rotation;
  return change(nullptr, &settings, 0, host::kDisplaySettingsReset, nullptr) == host::kDisplayChangeSuccessful;
}

void RestorePortraitOrientation() {
  // savedOrientation is left alone, so CloseDisplay still gives back the rotation found at
  // opening.
  if (gDisplay.displayOpen && GetDisplayOrientation() != 0) SetDisplayOrientation(0);
}

// ---------------------------------------------------------------- presenting

int FpsValueFor(int frames, std::uint32_t elapsedMs) {
  // 64-bit products keep frames * 4096 from overflowing int. The result is in 1/256 frames per
  // second: 32 frames in 1024 ms give 131072 / 16384 = 8, times 1000 = 8000, or 31.25. The
  // division is done in whole numbers first, so results are multiples of 1000.
  const long long numerator = static_cast<long long>(frames) * 256 * 16;
  const long long denominator = static_cast<long long>(elapsedMs) * 16;
  return denominator > 0 ? static_cast<int>(numerator / denominator * 1000) : 0;
}

void PresentFrame() {
  CApplication* app = Engine().application;
  if (app == nullptr) return;
  if (app->fpsOverlay_) DrawFpsOverlay(app);

  if (gDisplay.rawFrameBuffer) {
    PresentRawFrame();
    host::PanelFrameDone();
    return;
  }
  // Pictures with side bars are not presented through the Game API. The raw route above returns
  // before this test.
  if (app->barWidth_ > 0) return;
  const std::uint16_t* source = BackPixels(app);
  auto* frame = static_cast<std::uint16_t*>(GXBeginDraw());
  if (frame == nullptr || source == nullptr) {
    // A successful GXBeginDraw has to be paired with GXEndDraw even when there is nothing to copy.
    if (frame != nullptr) GXEndDraw();
    return;
  }
  if (gDisplay.directCopy) {
    // The picture starts below the top bar: 40 bar rows at width 240 skip 9600 pixels. ClippedRows
    // takes the same bar off the row count, so the copy ends inside the frame.
    std::memcpy(frame + static_cast<std::ptrdiff_t>(app->barHeight_) * gDisplay.width, source,
                static_cast<std::size_t>(ClippedRows(app->barHeight_)) * gDisplay.presentColumns * kBytesPerPixel);
  } else {
    const host::GxDisplayProperties* p = gDisplay.properties;
    // Pitches are given in bytes and halved to pixel steps: a yPitch of 480 becomes 240.
    const int xStep = p->xPitch / 2;
    const int yStep = p->yPitch / 2;
    std::uint16_t* destination = frame;
    if (app->barHeight_ > 0 || app->barWidth_ > 0) destination += static_cast<std::ptrdiff_t>(app->barHeight_) * yStep;
    CopyPitchedRows(destination, xStep, yStep, source, ClippedRows(app->barHeight_), ClippedColumns());
  }
  GXEndDraw();
  host::PanelFrameDone();
}

void PresentRawFrame() {
  CApplication* app = Engine().application;
  const std::uint16_t* source = BackPixels(app);
  auto* frame = static_cast<std::uint16_t*>(gDisplay.rawInfo.frame);
  if (source == nullptr || frame == nullptr) return;
  if (gDisplay.directCopy) {
    std::uint16_t* destination = frame + static_cast<std::ptrdiff_t>(app->barHeight_) * gDisplay.width;
    // A count of 0 or one above kMaxDirtyRects falls back to copying the whole picture. The
    // rectangles are used on this route only; the others copy the full picture.
    if (app->dirtyRectCount_ >= 1 && app->dirtyRectCount_ <= CApplication::kMaxDirtyRects) {
      PresentDirtyRects(destination);
    } else {
      std::memcpy(destination, source,
                  static_cast<std::size_t>(ClippedRows(app->barHeight_)) * gDisplay.width * kBytesPerPixel);
    }
  } else {
    const int xStep = gDisplay.rawInfo.xStride / 2;
    const int yStep = gDisplay.rawInfo.yStride / 2;
    std::uint16_t* destination = frame;
    if (app->barHeight_ > 0 || app->barWidth_ > 0) destination += static_cast<std::ptrdiff_t>(app->barHeight_) * yStep;
    CopyPitchedRows(destination, xStep, yStep, source, ClippedRows(app->barHeight_), ClippedColumns());
  }
}

void PresentDirtyRects(std::uint16_t* destination) {
  CApplication* app = Engine().application;
  const std::uint16_t* source = BackPixels(app);
  if (source == nullptr) return;
  for (int i = app->dirtyRectCount_ - 1; i >= 0; --i) {
    DirtyRect raw;
    // The application's rectangles follow its orientation, while the back buffer's rows follow the
    // panel, so each is turned before its pixels are found.
    RotateDirtyRect(raw, *app->backBuffer_, app->GetOrientation(), app->dirtyRects_[i]);
    CopyRectRows(destination, gDisplay.width * kBytesPerPixel, source, raw.left, raw.top, raw.right, raw.bottom);
  }
}

void RotateDirtyRect(DirtyRect& out, const CSurface& surface, int orientation, const DirtyRect& rect) {
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  switch (orientation) {
    // For a 240x320 surface, left 10, top 20, right 50, bottom 40 becomes left 20, top 320 - 50 =
    // 270, right 40, bottom 310. Width and height change places.
    case kOrientationLandscape1:
      out.left = rect.top;
      out.top = surface.RawHeight() - rect.right;
      out.right = out.left + h;
      out.bottom = out.top + w;
      break;
    // The opposite turn: the same rectangle becomes left 240 - 40 = 200, top 10, right 220, bottom
    // 50.
    case kOrientationLandscape2:
      out.left = surface.RawWidth() - rect.bottom;
      out.top = rect.left;
      out.right = out.left + h;
      out.bottom = out.top + w;
      break;
    default:
      out = rect;
      break;
  }
}

void CopyRectRows(std::uint16_t* destination, int destinationPitch, const std::uint16_t* source, int left, int top,
                  int right, int bottom) {
  // A rectangle reaching outside the picture would write past the frame buffer.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, gDisplay.width);
  bottom = std::min(bottom, gDisplay.presentRows);
  // Right and bottom are exclusive. Empty or inverted rectangles must stop here, because a
  // negative width cast to size_t below would become a huge byte count.
  if (right - left < 1 || bottom <= top) return;
  const int pitchPixels = destinationPitch / kBytesPerPixel;
  for (int row = top; row < bottom; ++row) {
    std::memcpy(destination + static_cast<std::ptrdiff_t>(row) * pitchPixels + left,
                source + static_cast<std::ptrdiff_t>(row) * gDisplay.width + left,
                static_cast<std::size_t>(right - left) * kBytesPerPixel);
  }
}

// PresentFrame does not draw the bars, so they need this separate call. With a frame of 320 rows
// and a picture of 240, bars of 40 just fit; with bars of 41 nothing is drawn.
void PresentLetterboxBars() {
  CApplication* app = Engine().application;
  if (app == nullptr || (app->barWidth_ <= 0 && app->barHeight_ <= 0)) return;
  // Both bars and the picture between them must fit the frame.
  if (2 * app->barHeight_ + gDisplay.presentRows > gDisplay.frameHeight) return;
  if (gDisplay.rawFrameBuffer) {
    PresentBarsRaw();
  } else if (gDisplay.directCopy) {
    PresentBarsGapiBlock();
  } else {
    PresentBarsGapiPitched();
  }
}

// Writes straight to the driver's memory, so no GXBeginDraw and GXEndDraw pair is needed.
void PresentBarsRaw() {
  CApplication* app = Engine().application;
  auto* frame = static_cast<std::uint16_t*>(gDisplay.rawInfo.frame);
  if (frame == nullptr || app->barWidth_ > 0 || app->barHeight_ <= 0) return;
  const std::size_t barPixels = static_cast<std::size_t>(app->barHeight_) * gDisplay.width;
  CopyBarBlock(frame, app->firstBar_, barPixels);
  CopyBarBlock(frame + static_cast<std::ptrdiff_t>(app->barHeight_ + gDisplay.presentRows) * gDisplay.width,
               app->secondBar_, barPixels);
  host::PanelFrameDone();
}

void PresentBarsGapiBlock() {
  CApplication* app = Engine().application;
  // Tested before GXBeginDraw, so this exit leaves no drawing open.
  if (app->barWidth_ > 0 || app->barHeight_ <= 0) return;
  auto* frame = static_cast<std::uint16_t*>(GXBeginDraw());
  if (frame == nullptr) return;
  const std::size_t barPixels = static_cast<std::size_t>(app->barHeight_) * gDisplay.width;
  CopyBarBlock(frame, app->firstBar_, barPixels);
  // The second bar follows the first bar and the picture: with 40 and 240 rows at width 240 it
  // starts at row 280, pixel 67200.
  CopyBarBlock(frame + static_cast<std::ptrdiff_t>(app->barHeight_ + gDisplay.presentRows) * gDisplay.width,
               app->secondBar_, barPixels);
  GXEndDraw();
  host::PanelFrameDone();
}

void PresentBarsGapiPitched() {
  CApplication* app = Engine().application;
  const host::GxDisplayProperties* p = gDisplay.properties;
  if (p == nullptr || app->barWidth_ > 0 || app->barHeight_ <= 0) return;
  auto* frame = static_cast<std::uint16_t*>(GXBeginDraw());
  if (frame == nullptr) return;
  const int xStep = p->xPitch / 2;
  const int yStep = p->yPitch / 2;
  CopyBarPitched(frame, xStep, yStep, app->firstBar_, app->barHeight_, gDisplay.width);
  // The row offset is multiplied by yStep instead of the width, so it also holds for padded rows
  // and for a negative pitch.
  CopyBarPitched(frame + static_cast<std::ptrdiff_t>(app->barHeight_ + gDisplay.presentRows) * yStep, xStep, yStep,
                 app->secondBar_, app->barHeight_, gDisplay.width);
  GXEndDraw();
  host::PanelFrameDone();
}

// Landscape1 turns the arrows one step clockwise (left to up, up to right) and Landscape2 one step
// back, so the two mappings undo each other. Other keys and orientations pass through unchanged.
std::uint32_t RemapArrowKey(std::uint32_t code) {
  CApplication* app = Engine().application;
  if (app == nullptr) return code;
  switch (app->GetOrientation()) {
    case kOrientationLandscape1:
      switch (code) {
        case host::kKeyLeft: return host::kKeyUp;
        case host::kKeyUp: return host::kKeyRight;
        case host::kKeyRight: return host::kKeyDown;
        case host::kKeyDown: return host::kKeyLeft;
        default: return code;
      }
    case kOrientationLandscape2:
      switch (code) {
        case host::kKeyLeft: return host::kKeyDown;
        case host::kKeyUp: return host::kKeyLeft;
        case host::kKeyRight: return host::kKeyUp;
        case host::kKeyDown: return host::kKeyRight;
        default: return code;
      }
    default:
      return code;
  }
}

// ---------------------------------------------------------------- Game API wrappers

int GXOpenDisplay(host::WindowHandle window, std::uint32_t flags) { return host::GxOpenDisplay(window, flags); }
int GXCloseDisplay() { return host::GxCloseDisplay(); }
void* GXBeginDraw() { return host::GxBeginDraw(); }
int GXEndDraw() { return host::GxEndDraw(); }
int GXOpenInput() { return host::GxOpenInput(); }
int GXCloseInput() { return host::GxCloseInput(); }
int GXSuspend() { return host::GxSuspend(); }
int GXResume() { return host::GxResume(); }

host::GxDisplayProperties* GXGetDisplayProperties() {
  // Hands out a heap copy that the caller owns; here it goes into gDisplay.properties and is
  // deleted by FreeDisplayProperties. The result is null when memory runs out.
  return new (std::nothrow) host::GxDisplayProperties(host::GxGetDisplayProperties());
}
