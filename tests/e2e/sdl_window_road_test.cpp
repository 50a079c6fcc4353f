// A player's whole road in the game's real window under Xvfb, by real key presses and
// clicks: the first start names the player, plays a Quest stage and an Action level,
// looks at the high scores, the help and the credits and quits by the Quit button; a
// second start resumes the Quest stage and ends by the close box. What the window shows is read back from the X
// server and compared, page by page, with the frames a headless run of the same road
// saves, so a click that lands in the wrong place or a key that is lost shows as the
// wrong page.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/png_frame.h"
#include "e2e/program_run.h"
#include "e2e/x_window.h"
#include "game/app/save_archive_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

constexpr int kStepGapMs = 1500;      // between two steps of the headless road
constexpr int kFirstStepAtMs = 3000;  // the loading screen is over by then
constexpr int kPageTimeoutMs = 40000;
constexpr int kQuestKeyOfProfile0 = 1;
constexpr int kActionKeyOfProfile0 = 2;

struct PanelCase {
  const char* name;
  const char* panel;
  int width;
  int height;
  int scale;    // window pixels per panel pixel; 0: the program's own choice
  int divisor;  // the game's picture is the layout divided by this
  bool turned;  // a portrait panel shows the landscape picture turned
};

// Test names say the panel, not the bytes of the case.
void PrintTo(const PanelCase& panel, std::ostream* out) { *out << panel.name; }

constexpr PanelCase kPanels[] = {
    {"Vga640x480", "640x480", 640, 480, 1, 1, false},
    {"PortraitQvga240x320OwnScale", "240x320", 240, 320, 0, 2, true},
};

enum class Act {
  kNone,
  kType,         // text typed on the keyboard
  kKey,          // an X key name; deviceKey is the headless script's
  kClick,        // a click at (x, y)
  kSkipScene,    // a click into the cut-scene, until the stage's first pop-up shows
  kClosePopups,  // clicks into the pop-ups until none is left (count of them headless)
  kBoardClicks,  // clicks at (x, y) and two more points of the board, each left to settle
  kPush,         // a click at (x, y) that must change the board
  kDrag,         // the button held from (x, y) to count pixels further right
};

struct Step {
  Act act;
  int x;
  int y;
  const char* text;    // typed text or X key name
  const char* expect;  // the page the window shows afterwards: a headless shot's name, or null
  int tolerance;       // per mille of the pixels that may differ from it
  int count;           // pop-ups of the headless road; board clicks that must score
  const char* deviceKey;
};

// The road's points are those of the upright 640 x 480 picture; the small panels show
// the same layout at half size. The menu pages' buttons stand in one column of rows.
constexpr int kButtonX = 320;
constexpr int kRow1 = 188, kRow2 = 232, kRow3 = 276, kRow4 = 320, kRow5 = 364, kRow6 = 408;
constexpr int kNameOkY = 392;
constexpr int kStartY = 22;
constexpr int kPopupX = 320, kPopupY = 450;  // inside a pop-up, below its text
constexpr int kSceneX = 320, kSceneY = 240;
constexpr int kCloseBoxX = 624, kCloseBoxY = 16;  // the picture's top right corner
constexpr int kDragSteps = 8;
// Per mille of the pixels in which the window may differ from the headless frame: less
// than half of what tells two pages of the road apart (the two high-score tables differ
// in their title and one button, about 34).
constexpr int kStaticPage = 8;   // a still page; the name's cursor blinks
constexpr int kLivelyPage = 80;  // pages with moving parts, menus over a board

