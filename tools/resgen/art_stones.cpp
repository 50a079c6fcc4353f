// Stones, special stones, power-up icons and the cells they lie on.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/resgen/painter.h"

namespace {

// Which stone colour each column of the colour-stone sheet shows.
constexpr int kSheetColour[8] = {7, 2, 3, 4, 0, 1, 5, 6};
// Alpha from which a stone pixel counts as part of its solid body.
constexpr int kSolidAlpha = 128;

// Stones fill 80% of the cell's shorter side, which leaves a tenth of it free at either end for
// bounces and outlines. A 20 by 24 cell gives a radius of 8.
double StoneRadius(double w, double h) { return std::min(w, h) * 0.40; }

// Goes on top of a stone that is already drawn, with the same centre and radius. The star path is
// kept after the fill so that the dark outline follows the same edge, and the pale ring sits at
// 0.95 of the radius, over the stone's rim.
void ColourStoneRune(CCanvas& canvas, double cx, double cy, double r) {
  cairo_t* cr = canvas.Cr();
  cairo_save(cr);
  canvas.Star(cx, cy, r * 0.55, r * 0.22, 4, 0);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, std::max(0.6, r * 0.06));
  cairo_set_source_rgba(cr, 0.2, 0.1, 0.0, 0.8);
  cairo_stroke(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r * 0.95, 0, 2 * M_PI);
  cairo_set_line_width(cr, std::max(0.8, r * 0.12));
  cairo_set_source_rgba(cr, 1, 0.95, 0.6, 0.9);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Five wedges in neighbouring colours, counted on from tint and wrapped at 8: tint 6 shows 6, 7,
// 0, 1 and 2. The first wedge is the tint itself, a little lighter; the others are pulled 35%
// towards it, so the tint still dominates the stone.
void MixSwirl(CCanvas& canvas, double cx, double cy, double r, int tint) {
  cairo_t* cr = canvas.Cr();
  cairo_save(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_clip(cr);
  for (int k = 0; k < 5; ++k) {
    const int colour = (tint + k) % 8;
    cairo_move_to(cr, cx, cy);
    // The wedges reach past the clip circle, which leaves the round edge to the clip alone.
    cairo_arc(cr, cx, cy, r * 1.2, k * 2 * M_PI / 5, (k + 1) * 2 * M_PI / 5);
    cairo_close_path(cr);
    canvas.SetColour(k == 0 ? Lighter(StoneColour(colour), 0.1) : Mix(StoneColour(colour), StoneColour(tint), 0.35));
    cairo_fill(cr);
  }
  // One translucent sheet from white to black shades all five wedges together. It is a paint, so
  // it needs the clip to stay inside the circle.
  canvas.RadialGradient(cx - r * 0.3, cy - r * 0.35, r * 1.3, CColour{1, 1, 1, 0.6}, CColour{0, 0, 0, 0.35});
  cairo_paint(cr);
  // The clip has to go before the rim is stroked, or the outer half of its line would be cut away.
  cairo_restore(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_set_line_width(cr, std::max(0.8, r * 0.14));
  canvas.SetColour(Darker(StoneColour(tint), 0.5));
  cairo_stroke(cr);
}

// The vein value runs from 0 to 1 and drives both heat and opacity: 0.5 gives green 0.55 and alpha
// 0.65, 1 gives green 0.75 and alpha 0.95. At 0 the crack is left out altogether. The small
// highlight comes last and so lies over the crack.
void Obsidian(CCanvas& canvas, double cx, double cy, double r, double vein) {
  cairo_t* cr = canvas.Cr();
  canvas.Polygon(cx, cy, r * 1.05, 7, 0.3);
  canvas.RadialGradient(cx - r * 0.3, cy - r * 0.4, r * 1.5, Rgb(90, 80, 110), Rgb(12, 8, 20));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, std::max(0.8, r * 0.1));
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_stroke(cr);
  if (vein > 0) {
    cairo_save(cr);
    cairo_set_line_width(cr, std::max(0.7, r * 0.12));
    cairo_set_source_rgba(cr, 1.0, 0.35 + 0.4 * vein, 0.1, 0.35 + 0.6 * vein);
    cairo_move_to(cr, cx - r * 0.6, cy - r * 0.2);
    cairo_line_to(cr, cx - r * 0.1, cy + r * 0.1);
    cairo_line_to(cr, cx + r * 0.2, cy - r * 0.5);
    cairo_move_to(cr, cx - r * 0.1, cy + r * 0.1);
    cairo_line_to(cr, cx + r * 0.1, cy + r * 0.7);
    cairo_move_to(cr, cx + r * 0.2, cy - r * 0.1);
    cairo_line_to(cr, cx + r * 0.7, cy + r * 0.2);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
  canvas.Polygon(cx - r * 0.25, cy - r * 0.3, r * 0.3, 3, 0.2);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
  cairo_fill(cr);
}

// Uses whatever source colour is current for shaft and head, and leaves the line width changed.
// The shaft stops at the base of the head so that its thick end doesn't blunt the tip. With width
// 5, an arrow from (0,0) to (20,0) has a head 9 long: the shaft ends at x = 11 and the barbs lie
// at (11, 7.2) and (11, -7.2).
void Arrow(CCanvas& canvas, double x0, double y0, double x1, double y1, double width) {
  cairo_t* cr = canvas.Cr();
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  const double len = std::sqrt(dx * dx + dy * dy);
  // Two equal end points have no direction, and the divisions below would fail.
  if (len <= 0) return;
  const double ux = dx / len;
  const double uy = dy / len;
  const double head = width * 1.8;
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1 - ux * head, y1 - uy * head);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x1 - ux * head - uy * head * 0.8, y1 - uy * head + ux * head * 0.8);
  cairo_line_to(cr, x1 - ux * head + uy * head * 0.8, y1 - uy * head - ux * head * 0.8);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Icons of the power-ups: 0 mixer, 1 row, 2 column, 3 flashbomb, 4 paint, 5 crunch,
// 6 squish, 7 gold, 8 star, 9 clock, 10 colour pick.
void PowerUpIcon(CCanvas& canvas, int icon, double cx, double cy, double r) {
  cairo_t* cr = canvas.Cr();
  // Line width, cap and colour all change below; the matching restore hands the caller's settings
  // back.
  cairo_save(cr);
  // Medallion.
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  canvas.RadialGradient(cx - r * 0.3, cy - r * 0.4, r * 1.5, Rgb(255, 240, 170), Rgb(170, 100, 20));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, std::max(1.0, r * 0.1));
  canvas.SetColour(Rgb(90, 50, 10));
  cairo_stroke(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r * 0.78, 0, 2 * M_PI);
  canvas.RadialGradient(cx, cy - r * 0.3, r, Rgb(80, 60, 130), Rgb(20, 14, 40));
  cairo_fill(cr);
  // Symbol lines scale with the medallion but keep at least one pixel on the smallest icons.
  const double lw = std::max(1.0, r * 0.16);
  // The symbols that set no colour of their own, such as the arrows, the columns, the star and the
  // clock, are drawn in this pale gold.
  cairo_set_source_rgba(cr, 1, 0.95, 0.7, 1);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  switch (icon) {
    case 0: {  // mixer: two turning arrows
      cairo_set_line_width(cr, lw);
      // Angles grow clockwise on screen because y points down, so this arc is the lower half and
      // the next one the upper. Each runs from 18 to 162 degrees of its half, which leaves gaps at
      // the left and right for the heads: a rotation of pi points the left one down, 0 points the
      // right one up.
      cairo_arc(cr, cx, cy, r * 0.45, M_PI * 0.1, M_PI * 0.9);
      cairo_stroke(cr);
      cairo_arc(cr, cx, cy, r * 0.45, M_PI * 1.1, M_PI * 1.9);
      cairo_stroke(cr);
      canvas.Polygon(cx - r * 0.45, cy + r * 0.05, r * 0.2, 3, M_PI);
      cairo_fill(cr);
      canvas.Polygon(cx + r * 0.45, cy - r * 0.05, r * 0.2, 3, 0);
      cairo_fill(cr);
      break;
    }
    case 1:
      Arrow(canvas, cx - r * 0.1, cy, cx - r * 0.62, cy, lw);
      Arrow(canvas, cx + r * 0.1, cy, cx + r * 0.62, cy, lw);
      break;
    case 2:
      Arrow(canvas, cx, cy - r * 0.1, cx, cy - r * 0.62, lw);
      Arrow(canvas, cx, cy + r * 0.1, cx, cy + r * 0.62, lw);
      break;
    case 3:  // bomb with a spark
      cairo_new_sub_path(cr);
      cairo_arc(cr, cx - r * 0.05, cy + r * 0.1, r * 0.38, 0, 2 * M_PI);
      canvas.SetColour(Rgb(30, 30, 40));
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, lw * 0.5);
      canvas.SetColour(Rgb(255, 240, 200));
      cairo_stroke(cr);
      canvas.Star(cx + r * 0.35, cy - r * 0.38, r * 0.28, r * 0.1, 6, 0);
      canvas.SetColour(Rgb(255, 200, 40));
      cairo_fill(cr);
      break;
    case 4:  // paint drop
      cairo_move_to(cr, cx, cy - r * 0.6);
      cairo_curve_to(cr, cx + r * 0.55, cy, cx + r * 0.4, cy + r * 0.55, cx, cy + r * 0.55);
      cairo_curve_to(cr, cx - r * 0.4, cy + r * 0.55, cx - r * 0.55, cy, cx, cy - r * 0.6);
      canvas.SetColour(StoneColour(2));
      cairo_fill(cr);
      break;
    case 5:  // crunch: columns falling apart
      for (int i = -1; i <= 1; ++i) {
        // The absolute value lowers both outer columns by 0.15 of the radius, while the middle one
        // stays higher.
        canvas.RoundedRect(cx + i * r * 0.35 - r * 0.12, cy - r * 0.5 + std::abs(i) * r * 0.15, r * 0.24,
                           r * 0.9, r * 0.08);
        cairo_fill(cr);
      }
      break;
    case 6:  // squish: a flattened stone
      cairo_save(cr);
      cairo_translate(cr, cx, cy + r * 0.2);
      cairo_scale(cr, 1.0, 0.45);
      cairo_arc(cr, 0, 0, r * 0.55, 0, 2 * M_PI);
      // A path keeps its points when the state is restored, so the circle built under the 0.45
      // scale stays an ellipse. Restoring here puts the arrow below back into unscaled
      // coordinates.
      cairo_restore(cr);
      canvas.SetColour(StoneColour(1));
      cairo_fill(cr);
      Arrow(canvas, cx, cy - r * 0.65, cx, cy - r * 0.1, lw * 0.8);
      break;
    case 7:  // gold
      DrawStone(canvas, 3, cx, cy, r * 0.5);
      break;
    case 8:
      canvas.Star(cx, cy, r * 0.6, r * 0.25, 5, 0);
      cairo_fill(cr);
      break;
    case 9:  // clock
      cairo_set_line_width(cr, lw * 0.7);
      cairo_arc(cr, cx, cy, r * 0.5, 0, 2 * M_PI);
      cairo_stroke(cr);
      cairo_move_to(cr, cx, cy);
      cairo_line_to(cr, cx, cy - r * 0.38);
      cairo_move_to(cr, cx, cy);
      cairo_line_to(cr, cx + r * 0.28, cy + r * 0.1);
      cairo_stroke(cr);
      break;
    // Catches 10 and also each number without a case of its own, so an unknown icon still draws
    // something.
    default:  // colour pick: a ring of four colours
      for (int k = 0; k < 4; ++k) {
        cairo_move_to(cr, cx, cy);
        cairo_arc(cr, cx, cy, r * 0.55, k * M_PI / 2, (k + 1) * M_PI / 2);
        cairo_close_path(cr);
        canvas.SetColour(StoneColour(k));
        cairo_fill(cr);
      }
      cairo_arc(cr, cx, cy, r * 0.2, 0, 2 * M_PI);
      canvas.SetColour(Rgb(255, 255, 255));
      cairo_fill(cr);
      break;
  }
  cairo_restore(cr);
}

