// Where the generated pictures and the fixed labels land on the real screens: for every
// display kind and world, every placed picture lies inside the back buffer, no two items
// shown at once overlap unless the screen stacks them, and every label fits its place in
// its font. Each screen adds its rows to the table of screens below.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/font.h"
#include "engine/graphics/image_loader.h"
#include "game/app/language_manager.h"
#include "game/play/script_popup.h"
#include "game_screen_fixture.h"

namespace {

struct Box {
  std::string name;
  int x = 0, y = 0, w = 0, h = 0;
  bool Overlaps(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

std::string Describe(const Box& b) {
  return b.name + " (" + std::to_string(b.x) + ", " + std::to_string(b.y) + ", " + std::to_string(b.w) + " x " +
         std::to_string(b.h) + ")";
}

// What one screen shows on one kind and world: the items on screen together, and those
// that come and go (banners, end texts), which only have to lie inside the buffer.
struct ScreenItems {
  std::vector<Box> together;
  std::vector<Box> alone;
  // Pairs of names that the screen draws one over the other.
  std::vector<std::pair<std::string, std::string>> stacked;
  // Pairs (inner, outer): the first is drawn on the second and must stay within it.
  std::vector<std::pair<std::string, std::string>> inside;
};

class ScreenLayoutContent : public ResourceBoardFixture {
 public:
  // The picture's size as the game loads it, or 0 x 0 when it is missing.
  // One frame of a strip of columns x rows frames.
  Box Picture(const std::string& name, const char* member, int columns = 1, int rows = 1) {
    CString folder;
    app->GetGraphicsFolder(folder);
    const std::string path = std::string(folder.Text()) + member;
    Box box{name};
    CSurface* surface = LoadImageFile(app.get(), path.c_str(), nullptr);
    EXPECT_NE(surface, nullptr) << path;
    if (surface != nullptr) {
      box.w = surface->Width() / columns;
      box.h = surface->Height() / rows;
      delete surface;
    }
    return box;
  }
  // The pixels a label really covers, drawn with its font and style on a cleared buffer.
  Box Text(const std::string& name, CFont* font, const char* text, int x, int y, int style) {
    Box box{name, x, y, 0, 0};
    CSurface* target = app->backBuffer_;
    if (font == nullptr || target == nullptr) return box;
    std::uint16_t* pixels = target->Pixels16();
    const int width = target->RawWidth();
    const int height = target->RawHeight();
    std::fill(pixels, pixels + static_cast<std::size_t>(width) * height, 0);
    font->DrawString(target, x, y, text, 255, 255, 255, style, 255);
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int py = 0; py < height; ++py) {
      for (int px = 0; px < width; ++px) {
        if (pixels[static_cast<std::size_t>(py) * width + px] == 0) continue;
        x0 = std::min(x0, px);
        y0 = std::min(y0, py);
        x1 = std::max(x1, px);
        y1 = std::max(y1, py);
      }
    }
    // A label that runs past the edge is cut there: count its advance beyond the buffer.
    const int advance = font->TextWidth(text);
    if (x1 >= 0) box = Box{name, x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    if (x + advance > width + 1 || x < 0) box = Box{name, x, y, advance, font->LineHeight()};
    return box;
  }
  Box CentredText(const std::string& name, CFont* font, const char* text, int cx, int cy, int style) {
    const int w = font != nullptr ? font->TextWidth(text) : 0;
    const int h = font != nullptr ? font->LineHeight() : 0;
    return Text(name, font, text, cx - w / 2, cy - h / 2, style);
  }

  // The Quest board of a world: the HUD baked into its background, the timer, the
  // power-up panel, the colours in play, and the texts that come at the end.
  ScreenItems QuestBoard(int world) {
    ScreenItems items;
    const int stage = 24;  // a two-digit stage number gives the widest title
    if (Open((world - 1) * 25 + stage) == nullptr) {
      ADD_FAILURE() << "board " << world << "-" << stage << " does not open";
      return items;
    }
    const LayoutMetrics& layout = app->Layout();
    const DisplayKind kind = app->GetDisplayKind();
    CFont* small = app->SmallFont();
    CFont* big = app->BigFont();
    const int width = app->backBuffer_->Width();
    const int cell = layout.Int(kLayoutCellWidth);
    auto& on = items.together;
    // The cells; the few pixels of rim around them may run under the timer and the edge.
    on.push_back({"board", board->boardX_, board->boardY_, board->boardWidth_, board->boardHeight_});
    const int ui = app->UiTextStyle();
    on.push_back(Text("title", small, board->titleText_.Text(), board->titleX_, board->titleY_, ui));
    // The widest score a run can reach before the counter needs more room.
    const CString score = CGameApp::FormatInt(9999999);
    on.push_back(CentredText("score", small, score.Text(), board->hudX_, board->scoreCentreY_, ui));
    // The faint plate the stage background paints behind both.
    const LayoutBox plate = HudPlateBox(LayoutIntTable(kind), world, width);
    on.push_back({"title plate", plate.x, plate.y, plate.width, plate.height});
    for (const char* text : {"title", "score"}) {
      items.stacked.push_back({text, "title plate"});
      items.inside.push_back({text, "title plate"});
    }
    on.push_back(CentredText("lives", big, "9", board->livesCentreX_, board->livesCentreY_, kTextBlackHalo));
    if (kind == kDisplayKindSmall) {
      on.push_back(Text("Menu soft-key label", small, "Menu", 152, 207, kTextBlackHalo));
    } else {
      Box menu = Picture("Menu button", ("stages\\_pak_menu_stage" + std::to_string(world)).c_str(), 1, 3);
      menu.x = board->menuX_;
      menu.y = board->menuY_;
      on.push_back(menu);
      Box close = Picture("close box", "ui\\_pak_wm_quit1");
      close.x = width - close.w;
      close.y = 0;
      on.push_back(close);
    }
    const int block = kLayoutWorldBlockStart + kLayoutWorldBlockSize * (world - 1);
    Box timer = Picture("timer bar", ("stages\\_pak_timer_full_" + std::to_string(world)).c_str());
    timer.x = layout.Int(block + kWorldTimerX);
    timer.y = layout.Int(block + kWorldTimerY);
    on.push_back(timer);
    Box hurry = Picture("hurry-up text", "gameplay\\_pak_text_hurryup");
    hurry.x = layout.Int(185);
    hurry.y = layout.Int(186);
    on.push_back(hurry);
    // The power-up button: the icon, zoomed back to its size, and its glow.
    const int px = board->powerUpX_;
    const int py = board->powerUpY_;
    const int s = layout.Int(137);
    Box icon = Picture("power-up icon", "gameplay\\_pak_powerups_big", 11);
    icon.x = px - icon.w / 2;
    icon.y = py - icon.h / 2;
    on.push_back(icon);
    Box level = Picture("power-up level text", "gameplay\\_pak_text_powerup_size", 1, 3);
    level.x = kind == kDisplayKindSmall ? 0 : px - level.w / 2;
    level.y = py + s;
    on.push_back(level);
    items.stacked.push_back({"power-up icon", "power-up level text"});
    for (int k = 0; k < kWorldColourCount; ++k) {
      on.push_back({"available stone " + std::to_string(k + 1), board->stonePlaceX_[k] - cell / 2,
                    board->stonesY_ - layout.Int(kLayoutCellHeight) / 2, cell + 1, layout.Int(kLayoutCellHeight) + 1});
    }
    // The name banner of an awarded power-up comes over the HUD for a moment.
    Box banner = Picture("power-up name", "gameplay\\_pak_text_powerups", 1, 9);
    banner.y = py - banner.h - s;
    banner.x = px + layout.Int(138) - banner.w;
    if (banner.x + banner.w > width) banner.x = width - banner.w;
    if (kind == kDisplayKindSmall) banner.x = 0;
    items.alone.push_back(banner);
    Box end = Picture("end banner", "gameplay\\_pak_big_texts", 1, 5);
    end.x = (width - end.w) / 2;
    end.y = (app->backBuffer_->Height() - end.h) / 2;
    items.alone.push_back(end);
    if (CLanguageManager* language = app->Language(); language != nullptr && big != nullptr) {
      const CString prompt = language->GetString(10);
      items.alone.push_back(Text("continue prompt", big, prompt.Text(), (width - big->TextWidth(prompt.Text())) / 2,
                                 layout.Int(184), kTextBlackHalo));
      // The extra-life message of a finished world, in the same font across the screen.
      const CString life = language->GetString(116);
      items.alone.push_back(Text("extra-life message", big, life.Text(), (width - big->TextWidth(life.Text())) / 2,
                                 layout.Int(184), kTextBlackHalo));
    }
    if (big != nullptr) {
      const char* noMoves = "No moves left!";
      items.alone.push_back(
          Text("no-moves text", big, noMoves, (width - big->TextWidth(noMoves)) / 2, 3 * big->LineHeight(), kTextBlackHalo));
    }
    return items;
  }

  // The main menu's main page: the logos along the bottom edge, the greeting and the
  // page's six long buttons in their frame.
  ScreenItems MainMenu() {
    ScreenItems items;
    const LayoutMetrics& layout = app->Layout();
    const int width = app->backBuffer_->Width();
    const int height = app->backBuffer_->Height();
    auto& on = items.together;
    const int inset = layout.Int(201);
    Box partner = Picture("partner logo", "ui\\_pak_logo_peltrom");
    partner.x = inset;
    partner.y = height - inset - partner.h;
    on.push_back(partner);
    Box publisher = Picture("publisher logo", "ui\\_pak_logo_quindolve");
    publisher.x = width - inset - publisher.w;
    publisher.y = height - inset - publisher.h;
    on.push_back(publisher);
    Box developer = Picture("developer logo", "ui\\_pak_developed_harvaki");
    developer.x = (width - developer.w) / 2;
    developer.y = height - inset - developer.h;
    on.push_back(developer);
    // The longest name a profile may have, in letters of common width.
    CFont* small = app->SmallFont();
    if (small != nullptr) {
      const char* greeting = "Welcome, Maximilian!";
      on.push_back(Text("greeting", small, greeting, (width - small->TextWidth(greeting)) / 2, layout.Int(200),
                        app->UiTextStyle()));
    }
    const int top = layout.Int(kLayoutFrameCentreY) - layout.Int(kLayoutFrameHeight) / 2;
    const char* buttons[] = {"Play", "Profiles", "More", "High scores", "Help", "Quit"};
    for (int row = 0; row < 6; ++row) {
      Box button = Picture(std::string(buttons[row]) + " button", "ui\\_pak_button_long", 1, 3);
      button.x = layout.Int(kLayoutFrameCentreX) - layout.Int(kLayoutFrameWidth) / 2 +
                 ((layout.Int(kLayoutFrameWidth) - button.w) >> 1);
      button.y = top + layout.Int(109 + row);
      on.push_back(button);
    }
    return items;
  }

  // The key page's prompt while it waits for a key: the box across the dimmed page and
  // its three lines on it.
  ScreenItems KeyPrompt() {
    ScreenItems items;
    const LayoutMetrics& layout = app->Layout();
    CFont* small = app->SmallFont();
    CLanguageManager* language = app->Language();
    Box box = Picture("prompt box", "ui\\_pak_edit_bg");
    box.x = (app->backBuffer_->Width() - box.w) / 2;
    box.y = layout.Int(267);
    items.together.push_back(box);
    if (small == nullptr || language == nullptr) return items;
    const struct {
      const char* name;
      int string;
      int y;
    } lines[] = {{"prompt line 1", 106, 264}, {"power-up key name", 104, 265}, {"menu key name", 105, 265},
                 {"prompt line 3", 107, 266}};
    for (const auto& line : lines) {
      const CString text = language->GetString(line.string);
      Box b = Text(line.name, small, text.Text(), layout.Int(263) - small->TextWidth(text.Text()) / 2,
                   layout.Int(line.y), app->UiTextStyle());
      // The two key names take turns on one line.
      (line.string == 105 ? items.alone : items.together).push_back(b);
      items.stacked.push_back({line.name, box.name});
      items.inside.push_back({line.name, box.name});
    }
    return items;
  }

  // Every stage intro and tutorial pop-up of the kind's scripts: the frame as its tiles
  // are drawn, and every line of its texts on it.
  ScreenItems ScriptPopups() {
    ScreenItems items;
    SharedImageSet* set = app->SharedImages(CScriptPopup::kFrameSet);
    if (set == nullptr || set->frames == nullptr || set->frames[0] == nullptr) {
      ADD_FAILURE() << "the pop-up frame is not loaded";
      return items;
    }
    const int tw = set->frames[0]->Width();
    const int th = set->frames[0]->Height();
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(QUORL_SOURCE_DIR) + "/tools/resources/text/common/Levels")) {
      const std::string name = entry.path().filename().string();
      // The puzzle tutorial is a full-screen cut-scene, not a pop-up.
      if ((name.rfind("intro_", 0) == 0 || name.rfind("tutorial_", 0) == 0) && name != "tutorial_puzzle.txt") {
        names.push_back(name);
      }
    }
    EXPECT_GT(names.size(), 10u);
    for (const std::string& name : names) {
      auto* owner = new CWidget(app.get(), app.get());
      auto* popup = new CScriptPopup(*app, *owner);
      if (!popup->Load(CString(name.c_str()))) {
        ADD_FAILURE() << name << " does not load";
      } else {
        popup->SetRect(0, 0, 0, 0);
        const PopupWidgetDef& f = popup->Script().frame;
        Box frame{name + " frame", f.x + ((f.w - tw * popup->TilesAcross()) >> 1),
                  f.y + ((f.h - th * popup->TilesDown()) >> 1), tw * popup->TilesAcross(), th * popup->TilesDown()};
        items.alone.push_back(frame);
        for (int i = 0; i < popup->TextCount(); ++i) {
          const PopupTextItem& text = popup->Text(i);
          if (text.font == nullptr) continue;
          for (int j = 0; j < text.lineCount; ++j) {
            const std::string line = name + " text " + std::to_string(i + 1) + " line " + std::to_string(j + 1);
            items.alone.push_back(Text(line, text.font, text.lines[j].Text(), text.x,
                                       text.y + j * text.font->LineHeight(), text.style));
            items.inside.push_back({line, frame.name});
          }
        }
      }
      delete popup;
      delete owner;
    }
    return items;
  }
};

struct ScreenRow {
  const char* name;
  std::function<ScreenItems(ScreenLayoutContent&, int world)> items;
  bool perWorld = true;
};

TEST_F(ScreenLayoutContent, EveryPlacedPictureAndLabelFitsOnEveryKindAndWorld) {
  const ScreenRow screens[] = {
      {"Quest board", [](ScreenLayoutContent& t, int world) { return t.QuestBoard(world); }},
      {"main menu", [](ScreenLayoutContent& t, int) { return t.MainMenu(); }, false},
      {"key prompt", [](ScreenLayoutContent& t, int) { return t.KeyPrompt(); }, false},
      {"script pop-ups", [](ScreenLayoutContent& t, int) { return t.ScriptPopups(); }, false},
  };
  for (const KindSize& size : kKindSizes) {
    ASSERT_TRUE(MakeApp(size.width, size.height)) << size.name;
    ASSERT_TRUE(LoadLanguage());
    const int width = app->backBuffer_->Width();
    const int height = app->backBuffer_->Height();
    for (const ScreenRow& screen : screens) {
      for (int world = 1; world <= (screen.perWorld ? kQuestWorldCount : 1); ++world) {
        SCOPED_TRACE(std::string(screen.name) + (screen.perWorld ? ", world " + std::to_string(world) : "") + ", " +
                     size.name);
        const ScreenItems items = screen.items(*this, world);
        std::vector<Box> all = items.together;
        all.insert(all.end(), items.alone.begin(), items.alone.end());
        for (const Box& b : all) {
          EXPECT_GT(b.w, 0) << Describe(b);
          EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.w <= width && b.y + b.h <= height)
              << Describe(b) << " leaves the " << width << " x " << height << " buffer";
        }
        auto stacked = [&](const Box& a, const Box& b) {
          for (const auto& [p, q] : items.stacked) {
            if ((p == a.name && q == b.name) || (p == b.name && q == a.name)) return true;
          }
          return false;
        };
        for (std::size_t i = 0; i < items.together.size(); ++i) {
          for (std::size_t j = i + 1; j < items.together.size(); ++j) {
            const Box& a = items.together[i];
            const Box& b = items.together[j];
            EXPECT_FALSE(a.Overlaps(b) && !stacked(a, b)) << Describe(a) << " overlaps " << Describe(b);
          }
        }
        auto find = [&](const std::string& name) -> const Box* {
          for (const Box& b : all) {
            if (b.name == name) return &b;
          }
          return nullptr;
        };
        for (const auto& [innerName, outerName] : items.inside) {
          const Box* inner = find(innerName);
          const Box* outer = find(outerName);
          ASSERT_TRUE(inner != nullptr && outer != nullptr) << innerName << " in " << outerName;
          EXPECT_TRUE(inner->x >= outer->x && inner->y >= outer->y && inner->x + inner->w <= outer->x + outer->w &&
                      inner->y + inner->h <= outer->y + outer->h)
              << Describe(*inner) << " runs out of " << Describe(*outer);
        }
      }
    }
  }
}

