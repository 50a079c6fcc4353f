// The scripts the game ships, in every script folder: each keeps the authoring rules,
// reads, and plays on its display kinds from the generated archives, with every picture
// it names there and every text fitting its lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/graphics/font.h"
#include "frontend/cutscene_screen.h"
#include "game/play/script_popup.h"
#include "tests/frontend/cutscene_fixture.h"

namespace {

namespace fs = std::filesystem;

// Ties a script folder to the display kinds that play from it: the authoring rules are checked
// once per folder, while the scenes and popups are run again for each kind.
struct Folder {
  const char* source;  // below tools/resources/text
  std::vector<KindSize> kinds;
};

// Built on first use and shared by the three tests. The kind names only label failures; the width
// and height are what Start receives, so a new entry needs the real display size.
const std::vector<Folder>& Folders() {
  static const std::vector<Folder> folders = {
      {"common/Levels", {{"kind 1", 320, 320}, {"kind 2", 320, 240}, {"kind 4", 640, 480}}},
      {"240s/Levels_240s", {{"kind 5", 240, 240}}},
      {"wms_lo/Levels_176", {{"kind 6", 176, 220}}},
  };
  return folders;
}

std::string Source(const std::string& folder) { return std::string(QUORL_SOURCE_DIR) + "/tools/resources/text/" + folder; }

// Reads in binary so that no platform turns CR LF into LF, which the check for '\r' depends on. A
// file that cannot be opened gives an empty string and no error.
std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream data;
  data << file.rdbuf();
  return data.str();
}

// A backward search limited to position 0 is a starts-with test, so a name like "my_intro_x.txt"
// does not count as a script.
bool IsScript(const std::string& name) {
  return name.rfind("cutscene_", 0) == 0 || name.rfind("tutorial_", 0) == 0 || name.rfind("intro_", 0) == 0;
}

