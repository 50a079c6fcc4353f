/*
 * Turns a resource name into the function that paints it and supplies the drawing steps those
 * functions share. The lookup asks one group of painters after another and takes the first match.
 * The chosen painter reads its world and name parts from the job, picks colours by world, and can
 * walk a sheet frame by frame with clipping and origin already set. Stones and plates are built in
 * layers on the canvas's cairo context, which is the state all of this shares; the colour tables
 * are constant.
 */
#include "tools/resgen/painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The first variable that is a single digit from 1 to 5 wins: "12" is passed over, "3" gives 3,
// and no match gives 1. An earlier one-digit variable with another meaning would be taken for the
// world.
int CPaintJob::World() const {
  for (const std::string& v : entry->vars) {
    if (v.size() == 1 && v[0] >= '1' && v[0] <= '5') return v[0] - '0';
  }
  return 1;
}

// Returns a reference, so the fallback for a missing index must be a static string that outlives
// the call.
const std::string& CPaintJob::Var(std::size_t i) const {
  static const std::string kNone;
  return i < entry->vars.size() ? entry->vars[i] : kNone;
}

void ForEachFrame(CCanvas& canvas, const CPaintJob& job,
                  const std::function<void(int frame, double w, double h)>& draw) {
  cairo_t* cr = canvas.Cr();
  for (int i = 0; i < job.frames; ++i) {
    // Frames fill the sheet row by row: with 4 columns, frame 7 lands in column 3 of row 1. The
    // column count must not be 0.
    const int col = i % job.columns;
    const int row = i / job.columns;
    cairo_save(cr);
    cairo_rectangle(cr, col * job.frame.width, row * job.frame.height, job.frame.width, job.frame.height);
    cairo_clip(cr);
    cairo_translate(cr, col * job.frame.width, row * job.frame.height);
    draw(i, job.frame.width, job.frame.height);
    // Undoes the clip, the shift and whatever drawing state the callback left behind, so each
    // frame starts afresh.
    cairo_restore(cr);
  }
}

const CTheme& ThemeOf(int world) {
  static const CTheme kThemes[5] = {
      {Rgb(122, 84, 46), Rgb(52, 34, 18), Rgb(206, 168, 110), Rgb(110, 170, 70), Rgb(150, 200, 120)},
      {Rgb(150, 48, 24), Rgb(50, 12, 8), Rgb(250, 170, 70), Rgb(255, 210, 60), Rgb(230, 110, 40)},
      {Rgb(30, 96, 160), Rgb(8, 28, 60), Rgb(130, 200, 240), Rgb(70, 220, 210), Rgb(90, 170, 230)},
      {Rgb(96, 104, 116), Rgb(30, 34, 42), Rgb(200, 208, 220), Rgb(230, 180, 80), Rgb(150, 160, 175)},
      {Rgb(110, 70, 170), Rgb(34, 18, 66), Rgb(210, 190, 250), Rgb(250, 230, 140), Rgb(170, 140, 230)},
  };
  // Anything outside 1 to 5 gets the first theme, which keeps the index inside the table.
  if (world < 1 || world > 5) world = 1;
  return kThemes[world - 1];
}

CColour StoneColour(int colour) {
  static const CColour kColours[8] = {
      Rgb(222, 36, 44),  Rgb(40, 180, 60),  Rgb(60, 140, 255), Rgb(250, 206, 30),
      Rgb(160, 60, 210), Rgb(30, 200, 210), Rgb(250, 130, 20), Rgb(225, 225, 235),
  };
  // The mask wraps the index, so 8 becomes 0. StonePath masks the same way, which keeps each
  // colour tied to its shape.
  return kColours[colour & 7];
}