const std::vector<Step>& FirstRun() {
  static const std::vector<Step> steps = {
      {Act::kNone, 0, 0, nullptr, "first_profile", kStaticPage, 0, nullptr},
      {Act::kType, 0, 0, "Ann", "named", kStaticPage, 0, nullptr},
      {Act::kClick, kButtonX, kNameOkY, nullptr, "main", kStaticPage, 0, nullptr},  // OK
      {Act::kClick, kButtonX, kRow1, nullptr, "play", kStaticPage, 0, nullptr},  // Play
      {Act::kClick, kButtonX, kRow1, nullptr, "selector", kLivelyPage, 0, nullptr},  // New Quest
      {Act::kClick, kButtonX, kStartY, nullptr, nullptr, 0, 0, nullptr},  // Start
      {Act::kSkipScene, kSceneX, kSceneY, nullptr, nullptr, 0, 0, nullptr},
      {Act::kClosePopups, kPopupX, kPopupY, nullptr, nullptr, 0, 3, nullptr},
      {Act::kBoardClicks, 298, 143, nullptr, nullptr, 0, 1, nullptr},  // scores
      {Act::kKey, 0, 0, "Escape", "quest_menu", kLivelyPage, 0, "app4"},
      {Act::kClick, kButtonX, kRow4, nullptr, "main_after_quest", kStaticPage, 0, nullptr},  // Main menu
      {Act::kClick, kButtonX, kRow1, nullptr, "play_quest_saved", kStaticPage, 0, nullptr},  // Play
      {Act::kClick, kButtonX, kRow3, nullptr, nullptr, 0, 0, nullptr},  // New Action
      {Act::kClosePopups, kPopupX, kPopupY, nullptr, nullptr, 0, 3, nullptr},
      {Act::kBoardClicks, 130, 311, nullptr, nullptr, 0, 0, nullptr},
      {Act::kPush, 438, 346, nullptr, nullptr, 0, 0, nullptr},
      {Act::kKey, 0, 0, "F12", "action_menu", kLivelyPage, 0, "app4"},
      {Act::kClick, kButtonX, kRow4, nullptr, "main_after_action", kStaticPage, 0, nullptr},  // Main menu
      {Act::kClick, kButtonX, kRow4, nullptr, "scores_quest", kStaticPage, 0, nullptr},  // High scores
      {Act::kClick, 118, 408, nullptr, "scores_action", kStaticPage, 0, nullptr},  // Action
      {Act::kClick, 522, 454, nullptr, "main_after_scores", kStaticPage, 0, nullptr},  // Back
      {Act::kClick, kButtonX, kRow5, nullptr, "help_1", kStaticPage, 0, nullptr},  // Help
      {Act::kClick, 590, 454, nullptr, "help_2", kStaticPage, 0, nullptr},  // Next
      {Act::kClick, 50, 454, nullptr, "help_1_again", kStaticPage, 0, nullptr},  // Back
      {Act::kClick, 50, 454, nullptr, "main_after_help", kStaticPage, 0, nullptr},  // Menu
      {Act::kClick, kButtonX, kRow3, nullptr, "more", kStaticPage, 0, nullptr},  // More
      {Act::kClick, kButtonX, kRow2, nullptr, "audio", kStaticPage, 0, nullptr},  // Audio
      {Act::kDrag, 330, kRow2, nullptr, "audio_louder", kStaticPage, 90, nullptr},  // the sound slider
      {Act::kClick, kButtonX, kRow5, nullptr, "more_after_audio", kStaticPage, 0, nullptr},  // Back
      {Act::kClick, kButtonX, kRow5, nullptr, "credits_page", kStaticPage, 0, nullptr},  // Credits
      {Act::kClick, kButtonX, kRow3, nullptr, nullptr, 0, 0, nullptr},  // Publisher: its credits screen
      {Act::kClick, kButtonX, 454, nullptr, "credits_page_again", kStaticPage, 0, nullptr},  // OK
      {Act::kClick, kButtonX, kRow6, nullptr, "more_again", kStaticPage, 0, nullptr},  // Back
      {Act::kClick, kButtonX, kRow6, nullptr, "main_before_quit", kStaticPage, 0, nullptr},  // Back
      {Act::kClick, kButtonX, kRow6, nullptr, nullptr, 0, 0, nullptr},  // Quit
  };
  return steps;
}