// Plain stones: frame 0 at rest, the others the three bounces.
void PaintStones(CCanvas& canvas, const CPaintJob& job) {
  // The job's variable is a colour counted from 1, as text: "1" gives 0 and "8" gives 7. Text that
  // is no number gives 0 as well, since -1 is raised to 0, and the mask wraps "9" back to 0, so
  // the index stays within the eight colours.
  const int colour = std::max(0, std::atoi(job.Var(0).c_str()) - 1) & 7;
  // Frames of each bounce in playing order.
  const int idle[7] = {3, 6, 9, 12, 15, 18, 21};
  // The three bounces are interleaved in the sheet. Together the lists name the frames 1 to 23
  // once each, and the hint ends on frame 2. A frame in none of the lists is drawn at rest.
  const int hint[9] = {1, 4, 7, 10, 13, 16, 19, 22, 2};
  const int wave[7] = {5, 8, 11, 14, 17, 20, 23};
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    double dy = 0, sx = 1, sy = 1, glow = 0;
    for (int i = 0; i < 7; ++i) {
      // Half a sine wave, divided by 8 for seven frames so that neither end repeats the rest pose.
      // With h = 20, frame 3 is lifted by about 1.1 and frame 12, the peak, by 2.8.
      if (idle[i] == f) dy = -std::sin(M_PI * (i + 1) / 8.0) * h * 0.14;
      if (wave[i] == f) {
        const double s = std::sin(M_PI * (i + 1) / 8.0);
        // The stone is squashed and widened while it sinks, so that its foot stays nearly in
        // place. In a 20 by 20 cell at the peak, a point 8 below the centre lands at 8 * 0.84 +
        // 1.2 = 7.92.
        sy = 1 - 0.16 * s;
        sx = 1 + 0.1 * s;
        dy = h * 0.06 * s;
      }
    }
    for (int i = 0; i < 9; ++i) {
      // Nine frames over a divisor of 10 peak at the fifth, frame 13, with a glow of 0.45.
      if (hint[i] == f) glow = 0.45 * std::sin(M_PI * (i + 1) / 10.0);
    }
    cairo_t* cr = canvas.Cr();
    cairo_save(cr);
    // Moving before scaling keeps the lift in cell pixels and makes the squash work around the
    // stone's own centre.
    cairo_translate(cr, w / 2, h / 2 + dy);
    cairo_scale(cr, sx, sy);
    DrawStone(canvas, colour, 0, 0, StoneRadius(w, h), glow);
    cairo_restore(cr);
  });
  // Runs once after the whole sheet is drawn: the soft body pixels become opaque, while those
  // under the threshold keep their partial alpha.
  canvas.SolidifyAlpha(kSolidAlpha);
}