// Only adds the outline to the current path; the caller must fill or stroke it before asking for
// the next shape.
void StonePath(CCanvas& canvas, int colour, double cx, double cy, double r) {
  cairo_t* cr = canvas.Cr();
  switch (colour & 7) {
    case 0:  // round
      cairo_new_sub_path(cr);
      cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
      break;
    case 1:  // square
      canvas.RoundedRect(cx - r * 0.86, cy - r * 0.86, r * 1.72, r * 1.72, r * 0.3);
      break;
    case 2:  // diamond
      canvas.Polygon(cx, cy, r * 1.05, 4, 0);
      break;
    case 3:  // triangle
      canvas.Polygon(cx, cy + r * 0.18, r * 1.12, 3, 0);
      break;
    case 4:  // hexagon
      canvas.Polygon(cx, cy, r, 6, M_PI / 6);
      break;
    case 5:  // star
      canvas.Star(cx, cy + r * 0.05, r * 1.08, r * 0.55, 5, 0);
      break;
    case 6:  // octagon
      canvas.Polygon(cx, cy, r * 0.98, 8, M_PI / 8);
      break;
    default:  // four-petalled
      canvas.Star(cx, cy, r * 1.05, r * 0.62, 4, M_PI / 4);
      break;
  }
}

void DrawStone(CCanvas& canvas, int colour, double cx, double cy, double r, double glow) {
  cairo_t* cr = canvas.Cr();
  // Glow lightens the body and its outline only. The shadow, facet and glint have fixed colours.
  const CColour base = Lighter(StoneColour(colour), glow);
  cairo_save(cr);
  // Soft drop shadow.
  StonePath(canvas, colour, cx + r * 0.08, cy + r * 0.12, r);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  cairo_fill(cr);
  StonePath(canvas, colour, cx, cy, r);
  canvas.RadialGradient(cx - r * 0.35, cy - r * 0.4, r * 1.6, Lighter(base, 0.55), Darker(base, 0.45));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, std::max(0.8, r * 0.12));
  canvas.SetColour(Darker(base, 0.65));
  cairo_stroke(cr);
  // Facet: a smaller copy of the shape, lit from the top left.
  StonePath(canvas, colour, cx - r * 0.08, cy - r * 0.1, r * 0.55);
  canvas.RadialGradient(cx - r * 0.3, cy - r * 0.35, r * 0.8, CColour{1, 1, 1, 0.55}, CColour{1, 1, 1, 0.05});
  cairo_fill(cr);
  // Glint.
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx - r * 0.38, cy - r * 0.42, std::max(0.6, r * 0.14), 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_fill(cr);
  cairo_restore(cr);
}

void DrawPlate(CCanvas& canvas, double x, double y, double w, double h, const CColour& base, int state) {
  cairo_t* cr = canvas.Cr();
  // The corner radius follows the height until the plate gets narrow: 100 by 20 gives 9, 30 by 20
  // is held to 7.5.
  const double r = std::min(h * 0.45, w * 0.25);
  const CColour face = state == 1 ? Lighter(base, 0.25) : (state == 2 ? Darker(base, 0.25) : base);
  cairo_save(cr);
  canvas.RoundedRect(x + 0.5, y + 0.5, w - 1, h - 1, r);
  if (state == 2) {
    // The pressed state reverses the gradient, dark above light, and later skips the gloss, so the
    // plate looks sunken. States other than 1 and 2 draw as at rest.
    canvas.VerticalGradient(y, y + h, Darker(face, 0.3), Lighter(face, 0.15));
  } else {
    canvas.VerticalGradient(y, y + h, Lighter(face, 0.45), Darker(face, 0.35));
  }
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, std::max(1.0, h / 14));
  canvas.SetColour(state == 1 ? Rgb(255, 236, 140) : Darker(base, 0.7));
  cairo_stroke(cr);
  if (state != 2) {
    canvas.RoundedRect(x + w * 0.06, y + h * 0.1, w * 0.88, h * 0.38, r * 0.6);
    cairo_set_source_rgba(cr, 1, 1, 1, state == 1 ? 0.35 : 0.22);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

CPainter FindPainter(const std::string& name) {
  // The order matters if two groups know the same name, as the earlier one hides the later.
  if (CPainter p = FindStonePainter(name)) return p;
  if (CPainter p = FindBoardPainter(name)) return p;
  if (CPainter p = FindInfoPainter(name)) return p;
  if (CPainter p = FindCutscenePainter(name)) return p;
  if (CPainter p = FindSelectorPainter(name)) return p;
  return FindScreenPainter(name);
}
