// The boards of the five worlds: backgrounds, cell tiles, outlines, timer, HUD texts, pictures.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tools/resgen/painter.h"

namespace {

// World numbers start at 1, so world 3 reads kLayoutWorldBlockStart + 2 * kLayoutWorldBlockSize +
// entry. Nothing is range-checked: world must be at least 1, and entry must stay inside one block
// or the value comes from another world's layout.
int WorldInt(const CPaintJob& job, int world, int entry) {
  return job.ints[kLayoutWorldBlockStart + kLayoutWorldBlockSize * (world - 1) + entry];
}

// Traces the ridge through 65 points from the left edge to the right, then fills everything down
// to the bottom edge. Layered ridges must therefore be called from back to front. As y grows
// downwards, a larger base gives a lower ridge; the crest strays at most 1.4 * amp from it.
void Hills(CCanvas& canvas, double w, double h, double base, double amp, double freq, double phase,
           const CColour& colour) {
  cairo_t* cr = canvas.Cr();
  cairo_move_to(cr, 0, h);
  for (int x = 0; x <= 64; ++x) {
    const double px = w * x / 64.0;
    // The first sine makes freq full waves across the width. The second has 2.65 times as many at
    // 0.4 of the height, so the ridge does not look regular: freq 1.2 gives 1.2 long waves and
    // 3.18 short ones.
    const double y = base + amp * std::sin(px / w * freq * 2 * M_PI + phase) +
                     amp * 0.4 * std::sin(px / w * freq * 5.3 * M_PI + phase * 2);
    cairo_line_to(cr, px, y);
  }
  cairo_line_to(cr, w, h);
  cairo_close_path(cr);
  canvas.SetColour(colour);
  cairo_fill(cr);
}

}  // namespace

