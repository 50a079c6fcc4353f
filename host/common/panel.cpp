// The emulated display panel: its memory (RGB565), size and rotation, and the three
// ways the engine reaches it: display settings, the raw frame buffer escape and the
// Game API.
#include <algorithm>
#include <mutex>
#include <vector>

#include "host/common/backend.h"

namespace host {
namespace internal {
namespace {

// Keeps one block of pixels and describes it by the current rotation. A turn swaps width and
// height but not the block's size, so its address holds until ResetPanel. Display settings change
// the rotation, the raw escape hands out the block itself, and Game API drawing goes either
// straight into it or into a half-size buffer that GxEndDraw doubles onto it. One lock guards
// sizes, flags and buffers, but the pointers handed out are used after it is released.
struct CPanel {
  std::mutex mutex;
  int nativeWidth = 480;
  int nativeHeight = 640;
  int rotation = 0;
  std::vector<std::uint16_t> memory;
  bool gxOpen = false;
  // On a panel wider than the Game API's own size the library runs at half size: the
  // game draws into a buffer of half the width and height, and each pixel shows as
  // two by two on the panel.
  bool gxHalf = false;
  std::vector<std::uint16_t> gxMemory;
};

constexpr int kGxNativeLimit = 320;

CPanel& Panel() {
  static CPanel* panel = new CPanel();
  return *panel;
}

// Rotations 1 and 4 swap the sides: a 480 by 640 panel becomes 640 by 480. 0 and 2 keep them.
bool Turned(int rotation) { return rotation == 1 || rotation == 4; }

bool ValidRotation(int rotation) { return rotation == 0 || rotation == 1 || rotation == 2 || rotation == 4; }

// Lock held.
void CurrentSize(const CPanel& panel, int* width, int* height) {
  *width = Turned(panel.rotation) ? panel.nativeHeight : panel.nativeWidth;
  *height = Turned(panel.rotation) ? panel.nativeWidth : panel.nativeHeight;
}

// Lock held. The size the Game API shows the panel as, as turned now.
bool GxHalfSize(const CPanel& panel, int* width, int* height) {
  CurrentSize(panel, width, height);
  // Only the current width counts. A 320 by 480 panel is drawn at full size upright, but turned it
  // is 480 wide and halves to 240 by 160.
  if (*width <= kGxNativeLimit) return false;
  *width /= 2;
  *height /= 2;
  return true;
}

// Lock held: the half-size buffer follows the panel's turn.
void MakeGxMemory(CPanel& panel) {
  int width = 0;
  int height = 0;
  panel.gxHalf = GxHalfSize(panel, &width, &height);
  if (panel.gxHalf) {
    panel.gxMemory.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  } else {
    panel.gxMemory.clear();
  }
}

}  // namespace

void ResetPanel(const DeviceProfile& device) {
  CPanel& panel = Panel();
  std::lock_guard<std::mutex> lock(panel.mutex);
  panel.nativeWidth = device.panelWidth;
  panel.nativeHeight = device.panelHeight;
  panel.rotation = ValidRotation(device.rotation) ? device.rotation : 0;
  // A new size may move the memory, so pointers from PanelMemory, DisplayEscape or GxBeginDraw
  // must be fetched again after a reset.
  panel.memory.assign(static_cast<std::size_t>(panel.nativeWidth) * static_cast<std::size_t>(panel.nativeHeight), 0);
  panel.gxOpen = false;
  panel.gxHalf = false;
  panel.gxMemory.clear();
}

// Both size pointers must be non-null. The lock ends on return; PanelPixels gives a copy instead.
const std::uint16_t* PanelMemory(int* width, int* height) {
  CPanel& panel = Panel();
  std::lock_guard<std::mutex> lock(panel.mutex);
  CurrentSize(panel, width, height);
  return panel.memory.data();
}

std::int32_t ChangeDisplaySettingsImpl(const char16_t* device, DisplaySettings* mode, WindowHandle window,
                                       std::uint32_t flags, void* parameter) {
  (void)device;
  (void)window;
  (void)parameter;
  if (!Config().device.displaySettings || mode == nullptr) return kDisplayChangeFailed;
  if ((mode->fields & kDisplayFieldOrientation) == 0) return kDisplayChangeFailed;
  CPanel& panel = Panel();
  // A test call is a query: the orientation passed in, even an unknown one, is overwritten with
  // the current one, and nothing is recorded or posted.
  if ((flags & kDisplaySettingsTest) != 0) {
    std::lock_guard<std::mutex> lock(panel.mutex);
    mode->orientation = panel.rotation;
    return kDisplayChangeSuccessful;
  }
  if (!ValidRotation(mode->orientation)) return kDisplayChangeFailed;
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(panel.mutex);
    changed = panel.rotation != mode->orientation;
    if (changed) {
      panel.rotation = mode->orientation;
      // The picture does not survive a turn; the next frame redraws it.
      std::fill(panel.memory.begin(), panel.memory.end(), 0);
      // A turn can swap the buffer's sides or switch half size on or off, so a pointer from an
      // earlier GxBeginDraw may no longer fit.
      if (panel.gxOpen) MakeGxMemory(panel);
    }
  }
  // Asking for the rotation already set is recorded too, though it neither blanks the panel nor
  // notifies.
  if (Config().keepTestRecords) testing::Recorded().orientationsSet.push_back(mode->orientation);
  if (changed) {
    // Called with the panel lock released: a back end that reads PanelMemory here would otherwise
    // lock the same mutex twice.
    Backend().PanelChanged();
    // As the platform tells every window that the display was reset.
    PostToMain(kMsgSettingChange, kSettingDisplayReset, 0);
  }
  return kDisplayChangeSuccessful;
}

}  // namespace internal

