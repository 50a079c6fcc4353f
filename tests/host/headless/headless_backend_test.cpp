/*
 * Runs the host without a real screen, with input from a script file and frames saved as PNG
 * pictures. WriteScript() stores the script and its path in config_ before Start(), which parses
 * it and refuses to run if it is bad. The events come due while the program asks for messages with
 * GetNextMessage(), timed by a virtual clock so that the results are exact. Pictures are checked
 * by drawing into the raw frame buffer, finishing frames, shutting down and reading the files back
 * with libpng.
 */
#include <png.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_fixture.h"

namespace {

class HeadlessBackendTest : public CHostTest {
 protected:
  // Call it before Start(), since it also sets the script path. The unnamed stream closes at the
  // end of its statement, so the file is complete on return.
  void WriteScript(const std::string& text) {
    config_.scriptPath = temp_ + "/script.txt";
    std::ofstream(config_.scriptPath) << text;
  }
};

struct Timed {
  std::uint32_t at;
  std::uint32_t message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
};

// Packs a position as stylus messages carry it, x in the low 16 bits and y above: (10, 20) becomes
// 20 * 65536 + 10 = 1310730.
std::intptr_t Point(int x, int y) { return x | (y << 16); }

TEST_F(HeadlessBackendTest, ScriptEventsArriveAtTheirTimes) {
  WriteScript(
      "at 100 key down left\n"
      "at 150 tap 10 20\n"
      "at 200 drag 0 0 10 0 2\n"
      "at 220 tap 5000 5000\n"
      "at 250 focus lost\n"
      "at 260 char z\n"
      "at 300 quit\n");
  config_.virtualClock = true;
  ASSERT_TRUE(Start());
  const host::WindowHandle window = MakeWindow(host::kStyleVisible);
  std::vector<Timed> seen;
  std::uint32_t start = 0;
  host::Message message;
  for (bool first = true;; first = false) {
    // Taken just before the first message is asked for, so the times in the table count from the
    // moment the program starts to listen.
    if (first) start = host::TickCount();
    ASSERT_TRUE(host::GetNextMessage(&message));
    EXPECT_EQ(message.window, window);
    seen.push_back({host::TickCount() - start, message.message, message.wParam, message.lParam});
    // The script's quit line arrives as a close message, and it is what ends this loop.
    if (message.message == host::kMsgClose) break;
  }
  // One script line can give several messages. The drag from 0 to 10 in 2 steps gives a press,
  // moves to 5 and 10, and a release, and losing focus gives two messages, all with the time of
  // their line.
  const std::vector<Timed> expected = {
      {100, host::kMsgKeyDown, host::kKeyLeft, 1},
      {150, host::kMsgStylusDown, 0, Point(10, 20)},
      {150, host::kMsgStylusUp, 0, Point(10, 20)},
      {200, host::kMsgStylusDown, 0, Point(0, 0)},
      {200, host::kMsgStylusMove, 0, Point(5, 0)},
      {200, host::kMsgStylusMove, 0, Point(10, 0)},
      {200, host::kMsgStylusUp, 0, Point(10, 0)},
      {220, host::kMsgStylusDown, 0, Point(479, 639)},  // clamped to the panel
      {220, host::kMsgStylusUp, 0, Point(479, 639)},
      {250, host::kMsgActivate, host::kActivateInactive, 0},
      {250, host::kMsgKillFocus, 0, 0},
      {260, host::kMsgChar, 'z', 1},
      {300, host::kMsgClose, 0, 0},
  };
  // Stops here on a different count, because the loop indexes both lists by the same number.
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].at, expected[i].at) << i;
    EXPECT_EQ(seen[i].message, expected[i].message) << i;
    EXPECT_EQ(seen[i].wParam, expected[i].wParam) << i;
    // The lParam of a key press is not compared, so the 1 in its table row has no meaning.
    if (expected[i].message != host::kMsgKeyDown) {
      EXPECT_EQ(seen[i].lParam, expected[i].lParam) << i;
    }
  }
}

TEST_F(HeadlessBackendTest, SuspendAndResumeReachThePowerQueue) {
  WriteScript("at 10 suspend\nat 20 resume\nat 30 quit\n");
  config_.virtualClock = true;
  ASSERT_TRUE(Start());
  MakeWindow();
  const host::Handle module = host::LoadModule(u"coredll.dll");
  auto create = reinterpret_cast<host::CreateMsgQueueFn>(host::FindFunction(module, "CreateMsgQueue"));
  auto request =
      reinterpret_cast<host::RequestPowerNotificationsFn>(host::FindFunction(module, "RequestPowerNotifications"));
  auto read = reinterpret_cast<host::ReadMsgQueueFn>(host::FindFunction(module, "ReadMsgQueue"));
  host::MsgQueueOptions options;
  const host::Handle queue = create(nullptr, &options);
  // Must come before the message loop runs the script, because a transition with no request in
  // place is not queued.
  ASSERT_NE(request(queue, host::kPowerTransition), host::kNullHandle);
  host::Message message;
  ASSERT_TRUE(host::GetNextMessage(&message));
  // The close is the first message to arrive, so suspend and resume reach the program through the
  // power queue alone.
  EXPECT_EQ(message.message, host::kMsgClose);
  std::vector<std::uint32_t> flags;
  host::PowerBroadcast broadcast;
  std::uint32_t bytes = 0;
  while (read(queue, &broadcast, sizeof broadcast, &bytes, 0, nullptr)) flags.push_back(broadcast.flags);
  EXPECT_EQ(flags, (std::vector<std::uint32_t>{host::kPowerStateSuspend, host::kPowerStateOn}));
}