// Covers the whole w by h area, so it must come before anything else on the canvas. All scatter is
// drawn from one generator started with seed; adding or removing a Range call shifts every shape
// that follows it. World 0 has to return before ThemeOf, which would turn it into world 1.
void DrawBackdrop(CCanvas& canvas, int world, double w, double h, std::uint32_t seed) {
  cairo_t* cr = canvas.Cr();
  CRandom random(seed);
  // One unit is a 240th of the shorter side, so details keep their proportion to the picture: at
  // 480 by 320, u is 1.33 and a star of radius 1.3 becomes 1.73 pixels.
  const double u = std::min(w, h) / 240.0;
  if (world == 0) {
    // The menus: a deep violet sky with stars and drifting stones.
    cairo_rectangle(cr, 0, 0, w, h);
    canvas.VerticalGradient(0, h, Rgb(20, 16, 60), Rgb(70, 30, 90));
    cairo_fill(cr);
    for (int i = 0; i < 90; ++i) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, random.Range(0, w), random.Range(0, h), random.Range(0.3, 1.3) * u, 0, 2 * M_PI);
      cairo_set_source_rgba(cr, 1, 1, 0.9, random.Range(0.3, 0.9));
      cairo_fill(cr);
    }
    Hills(canvas, w, h, h * 0.82, h * 0.04, 1.5, 0.7, Rgb(40, 24, 70));
    Hills(canvas, w, h, h * 0.9, h * 0.03, 2.5, 2.1, Rgb(26, 14, 46));
    for (int i = 0; i < 7; ++i) {
      DrawStone(canvas, i, random.Range(0.05, 0.95) * w, random.Range(0.1, 0.75) * h, random.Range(5, 10) * u);
    }
    return;
  }
  const CTheme& t = ThemeOf(world);
  cairo_rectangle(cr, 0, 0, w, h);
  canvas.VerticalGradient(0, h, Lighter(t.sky, 0.2), Darker(t.base, 0.3));
  cairo_fill(cr);
  // Within each case the shapes are painted from far to near, as a later fill covers an earlier
  // one.
  switch (world) {
    case 1:  // wood: rolling hills and trees
      Hills(canvas, w, h, h * 0.55, h * 0.06, 1.2, 0.3, Mix(t.accent, t.sky, 0.4));
      for (int i = 0; i < 14; ++i) {
        const double x = random.Range(0, w);
        const double y = h * random.Range(0.5, 0.8);
        const double s = random.Range(10, 22) * u;
        cairo_rectangle(cr, x - s * 0.08, y, s * 0.16, s * 0.5);
        canvas.SetColour(t.dark);
        cairo_fill(cr);
        // The crown reaches down to y + 0.3 * s and so hides the top of the trunk, which starts at
        // y. It has to be painted after the trunk.
        cairo_arc(cr, x, y - s * 0.1, s * 0.4, 0, 2 * M_PI);
        canvas.SetColour(Darker(t.accent, random.Range(0.1, 0.4)));
        cairo_fill(cr);
      }
      // Trees stand anywhere from 0.5 to 0.8 of the height, so this nearer hill comes last and
      // hides the feet of the lowest ones.
      Hills(canvas, w, h, h * 0.8, h * 0.05, 1.8, 1.1, Darker(t.accent, 0.45));
      break;
    case 2:  // fire: volcano and glowing rivers
      cairo_move_to(cr, w * 0.2, h * 0.7);
      cairo_line_to(cr, w * 0.45, h * 0.25);
      cairo_line_to(cr, w * 0.58, h * 0.25);
      cairo_line_to(cr, w * 0.85, h * 0.7);
      cairo_close_path(cr);
      canvas.SetColour(Darker(t.base, 0.5));
      cairo_fill(cr);
      for (int i = 0; i < 40; ++i) {
        cairo_new_sub_path(cr);
        // The sparks centre on 0.515 of the width, the middle of the crater rim between 0.45 and
        // 0.58, and spread 0.12 of the width to either side.
        cairo_arc(cr, w * 0.515 + random.Range(-0.12, 0.12) * w, h * random.Range(0.02, 0.3),
                  random.Range(1, 3) * u, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, random.Range(0.4, 0.9), 0.1, random.Range(0.4, 1));
        cairo_fill(cr);
      }
      Hills(canvas, w, h, h * 0.75, h * 0.04, 2.2, 0.5, t.dark);
      for (int i = 0; i < 3; ++i) {
        cairo_move_to(cr, 0, h * (0.82 + i * 0.06));
        cairo_curve_to(cr, w * 0.3, h * (0.78 + i * 0.06), w * 0.6, h * (0.9 + i * 0.05), w, h * (0.84 + i * 0.05));
        cairo_set_line_width(cr, 3 * u);
        cairo_set_source_rgba(cr, 1, 0.5, 0.1, 0.8);
        cairo_stroke(cr);
      }
      break;
    case 3:  // water: waves and bubbles
      // Each band covers the lower part of the one before, so the loop must run downwards. Base
      // heights go from 0.35 to 0.9 of h, the wave count from 3 to 8 and the mix weight from 0.15
      // to 0.85.
      for (int i = 0; i < 6; ++i) {
        Hills(canvas, w, h, h * (0.35 + i * 0.11), h * 0.02, 3 + i, i * 1.3,
              Mix(Lighter(t.sky, 0.1), t.dark, 0.15 + i * 0.14));
      }
      for (int i = 0; i < 30; ++i) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, random.Range(0, w), random.Range(0.3, 1) * h, random.Range(1, 4) * u, 0, 2 * M_PI);
        cairo_set_line_width(cr, 0.8 * u);
        cairo_set_source_rgba(cr, 0.8, 0.95, 1, 0.6);
        cairo_stroke(cr);
      }
      break;
    case 4:  // metal: riveted plates and gears
      for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
          const double pw = w / 8;
          const double ph = h / 6;
          canvas.RoundedRect(x * pw + 1, y * ph + 1, pw - 2, ph - 2, 3 * u);
          // The parity of x + y sets neighbouring plates apart like a chessboard: the top edge is
          // lightened by 0.25 on even plates and 0.35 on odd ones.
          canvas.VerticalGradient(y * ph, (y + 1) * ph, Lighter(t.base, 0.25 + 0.1 * ((x + y) % 2)), Darker(t.base, 0.3));
          cairo_fill(cr);
          for (int k = 0; k < 4; ++k) {
            cairo_new_sub_path(cr);
            // The two bits of k choose the corner: k % 2 picks right over left and k / 2 picks
            // bottom over top, so k = 2 is the rivet at the bottom left, 4 units in from both
            // edges.
            cairo_arc(cr, x * pw + (k % 2 ? pw - 4 * u : 4 * u), y * ph + (k / 2 ? ph - 4 * u : 4 * u), 1.2 * u, 0, 2 * M_PI);
            canvas.SetColour(t.light);
            cairo_fill(cr);
          }
        }
      }
      for (int i = 0; i < 3; ++i) {
        const double gx = random.Range(0.1, 0.9) * w;
        const double gy = random.Range(0.1, 0.9) * h;
        const double gr = random.Range(18, 34) * u;
        canvas.Star(gx, gy, gr, gr * 0.8, 12, 0);
        cairo_set_source_rgba(cr, 0.1, 0.1, 0.12, 0.35);
        cairo_fill(cr);
        cairo_arc(cr, gx, gy, gr * 0.3, 0, 2 * M_PI);
        canvas.SetColour(Darker(t.base, 0.2));
        cairo_fill(cr);
      }
      break;
    default:  // aether: clouds and floating peaks
      for (int i = 0; i < 12; ++i) {
        const double cx = random.Range(0, w);
        const double cy = random.Range(0.1, 0.9) * h;
        for (int k = 0; k < 4; ++k) {
          // Without a new sub-path cairo would join each puff to the last with a line. The four
          // puffs share one path and one fill, so their overlaps are blended once and do not turn
          // whiter than the rest of the cloud.
          cairo_new_sub_path(cr);
          cairo_arc(cr, cx + k * 9 * u, cy + std::sin(k) * 3 * u, random.Range(8, 14) * u, 0, 2 * M_PI);
        }
        cairo_set_source_rgba(cr, 1, 0.95, 1, 0.25);
        cairo_fill(cr);
      }
      for (int i = 0; i < 4; ++i) {
        const double px = random.Range(0.1, 0.9) * w;
        const double py = random.Range(0.3, 0.8) * h;
        const double s = random.Range(20, 40) * u;
        cairo_move_to(cr, px - s, py);
        cairo_line_to(cr, px, py - s * 1.2);
        cairo_line_to(cr, px + s, py);
        cairo_line_to(cr, px, py + s * 0.5);
        cairo_close_path(cr);
        canvas.VerticalGradient(py - s, py + s * 0.5, t.light, t.dark);
        cairo_fill(cr);
      }
      break;
  }
}