// Eight frames per colour, one colour after another: frame 19 is colour 2 at t = 0.375. Since t
// stops at 0.875, the last frame is still about a quarter opaque. The shrinking radius and the
// growing scale work against each other and end near 0.6 of the full size.
void PaintDisappear(CCanvas& canvas, const CPaintJob& job) {
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    const int colour = f / 8;
    const double t = (f % 8) / 8.0;
    cairo_t* cr = canvas.Cr();
    const double r = StoneRadius(w, h);
    // Stone and sparks are collected in a group so that they fade as one picture. Fading them one
    // by one would let the stone show through the sparks.
    cairo_push_group(cr);
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    cairo_rotate(cr, t * 1.2);
    cairo_scale(cr, 1 + t * 0.3, 1 + t * 0.3);
    DrawStone(canvas, colour, 0, 0, r * (1 - t * 0.6), 0.5 * t);
    cairo_restore(cr);
    for (int k = 0; k < 6; ++k) {
      const double a = k * M_PI / 3 + t * 2;
      // The sparks start inside the stone at 0.3 of its radius and end just beyond its resting
      // edge, at about 1.09.
      const double d = r * (0.3 + t * 0.9);
      canvas.Star(w / 2 + d * std::cos(a), h / 2 + d * std::sin(a), r * 0.35 * (1 - t * 0.5), r * 0.1, 4, a);
      canvas.SetColour(Lighter(StoneColour(colour), 0.6));
      cairo_fill(cr);
    }
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 1.0 - t * 0.85);
  });
}