const std::vector<Step>& SecondRun() {
  static const std::vector<Step> steps = {
      {Act::kNone, 0, 0, nullptr, "main", kStaticPage, 0, nullptr},
      {Act::kClick, kButtonX, kRow1, nullptr, "play_both_saved", kStaticPage, 0, nullptr},  // Play
      {Act::kClick, kButtonX, kRow1, nullptr, nullptr, 0, 0, nullptr},  // Continue Quest
      {Act::kClosePopups, kPopupX, kPopupY, nullptr, nullptr, 0, 0, nullptr},
      {Act::kKey, 0, 0, "Escape", "resumed_menu", kLivelyPage, 0, "app4"},
      {Act::kClick, kButtonX, kRow4, nullptr, "main_after_resume", kStaticPage, 0, nullptr},  // Main menu
      {Act::kClick, kCloseBoxX, kCloseBoxY, nullptr, nullptr, 0, 0, nullptr},  // the close box ends it too
  };
  return steps;
}

// The panel pixel of a layout point: the game's picture turns a quarter on a portrait panel,
// its top to the panel's left.
void PanelPoint(const PanelCase& panel, int x, int y, int* px, int* py) {
  *px = x / panel.divisor;
  *py = y / panel.divisor;
  if (panel.turned) {
    const int gx = *px;
    *px = *py;
    *py = panel.height - 1 - gx;
  }
}

// Pixels of one size that differ by more than the colour conversions do, in thousandths.
int DifferingPerMille(const Frame& a, const Frame& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 1000;
  constexpr int kChannelSlack = 24;
  int differing = 0;
  for (std::size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(a.rgb[i + c] - b.rgb[i + c]) > kChannelSlack) {
        ++differing;
        break;
      }
    }
  }
  return static_cast<int>(static_cast<std::int64_t>(differing) * 1000 / (a.rgb.size() / 3));
}

// One run's headless counterpart: the same road as a script, a shot where each page is due.
std::string HeadlessScript(const std::vector<Step>& steps, const PanelCase& panel) {
  auto point = [&](int x, int y) {
    int px = 0;
    int py = 0;
    PanelPoint(panel, x, y, &px, &py);
    return std::to_string(px) + " " + std::to_string(py);
  };
  std::string script;
  int at = kFirstStepAtMs;
  auto line = [&](const std::string& what) { script += "at " + std::to_string(at) + " " + what + "\n"; };
  for (const Step& step : steps) {
    switch (step.act) {
      case Act::kNone: break;
      case Act::kType: line(std::string("text ") + step.text); break;
      case Act::kKey: line(std::string("key press ") + step.deviceKey); break;
      case Act::kClick:
      case Act::kSkipScene:
      case Act::kPush: line("tap " + point(step.x, step.y)); break;
      case Act::kDrag:
        line("drag " + point(step.x, step.y) + " " + point(step.x + step.count, step.y) + " " +
             std::to_string(kDragSteps));
        break;
      case Act::kClosePopups:
        for (int i = 0; i < step.count; ++i) {
          if (i > 0) at += kStepGapMs;
          line("tap " + point(step.x, step.y));
        }
        break;
      case Act::kBoardClicks:
        line("tap " + point(step.x, step.y));
        at += kStepGapMs / 2;
        line("tap " + point(step.x + 28, step.y + 28));
        at += kStepGapMs / 2;
        line("tap " + point(step.x + 56, step.y));
        break;
    }
    at += kStepGapMs;
    if (step.expect != nullptr) line(std::string("shot ") + step.expect);
    at += 100;
  }
  return script;
}

class CWindowRoad {
 public:
  CWindowRoad(const PanelCase& panel, const std::string& references, CProcess& reference)
      : panel_(panel), references_(references), reference_(reference) {}

  CXWindow window;
  void SetScale(int scale) { scale_ = scale; }

  // The window point at the middle of a layout point's panel pixel.
  void WindowPoint(int x, int y, int* wx, int* wy) const {
    int px = 0;
    int py = 0;
    PanelPoint(panel_, x, y, &px, &py);
    *wx = px * scale_ + scale_ / 2;
    *wy = py * scale_ + scale_ / 2;
  }

