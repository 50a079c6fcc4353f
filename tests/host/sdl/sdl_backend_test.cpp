// The SDL back end with SDL's dummy video driver: events pushed into SDL's
// queue come out as the device's messages.
#include <SDL2/SDL.h>

#include <cstring>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/host_fixture.h"
#include "host/idle_loop.h"

namespace {

// Runs the host fixture on the SDL back end. The Push helpers fill in an SDL event by hand and
// queue it; SDL copies the event, so a local variable is enough.
class SdlBackendTest : public CHostTest {
 protected:
  void SetUp() override {
    CHostTest::SetUp();
    SetEnv("SDL_VIDEODRIVER", "dummy");
    SetEnv("SDL_AUDIODRIVER", "dummy");
    // The base SetUp selects the headless back end, so this has to come after it. Scale 2 makes
    // window pixels differ from panel pixels, which brings out a missing conversion.
    config_.backend = host::BackendKind::kSdl;
    config_.scale = 2;
  }

  static void PushKey(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.repeat = repeat;
    // The state field is kept in step with the event type, as it would be for a real key.
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
  }
  static void PushButton(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
  }
  // The motion event's own button state stays zero, even between a press and a release.
  static void PushMotion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
  }
  static void PushWindow(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    SDL_PushEvent(&event);
  }
};

// Packs x into the low 16 bits and y into the bits above: Point(10, 20) is 10 + 20 * 65536 =
// 1310730. The points used here are not negative, which matters because a negative lParam in the
// table below means "do not compare".
std::intptr_t Point(int x, int y) { return x | (y << 16); }

TEST_F(SdlBackendTest, SdlEventsBecomeDeviceMessages) {
  ASSERT_TRUE(Start());
  const host::WindowHandle window = MakeWindow(host::kStyleVisible);
  ASSERT_NE(window, 0u);
  const host::Handle module = host::LoadModule(u"coredll.dll");
  auto create = reinterpret_cast<host::CreateMsgQueueFn>(host::FindFunction(module, "CreateMsgQueue"));
  auto request =
      reinterpret_cast<host::RequestPowerNotificationsFn>(host::FindFunction(module, "RequestPowerNotifications"));
  host::MsgQueueOptions options;
  const host::Handle queue = create(nullptr, &options);
  // The queue is registered before F3 is pushed, so that the power transition has somewhere to
  // arrive.
  ASSERT_NE(request(queue, host::kPowerTransition), host::kNullHandle);

  PushKey(SDL_KEYDOWN, SDLK_LEFT);
  PushKey(SDL_KEYDOWN, SDLK_LEFT, 1);  // the keyboard's own repeat: the engine repeats itself
  PushKey(SDL_KEYUP, SDLK_LEFT);
  PushKey(SDL_KEYDOWN, SDLK_F9);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // The last two bytes are the UTF-8 form of U+00E9, so this one text event must come out as two
  // character messages, 'a' and 0xE9.
  std::strcpy(text.text.text, "a\xc3\xa9");
  SDL_PushEvent(&text);
  PushMotion(30, 30);  // no button held: no stylus
  // Odd coordinates show that halving rounds down: 21 becomes 10 and 41 becomes 20. The later x of
  // 5000 halves to 2500 and is then held at 479.
  PushButton(SDL_MOUSEBUTTONDOWN, 21, 41);
  PushMotion(5000, 0);
  PushButton(SDL_MOUSEBUTTONUP, 5000, 0);
  // Gives no window message, so it has no row in the table; its effect is read from the queue
  // after the loop.
  PushKey(SDL_KEYDOWN, SDLK_F3);
  PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);  // already active: nothing
  PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
  PushWindow(SDL_WINDOWEVENT_CLOSE);

  struct Expect {
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
  };
  // Fourteen pushes make thirteen messages. The key repeat, the motion without a button, F3 and
  // the first focus gain add nothing, while the text and the two later focus changes give two
  // messages each.
  const Expect expected[] = {
      {host::kMsgKeyDown, host::kKeyLeft, -1},
      {host::kMsgKeyUp, host::kKeyLeft, -1},
      {host::kMsgKeyDown, host::kKeyApp1, -1},
      {host::kMsgChar, 'a', -1},
      {host::kMsgChar, 0xE9, -1},
      {host::kMsgStylusDown, 0, Point(10, 20)},  // window pixels halved at scale 2
      {host::kMsgStylusMove, 0, Point(479, 0)},  // clamped to the panel
      {host::kMsgStylusUp, 0, Point(479, 0)},
      {host::kMsgActivate, host::kActivateInactive, -1},
      {host::kMsgKillFocus, 0, -1},
      {host::kMsgActivate, host::kActivateActive, -1},
      {host::kMsgSetFocus, 0, -1},
      {host::kMsgClose, 0, -1},
  };
  std::size_t next = 0;
  host::Message message;
  while (next < std::size(expected)) {
    ASSERT_TRUE(host::GetNextMessage(&message));
    // Paint messages come from showing the window, not from the pushed events, so they may turn up
    // anywhere between the expected ones.
    if (message.message == host::kMsgPaint) continue;
    const Expect& e = expected[next];
    EXPECT_EQ(message.window, window) << next;
    EXPECT_EQ(message.message, e.message) << next;
    EXPECT_EQ(message.wParam, e.wParam) << next;
    if (e.lParam >= 0) {
      EXPECT_EQ(message.lParam, e.lParam) << next;
    }
    ++next;
  }
  EXPECT_EQ(host::WaitForOne(queue, 0), host::kWaitObject0) << "F3 suspends";
  host::PanelFrameDone();  // shows the panel without trouble
  // The loop ended on the close message, which is still in this variable. Delivering it records
  // the close first, and the default handling then destroys the window, so the destroy message is
  // the last one received.
  host::DispatchToWindow(message);
  EXPECT_EQ(Received().back().message, host::kMsgDestroy);
}