// Gives the full size as turned, even where the Game API reports half: 480 here against 240 in
// GxGetDisplayProperties.
int ScreenMetric(int which) {
  internal::CPanel& panel = internal::Panel();
  std::lock_guard<std::mutex> lock(panel.mutex);
  int width = 0;
  int height = 0;
  internal::CurrentSize(panel, &width, &height);
  if (which == kMetricScreenWidth) return width;
  if (which == kMetricScreenHeight) return height;
  return 0;
}

int DisplayEscape(std::uint32_t code, void* output, std::size_t outputSize) {
  if (code != kEscapeRawFrameBuffer || !Config().device.rawFrameBuffer) return 0;
  if (output == nullptr || outputSize < sizeof(RawFrameBufferInfo)) return 0;
  internal::CPanel& panel = internal::Panel();
  std::lock_guard<std::mutex> lock(panel.mutex);
  int width = 0;
  int height = 0;
  internal::CurrentSize(panel, &width, &height);
  RawFrameBufferInfo info;
  info.format = kRawFormat565;
  info.bitsPerPixel = 16;
  info.frame = panel.memory.data();
  info.xStride = 2;
  // Bytes per row, so a turn changes it though the frame address stays: 960 for a width of 480,
  // 1280 for 640.
  info.yStride = width * 2;
  info.width = width;
  info.height = height;
  *static_cast<RawFrameBufferInfo*>(output) = info;
  return 1;
}

int GxOpenDisplay(WindowHandle window, std::uint32_t flags) {
  (void)window;
  (void)flags;
  internal::CPanel& panel = internal::Panel();
  std::lock_guard<std::mutex> lock(panel.mutex);
  panel.gxOpen = true;
  MakeGxMemory(panel);
  return 1;
}

int GxCloseDisplay() {
  internal::CPanel& panel = internal::Panel();
  std::lock_guard<std::mutex> lock(panel.mutex);
  panel.gxOpen = false;
  panel.gxHalf = false;
  panel.gxMemory.clear();
  return 1;
}

void* GxBeginDraw() {
  internal::CPanel& panel = internal::Panel();
  std::lock_guard<std::mutex> lock(panel.mutex);
  if (!panel.gxOpen) return nullptr;
  return panel.gxHalf ? panel.gxMemory.data() : panel.memory.data();
}

int GxEndDraw() {
  internal::CPanel& panel = internal::Panel();
  std::lock_guard<std::mutex> lock(panel.mutex);
  // At full size the drawing went straight into the panel memory, so there is nothing to copy.
  if (!panel.gxOpen || !panel.gxHalf) return 1;
  int width = 0;
  int height = 0;
  internal::CurrentSize(panel, &width, &height);
  const int halfWidth = width / 2;
  const int halfHeight = height / 2;
  // Each buffer pixel fills a two by two block: row 5 reads buffer row 2, and columns 4 and 5 both
  // read its pixel 2. An odd last row or column is left as it was.
  for (int y = 0; y < halfHeight * 2; ++y) {
    const std::uint16_t* source = panel.gxMemory.data() + static_cast<std::size_t>(y / 2) * halfWidth;
    std::uint16_t* row = panel.memory.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < halfWidth * 2; ++x) row[x] = source[x / 2];
  }
  return 1;
}
int GxOpenInput() { return 1; }
int GxCloseInput() { return 1; }

GxDisplayProperties GxGetDisplayProperties() {
  internal::CPanel& panel = internal::Panel();
  std::lock_guard<std::mutex> lock(panel.mutex);
  int width = 0;
  int height = 0;
  // Worked out from the size rather than gxHalf, so the answer already holds before GxOpenDisplay.
  internal::GxHalfSize(panel, &width, &height);
  GxDisplayProperties properties;
  properties.width = static_cast<std::uint32_t>(width);
  properties.height = static_cast<std::uint32_t>(height);
  properties.xPitch = 2;
  properties.yPitch = width * 2;
  properties.bitsPerPixel = 16;
  properties.format = kGxDirect | kGxDirect565 | (Config().device.gxLandscape ? kGxLandscape : 0);
  return properties;
}

int GxSuspend() {
  ++testing::Recorded().gxSuspends;
  return 1;
}

int GxResume() {
  ++testing::Recorded().gxResumes;
  return 1;
}

void PanelFrameDone() {
  // Counted whether or not test records are kept, since the frame limit below relies on it.
  const int frames = ++testing::Recorded().framesDone;
  internal::FrameShown();
  internal::Backend().FrameDone();
  // Ends the run as the close button would, so the whole shut-down runs.
  if (Config().frames > 0 && frames == Config().frames) internal::PostToMain(kMsgClose, 0, 0);
}

namespace testing {

std::vector<std::uint16_t> PanelPixels(int* width, int* height) {
  internal::CPanel& panel = internal::Panel();
  std::lock_guard<std::mutex> lock(panel.mutex);
  int w = 0;
  int h = 0;
  internal::CurrentSize(panel, &w, &h);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  // The copy belongs to the caller, so later turns and resets leave it alone.
  return panel.memory;
}

bool SavePanelPng(const std::string& hostPath) {
  int width = 0;
  int height = 0;
  const std::vector<std::uint16_t> pixels = PanelPixels(&width, &height);
  return internal::WritePng565(hostPath, pixels.data(), width, height);
}

}  // namespace testing

}  // namespace host
