// The drawings of the resource set: one painter per kind of picture, named by the manifest.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/resgen/canvas.h"
#include "tools/resgen/manifest.h"

struct CPaintJob {
  const CManifestEntry* entry = nullptr;
  DisplayKind kind = kDisplayKindNone;
  const std::int32_t* ints = nullptr;  // the kind's layout integers
  CSize frame;
  int frames = 1;
  int columns = 1;
  int rows = 1;
  CSize screen;

  // World 1..5 from the name (the first brace value that is one), 1 otherwise.
  int World() const;
  int Cell() const { return ints[kLayoutCellWidth]; }
  // Frame scale against the reference kind (cell 14, 320 x 240).
  double Scale() const { return frame.height / 1.0; }
  const std::string& Var(std::size_t i) const;
};

using CPainter = void (*)(CCanvas& canvas, const CPaintJob& job);

// Null for a name no painter has.
CPainter FindPainter(const std::string& name);

// Runs draw once per frame, translated to the frame's cell and clipped to it.
void ForEachFrame(CCanvas& canvas, const CPaintJob& job,
                  const std::function<void(int frame, double w, double h)>& draw);

// World themes: 1 wood, 2 fire, 3 water, 4 metal, 5 aether.
struct CTheme {
  CColour base;
  CColour dark;
  CColour light;
  CColour accent;
  CColour sky;
};
const CTheme& ThemeOf(int world);

// The eight stone colours; shapes differ too so that colour is never the only cue.
CColour StoneColour(int colour);
// A stone of colour 0..7 centred at (cx, cy) with radius r.
void DrawStone(CCanvas& canvas, int colour, double cx, double cy, double r, double glow = 0);
// The shape alone, as a path.
void StonePath(CCanvas& canvas, int colour, double cx, double cy, double r);

// Painter families, each answering null for names it does not draw.
CPainter FindStonePainter(const std::string& name);
CPainter FindBoardPainter(const std::string& name);
CPainter FindScreenPainter(const std::string& name);
// The credits logos and the help pictures of the information screens.
CPainter FindInfoPainter(const std::string& name);
CPainter FindCutscenePainter(const std::string& name);
CPainter FindSelectorPainter(const std::string& name);
void DrawPowerUpIcon(CCanvas& canvas, int icon, double cx, double cy, double r);
// A themed backdrop filling the canvas: world 1..5, or 0 for the menus' night sky.
void DrawBackdrop(CCanvas& canvas, int world, double w, double h, std::uint32_t seed);

// Logos lower than this carry one size of words only: a smaller second line would be
// too small to read.
constexpr double kLogoTwoSizesHeight = 40;

// A glossy plate (buttons, panels): state 0 normal, 1 focused, 2 pressed.
void DrawPlate(CCanvas& canvas, double x, double y, double w, double h, const CColour& base, int state);