namespace {

// Layers go down in a fixed order: backdrop, board frame, well, translucent plates, then the badge
// and the ring. Positions come from job.ints, either through WorldInt or through the box helpers,
// and most other sizes are multiples of the cell, so a changed layout moves the painting with it.
void PaintStageBackground(CCanvas& canvas, const CPaintJob& job) {
  const int world = job.World();
  const double w = job.frame.width;
  const double h = job.frame.height;
  DrawBackdrop(canvas, world, w, h, 100 + world);
  cairo_t* cr = canvas.Cr();
  const CTheme& t = ThemeOf(world);
  const int cell = job.Cell();
  const double bx = WorldInt(job, world, kWorldBoardX);
  const double by = WorldInt(job, world, kWorldBoardY);
  const double bw = 15 * cell;
  const double bh = 12 * cell;
  // The frame is 0.35 of a cell wide but never under 3 pixels: a cell of 14 gives 4.9, while a
  // cell of 8 would give 2.8 and is raised to 3.
  const double m = std::max(3.0, cell * 0.35);
  const LayoutBox badge = LivesBadgeBox(job.ints, world);
  const LayoutBox ring = PowerUpRingBox(job.ints, world);
  // The board's frame, notched where a wide board leaves the lives and the power-up
  // button only a narrow strip: the plates sit on the backdrop, not on the wood.
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, w, h);
  for (const LayoutBox& b : {badge, ring}) {
    // The rectangle leaves a current point, and the arc would be tied to it by a line that spoils
    // the clip shape.
    cairo_new_sub_path(cr);
    cairo_arc(cr, b.x + b.width / 2.0, b.y + b.height / 2.0, b.width / 2.0 + 1, 0, 2 * M_PI);
  }
  // Under the even-odd rule a point inside both the rectangle and one circle is counted twice and
  // falls outside the clip, which cuts the notches. The rule must be set before the clip is taken.
  // The circles must not overlap each other, as a point in both would count three times and be
  // painted again.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(cr);
  canvas.RoundedRect(bx - m - 2, by - m - 2, bw + 2 * m + 4, bh + 2 * m + 4, m * 1.5);
  canvas.VerticalGradient(by - m, by + bh + m, Lighter(t.light, 0.2), Darker(t.base, 0.4));
  cairo_fill(cr);
  cairo_restore(cr);
  // The well is filled after the restore, so the two notches cut the frame only and leave the well
  // whole.
  const LayoutBox well = BoardWellBox(job.ints, world);
  canvas.RoundedRect(well.x, well.y, well.width, well.height, m * 0.6);
  canvas.SetColour(Darker(t.dark, 0.5));
  cairo_fill(cr);
  // Plates behind the HUD texts and the timer.
  const LayoutBox plate = HudPlateBox(job.ints, world, job.frame.width);
  canvas.RoundedRect(plate.x, plate.y, plate.width, plate.height, cell * 0.4);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  cairo_fill(cr);
  const double lx = WorldInt(job, world, kWorldLivesX);
  const double ly = WorldInt(job, world, kWorldLivesY);
  const double badgeLine = LivesBadgeOutline(job.ints);
  cairo_new_sub_path(cr);
  // A stroke lies half on each side of its path, so the radius is reduced by half the line to end
  // exactly at the badge box. A box 30 wide with a line of 2 gives radius 14 and an outer edge at
  // 15, one pixel inside the notch of radius 16.
  cairo_arc(cr, lx, ly, badge.width / 2.0 - badgeLine / 2, 0, 2 * M_PI);
  canvas.RadialGradient(lx - cell * 0.3, ly - cell * 0.3, cell * 1.2, Rgb(255, 120, 140), Rgb(150, 20, 40));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, badgeLine);
  canvas.SetColour(Rgb(60, 0, 10));
  cairo_stroke(cr);
  const double px = WorldInt(job, world, kWorldPowerUpX);
  const double py = WorldInt(job, world, kWorldPowerUpY);
  const double ringLine = PowerUpRingOutline(job.ints);
  cairo_new_sub_path(cr);
  // The same half-line correction as for the badge keeps the ring inside its box. The fill is
  // translucent, so the backdrop left bare by the notch stays visible through it.
  cairo_arc(cr, px, py, ring.width / 2.0 - ringLine / 2, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, ringLine);
  canvas.SetColour(t.light);
  cairo_stroke(cr);
  const double stonesY = WorldInt(job, world, kWorldStonesY);
  const double firstX = WorldInt(job, world, kWorldStonePlaces);
  const double lastX = WorldInt(job, world, kWorldStonePlaces + 4);
  // The strip reaches one cell beyond the first and last places. With places at 40 and 120 and a
  // cell of 14 it runs from 26 to 134, a width of 108. The entry four after kWorldStonePlaces must
  // hold the rightmost x.
  canvas.RoundedRect(firstX - cell, stonesY - cell * 0.8, lastX - firstX + 2 * cell, cell * 1.6, cell * 0.5);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
  cairo_fill(cr);
}