// Each frame draws three cracks of three segments, starting near the middle. The seed comes from
// the frame number, so one frame's cracks don't depend on how many numbers another frame used.
// Within a frame the order of the draws matters: one more call shifts all the points after it.
void PaintCracked(CCanvas& canvas, const CPaintJob& job) {
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    CRandom random(77 + f);
    cairo_t* cr = canvas.Cr();
    cairo_set_line_width(cr, std::max(0.8, w / 14));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int k = 0; k < 3; ++k) {
      double x = w * random.Range(0.3, 0.7);
      double y = h * random.Range(0.3, 0.7);
      cairo_move_to(cr, x, y);
      for (int s = 0; s < 3; ++s) {
        x += w * random.Range(-0.3, 0.3);
        y += h * random.Range(-0.3, 0.3);
        cairo_line_to(cr, x, y);
      }
      cairo_set_source_rgba(cr, 0.05, 0.03, 0.02, 0.85);
      // The path is kept so that a thinner pale line can run along the middle of the dark one. At
      // w = 28 the widths are 2 and about 0.93.
      cairo_stroke_preserve(cr);
      cairo_set_line_width(cr, std::max(0.5, w / 30));
      cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
      cairo_stroke(cr);
      // Back to the wide line for the next crack; the loop doesn't set it at its start.
      cairo_set_line_width(cr, std::max(0.8, w / 14));
    }
  });
}