TEST_F(SdlBackendTest, PostFromAnotherThreadWakesTheEventWait) {
  ASSERT_TRUE(Start());
  const host::WindowHandle window = MakeWindow(host::kStyleVisible);
  std::thread poster([window] {
    // Gives the main thread time to get into its wait, so the post has to wake it and is not
    // simply found in the queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    host::PostToWindow(window, 0x400, 1, 2);
  });
  host::Message message;
  // Other messages, such as those for showing the window, are passed over until the posted one
  // arrives.
  do {
    ASSERT_TRUE(host::GetNextMessage(&message));
  } while (message.message != 0x400u);
  poster.join();
}

}  // namespace

namespace {

// Over a plain remote shell there is no display: the game must say so and not start,
// instead of playing its whole run unseen.
TEST_F(SdlBackendTest, NoDisplayRefusesToStartAndPointsToHeadless) {
  // SetUp has set SDL_VIDEODRIVER to the dummy driver, which needs no display, so that variable
  // has to go along with the two display ones. The previous values are put back before the checks.
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = getenv(name);
    saved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    unsetenv(name);
  }
  ::testing::internal::CaptureStderr();
  const bool started = Start();
  const std::string err = ::testing::internal::GetCapturedStderr();
  for (const auto& [name, value] : saved) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
  EXPECT_FALSE(started);
  EXPECT_NE(err.find("no display to open a window on"), std::string::npos) << err;
  EXPECT_NE(err.find("--headless"), std::string::npos) << err;
}

TEST_F(SdlBackendTest, KeyFromAnotherThreadEndsTheTimersWaitAtOnce) {
  ASSERT_TRUE(Start());
  CIdleLoop loop;
  loop.window = MakeWindow(host::kStyleVisible);
  loop.StartTimer();
  // One round may miss the sleep it aims at, so the wakes are summed over several.
  constexpr int kRounds = 5;
  long wokenByKeys = 0;
  for (int round = 0; round < kRounds; ++round) {
    const host::testing::MainWaitCounts before = host::testing::MainWaits();
    // The wait counter is read before the thread starts, and the thread presses the key only once
    // that counter has moved, which means the main thread has gone into a wait since then.
    std::thread presser([&] {
      while (host::testing::MainWaits().waits == before.waits) std::this_thread::yield();
      PushKey(SDL_KEYDOWN, SDLK_LEFT);
    });
    host::Message message;
    do {
      message = loop.Next();
    } while (message.message != host::kMsgKeyDown);
    presser.join();
    EXPECT_EQ(message.wParam, host::kKeyLeft);
    wokenByKeys += host::testing::MainWaits().woken - before.woken;
    // The release is pushed and read before the next round, so that each round's press starts from
    // a key that is up.
    PushKey(SDL_KEYUP, SDLK_LEFT);
    do {
      message = loop.Next();
    } while (message.message != host::kMsgKeyUp);
  }
  // A key that lands between two sleeps ends none; most land in one.
  EXPECT_GT(wokenByKeys, 0);
  // CIdleLoop counts a mismatch when the thread slept although the timer messages handled so far
  // did not equal the milliseconds passed, so zero means no tick was lost or left waiting.
  EXPECT_EQ(loop.countMismatches, 0);
}