// Paints the full field of 15 by 12 cells as one picture, the same size the stage background
// allows for its board. Each cell gets its own random shade, so the tiles are not copies of one
// another.
void PaintInnerTile(CCanvas& canvas, const CPaintJob& job) {
  const int world = job.World();
  const CTheme& t = ThemeOf(world);
  const int cell = job.Cell();
  cairo_t* cr = canvas.Cr();
  CRandom random(200 + world);
  // The board shows a goal cell of one layer at half this brightness and of two at three
  // quarters: the tile is light so that even the first stands out from the dark space.
  const CColour tile = Lighter(t.base, 0.45);
  for (int row = 0; row < 12; ++row) {
    for (int col = 0; col < 15; ++col) {
      const double x = col * cell;
      const double y = row * cell;
      const double shade = random.Range(-0.08, 0.08);
      // The sign of shade picks the direction and the amount is passed on as a positive number:
      // 0.05 lightens by 0.05, -0.05 darkens by 0.05.
      const CColour face = shade > 0 ? Lighter(tile, shade) : Darker(tile, -shade);
      cairo_rectangle(cr, x, y, cell, cell);
      canvas.VerticalGradient(y, y + cell, Lighter(face, 0.25), Darker(face, 0.2));
      cairo_fill(cr);
      // Bevel.
      cairo_set_line_width(cr, 1);
      // The half-pixel offsets centre the one-pixel line on a pixel column or row. On whole
      // coordinates it would be smeared over two pixels at half strength.
      cairo_move_to(cr, x + 0.5, y + cell);
      cairo_line_to(cr, x + 0.5, y + 0.5);
      cairo_line_to(cr, x + cell, y + 0.5);
      canvas.SetColour(Lighter(face, 0.45));
      cairo_stroke(cr);
      // The dark edge is stroked second, so it wins the two corners it shares with the light edge,
      // top right and bottom left.
      cairo_move_to(cr, x + cell - 0.5, y);
      cairo_line_to(cr, x + cell - 0.5, y + cell - 0.5);
      cairo_line_to(cr, x, y + cell - 0.5);
      canvas.SetColour(Darker(face, 0.45));
      cairo_stroke(cr);
      // A small mark of the world's material.
      cairo_new_sub_path(cr);
      switch (world) {
        case 1:
          cairo_move_to(cr, x + cell * 0.2, y + cell * 0.4);
          cairo_curve_to(cr, x + cell * 0.4, y + cell * 0.3, x + cell * 0.6, y + cell * 0.6, x + cell * 0.8, y + cell * 0.5);
          // The floor of 0.6 keeps the grain visible on small cells: a cell of 16 gives a width of
          // 1, a cell of 8 would give 0.5 and is raised.
          cairo_set_line_width(cr, std::max(0.6, cell / 16.0));
          canvas.SetColour(Darker(face, 0.35));
          cairo_stroke(cr);
          break;
        case 2:
          // This world takes two more random numbers for each cell from the generator that also
          // yields the shades, so changing the ember changes the shading of the cells after it.
          cairo_arc(cr, x + cell * random.Range(0.3, 0.7), y + cell * random.Range(0.3, 0.7), cell * 0.08, 0, 2 * M_PI);
          canvas.SetColour(Rgb(255, 170, 60));
          cairo_fill(cr);
          break;
        case 3:
          cairo_move_to(cr, x + cell * 0.25, y + cell * 0.3);
          cairo_line_to(cr, x + cell * 0.5, y + cell * 0.2);
          cairo_set_line_width(cr, std::max(0.6, cell / 14.0));
          cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
          cairo_stroke(cr);
          break;
        case 4:
          cairo_arc(cr, x + cell * 0.22, y + cell * 0.22, std::max(0.6, cell * 0.07), 0, 2 * M_PI);
          // Cairo links the two rivets with a line, but closing the path for the fill runs back
          // along the same line, so it encloses no area. A stroke here would show it.
          cairo_arc(cr, x + cell * 0.78, y + cell * 0.78, std::max(0.6, cell * 0.07), 0, 2 * M_PI);
          canvas.SetColour(Lighter(face, 0.5));
          cairo_fill(cr);
          break;
        default:
          canvas.Star(x + cell * 0.5, y + cell * 0.5, cell * 0.2, cell * 0.07, 4, 0);
          cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
          cairo_fill(cr);
          break;
      }
    }
  }
}

// Neither theme nor world is read and the seed is fixed, so worlds with the same frame and cell
// size share one sky.
void PaintSpace(CCanvas& canvas, const CPaintJob& job) {
  cairo_t* cr = canvas.Cr();
  const double w = job.frame.width;
  const double h = job.frame.height;
  cairo_rectangle(cr, 0, 0, w, h);
  canvas.RadialGradient(w * 0.5, h * 0.45, std::max(w, h) * 0.7, Rgb(40, 30, 80), Rgb(6, 4, 18));
  cairo_fill(cr);
  CRandom random(31);
  const double u = job.Cell() / 14.0;
  // The same sky on every kind: as many stars for each cell, so small boards stay dark.
  const int stars = static_cast<int>(160 * u * u + 0.5);
  for (int i = 0; i < stars; ++i) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, random.Range(0, w), random.Range(0, h), random.Range(0.25, 0.9) * u, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, random.Range(0.8, 1), random.Range(0.3, 1));
    cairo_fill(cr);
  }
}

void PaintMenuButton(CCanvas& canvas, const CPaintJob& job, const char* caption) {
  const CTheme& t = ThemeOf(job.World());
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    // The frame number doubles as DrawPlate's state: 0 is at rest, 1 highlighted, 2 pressed. The
    // caption drops one pixel in frame 2 to follow the pressed plate.
    DrawPlate(canvas, 1, 1, w - 2, h - 2, t.base, f);
    canvas.Title(caption, w / 2, h / 2 + (f == 2 ? 1 : 0), h * 0.55, w * 0.82, Rgb(255, 255, 255),
                 Lighter(t.light, 0.3));
  });
}

// These wrappers bind the caption, because FindBoardPainter can only hand out functions that take
// a canvas and a job.
void PaintStageMenu(CCanvas& canvas, const CPaintJob& job) { PaintMenuButton(canvas, job, "Menu"); }
void PaintPush(CCanvas& canvas, const CPaintJob& job) { PaintMenuButton(canvas, job, "Push"); }