// The first eight frames are stones with a rune, the later ones swirls, and both take their
// column's colour from the same table. Frame 12 is column 4, so its swirl has tint 0.
void PaintColourStones(CCanvas& canvas, const CPaintJob& job) {
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    const int colour = kSheetColour[f % 8];
    const double r = StoneRadius(w, h);
    if (f < 8) {
      DrawStone(canvas, colour, w / 2, h / 2, r, 0.1);
      ColourStoneRune(canvas, w / 2, h / 2, r);
    } else {
      MixSwirl(canvas, w / 2, h / 2, r, colour);
    }
  });
  canvas.SolidifyAlpha(kSolidAlpha);
}

// The peg breaks in two as the frames go on: it is drawn twice, each time clipped to one half.
// Frame 0 has no offset and shows it whole. In frame 2 each half has moved 0.36 of the radius
// sideways and 0.18 down, and has turned 0.24 radians with its top outwards.
void PaintPeg(CCanvas& canvas, const CPaintJob& job) {
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    cairo_t* cr = canvas.Cr();
    const double r = StoneRadius(w, h);
    const double split = f * r * 0.18;
    for (int side = -1; side <= 1; side += 2) {
      cairo_save(cr);
      cairo_translate(cr, w / 2 + side * split, h / 2 + split * 0.5);
      cairo_rotate(cr, side * f * 0.12);
      // Set after the move and the turn, so the cut edge travels with its half. At 1.2 of the
      // radius the box clears the outline and cuts only along the middle.
      cairo_rectangle(cr, side < 0 ? -r * 1.2 : 0, -r * 1.2, r * 1.2, r * 2.4);
      cairo_clip(cr);
      // A metal peg: a bolt head with a cross slot.
      cairo_new_sub_path(cr);
      cairo_arc(cr, 0, 0, r * 0.95, 0, 2 * M_PI);
      canvas.RadialGradient(-r * 0.3, -r * 0.4, r * 1.6, Rgb(240, 240, 245), Rgb(70, 74, 84));
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, std::max(0.8, r * 0.12));
      canvas.SetColour(Rgb(30, 30, 36));
      cairo_stroke(cr);
      cairo_set_line_width(cr, std::max(1.0, r * 0.22));
      cairo_move_to(cr, -r * 0.5, 0);
      cairo_line_to(cr, r * 0.5, 0);
      cairo_move_to(cr, 0, -r * 0.5);
      cairo_line_to(cr, 0, r * 0.5);
      canvas.SetColour(Rgb(40, 40, 50));
      cairo_stroke(cr);
      cairo_restore(cr);
    }
  });
}

// Frame 0 is cold stone. From frame 1 on the glow follows one full sine wave over 19 frames, so
// frame 20 would match frame 1 and the sequence loops without a jump. It is brightest about frame
// 6 and faintest about frame 15, where the crack still shows at alpha 0.35.
void PaintObsidian(CCanvas& canvas, const CPaintJob& job) {
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    const double vein = f == 0 ? 0.0 : 0.5 + 0.5 * std::sin(2 * M_PI * (f - 1) / 19.0);
    Obsidian(canvas, w / 2, h / 2, StoneRadius(w, h), vein);
  });
}

// The frame number is the icon number, so the order of the sheet is fixed by the cases of
// PowerUpIcon.
void PaintPowerUpIcons(CCanvas& canvas, const CPaintJob& job) {
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    PowerUpIcon(canvas, f, w / 2, h / 2, std::min(w, h) * 0.46);
  });
}

