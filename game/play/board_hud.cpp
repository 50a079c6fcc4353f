/*
 * Looks up where a world's HUD items go, turns centre points into text corners, and paints the
 * title, lives and Menu item onto a surface. The layout gives centres for the title and lives
 * while DrawBakedHudTexts takes top-left corners, so CentreHudText is the step between the two.
 * Nothing is kept between calls.
 */
#include "game/play/board_hud.h"

#include "engine/graphics/font.h"
#include "engine/graphics/surface.h"
#include "engine/io/string.h"
#include "engine/ui/widget.h"
#include "game/app/game_app.h"
#include "game/app/layout_metrics.h"
#include "game/play/quest_level.h"

namespace {

// Where the smallest panel, which has no Menu button, writes the word instead.
constexpr int kSmallMenuX = 152;
constexpr int kSmallMenuY = 207;

}  // namespace

bool ReadWorldHudPlaces(const LayoutMetrics& layout, int world, WorldHudPlaces* out) {
  if (out == nullptr || world < 1 || world > kQuestWorldCount) return false;
  out->boardX = layout.WorldInt(world, kWorldBoardX);
  out->boardY = layout.WorldInt(world, kWorldBoardY);
  out->menuX = layout.WorldInt(world, kWorldMenuX);
  out->menuY = layout.WorldInt(world, kWorldMenuY);
  out->hudX = layout.WorldInt(world, kWorldHudX);
  out->scoreCentreY = layout.WorldInt(world, kWorldScoreY);
  out->titleCentreY = layout.WorldInt(world, kWorldTitleY);
  out->livesCentreX = layout.WorldInt(world, kWorldLivesX);
  out->livesCentreY = layout.WorldInt(world, kWorldLivesY);
  return true;
}

void CentreHudText(CFont* font, const CString& text, int centreX, int centreY, std::int32_t* x, std::int32_t* y) {
  // Halves are whole pixels: a text 101 wide centred on 100 starts at 50.
  const int width = font != nullptr ? font->TextWidth(text.Text()) : 0;
  const int height = font != nullptr ? font->LineHeight() : 0;
  *x = centreX - width / 2;
  *y = centreY - height / 2;
}

void DrawBakedHudTexts(CGameApp& app, CSurface* target, const CString& title, int titleX, int titleY,
                       const CString& lives, int livesX, int livesY, CWidget* menuButton) {
  if (target == nullptr) return;
  // Each font is fetched on its own, so a missing one drops only the text it would draw.
  if (CFont* small = app.SmallFont()) {
    small->DrawString(target, titleX, titleY, title.Text(), 255, 255, 255, app.UiTextStyle(), 255);
  }
  if (CFont* big = app.BigFont()) {
    big->DrawString(target, livesX, livesY, lives.Text(), 255, 255, 255, kTextBlackHalo, 255);
  }
  if (menuButton != nullptr) {
    // A CBoardMenuButton paints on its root's back buffer, not on target, so both must be the same
    // surface for the button to join the texts.
    menuButton->Draw();
  } else if (app.GetDisplayKind() == kDisplayKindSmall) {
    if (CFont* small = app.SmallFont()) {
      // The word keeps its corner but never runs off the panel, whatever the font's widths.
      const char* text = "Menu";
      const int w = small->TextWidth(text);
      const int h = small->LineHeight();
      // On a panel 176 wide, a word 30 wide would end at 182, so x becomes 146 instead of 152.
      const int x = kSmallMenuX + w > target->Width() ? target->Width() - w : kSmallMenuX;
      const int y = kSmallMenuY + h > target->Height() ? target->Height() - h : kSmallMenuY;
      small->DrawString(target, x, y, text, 255, 255, 255, kTextBlackHalo, 255);
    }
  }
}