// Rim pieces: lines along the cell edges, turned at the corners.
void PaintOutline(CCanvas& canvas, const CPaintJob& job, bool outer) {
  const CTheme& t = ThemeOf(job.World());
  const int cell = job.Cell();
  const std::int32_t* o = job.ints + kLayoutOutlinePieces;
  // The pairs are the clip sizes of a corner, a horizontal strip and a vertical strip. The last
  // two are the offsets inside a cell at which the rim begins; a piece leading right starts at ox,
  // one leading left at 0, and likewise oy for down and 0 for up.
  const int qw = o[0], qh = o[1], hw = o[2], hh = o[3], vw = o[4], vh = o[5], ox = o[6], oy = o[7];
  struct Piece {
    int x, y, w, h;
    int dx, dy;  // where the turn leads: -1 left or up, +1 right or down, 0 a straight strip
    bool horizontal;
  };
  // The index is the piece's place on the sheet, six to a row, so the order must not change.
  // Entries 2, 3, 8 and 9 repeat the shapes of 0, 1, 6 and 7, and 10 and 11 those of 5 and 4; such
  // twins differ only in the colour chosen by lit.
  const Piece pieces[12] = {
      {ox, oy, qw, qh, 1, 1, false}, {0, oy, qw, qh, -1, 1, false}, {ox, oy, qw, qh, 1, 1, false},
      {0, oy, qw, qh, -1, 1, false}, {0, oy, hw, hh, 0, 0, true},   {ox, 0, vw, vh, 0, 0, false},
      {ox, 0, qw, qh, 1, -1, false}, {0, 0, qw, qh, -1, -1, false}, {ox, 0, qw, qh, 1, -1, false},
      {0, 0, qw, qh, -1, -1, false}, {ox, 0, vw, vh, 0, 0, false},  {0, oy, hw, hh, 0, 0, true},
  };
  const double thick = std::max(2.0, static_cast<double>(std::min(hh, vw)));
  // Strips and corners share these centre lines, which is what makes neighbouring pieces meet:
  // with ox 5 and vw 4, every vertical line runs at x = 7.
  const double cx = ox + vw / 2.0;
  const double cy = oy + hh / 2.0;
  cairo_t* cr = canvas.Cr();
  for (int k = 0; k < 12; ++k) {
    const Piece& p = pieces[k];
    // Pieces 0, 1, 6, 7 edge a lower cell, 2, 3, 8, 9 a raised one; strips either.
    const bool lit = (k == 2 || k == 3 || k == 8 || k == 9 || k == 4 || k == 10);
    CColour colour = outer ? (lit ? Lighter(t.light, 0.35) : t.light) : (lit ? Lighter(t.base, 0.3) : Darker(t.dark, 0.2));
    const double sx = (k % 6) * cell;
    const double sy = (k / 6) * cell;
    cairo_save(cr);
    // The clip is set in sheet coordinates before the translate, while the path below uses cell
    // coordinates. It trims lines drawn right up to the cell edge to the piece's own rectangle and
    // keeps them off the next piece.
    cairo_rectangle(cr, sx + p.x, sy + p.y, p.w, p.h);
    cairo_clip(cr);
    cairo_translate(cr, sx, sy);
    cairo_set_line_width(cr, thick);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    if (p.dx == 0) {
      if (p.horizontal) {
        cairo_move_to(cr, 0, cy);
        cairo_line_to(cr, cell, cy);
      } else {
        cairo_move_to(cr, cx, 0);
        cairo_line_to(cr, cx, cell);
      }
    } else {
      const double r = thick;
      const double ex = p.dx > 0 ? cell : 0;
      const double ey = p.dy > 0 ? cell : 0;
      // A corner enters from the side edge along cy, bends around (cx, cy) and leaves along cx.
      // For dx = 1 and dy = -1 it comes from the right edge and turns up to the top. Both control
      // points sit on the corner, and the bend starts one line width before it.
      cairo_move_to(cr, ex, cy);
      cairo_line_to(cr, cx + p.dx * r, cy);
      cairo_curve_to(cr, cx, cy, cx, cy, cx, cy + p.dy * r);
      cairo_line_to(cr, cx, ey);
    }
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    // The dark stroke is one pixel wider and goes first, so half a pixel of it remains as a rim on
    // both sides of the coloured line. The path must be preserved for that second stroke.
    cairo_set_line_width(cr, thick + 1);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, thick);
    canvas.SetColour(colour);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
}

void PaintOutlineOuter(CCanvas& canvas, const CPaintJob& job) { PaintOutline(canvas, job, true); }
void PaintOutlineInner(CCanvas& canvas, const CPaintJob& job) { PaintOutline(canvas, job, false); }

// Each segment takes four consecutive ints, x, y, width and height, so segment 2 is read from
// offsets 8 to 11. The index is not checked and must stay below kTimerSegmentCount.
void TimerRect(const CPaintJob& job, int k, double* x, double* y, double* w, double* h) {
  const std::int32_t* r = job.ints + kLayoutTimerRects + 4 * k;
  *x = r[0];
  *y = r[1];
  *w = r[2];
  *h = r[3];
}

// A segment's outline: the rounded bar piece, filled and ringed by a one-pixel line.
void TimerSegmentPath(CCanvas& canvas, const CPaintJob& job, int k) {
  // Leaves the path and a line width of 1 on the context and paints nothing itself. The bar and
  // the mask both build their shape here; a change made in only one of them would let the mask's
  // edge drift from the bar's.
  double x, y, w, h;
  TimerRect(job, k, &x, &y, &w, &h);
  canvas.RoundedRect(x, y, w, h, std::min(w, h) * 0.4);
  cairo_set_line_width(canvas.Cr(), 1);
}