void PaintGold(CCanvas& canvas, const CPaintJob& job) {
  ForEachFrame(canvas, job, [&](int, double w, double h) {
    cairo_t* cr = canvas.Cr();
    const double r = StoneRadius(w, h);
    // Half a step of rotation, pi / 8 for eight sides, puts a flat edge at the top instead of a
    // corner.
    canvas.Polygon(w / 2, h / 2, r * 1.05, 8, M_PI / 8);
    canvas.RadialGradient(w / 2 - r * 0.3, h / 2 - r * 0.4, r * 1.6, Rgb(255, 250, 200), Rgb(170, 110, 10));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, std::max(0.8, r * 0.12));
    canvas.SetColour(Rgb(100, 60, 0));
    cairo_stroke(cr);
    canvas.Star(w / 2, h / 2, r * 0.55, r * 0.24, 5, 0);
    canvas.SetColour(Rgb(255, 255, 230));
    cairo_fill(cr);
  });
}

// The sheet skips the icons that have no stone form, hence the table: frame 3 shows icon 5. The
// radius comes to 0.44 of the shorter side, a little more than a plain stone.
void PaintStonePowerUps(CCanvas& canvas, const CPaintJob& job) {
  // Row, Column, Flashbomb, Crunch and Squish as stones.
  const int icons[5] = {1, 2, 3, 5, 6};
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    PowerUpIcon(canvas, icons[f % 5], w / 2, h / 2, StoneRadius(w, h) * 1.1);
  });
}

void PaintStonesAvailable(CCanvas& canvas, const CPaintJob& job) {
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    const double r = StoneRadius(w, h);
    if (f < 8) {
      DrawStone(canvas, f, w / 2, h / 2, r);
      return;
    }
    // A colour that cracks nothing: greyed, with a bar across.
    cairo_t* cr = canvas.Cr();
    // Inside the group the saturation operator meets only the stone, not what is already on the
    // canvas.
    cairo_push_group(cr);
    DrawStone(canvas, f - 8, w / 2, h / 2, r);
    // Takes the saturation of the grey source and keeps the stone's own hue and brightness. At
    // alpha 0.75 a hint of the colour remains, so the stone can still be told apart.
    cairo_set_operator(cr, CAIRO_OPERATOR_HSL_SATURATION);
    cairo_set_source_rgba(cr, 0.5, 0.5, 0.5, 0.75);
    StonePath(canvas, f - 8, w / 2, h / 2, r);
    cairo_fill(cr);
    // Popping the group also restores the normal operator, which the bar below needs. The bar is
    // drawn outside the group and so isn't dimmed with the stone.
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 0.8);
    cairo_set_line_width(cr, std::max(1.0, r * 0.25));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, w * 0.22, h * 0.78);
    cairo_line_to(cr, w * 0.78, h * 0.22);
    cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 0.85);
    cairo_stroke(cr);
  });
}

void PaintCursor(CCanvas& canvas, const CPaintJob& job) {
  ForEachFrame(canvas, job, [&](int, double w, double h) {
    cairo_t* cr = canvas.Cr();
    const double lw = std::max(1.5, w / 9);
    // Inset by half the line width, so the bright stroke touches the cell's edge without crossing
    // it: at w = 36 the line is 4 wide and covers 0 to 4. The dark stroke under it is 1.5 wider
    // and shows as a rim of 0.75 on the inside.
    canvas.RoundedRect(lw / 2, lw / 2, w - lw, h - lw, w * 0.22);
    cairo_set_line_width(cr, lw + 1.5);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, lw);
    cairo_set_source_rgba(cr, 1, 0.95, 0.4, 1);
    cairo_stroke(cr);
  });
}

}  // namespace

// Names are matched exactly, and an unknown one gives nullptr, which the caller has to test before
// calling. A new painter needs its line here to be reachable.
CPainter FindStonePainter(const std::string& name) {
  if (name == "stones") return PaintStones;
  if (name == "disappear") return PaintDisappear;
  if (name == "cracked") return PaintCracked;
  if (name == "colour_stones") return PaintColourStones;
  if (name == "peg") return PaintPeg;
  if (name == "obsidian") return PaintObsidian;
  if (name == "powerup_icons") return PaintPowerUpIcons;
  if (name == "gold") return PaintGold;
  if (name == "stone_powerups") return PaintStonePowerUps;
  if (name == "stones_available") return PaintStonesAvailable;
  if (name == "cursor") return PaintCursor;
  return nullptr;
}

// Lets other painters use the icons, which are otherwise private to this file. The caller's line
// width, cap and colour survive the call.
void DrawPowerUpIcon(CCanvas& canvas, int icon, double cx, double cy, double r) {
  PowerUpIcon(canvas, icon, cx, cy, r);
}
