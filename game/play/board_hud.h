// The HUD a Quest board and its pattern stage share: the places a world's layout block
// gives them, texts centred on those places, and the texts baked into the stage
// background.
#pragma once

#include <cstdint>

class CFont;
class CGameApp;
class CString;
class CSurface;
class CWidget;
class LayoutMetrics;

struct WorldHudPlaces {
  std::int32_t boardX = 0, boardY = 0;
  std::int32_t menuX = 0, menuY = 0;
  std::int32_t hudX = 0, scoreCentreY = 0, titleCentreY = 0;
  std::int32_t livesCentreX = 0, livesCentreY = 0;
};

// The places of world 1..5; false, with nothing read, for any other world.
bool ReadWorldHudPlaces(const LayoutMetrics& layout, int world, WorldHudPlaces* out);

// The top-left corner of the text centred on (centreX, centreY) in the font; without a
// font, the centre itself.
void CentreHudText(CFont* font, const CString& text, int centreX, int centreY, std::int32_t* x, std::int32_t* y);

// The title in the small font, the lives in the big font, and the Menu button, or on the
// smallest panel the word "Menu" in its corner, drawn onto the target.
void DrawBakedHudTexts(CGameApp& app, CSurface* target, const CString& title, int titleX, int titleY,
                       const CString& lives, int livesX, int livesY, CWidget* menuButton);