void PaintTimerBar(CCanvas& canvas, const CPaintJob& job) {
  const CTheme& t = ThemeOf(job.World());
  cairo_t* cr = canvas.Cr();
  // Runs from the last segment to the first, so where neighbours touch or overlap the lower number
  // lies on top.
  for (int k = kTimerSegmentCount - 1; k >= 0; --k) {
    double x, y, w, h;
    TimerRect(job, k, &x, &y, &w, &h);
    const CColour c = Mix(Rgb(90, 230, 80), Rgb(240, 60, 40), k / 8.0);
    TimerSegmentPath(canvas, job, k);
    // The shading crosses the narrow side: a wide segment runs from light at the top to dark at
    // the bottom, a tall or square one from left to right.
    cairo_pattern_t* p = w > h ? cairo_pattern_create_linear(0, y, 0, y + h) : cairo_pattern_create_linear(x, 0, x + w, 0);
    const CColour a = Lighter(c, 0.45);
    const CColour b = Darker(Mix(c, t.base, 0.2), 0.3);
    cairo_pattern_add_color_stop_rgba(p, 0, a.r, a.g, a.b, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, b.r, b.g, b.b, 1);
    cairo_set_source(cr, p);
    // The context holds its own reference to the pattern, so ours can be dropped before the fill.
    cairo_pattern_destroy(p);
    cairo_fill_preserve(cr);
    canvas.SetColour(Darker(c, 0.6));
    cairo_stroke(cr);
  }
}

// The bar takes its alpha from these frames, so each must carry the segment's real
// rounded shape: a plain rectangle would show the bar's transparent corners as black.
void PaintTimerMask(CCanvas& canvas, const CPaintJob& job) {
  ForEachFrame(canvas, job, [&](int f, double, double) {
    cairo_t* cr = canvas.Cr();
    // Frame f shows segment f at the same offset it has in the bar. Since f indexes the layout
    // rectangles, the job must not have more frames than kTimerSegmentCount. Fill and stroke are
    // both needed, as the bar's outline reaches half a pixel beyond the path.
    TimerSegmentPath(canvas, job, f);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
  });
}

void PaintParticles(CCanvas& canvas, const CPaintJob& job) {
  const CTheme& t = ThemeOf(job.World());
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    cairo_t* cr = canvas.Cr();
    // Life reaches 1 at frame 8. By then the radius has shrunk to half and the alpha to 0.2; at
    // frame 4 they stand at 0.75 and 0.6. Beyond frame 12 the alpha factor would drop below 0.
    const double life = f / 8.0;
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    cairo_rotate(cr, f * 0.7);
    const double r = std::min(w, h) * 0.45 * (1 - life * 0.5);
    // The remainder gives worlds 1 to 5 shapes of 5, 6, 4, 5 and 6 corners.
    canvas.Polygon(0, 0, r, 4 + job.World() % 3, 0.2);
    canvas.RadialGradient(-r * 0.3, -r * 0.3, r * 1.5, Lighter(t.accent, 0.5), Darker(t.accent, 0.3));
    cairo_fill(cr);
    cairo_restore(cr);
    // DEST_IN scales the alpha of what is already painted. The paint has no shape of its own and
    // relies on ForEachFrame's clip; without it, every earlier frame would fade again.
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
    cairo_set_source_rgba(cr, 0, 0, 0, 1 - life * 0.8);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  });
}

// Frame texts drawn as one strip, one text a frame.
void PaintTexts(CCanvas& canvas, const CPaintJob& job, const char* const* texts, const CColour& top,
                const CColour& bottom) {
  // The frame number indexes texts unchecked, so each caller's array must hold at least job.frames
  // entries.
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    canvas.Title(texts[f], w / 2, h / 2, h * 0.72, w * 0.94, top, bottom);
  });
}

// The warning sits beside the level title; on the narrow kinds it takes two lines so
// that it stays readable in the room left of the title.
void PaintHurryUp(CCanvas& canvas, const CPaintJob& job) {
  const CColour top = Rgb(255, 250, 150);
  const CColour bottom = Rgb(255, 80, 40);
  ForEachFrame(canvas, job, [&](int, double w, double h) {
    // The shape of the frame decides: 120 by 30 is exactly 4 and keeps one line, 90 by 30 is 3 and
    // gets two. The return leaves only the drawing of this frame.
    if (w / h >= 4.0) {
      canvas.Title("Hurry up!", w / 2, h / 2, h * 0.72, w * 0.94, top, bottom);
      return;
    }
    canvas.Title("Hurry", w / 2, h * 0.27, h * 0.46, w * 0.94, top, bottom);
    canvas.Title("up!", w / 2, h * 0.73, h * 0.46, w * 0.94, top, bottom);
  });
}

void PaintUncovered(CCanvas& canvas, const CPaintJob& job) {
  const char* texts[] = {"Uncovered!"};
  PaintTexts(canvas, job, texts, Rgb(220, 255, 255), Rgb(60, 200, 255));
}

void PaintBigTexts(CCanvas& canvas, const CPaintJob& job) {
  // The position in the array is the frame number, so "Game over" is frame 2. Reordering or
  // inserting a text changes what each later frame shows.
  const char* texts[] = {"Stage complete!", "Life lost", "Game over", "Pattern complete!", "Level complete!"};
  PaintTexts(canvas, job, texts, Rgb(255, 255, 190), Rgb(240, 150, 30));
}

void PaintPowerUpSize(CCanvas& canvas, const CPaintJob& job) {
  const char* texts[] = {"Small", "Medium", "Large"};
  PaintTexts(canvas, job, texts, Rgb(255, 255, 255), Rgb(150, 220, 255));
}

