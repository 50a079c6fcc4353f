/*
 * Turns an emulated display, reads back its size and memory, and counts finished frames. Settings
 * in config_ go in before Start(), since the host takes its device profile from there. The
 * rotation tests then fetch the display call by name through Change() and drive it with Set() and
 * Query(), while the frame tests write pixels through a raw pointer or the Gx calls and compare
 * them with PanelPixels(). Calls that leave no visible result are checked through the counters and
 * lists in Recorded().
 */
#include <vector>

#include "host/host.h"
#include "host/host_fixture.h"

namespace {

class PanelTest : public CHostTest {
 protected:
  // The function is looked up by name at run time, so this comes after Start(). The result can be
  // null, and the module handle stays in module_.
  host::ChangeDisplaySettingsFn Change() {
    module_ = host::LoadModule(u"coredll.dll");
    return reinterpret_cast<host::ChangeDisplaySettingsFn>(host::FindFunction(module_, "ChangeDisplaySettingsEx"));
  }
  // Asks for the current orientation without changing it, using the test flag. A refused call
  // gives -1, which is no orientation value, so one comparison covers both failure and a wrong
  // answer.
  static int Query(host::ChangeDisplaySettingsFn change) {
    host::DisplaySettings settings;
    settings.fields = host::kDisplayFieldOrientation;
    // A value no test expects: if the call succeeded without filling in the field, -7 would come
    // back and the comparison would fail.
    settings.orientation = -7;
    if (change(nullptr, &settings, 0, host::kDisplaySettingsTest, nullptr) != host::kDisplayChangeSuccessful) return -1;
    return settings.orientation;
  }
  // Hands back the raw result code, so a test can tell a refused turn from a successful one.
  static std::int32_t Set(host::ChangeDisplaySettingsFn change, int rotation) {
    host::DisplaySettings settings;
    settings.fields = host::kDisplayFieldOrientation;
    settings.orientation = rotation;
    return change(nullptr, &settings, 0, host::kDisplaySettingsReset, nullptr);
  }
  host::Handle module_ = 0;
};

TEST_F(PanelTest, RotationSwapsTheMetricsAtNinetyAndTwoSeventy) {
  struct Case {
    const char* name;
    int rotation;
    int width;
    int height;
  };
  // Orientation values are not a plain count of quarter turns: 270 degrees is 4, and 3 is not
  // used. Width and height trade places for 1 and 4.
  const Case cases[] = {{"0", 0, 640, 480}, {"90", 1, 480, 640}, {"180", 2, 640, 480}, {"270", 4, 480, 640}};
  config_.device.panelWidth = 640;
  config_.device.panelHeight = 480;
  ASSERT_TRUE(Start());
  host::ChangeDisplaySettingsFn change = Change();
  ASSERT_NE(change, nullptr);
  for (const Case& c : cases) {
    ASSERT_EQ(Set(change, c.rotation), host::kDisplayChangeSuccessful) << c.name;
    EXPECT_EQ(Query(change), c.rotation) << c.name;
    EXPECT_EQ(host::ScreenMetric(host::kMetricScreenWidth), c.width) << c.name;
    EXPECT_EQ(host::ScreenMetric(host::kMetricScreenHeight), c.height) << c.name;
    host::RawFrameBufferInfo info;
    ASSERT_GT(host::DisplayEscape(host::kEscapeRawFrameBuffer, &info, sizeof info), 0) << c.name;
    EXPECT_EQ(info.width, c.width) << c.name;
    EXPECT_EQ(info.height, c.height) << c.name;
    // The stride is in bytes, two for each pixel: 480 * 2 = 960 when turned by 90 degrees, 640 * 2
    // = 1280 when upright.
    EXPECT_EQ(info.yStride, c.width * 2) << c.name;
  }
  // Query() ran after each turn too, yet the list holds one entry per value, so calls with the
  // test flag record no turn.
  EXPECT_EQ(host::testing::Recorded().orientationsSet, (std::vector<int>{0, 1, 2, 4}));
  // A refused value must leave the display as it was, here at 4 from the last loop pass.
  EXPECT_EQ(Set(change, 3), host::kDisplayChangeFailed);
  EXPECT_EQ(Query(change), 4);
}

TEST_F(PanelTest, StartRotationComesFromTheProfileAndTurningTellsTheWindow) {
  // The default panel is 480 x 640, so starting at 270 degrees gives a screen width of 640 with no
  // call to Set().
  config_.device.rotation = 4;
  ASSERT_TRUE(Start());
  const host::WindowHandle window = MakeWindow();
  host::ChangeDisplaySettingsFn change = Change();
  EXPECT_EQ(Query(change), 4);
  EXPECT_EQ(host::ScreenMetric(host::kMetricScreenWidth), 640);
  ASSERT_EQ(Set(change, 0), host::kDisplayChangeSuccessful);
  host::Message message;
  // This first message must already be the setting change, so the turn has to queue it before
  // Set() returns.
  ASSERT_TRUE(host::GetNextMessage(&message));
  EXPECT_EQ(message.window, window);
  EXPECT_EQ(message.message, host::kMsgSettingChange);
  EXPECT_EQ(message.wParam, host::kSettingDisplayReset);
}

TEST_F(PanelTest, WithoutDisplaySettingsTheCallFails) {
  // The function can still be found by name here; it is the call that fails. Leaving the name out
  // altogether is a different profile setting, missingFunctions.
  config_.device.displaySettings = false;
  ASSERT_TRUE(Start());
  host::ChangeDisplaySettingsFn change = Change();
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(Query(change), -1);
  EXPECT_EQ(Set(change, 0), host::kDisplayChangeFailed);
}

TEST_F(PanelTest, RawFrameBufferIsThePanelMemory) {
  ASSERT_TRUE(Start());
  host::RawFrameBufferInfo info;
  ASSERT_EQ(host::DisplayEscape(host::kEscapeRawFrameBuffer, &info, sizeof info), 1);
  EXPECT_EQ(info.format, host::kRawFormat565);
  EXPECT_EQ(info.bitsPerPixel, 16);
  EXPECT_EQ(info.xStride, 2);
  EXPECT_EQ(info.width, 480);
  EXPECT_EQ(info.height, 640);
  auto* frame = static_cast<std::uint16_t*>(info.frame);
  // Row 3, column 7 is element 3 * 480 + 7 = 1447. No frame call follows before the read, so the
  // write must land directly in the panel's own memory.
  frame[3 * 480 + 7] = 0xF800;
  int width = 0;
  int height = 0;
  const std::vector<std::uint16_t> pixels = host::testing::PanelPixels(&width, &height);
  EXPECT_EQ(pixels[3 * 480 + 7], 0xF800);
  // A buffer one byte too small and an unknown escape code both answer 0.
  EXPECT_EQ(host::DisplayEscape(host::kEscapeRawFrameBuffer, &info, sizeof info - 1), 0);
  EXPECT_EQ(host::DisplayEscape(0x1234, &info, sizeof info), 0);
}

TEST_F(PanelTest, GameApiWithoutRawFrameBuffer) {
  config_.device.rawFrameBuffer = false;
  config_.device.gxLandscape = true;
  ASSERT_TRUE(Start());
  host::RawFrameBufferInfo info;
  EXPECT_EQ(host::DisplayEscape(host::kEscapeRawFrameBuffer, &info, sizeof info), 0);
  EXPECT_EQ(host::GxBeginDraw(), nullptr);  // not open yet
  ASSERT_NE(host::GxOpenDisplay(0, host::kGxFullScreen), 0);
  // A 480 x 640 panel is wider than the library's own size: it runs at half size.
  const host::GxDisplayProperties properties = host::GxGetDisplayProperties();
  EXPECT_EQ(properties.width, 240u);
  EXPECT_EQ(properties.height, 320u);
  EXPECT_EQ(properties.xPitch, 2);
  // The pitch is in bytes: 240 pixels of two bytes make 480. That it equals the panel width in
  // pixels is chance.
  EXPECT_EQ(properties.yPitch, 480);
  EXPECT_EQ(properties.bitsPerPixel, 16);
  EXPECT_NE(properties.format & host::kGxLandscape, 0u);
  auto* frame = static_cast<std::uint16_t*>(host::GxBeginDraw());
  ASSERT_NE(frame, nullptr);
  frame[0] = 0x1234;
  // The last pixel of the half-size picture, index 76799, to check the far corner of the scaling
  // as well.
  frame[240 * 320 - 1] = 0xF00F;
  host::GxEndDraw();
  int width = 0;
  int height = 0;
  const std::vector<std::uint16_t> panel = host::testing::PanelPixels(&width, &height);
  ASSERT_EQ(width, 480);
  // Each pixel of the half-size picture fills two by two.
  for (int i : {0, 1, 480, 481}) EXPECT_EQ(panel[static_cast<std::size_t>(i)], 0x1234) << i;
  // Panel column 2 belongs to the second pixel of the small picture, which was not drawn, so it
  // must still be black.
  EXPECT_EQ(panel[2], 0u);
  EXPECT_EQ(panel.back(), 0xF00F);
  // The last panel pixel is size - 1. One row up and one column left is 480 + 1 less, size - 482,
  // the opposite corner of the same two by two block.
  EXPECT_EQ(panel[panel.size() - 482], 0xF00F);
  host::GxSuspend();
  host::GxResume();
  EXPECT_EQ(host::testing::Recorded().gxSuspends, 1);
  EXPECT_EQ(host::testing::Recorded().gxResumes, 1);
}

TEST_F(PanelTest, FramesEndTheRunThroughTheCloseMessage) {
  config_.frames = 3;
  ASSERT_TRUE(Start());
  const host::WindowHandle window = MakeWindow();
  host::PanelFrameDone();
  host::PanelFrameDone();
  // Posted before the third frame, the one that reaches the limit, so it must come out ahead of
  // the close message.
  host::PostToWindow(window, 0x400, 0, 0);
  host::PanelFrameDone();
  host::PanelFrameDone();  // only once
  host::Message message;
  ASSERT_TRUE(host::GetNextMessage(&message));
  EXPECT_EQ(message.message, 0x400u);
  ASSERT_TRUE(host::GetNextMessage(&message));
  EXPECT_EQ(message.message, host::kMsgClose);
  EXPECT_EQ(message.window, window);
  host::PostQuit(0);
  EXPECT_FALSE(host::GetNextMessage(&message));
  // The counter goes on past the limit of 3; reaching it asks for a close but does not stop the
  // counting.
  EXPECT_EQ(host::testing::Recorded().framesDone, 4);
}

TEST_F(PanelTest, UnusableProfilesRefuseToStart) {
  config_.device.rotation = 3;
  EXPECT_FALSE(Start());
  // Back to a valid rotation, so the second refusal can come only from the zero width.
  config_.device.rotation = 0;
  config_.device.panelWidth = 0;
  EXPECT_FALSE(Start());
}

}  // namespace