TEST_F(HeadlessBackendTest, MalformedScriptRefusesToStart) {
  // The second line names no key. The error must point at it and not at the good line before it.
  WriteScript("at 10 key down left\nat 20 key down\n");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(Start());
  const std::string error = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(error.find("line 2:"), std::string::npos) << error;
  config_.scriptPath = temp_ + "/missing.txt";
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(Start());
  ::testing::internal::GetCapturedStderr();
  // A folder opens like an empty script; the run must not go on without its input.
  config_.scriptPath = temp_;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(Start());
  const std::string folder = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(folder.find(temp_ + " is a folder"), std::string::npos) << folder;
}

// A decoded picture: three bytes a pixel, red, green, blue, row after row from the top with no
// padding.
struct Png {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

// Accepts 8-bit RGB only and returns false for a file that is missing, broken or in another
// format. The size may already be filled in when it fails, so the result must be checked first.
bool ReadPng(const std::string& path, Png* out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, where the condition then holds. Memory
  // and file are released here because the code below is skipped.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  out->width = static_cast<int>(png_get_image_width(png, info));
  out->height = static_cast<int>(png_get_image_height(png, info));
  // The rows below are placed width * 3 bytes apart, which fits this format only. Any other one is
  // left unread and reported as false.
  const bool rgb8 = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8;
  out->rgb.assign(static_cast<std::size_t>(out->width) * static_cast<std::size_t>(out->height) * 3, 0);
  for (int y = 0; y < out->height && rgb8; ++y)
    png_read_row(png, out->rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out->width) * 3, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return rgb8;
}

TEST_F(HeadlessBackendTest, MarkedAndLastFramesAreSavedAsPng) {
  WriteScript("at 0 shot first\n");
  config_.shotsDir = temp_ + "/shots";
  // Not a square, so swapped width and height would show in the saved picture.
  config_.device.panelWidth = 32;
  config_.device.panelHeight = 16;
  config_.virtualClock = true;
  ASSERT_TRUE(Start());
  const host::WindowHandle window = MakeWindow();
  host::RawFrameBufferInfo info;
  ASSERT_GT(host::DisplayEscape(host::kEscapeRawFrameBuffer, &info, sizeof info), 0);
  auto* frame = static_cast<std::uint16_t*>(info.frame);
  const std::uint16_t colours[5] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410};
  // Drawn in row 1, not row 0, so that a wrong row stride moves the colours away from where they
  // are looked for.
  for (int i = 0; i < 5; ++i) frame[1 * 32 + i] = colours[i];
  host::PostToWindow(window, 0x400, 0, 0);
  host::Message message;
  ASSERT_TRUE(host::GetNextMessage(&message));  // the shot line is read on the way
  // Finishes the frame that the shot line marked, before the next pixel is changed.
  host::PanelFrameDone();
  frame[0] = 0xFFFF;  // only in the last frame
  host::PanelFrameDone();
  // The run has to end before the files are read, because only then is it known which frame was
  // the last.
  host::Shutdown();

  Png first;
  ASSERT_TRUE(ReadPng(temp_ + "/shots/first.png", &first));
  EXPECT_EQ(first.width, 32);
  EXPECT_EQ(first.height, 16);
  // The 5 and 6 bit parts are widened by repeating their top bits. 0x8410 holds 16, 32, 16: red
  // and blue give 128 + 4 = 132, green gives 128 + 2 = 130.
  const unsigned char expected[5][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {132, 130, 132}};
  for (int i = 0; i < 5; ++i) {
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(first.rgb[static_cast<std::size_t>((32 + i) * 3 + c)], expected[i][c]) << i << "," << c;
  }
  // Still black in the first picture and white in the last, so the two files hold different
  // frames.
  EXPECT_EQ(first.rgb[0], 0);
  Png last;
  ASSERT_TRUE(ReadPng(temp_ + "/shots/last.png", &last));
  EXPECT_EQ(last.rgb[0], 255);
}

TEST_F(HeadlessBackendTest, RunWithoutFramesSavesNoLastPicture) {
  config_.shotsDir = temp_ + "/shots";
  ASSERT_TRUE(Start());
  host::Shutdown();
  // With no finished frame there is nothing to save, yet the folder itself is still made.
  EXPECT_FALSE(std::filesystem::exists(temp_ + "/shots/last.png"));
  EXPECT_TRUE(std::filesystem::is_directory(temp_ + "/shots"));
}

}  // namespace