void PaintBoost(CCanvas& canvas, const CPaintJob& job) {
  const char* texts[] = {"Boost!", "Max boost!"};
  PaintTexts(canvas, job, texts, Rgb(255, 255, 200), Rgb(120, 255, 120));
}

void PaintPowerUpNames(CCanvas& canvas, const CPaintJob& job) {
  const char* texts[] = {"Row", "Column", "Color Pick", "Flashbomb", "Paint", "Mixer", "Bonus", "Crunch", "Squish"};
  PaintTexts(canvas, job, texts, Rgb(255, 240, 200), Rgb(255, 170, 60));
}

void PaintGlow(CCanvas& canvas, const CPaintJob& job) {
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    cairo_t* cr = canvas.Cr();
    const double r = std::min(w, h) / 2;
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    // Each frame turns the rays by 10 degrees. They stand 30 degrees apart, so frame 3 looks like
    // frame 0 and the motion loops without a jump after any multiple of three frames.
    cairo_rotate(cr, f * M_PI / 18);
    for (int k = 0; k < 12; ++k) {
      // Starting at the centre makes each arc a closed wedge about 13 degrees wide instead of a
      // thin slice of the rim.
      cairo_move_to(cr, 0, 0);
      cairo_arc(cr, 0, 0, r, k * M_PI / 6, k * M_PI / 6 + M_PI / 14);
      cairo_close_path(cr);
    }
    canvas.RadialGradient(0, 0, r, CColour{1, 1, 1, 0.9}, CColour{1, 1, 1, 0});
    cairo_fill(cr);
    cairo_arc(cr, 0, 0, r * 0.7, 0, 2 * M_PI);
    canvas.RadialGradient(0, 0, r * 0.7, CColour{1, 1, 1, 0.8}, CColour{1, 1, 1, 0});
    cairo_fill(cr);
    cairo_restore(cr);
  });
}

// A hidden picture: four quarters of one creature per picture group, or, for the names
// ending in 0, the whole creature as a pattern-stage piece.
void DrawQuorlCreature(CCanvas& canvas, int world, int group, double w, double h) {
  cairo_t* cr = canvas.Cr();
  const CTheme& t = ThemeOf(world);
  // Both seeds depend on world and group alone. The four quarters of a picture are painted by
  // separate jobs that each draw the whole creature, and they fit together only because every job
  // repeats the same random values.
  CRandom random(world * 31 + group * 7);
  DrawBackdrop(canvas, world, w, h, 500 + world * 10 + group);
  const double cx = w / 2;
  const double cy = h * 0.55;
  const double r = std::min(w, h) * 0.32;
  const CColour body = Mix(StoneColour((world + group) % 8), t.light, 0.3);
  // Halo.
  cairo_arc(cr, cx, cy, r * 1.6, 0, 2 * M_PI);
  canvas.RadialGradient(cx, cy, r * 1.6, CColour{1, 1, 0.9, 0.55}, CColour{1, 1, 0.9, 0});
  cairo_fill(cr);
  // Ears or horns.
  for (int side = -1; side <= 1; side += 2) {
    cairo_move_to(cr, cx + side * r * 0.45, cy - r * 0.7);
    // The group varies the ears: group % 3 spreads the tips to 0.9, 1.1 or 1.3 radii and group % 2
    // raises them to 1.3 or 1.45. Group 5 gets 1.3 and 1.45. Multiplying by side mirrors the pair.
    cairo_line_to(cr, cx + side * r * (0.9 + 0.2 * (group % 3)), cy - r * (1.3 + 0.15 * (group % 2)));
    cairo_line_to(cr, cx + side * r * 0.85, cy - r * 0.3);
    cairo_close_path(cr);
    canvas.SetColour(Darker(body, 0.25));
    cairo_fill(cr);
  }
  // Body.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, 1.0, 0.9 + 0.05 * (group % 3));
  cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
  // Cairo keeps the path through a restore but drops the scale, so the body stays squashed while
  // its outline keeps an even width and the gradient uses plain picture coordinates.
  cairo_restore(cr);
  canvas.RadialGradient(cx - r * 0.35, cy - r * 0.4, r * 1.7, Lighter(body, 0.5), Darker(body, 0.45));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, std::max(1.5, r * 0.06));
  canvas.SetColour(Darker(body, 0.7));
  cairo_stroke(cr);
  // Belly pattern.
  for (int k = 0; k < 3 + group % 3; ++k) {
    // All spots gather in one path and are filled once, so overlapping ones do not add up to a
    // brighter patch.
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx + random.Range(-0.4, 0.4) * r, cy + random.Range(0.1, 0.6) * r, r * random.Range(0.08, 0.16), 0, 2 * M_PI);
  }
  cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
  cairo_fill(cr);
  // Eyes.
  for (int side = -1; side <= 1; side += 2) {
    const double ex = cx + side * r * 0.36;
    const double ey = cy - r * 0.2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, ex, ey, r * 0.22, 0, 2 * M_PI);
    canvas.SetColour(Rgb(255, 255, 255));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, std::max(1.0, r * 0.03));
    canvas.SetColour(Rgb(30, 20, 30));
    cairo_stroke(cr);
    cairo_new_sub_path(cr);
    // The pupil's shift does not depend on side, so both eyes look the same way instead of
    // squinting.
    cairo_arc(cr, ex + r * 0.05, ey + r * 0.03, r * 0.11, 0, 2 * M_PI);
    canvas.SetColour(Rgb(20, 10, 30));
    cairo_fill(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, ex + r * 0.01, ey - r * 0.04, r * 0.04, 0, 2 * M_PI);
    canvas.SetColour(Rgb(255, 255, 255));
    cairo_fill(cr);
  }
  // Smile.
  cairo_arc(cr, cx, cy + r * 0.12, r * 0.3, M_PI * 0.15, M_PI * 0.85);
  cairo_set_line_width(cr, std::max(1.2, r * 0.06));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  canvas.SetColour(Rgb(40, 10, 20));
  cairo_stroke(cr);
  // A gem on the forehead in the world's stones.
  DrawStone(canvas, (group * 3 + world) % 8, cx, cy - r * 0.62, r * 0.16);
}

