#include "tools/resgen/program_icon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/resgen/image_encoder.h"

namespace {

// One round stone with a light from the top left, as on the board.
void Stone(CCanvas& canvas, double cx, double cy, double r, const CColour& colour) {
  cairo_t* cr = canvas.Cr();
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  canvas.RadialGradient(cx - r * 0.35, cy - r * 0.4, r * 1.6, Lighter(colour, 0.45), Darker(colour, 0.45));
  cairo_fill_preserve(cr);
  canvas.SetColour(Darker(colour, 0.6));
  cairo_set_line_width(cr, std::max(1.0, r * 0.12));
  cairo_stroke(cr);
  cairo_arc(cr, cx - r * 0.32, cy - r * 0.36, r * 0.28, 0, 2 * M_PI);
  canvas.SetColour(CColour{1, 1, 1, 0.55});
  cairo_fill(cr);
}

}  // namespace

// A dark rounded tile holding an L of three matching stones and one odd stone: the
// group the game is about.
CPixels DrawProgramIcon(int side) {
  CCanvas canvas(side, side);
  const double s = side;
  canvas.RoundedRect(s * 0.03, s * 0.03, s * 0.94, s * 0.94, s * 0.18);
  canvas.VerticalGradient(0, s, Rgb(52, 40, 92), Rgb(18, 12, 40));
  cairo_fill_preserve(canvas.Cr());
  canvas.SetColour(Rgb(230, 190, 90));
  cairo_set_line_width(canvas.Cr(), std::max(1.0, s * 0.04));
  cairo_stroke(canvas.Cr());
  const double r = s * 0.19;
  const double a = s * 0.30;
  const double b = s * 0.70;
  Stone(canvas, a, a, r, Rgb(220, 50, 60));
  Stone(canvas, a, b, r, Rgb(220, 50, 60));
  Stone(canvas, b, b, r, Rgb(220, 50, 60));
  Stone(canvas, b, a, r, Rgb(60, 150, 230));
  return canvas.Pixels();
}

bool WriteProgramIcon(const std::string& path, int side) {
  CBytes png;
  if (!EncodePng(DrawProgramIcon(side), &png)) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && ok;
}