  // A board screen's stage name and score, at the top of the picture.
  Frame Header(const Frame& frame) const {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    PanelPoint(panel_, 190, 22, &x0, &y0);
    PanelPoint(panel_, 410, 68, &x1, &y1);
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    Frame part;
    if (frame.rgb.empty() || x1 >= frame.width || y1 >= frame.height) return part;
    part.width = x1 - x0 + 1;
    part.height = y1 - y0 + 1;
    for (int y = y0; y <= y1; ++y) {
      const auto row = frame.rgb.begin() + (static_cast<std::ptrdiff_t>(y) * frame.width + x0) * 3;
      part.rgb.insert(part.rgb.end(), row, row + part.width * 3);
    }
    return part;
  }
  bool Click(int x, int y) const {
    int wx = 0;
    int wy = 0;
    WindowPoint(x, y, &wx, &wy);
    return window.Click(wx, wy);
  }
  Frame Shot() const {
    Frame frame;
    if (!window.Capture(scale_, &frame)) frame = Frame{};
    return frame;
  }

  // The headless run's frame of that name; it may still be on its way.
  const Frame* Reference(const std::string& name) {
    auto known = frames_.find(name);
    if (known != frames_.end()) return &known->second;
    Frame frame;
    const std::string file = references_ + "/" + name + ".png";
    const bool read = WaitFor([&] {
      reference_.OutputSoFar();  // keeps its pipes from filling
      return ReadFrame(file, &frame);
    }, 120000);
    if (!read) return nullptr;
    return &frames_.emplace(name, frame).first->second;
  }

  // Waits until the window shows the headless run's page.
  bool ExpectPage(const std::string& name, int tolerance, std::string* why) {
    const Frame* reference = Reference(name);
    if (reference == nullptr) {
      *why = "the headless road saved no " + name;
      return false;
    }
    // A road lost in the headless run and the window alike would still match: each page
    // must look unlike the one before.
    if (lastPage_ != nullptr && DifferingPerMille(*lastPage_, *reference) <= 2 * tolerance) {
      *why = name + " looks like the page before it: the road has lost its way";
      return false;
    }
    lastPage_ = reference;
    int last = 1000;
    const bool shown = WaitFor([&] {
      last = DifferingPerMille(Shot(), *reference);
      return last <= tolerance;
    }, kPageTimeoutMs);
    if (!shown) *why = name + ": " + std::to_string(last) + " per mille of the window differ";
    if (!shown) DumpForTheDeveloper(name);
    return shown;
  }

  // QUORL_ROAD_DUMP=folder keeps what the window showed when a page did not come.
  void DumpForTheDeveloper(const std::string& name) const {
    const char* folder = std::getenv("QUORL_ROAD_DUMP");
    if (folder == nullptr || folder[0] == '\0') return;
    Frame shown = Shot();
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(shown.width);
    image.height = static_cast<png_uint_32>(shown.height);
    image.format = PNG_FORMAT_RGB;
    const std::string file = std::string(folder) + "/" + panel_.name + "-" + name + ".png";
    if (!shown.rgb.empty()) png_image_write_to_file(&image, file.c_str(), 0, shown.rgb.data(), 0, nullptr);
  }

  // The tutorial pop-ups' paper, at three points across their middle.
  bool PopupShown(const Frame& frame) const {
    for (int x : {150, 320, 490}) {
      int px = 0;
      int py = 0;
      PanelPoint(panel_, x, 330, &px, &py);
      if (px >= frame.width || py >= frame.height || frame.rgb.empty()) return false;
      const std::uint32_t c = frame.At(px, py);
      const int r = static_cast<int>(c >> 16);
      const int g = static_cast<int>(c >> 8 & 0xFF);
      const int b = static_cast<int>(c & 0xFF);
      if (r < 200 || g < 180 || b < 140 || b > 215 || r - b < 25) return false;
    }
    return true;
  }