// What the window shows, read back from its renderer, panel pixel by panel pixel
// (the top-left window pixel of each).
std::vector<std::uint16_t> WindowPicture(int scale, int width, int height) {
  SDL_Window* window = nullptr;
  // The host hands out no SDL window, so it is looked up by trying ids from 1 upwards. With no
  // window, no renderer or a failed read the result is empty, which the caller's size check
  // catches.
  for (Uint32 id = 1; id < 10000 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
  std::vector<std::uint16_t> picture;
  SDL_Renderer* renderer = window != nullptr ? SDL_GetRenderer(window) : nullptr;
  if (renderer == nullptr) return picture;
  std::vector<std::uint16_t> shown(static_cast<std::size_t>(width * scale) * static_cast<std::size_t>(height * scale));
  // RGB565 takes two bytes a pixel, so one row of the window is width * scale * 2 bytes.
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB565, shown.data(), width * scale * 2) != 0)
    return picture;
  // Takes one window pixel for each panel pixel. At scale 2 and width 480, panel pixel (3, 1) is
  // read at index 2 * 960 + 6 = 1926.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      picture.push_back(shown[static_cast<std::size_t>(y * scale) * static_cast<std::size_t>(width * scale) +
                              static_cast<std::size_t>(x * scale)]);
  }
  return picture;
}

TEST_F(SdlBackendTest, EachFrameShowsThePanelAsItIsWhateverRowsChanged) {
  ASSERT_TRUE(Start());
  MakeWindow(host::kStyleVisible);
  host::RawFrameBufferInfo info;
  ASSERT_EQ(host::DisplayEscape(host::kEscapeRawFrameBuffer, &info, sizeof info), 1);
  // Writes through this pointer go straight into the panel's memory, with no drawing call to tell
  // the host which rows changed.
  auto* frame = static_cast<std::uint16_t*>(info.frame);
  const int width = info.width;
  const int height = info.height;
  struct Band {
    int first;  // rows first..last get a new colour; none when last < first
    int last;
  };
  struct Case {
    const char* name;
    Band bands[2];
    std::uint16_t colour;
  };
  // The cases build on each other: rows that a case leaves alone keep the pixels of earlier ones.
  // A frame that redraws only the changed rows must therefore still show the old rest, and the
  // case with no change must show the whole picture again.
  const Case cases[] = {
      {"the whole panel", {{0, height - 1}, {1, 0}}, 0x1234},
      {"a band in the middle", {{100, 130}, {1, 0}}, 0xF800},
      {"the first row", {{0, 0}, {1, 0}}, 0x07E0},
      {"the last row", {{height - 1, height - 1}, {1, 0}}, 0x001F},
      {"nothing", {{1, 0}, {1, 0}}, 0},
      {"the first and the last row", {{0, 0}, {height - 1, height - 1}}, 0xFFFF},
  };
  for (const Case& c : cases) {
    for (const Band& band : c.bands) {
      for (int y = band.first; y <= band.last; ++y) {
        // Mixing the position into the colour makes neighbours differ, so a shifted row or column
        // shows up. With 0x1234, pixel (1, 2) becomes 0x1234 ^ 3 = 0x1237.
        for (int x = 0; x < width; ++x) frame[y * width + x] = static_cast<std::uint16_t>(c.colour ^ (x + y));
      }
    }
    host::PanelFrameDone();
    int panelWidth = 0;
    int panelHeight = 0;
    const std::vector<std::uint16_t> panel = host::testing::PanelPixels(&panelWidth, &panelHeight);
    const std::vector<std::uint16_t> shown = WindowPicture(config_.scale, panelWidth, panelHeight);
    ASSERT_EQ(shown.size(), panel.size()) << c.name;
    EXPECT_TRUE(shown == panel) << c.name;
  }
}

}  // namespace
