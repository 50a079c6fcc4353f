/*
 * Loads pop-up scripts from text held in memory and checks what they build, play, lay out and do
 * on input. The fixture attaches a memory archive to the application, and Open stores a script
 * there and loads it as the game would by name. After that the pop-up moves only by explicit Tick
 * calls, 33 to the second. Its effects are read from its own state, from the owner's list of close
 * commands and from the Speech list, which a replaced sound hook fills.
 */
#include "game/play/script_popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/font.h"
#include "game/play/script_wrap.h"
#include "tests/game/play/game_screen_fixture.h"
#include "tests/support/memory_pak.h"

namespace {

// A function static rather than a fixture member, because the hook that fills it captures nothing
// and so cannot reach the fixture. It outlives each test, so SetUp empties it.
std::vector<std::string>& Speech() {
  static std::vector<std::string> log;
  return log;
}

// The board the pop-up reports to.
class COwner : public CWidget {
 public:
  explicit COwner(CGameApp& app) : CWidget(&app, &app) {}
  bool OnCommand(CWidget*, int command, int p1, int) override {
    if (command == kAppCmdPopupClosed) closed.push_back(p1);
    return true;
  }
  std::vector<int> closed;
};

class ScriptPopupTest : public ResourceBoardFixture {
 protected:
  void SetUp() override {
    ResourceBoardFixture::SetUp();
    Speech().clear();
    InstalledScriptSoundHooks().playSpeech = [](CGameApp&, const CString& file) { Speech().emplace_back(file.Text()); };
    ASSERT_TRUE(MakeApp(320, 240));
    CString folder;
    app->GetAppFolder(folder);
    scripts = new CMemoryPak(folder.Text());
    app->extraArchive_ = scripts;
    owner = new COwner(*app);
  }
  void TearDown() override {
    // The pop-up goes first because it was built with a reference to the owner. The hooks are
    // shared by the whole process, so the defaults are put back or later tests would log here too.
    delete popup;
    popup = nullptr;
    delete owner;
    InstalledScriptSoundHooks() = ScriptSoundHooks();
    ResourceBoardFixture::TearDown();
  }
  // Returns null when Load fails, with popup reset so that TearDown does not delete it again. Each
  // call deletes the previous pop-up, so a pointer from an earlier Open is dead.
  CScriptPopup* Open(const std::string& text) {
    delete popup;
    scripts->Put("Levels\\test.txt", text);
    popup = new CScriptPopup(*app, *owner);
    if (!popup->Load(CString("test.txt"))) {
      delete popup;
      popup = nullptr;
      return nullptr;
    }
    popup->SetRect(0, 0, 0, 0);
    return popup;
  }

  CMemoryPak* scripts = nullptr;
  COwner* owner = nullptr;
  CScriptPopup* popup = nullptr;
};

// The kind closes its own parenthesis and the lone one at the end closes the block, so lines must
// hold balanced entries.
std::string Block(const std::string& kind, const std::string& lines) { return "(widget " + kind + ")\n" + lines + ")\n"; }

// A time of 2 0 means 2 seconds: 66 ticks for a picture but 33 for a sound. Phrase1 matches no
// known name and leaves an empty file, so it stays silent although its start tick is long past.
TEST_F(ScriptPopupTest, TimesAreTicksAndSoundsHalfOfThem) {
  CScriptPopup* p = Open(Block("gfx", "(tile 6 0 0)\n(time 2 0)\n") + Block("gfx", "(tile 6 1 0)\n(time 2)\n") +
                         Block("sound", "(name phrase2)\n(time 2 0)\n") + Block("sound", "(name Phrase1)\n"));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->PictureCount(), 2);
  EXPECT_EQ(p->Picture(0).startTick, 66);
  EXPECT_EQ(p->Picture(1).startTick, 0) << "one number is not a time";
  ASSERT_EQ(p->SoundCount(), 2);
  EXPECT_EQ(p->Sound(0).startTick, 33);
  EXPECT_EQ(p->Sound(1).file.Length(), 0);
  EXPECT_EQ(sounds->played, std::vector<int>{kSoundTutorialPopup});
  for (int tick = 1; tick <= 66; ++tick) {
    p->Tick();
    if (tick == 32) {
      EXPECT_TRUE(Speech().empty());
    }
    if (tick == 33) {
      EXPECT_EQ(Speech(), std::vector<std::string>{"phrase2.ogg"});
    }
    EXPECT_EQ(p->Picture(0).startCounter >= 66, tick >= 66) << tick;
  }
  EXPECT_EQ(Speech().size(), 1u) << "an unknown name plays nothing";
}

TEST_F(ScriptPopupTest, AtMostEightTextsShow) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += Block("text", "(text \"line " + std::to_string(i) + "\")\n(size 600 40)\n");
  CScriptPopup* p = Open(text);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->TextCount(), 8);
  EXPECT_EQ(std::string(p->Text(7).lines[0].Text()), "line 7");
}