  // Waits until two captures a moment apart show the same picture, within a while.
  Frame Settled() const {
    Frame last = Shot();
    WaitFor([&] {
      Frame now = Shot();
      const bool still = DifferingPerMille(now, last) <= 5;
      last = now;
      return still;
    }, 8000);
    return last;
  }

  // Carries out one step in the window; false with the reason when the window did not follow.
  bool Do(const Step& step, std::string* why) {
    switch (step.act) {
      case Act::kNone: break;
      case Act::kType:
        if (!window.Type(step.text)) return Fail("xdotool type failed", why);
        break;
      case Act::kKey:
        if (!window.Key(step.text)) return Fail("xdotool key failed", why);
        break;
      case Act::kClick: {
        const Frame before = Shot();
        if (!Click(step.x, step.y)) return Fail("xdotool click failed", why);
        if (step.expect != nullptr) break;
        // The next click belongs to the next screen: it has to be there first. (A window
        // gone after the Quit button differs from every page.)
        if (!WaitFor([&] { return DifferingPerMille(Shot(), before) > 100; }, kPageTimeoutMs))
          return Fail("the click changed nothing", why);
        Frame now = Shot();
        if (!now.rgb.empty()) Settled();
        break;
      }
      case Act::kSkipScene: {
        // The scene first has to be showing: the level selector fades out into it.
        const Frame* selector = Reference("selector");
        if (selector == nullptr ||
            !WaitFor([&] { return DifferingPerMille(Shot(), *selector) > 300; }, kPageTimeoutMs))
          return Fail("no cut-scene after Start", why);
        bool stage = false;
        for (int i = 0; i < 5 && !stage; ++i) {
          Click(step.x, step.y);
          stage = WaitFor([&] { return PopupShown(Shot()); }, 15000);
        }
        if (!stage) return Fail("a click into the cut-scene did not lead to the stage's first pop-up", why);
        break;
      }
      case Act::kClosePopups: {
        // A pop-up takes a tap only after a second on screen: a tap too early is tried again.
        WaitFor([&] { return PopupShown(Shot()); }, step.count > 0 ? kPageTimeoutMs : 3000);
        for (int i = 0; i < 20; ++i) {
          const Frame before = Shot();
          if (!PopupShown(before)) break;
          Click(step.x, step.y);
          WaitFor([&] {
            const Frame now = Shot();
            return !PopupShown(now) || DifferingPerMille(now, before) > 30;
          }, 4000);
        }
        if (PopupShown(Shot())) return Fail("the pop-ups did not close on clicks", why);
        break;
      }
      case Act::kBoardClicks: {
        const Frame start = Settled();
        Click(step.x, step.y);
        Settled();
        Click(step.x + 28, step.y + 28);
        Settled();
        Click(step.x + 56, step.y);
        board_ = Settled();
        // The first click takes a group the seeded board has there: the score goes up.
        if (step.count != 0 && DifferingPerMille(Header(start), Header(board_)) <= kStaticPage)
          return Fail("three clicks on the board scored nothing", why);
        break;
      }
      case Act::kDrag: {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        WindowPoint(step.x, step.y, &x0, &y0);
        WindowPoint(step.x + step.count, step.y, &x1, &y1);
        if (!window.Drag(x0, y0, x1, y1, kDragSteps)) return Fail("xdotool drag failed", why);
        break;
      }
      case Act::kPush: {
        const Frame before = Settled();
        Click(step.x, step.y);
        // The new row lifts every stone of the board.
        if (!WaitFor([&] { return DifferingPerMille(Shot(), before) > 30; }, 10000))
          return Fail("the Push button changed nothing", why);
        break;
      }
    }
    if (step.expect != nullptr) return ExpectPage(step.expect, step.tolerance, why);
    lastPage_ = nullptr;  // a page of no headless name came in between
    return true;
  }

  // The board as the last board clicks left it.
  const Frame& Board() const { return board_; }

 private:
  static bool Fail(const std::string& reason, std::string* why) {
    *why = reason;
    return false;
  }