// Builds an opaque alpha mask, fades the chosen sides in it and multiplies the canvas by it. The
// final paint covers the whole canvas and clears whatever lies outside w by h, so this suits a
// canvas holding one picture, not a strip of frames.
void FeatherEdges(CCanvas& canvas, double w, double h, double band, bool left, bool top, bool right,
                  bool bottom) {
  cairo_t* cr = canvas.Cr();
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(w), static_cast<int>(h));
  cairo_t* m = cairo_create(mask);
  cairo_set_source_rgba(m, 0, 0, 0, 1);
  cairo_paint(m);
  // The gradient is opaque at its first point and clear at its second, so callers pass the inner
  // edge first. With w 100 and band 10 the right side fades from x = 90 to 100. Fades multiply in
  // a corner: half and half leaves a quarter.
  auto fade = [&](double x0, double y0, double x1, double y1, double rx, double ry, double rw, double rh) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
    // DEST_IN clears outside its shape, so the band is a clip and the whole clip is painted.
    cairo_save(m);
    cairo_rectangle(m, rx, ry, rw, rh);
    cairo_clip(m);
    cairo_set_operator(m, CAIRO_OPERATOR_DEST_IN);
    cairo_set_source(m, p);
    cairo_paint(m);
    cairo_restore(m);
    cairo_pattern_destroy(p);
  };
  if (left) fade(band, 0, 0, 0, 0, 0, band, h);
  if (right) fade(w - band, 0, w, 0, w - band, 0, band, h);
  if (top) fade(0, band, 0, 0, 0, 0, w, band);
  if (bottom) fade(0, h - band, 0, h, 0, h - band, w, band);
  // The mask surface has its own reference and outlives the context that drew it.
  cairo_destroy(m);
  cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
  cairo_set_source_surface(cr, mask, 0, 0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_surface_destroy(mask);
}

// The place in the list plus one is the world number, so the order must match the cases in
// DrawBackdrop: "sea" gives 3. An unknown or missing scene falls back to 1.
int SceneWorld(const std::string& scene) {
  const char* scenes[5] = {"forest", "lava", "sea", "cave", "mountain"};
  for (int i = 0; i < 5; ++i) {
    if (scene == scenes[i]) return i + 1;
  }
  return 1;
}

void PaintQuorl(CCanvas& canvas, const CPaintJob& job) {
  const int world = SceneWorld(job.Var(0));
  const std::string& number = job.Var(1);
  // A two-character number splits into group and part, so "23" is group 2, part 3. Any other
  // length becomes the whole picture of group 1. The characters are not checked and are expected
  // to be digits, the second no higher than 4.
  const int group = number.size() == 2 ? number[0] - '0' : 1;
  const int part = number.size() == 2 ? number[1] - '0' : 0;
  const double w = job.frame.width;
  const double h = job.frame.height;
  const double band = job.Cell() * 0.9;
  if (part == 0) {
    DrawQuorlCreature(canvas, world, group, w, h);
    FeatherEdges(canvas, w, h, band, true, true, true, true);
    return;
  }
  // The whole picture is twice a quarter in each direction.
  CCanvas whole(static_cast<int>(w * 2), static_cast<int>(h * 2));
  DrawQuorlCreature(whole, world, group, w * 2, h * 2);
  // Parts 1 to 4 run left to right, then down: part 2 is the top right quarter (1, 0) and part 3
  // the bottom left (0, 1).
  const int qx = (part - 1) % 2;
  const int qy = (part - 1) / 2;
  // The negative offset moves the wanted quarter to the canvas origin; for part 4 the whole
  // picture shifts by one width and one height.
  canvas.Paste(whole, -qx * w, -qy * h);
  // Soft only on the outside of the whole picture, so the quarters meet seamlessly.
  FeatherEdges(canvas, w, h, band, qx == 0, qy == 0, qx == 1, qy == 1);
}

}  // namespace

// Names must match exactly. A null result is not an error here: FindPainter takes it as the sign
// to ask the next group.
CPainter FindBoardPainter(const std::string& name) {
  if (name == "stage_bg") return PaintStageBackground;
  if (name == "inner_tile") return PaintInnerTile;
  if (name == "space") return PaintSpace;
  if (name == "stage_menu") return PaintStageMenu;
  if (name == "push") return PaintPush;
  if (name == "outline_out") return PaintOutlineOuter;
  if (name == "outline_in") return PaintOutlineInner;
  if (name == "timer_bar") return PaintTimerBar;
  if (name == "timer_mask") return PaintTimerMask;
  if (name == "particles") return PaintParticles;
  if (name == "hurryup") return PaintHurryUp;
  if (name == "uncovered") return PaintUncovered;
  if (name == "big_texts") return PaintBigTexts;
  if (name == "powerup_size") return PaintPowerUpSize;
  if (name == "boost") return PaintBoost;
  if (name == "powerup_names") return PaintPowerUpNames;
  if (name == "glow") return PaintGlow;
  if (name == "quorl") return PaintQuorl;
  return nullptr;
}