TEST_F(ScriptPopupTest, DismissedByAReleaseAfterASecond) {
  struct Case {
    const char* name;
    bool standalone;
    int ticks;
    bool key;
    int a, b;  // key: action, pressed; pointer: type
    std::vector<int> closed;
  };
  // After 32 ticks a release is ignored, after 33 it closes. Pointer type 2 is the release and 1
  // the press; for keys, pressed 0 is the release.
  const Case cases[] = {
      {"a tap in the first 33 ticks does nothing", false, 32, false, 2, 0, {}},
      {"the first release after that closes", false, 33, false, 2, 0, {0}},
      {"a press does nothing", false, 40, false, 1, 0, {}},
      {"a stand-alone pop-up says so", true, 33, false, 2, 0, {1}},
      {"releasing select closes", false, 33, true, kActionSelect, 0, {0}},
      {"pressing select does nothing", false, 33, true, kActionSelect, 1, {}},
      {"another key does nothing", false, 33, true, kActionLeft, 0, {}},
  };
  for (const Case& c : cases) {
    owner->closed.clear();
    CScriptPopup* p = Open(Block("text", "(text \"Hello\")\n(size 600 40)\n"));
    ASSERT_NE(p, nullptr) << c.name;
    p->SetStandalone(c.standalone);
    for (int i = 0; i < c.ticks; ++i) p->Tick();
    if (c.key) p->OnKey(c.a, c.b);
    else p->OnPointer(10, 10, c.a);
    EXPECT_EQ(owner->closed, c.closed) << c.name;
  }
}

TEST_F(ScriptPopupTest, TheBoardDimsInStepsOfEight) {
  CScriptPopup* p = Open(Block("text", "(text \"Hello\")\n"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->DimLevel(), 255);
  std::vector<int> levels;
  for (int i = 0; i < 20; ++i) {
    p->Tick();
    levels.push_back(p->DimLevel());
  }
  // 255 falls by 8 a tick: 255 - 15 * 8 = 135 at index 14, then 127 at index 15, where it stays.
  EXPECT_EQ(levels[0], 247);
  EXPECT_EQ(levels[14], 135);
  EXPECT_EQ(levels[15], 127);
  EXPECT_EQ(levels[19], 127);
}

TEST_F(ScriptPopupTest, TheLayoutPlacesTheFrameAndCentresTexts) {
  CScriptPopup* p = Open("(position 10 10)\n(size 50 50)\n" +
                         Block("text", "(text \"When one appears, click on it, then click on the stones to unleash its "
                                       "power.\")\n(position 0 100)\n(size 600 40)\n(color 1 2 3)\n") +
                         Block("gfx", "(tile 4 2 0)\n(position 100 50)\n") + Block("gfx", "(file \"tutorial\\x.png\")\n"));
  ASSERT_NE(p, nullptr);
  // The frame does not follow the script's own position and size, which would scale to 3 and 19 at
  // 102/256.
  EXPECT_EQ(p->Script().frame.x, 25);
  EXPECT_EQ(p->Script().frame.y, 25);
  EXPECT_EQ(p->Script().frame.w, 270);
  EXPECT_EQ(p->Script().frame.h, 195);
  ASSERT_EQ(p->TextCount(), 1);
  const PopupTextItem& text = p->Text(0);
  ASSERT_GE(text.lineCount, 2);
  EXPECT_EQ(std::string(text.lines[0].Text()).rfind("When one appears, tap on it", 0), 0u);
  int widest = 0;
  for (int j = 0; j < text.lineCount; ++j) widest = std::max(widest, text.font->TextWidth(text.lines[j].Text()));
  EXPECT_LE(widest, 240);
  EXPECT_EQ(text.x, (320 - widest) / 2);
  EXPECT_EQ(text.y, 25 + 39);  // 100 design units at 102/256
  // The quoted file name is used as written and names no picture: left out.
  ASSERT_EQ(p->PictureCount(), 1);
  // 100 * 102 / 256 = 39.8 and 50 * 102 / 256 = 19.9, both cut down, then added to the frame's
  // corner.
  EXPECT_EQ(p->Picture(0).x, 25 + 39);
  EXPECT_EQ(p->Picture(0).y, 25 + 19);
  EXPECT_EQ(p->Picture(0).image, app->SharedImages(23)->frames[2]);
  // The frame's tiles cover the frame, whole tiles centred in it.
  const int tile = app->SharedImages(CScriptPopup::kFrameSet)->frames[0]->Width();
  // The count across includes a started tile, the width only whole ones: a tile of 64 would give 5
  // across and a width of 256.
  EXPECT_EQ(p->TilesAcross(), 270 / tile + (270 % tile != 0 ? 1 : 0));
  EXPECT_EQ(p->GetRect().width, tile * (270 / tile));
}

TEST_F(ScriptPopupTest, ALoadWithoutAScriptFails) {
  auto* p = new CScriptPopup(*app, *owner);
  EXPECT_FALSE(p->Load(CString()));
  EXPECT_FALSE(p->Load(CString("absent.txt")));
  delete p;
}

// A tile out of range keeps its picture entry with a null image, unlike an unknown file name,
// which adds no entry. Code that walks the pictures must therefore test the image.
TEST_F(ScriptPopupTest, FramesBeyondTheSetShowNothing) {
  CScriptPopup* p = Open(Block("gfx", "(tile 4 11 0)\n") + Block("gfx", "(tile 12 0 0)\n") + Block("gfx", "(tile 11 0 0)\n"));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->PictureCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p->Picture(i).image, nullptr) << i;
  p->Draw();  // nothing to draw is no fault
}

TEST_F(ScriptPopupTest, BlocksBeyondSixteenAreNotBuilt) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += Block("sound", "(name phrase1)\n");
  CScriptPopup* p = Open(text);
  ASSERT_NE(p, nullptr);
  // The index counts parsed blocks, not built ones: it reaches 20 while only eight sounds exist.
  EXPECT_EQ(p->Script().blockIndex, 20);
  EXPECT_EQ(p->SoundCount(), 8);
}

}  // namespace