  const PanelCase& panel_;
  int scale_ = 1;
  std::string references_;
  CProcess& reference_;
  std::map<std::string, Frame> frames_;  // std::map: the pointers stay valid
  const Frame* lastPage_ = nullptr;
  Frame board_;
};

std::string OptionsFile(const std::string& dataFolder) { return ReadHostFile(dataFolder + "/quorl/global.opt"); }

std::vector<std::int32_t> SavedKeys(const std::string& dataFolder) {
  std::vector<ArchiveEntrySpec> entries;
  std::vector<std::int32_t> keys;
  if (!ParseArchive(ReadHostFile(dataFolder + "/quorl/saveresume.sav"), &entries)) return keys;
  for (const ArchiveEntrySpec& entry : entries) keys.push_back(entry.key);
  return keys;
}

bool Holds(const std::vector<std::int32_t>& keys, std::int32_t key) {
  for (std::int32_t k : keys) {
    if (k == key) return true;
  }
  return false;
}

class SdlWindowRoad : public ::testing::TestWithParam<PanelCase> {
 protected:
  void SetUp() override {
    if (!HaveDisplay() || !HaveCommand("xdotool") || !HaveCommand("xwd")) {
      GTEST_SKIP() << "needs an X server, xdotool and xwd (./check provides them)";
    }
  }

  std::vector<std::string> Args(const PanelCase& panel) const {
    return {QUORL_EXE, "--panel", panel.panel, "--seed", "3"};
  }

  // Starts the headless counterpart of a run over its own data folder.
  std::unique_ptr<CProcess> StartReference(const std::vector<Step>& steps, const PanelCase& panel,
                                           const std::string& dataFolder, const std::string& shots,
                                           const std::string& scriptFile) {
    EXPECT_TRUE(WriteHostFile(scriptFile, HeadlessScript(steps, panel)));
    std::vector<std::string> args = Args(panel);
    for (const char* extra : {"--headless", "--virtual-clock", "--frames", "3000"}) args.push_back(extra);
    args.push_back("--script");
    args.push_back(scriptFile);
    args.push_back("--shots");
    args.push_back(shots);
    return std::make_unique<CProcess>(args, ProgramEnv(referenceRuntime.Path(), dataFolder));
  }