// A directory is walked in no fixed order, so the names are sorted to keep runs and their failures
// in the same sequence. A folder that does not exist throws from the iterator.
std::vector<std::string> ScriptsIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Source(folder))) {
    const std::string name = entry.path().filename().string();
    if (IsScript(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every intro the Quest parameter files name.
std::set<std::string> NamedIntros() {
  std::set<std::string> names;
  // Takes intro, intro2 or intro3 at the very start of a line and captures the name without its
  // quotes: intro2 = "a.txt" gives a.txt. An indented or commented line does not match.
  const std::regex intro(R"re(^intro[23]?\s*=\s*"([^"]+)")re");
  for (int world = 1; world <= 5; ++world) {
    std::istringstream in(ReadAll(Source("common/Levels/levels" + std::to_string(world) + ".txt")));
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      // An intro named by several levels is kept once, as the set drops repeats.
      if (std::regex_search(line, m, intro)) names.insert(m[1]);
    }
  }
  return names;
}

// The words of a text, one space after each: wrapping keeps them all or cut some.
std::string Words(const std::string& text) {
  // Extraction splits at any run of white space, so a text with double blanks or line breaks
  // compares equal to the same words joined from its wrapped lines.
  std::istringstream in(text);
  std::string word, out;
  while (in >> word) out += word + " ";
  return out;
}

class ScriptContent : public CutsceneFixture {};

TEST_F(ScriptContent, EveryScriptKeepsTheAuthoringRules) {
  for (const Folder& folder : Folders()) {
    const std::vector<std::string> names = ScriptsIn(folder.source);
    // The 14 scene files already include tutorial_puzzle.txt as scene 6, so the 5 are the
    // tutorials listed below. Intros only raise the count above this floor.
    EXPECT_GE(names.size(), 14u + 5u) << folder.source;
    for (int n = 1; n <= kCutsceneCount; ++n) {
      EXPECT_TRUE(fs::exists(Source(folder.source) + "/" + CutsceneFileNameOf(n))) << folder.source << " " << n;
    }
    for (const char* tutorial : {"tutorial_powerup_levelup.txt", "tutorial_time_low.txt", "tutorial_powerup_column.txt",
                                 "tutorial_powerup_mixer.txt", "tutorial_powerup_paint.txt"}) {
      EXPECT_TRUE(fs::exists(Source(folder.source) + "/" + tutorial)) << folder.source << " " << tutorial;
    }
    // The names come from the common level files whichever folder is being checked, so each folder
    // needs its own copy of an intro named there.
    for (const std::string& intro : NamedIntros()) {
      EXPECT_TRUE(fs::exists(Source(folder.source) + "/" + intro)) << folder.source << " " << intro;
    }
    for (const std::string& name : names) {
      const std::string text = ReadAll(Source(folder.source) + "/" + name);
      const std::string where = std::string(folder.source) + "/" + name;
      // The search covers the whole file, comment lines too. In a shown text "and/or" would come
      // out as "andr".
      EXPECT_EQ(text.find('/'), std::string::npos) << where << ": a '/' eats the next character";
      EXPECT_EQ(text.find('\r'), std::string::npos) << where << ": LF only";
      std::istringstream in(text);
      std::string line;
      while (std::getline(in, line)) {
        // Blank lines, '#' lines and a lone ")" are exempt; any other line must open and close its
        // own parentheses, so a blank after the last ")" fails. Skipping empty lines also keeps
        // front and back valid below.
        if (line.empty() || line[0] == '#' || line == ")") continue;
        EXPECT_TRUE(line.front() == '(' && line.back() == ')') << where << ": " << line;
      }
      CString key, value;
      CMemoryStream stream;
      ASSERT_TRUE(AttachScriptBytes(stream, text.data(), static_cast<int>(text.size())));
      // Runs the game's own line reader up to its end marker, so the speech names looked up are
      // the values it extracts, not what a plain text search would find.
      for (ScriptLineKind kind; (kind = ReadScriptLine(stream, key, value)) != kScriptLineEnd;) {
        if (key.EqualsText("name")) {
          EXPECT_NE(FindSpeechFile(value), nullptr) << where << ": speech " << value.Text();
        }
      }
    }
  }
}

TEST_F(ScriptContent, EveryCutscenePlaysOnEveryKind) {
  for (const Folder& folder : Folders()) {
    for (const KindSize& size : folder.kinds) {
      ASSERT_TRUE(Start(size.width, size.height)) << size.name;
      for (int n = 1; n <= kCutsceneCount; ++n) {
        const std::string where = std::string(size.name) + " " + CutsceneFileNameOf(n);
        // Only the creation is captured, so that whatever it prints about a failed load ends up in
        // the assertion message.
        testing::internal::CaptureStderr();
        CWidget* widget = CreateCutsceneScreen(*app, CString(CutsceneFileNameOf(n)), n);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(widget, nullptr) << where << ": " << err;
        // The slot holds the screen from here on, and DeleteScreen at the end of the pass clears
        // the way for the next scene.
        app->screens_[kSlotCutscene] = widget;
        auto* screen = static_cast<CCutsceneScreen*>(widget);
        EXPECT_NE(screen->Background(), nullptr) << where;
        EXPECT_GE(screen->TextCount(), 1) << where;
        for (int i = 0; i < screen->SpriteCount(); ++i) {
          const CutsceneSpriteItem& sprite = screen->Sprite(i);
          // A tile that its sheet lacks leaves a null image without failing the creation, so it
          // has to be caught here, before the size is read. No tick runs in this test: the
          // positions are those right after creation.
          ASSERT_NE(sprite.image, nullptr) << where;
          EXPECT_GE(sprite.x, 0) << where;
          EXPECT_LE(sprite.x + sprite.image->Width(), size.width) << where;
          EXPECT_GE(sprite.y, 0) << where;
          EXPECT_LE(sprite.y + sprite.image->Height(), size.height) << where;
        }
        for (int i = 0; i < screen->TextCount(); ++i) {
          const CutsceneTextItem& text = screen->Text(i);
          ASSERT_NE(text.font, nullptr) << where;
          std::string joined;
          for (int j = 0; j < text.lineCount; ++j) {
            joined += std::string(text.lines[j].Text()) + " ";
            EXPECT_LE(text.x + text.font->TextWidth(text.lines[j].Text()), size.width) << where << " line " << j;
          }
          EXPECT_GE(text.x, 0) << where;
          EXPECT_LE(text.y + text.lineCount * text.font->LineHeight(), size.height) << where;
          // Five lines is the most a text keeps: a fifth line may have lost words.
          EXPECT_LT(text.lineCount, 5) << where << ": " << joined;
        }
        for (int i = 0; i < screen->SoundCount(); ++i) EXPECT_GT(screen->Sound(i).file.Length(), 0) << where;
        DeleteScreen(app->screens_[kSlotCutscene]);
      }
    }
  }
}

TEST_F(ScriptContent, EveryPopupShowsItsTextsAndPicturesOnEveryKind) {
  for (const Folder& folder : Folders()) {
    for (const KindSize& size : folder.kinds) {
      ASSERT_TRUE(Start(size.width, size.height)) << size.name;
      // Declared inside the loop but outside the popups' scope, so it outlives each popup and is
      // gone before the next Start.
      CWidget owner(app.get(), app.get());
      for (const std::string& name : ScriptsIn(folder.source)) {
        // The cutscene files are played by the test above, and so is tutorial_puzzle.txt, which is
        // scene 6 in spite of its prefix.
        if (name.rfind("cutscene_", 0) == 0 || name == "tutorial_puzzle.txt") continue;
        const std::string where = std::string(size.name) + " " + name;
        CScriptPopup popup(*app, owner);
        ASSERT_TRUE(popup.Load(CString(name.c_str()))) << where;
        // The texts, the pictures and the frame are read only after this call; the bounds below
        // come from what GetRect then reports.
        popup.SetRect(0, 0, 0, 0);
        int expectTexts = 0;
        std::vector<std::string> written;
        for (int i = 0; i < popup.Script().StoredBlocks(); ++i) {
          const PopupWidgetDef& def = popup.Script().blocks[i];
          if (def.kind == kScriptBlockText) {
            ++expectTexts;
            // Kept in block order, so that entry i belongs to the popup's text i.
            written.push_back(Words(def.text.Text()));
          }
          if (def.kind == kScriptBlockPicture) {
            EXPECT_NE(def.tileSet, 0) << where << ": pictures come from the sets";
          }
        }
        // Has to stop the test on a mismatch, because the loop below uses the popup's index on the
        // written texts.
        ASSERT_EQ(popup.TextCount(), expectTexts) << where;
        const WidgetRect frame = popup.GetRect();
        for (int i = 0; i < popup.TextCount(); ++i) {
          const PopupTextItem& text = popup.Text(i);
          ASSERT_NE(text.font, nullptr) << where;
          std::string joined;
          for (int j = 0; j < text.lineCount; ++j) {
            joined += std::string(text.lines[j].Text()) + " ";
            EXPECT_LE(text.x + text.font->TextWidth(text.lines[j].Text()), frame.x + frame.width) << where;
          }
          EXPECT_GE(text.x, frame.x) << where;
          EXPECT_GE(text.y, frame.y) << where;
          EXPECT_LE(text.y + text.lineCount * text.font->LineHeight(), frame.y + frame.height) << where;
          // A text with this phrase is checked for its fit but not word for word. The phrase is
          // found even if the script breaks it with extra blanks, since the words were rejoined
          // with single ones.
          if (written[static_cast<std::size_t>(i)].find("Click to continue.") == std::string::npos) {
            EXPECT_EQ(Words(joined), written[static_cast<std::size_t>(i)]) << where << ": words cut";
          }
        }
        for (int i = 0; i < popup.PictureCount(); ++i) {
          const PopupPictureItem& picture = popup.Picture(i);
          // The push button's set is loaded by the Action board only.
          if (picture.image == nullptr) {
            EXPECT_EQ(name, "intro_push.txt") << where;
            continue;
          }
          EXPECT_GE(picture.x, frame.x) << where;
          EXPECT_LE(picture.x + picture.image->Width(), frame.x + frame.width) << where;
          EXPECT_GE(picture.y, frame.y) << where;
          EXPECT_LE(picture.y + picture.image->Height(), frame.y + frame.height) << where;
        }
      }
    }
  }
}

}  // namespace