// The round plates behind the lives and the power-up button come beside the board: on the
// kinds where the board nearly fills the width they must still lie whole on the screen and
// off the frame's dark well, or the badge covers the board's edge and the ring is cut.
TEST_F(ScreenLayoutContent, LivesBadgeAndPowerUpRingLieBesideTheBoardOnEveryKindAndWorld) {
  for (const KindSize& size : kKindSizes) {
    ASSERT_TRUE(MakeApp(size.width, size.height)) << size.name;
    const int width = app->backBuffer_->Width();
    const int height = app->backBuffer_->Height();
    const std::int32_t* ints = LayoutIntTable(app->GetDisplayKind());
    ASSERT_NE(ints, nullptr) << size.name;
    for (int world = 1; world <= kQuestWorldCount; ++world) {
      SCOPED_TRACE("world " + std::to_string(world) + ", " + size.name);
      const LayoutBox w = BoardWellBox(ints, world);
      const Box well{"board frame's dark well", w.x, w.y, w.width, w.height};
      for (const auto& [name, box] : {std::pair{"lives badge", LivesBadgeBox(ints, world)},
                                      std::pair{"power-up ring", PowerUpRingBox(ints, world)}}) {
        const Box b{name, box.x, box.y, box.width, box.height};
        EXPECT_GT(b.w, 0) << Describe(b);
        EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.w <= width && b.y + b.h <= height)
            << Describe(b) << " leaves the " << width << " x " << height << " buffer";
        EXPECT_FALSE(b.Overlaps(well)) << Describe(b) << " overlaps " << Describe(well);
      }
    }
  }
}

}  // namespace