  // Plays the steps in the window of a new start over the data folder; answers the road
  // for what it saw.
  void PlayInWindow(const std::vector<Step>& steps, const PanelCase& panel, const std::string& shots,
                    CProcess& reference, Frame* board, const Frame* resumedBoard) {
    std::vector<std::string> args = Args(panel);
    if (panel.scale > 0) {
      args.push_back("--scale");
      args.push_back(std::to_string(panel.scale));
    }
    CProcess game(args, ProgramEnv(runtime.Path(), data.Path()));
    ASSERT_TRUE(game.Started());
    CWindowRoad road(panel, shots, reference);
    ASSERT_TRUE(road.window.Find("^Quorl$", 60)) << game.Wait(20000).err;
    Frame whole;
    ASSERT_TRUE(road.window.Capture(1, &whole));
    const int scale = panel.scale > 0 ? panel.scale : whole.width / panel.width;
    ASSERT_GE(scale, 1) << "a window " << whole.width << " wide";
    EXPECT_EQ(whole.width, panel.width * scale) << "the window's width";
    EXPECT_EQ(whole.height, panel.height * scale) << "the window's height";
    if (panel.scale == 0) {
      // The largest whole factor that fits the desktop.
      int screenWidth = 0;
      int screenHeight = 0;
      ASSERT_TRUE(road.window.ScreenSize(&screenWidth, &screenHeight));
      EXPECT_LE(whole.width, screenWidth);
      EXPECT_LE(whole.height, screenHeight);
      EXPECT_TRUE(panel.width * (scale + 1) > screenWidth || panel.height * (scale + 1) > screenHeight)
          << "scale " << scale << " on a desktop of " << screenWidth << " x " << screenHeight;
    }
    road.SetScale(scale);
    ASSERT_TRUE(road.window.Focus());

    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      std::string why;
      if (!road.Do(step, &why)) {
        game.Signal(SIGTERM);
        ProcessResult result = game.Wait(20000);
        FAIL() << "step " << i << " (" << (step.expect != nullptr ? step.expect : "no page") << "): " << why
               << "\nstderr: " << result.err;
      }
      if (step.act == Act::kBoardClicks && board != nullptr && board->rgb.empty()) *board = road.Board();
      if (step.act == Act::kClosePopups && resumedBoard != nullptr) {
        // The resumed stage shows the board as the first run left it, with its score;
        // the stones' own small movements aside.
        int stage = 1000;
        int header = 1000;
        const bool same = WaitFor([&] {
          const Frame now = road.Settled();
          stage = DifferingPerMille(now, *resumedBoard);
          header = DifferingPerMille(road.Header(now), road.Header(*resumedBoard));
          return stage <= kLivelyPage && header <= kStaticPage;
        }, kPageTimeoutMs);
        EXPECT_TRUE(same) << stage << " per mille of the resumed stage and " << header
                          << " of its score line differ from the stage left";
      }
      // The profile is written as soon as it is made.
      if (step.expect != nullptr && std::string(step.expect) == "main" && resumedBoard == nullptr) {
        EXPECT_TRUE(WaitFor([&] { return OptionsFile(data.Path()).substr(196, 4) == std::string("Ann\0", 4); },
                            10000))
            << "the typed name in the options file";
      }
      if (step.expect != nullptr && std::string(step.expect) == "main_after_quest") {
        EXPECT_TRUE(WaitFor([&] { return Holds(SavedKeys(data.Path()), kQuestKeyOfProfile0); }, 10000))
            << "the Quest run left by its menu is saved";
      }
      if (step.expect != nullptr && std::string(step.expect) == "main_after_action") {
        EXPECT_TRUE(WaitFor([&] { return Holds(SavedKeys(data.Path()), kActionKeyOfProfile0); }, 10000))
            << "the Action run left by its menu is saved";
      }
    }
    // The last step ends the game.
    ProcessResult result = game.Wait(60000);
    ExpectCleanRun(result, panel.name);
    EXPECT_FALSE(result.timedOut) << "the last click did not end the game";
  }

  CTempDir runtime;
  CTempDir data;
  CTempDir referenceRuntime;
  CTempDir referenceData;
  CTempDir scratch;
};

TEST_P(SdlWindowRoad, FromTheFirstStartToQuitAndASecondStartThatResumes) {
  const PanelCase& panel = GetParam();
  CXServerLock xServer;
  CTempDir firstShots;
  CTempDir secondShots;
  std::unique_ptr<CProcess> reference =
      StartReference(FirstRun(), panel, referenceData.Path(), firstShots.Path(), scratch.File("first.txt"));
  Frame board;
  PlayInWindow(FirstRun(), panel, firstShots.Path(), *reference, &board, nullptr);
  ProcessResult firstReference = reference->Wait(120000);
  ExpectCleanRun(firstReference, std::string(panel.name) + " headless");
  if (HasFatalFailure()) return;
  const std::vector<std::int32_t> keys = SavedKeys(data.Path());
  EXPECT_TRUE(Holds(keys, kQuestKeyOfProfile0) && Holds(keys, kActionKeyOfProfile0))
      << "both runs are saved at the end";
  ASSERT_FALSE(board.rgb.empty());

  reference = StartReference(SecondRun(), panel, referenceData.Path(), secondShots.Path(), scratch.File("second.txt"));
  PlayInWindow(SecondRun(), panel, secondShots.Path(), *reference, nullptr, &board);
  ExpectCleanRun(reference->Wait(120000), std::string(panel.name) + " headless, second start");
}

INSTANTIATE_TEST_SUITE_P(Panels, SdlWindowRoad, ::testing::ValuesIn(kPanels),
                         [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

}  // namespace
