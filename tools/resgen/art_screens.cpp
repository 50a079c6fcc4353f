// Menus, information screens, the level selector and the world map.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tools/resgen/painter.h"

namespace {

// PaintButton and PaintSelectorMenu both pass this colour to DrawPlate, so changing it here keeps
// the selector's menu button in step with the buttons of the menus.
const CColour kButtonBlue = Rgb(60, 90, 190);

void Logo(CCanvas& canvas, double cx, double cy, double size, double maxWidth) {
  canvas.Title("Quorl", cx, cy, size, maxWidth, Rgb(255, 250, 200), Rgb(250, 150, 40), "serif-bold");
}

// The menu pages' highest row on each screen starts just below this line, so the
// title keeps above it whichever page is open.
double MenuTitleBottom(int w, int h) {
  // The bottoms are whole pixels for one exact screen size, not fractions that could be scaled
  // from one size to another: 320 by 240 has 31 and 320 by 320 has 28, although the second screen
  // is taller.
  struct Screen {
    int w, h, bottom;
  };
  constexpr Screen kScreens[] = {{640, 480, 62}, {320, 240, 31}, {320, 320, 28}, {240, 240, 24}, {176, 220, 26}};
  for (const Screen& s : kScreens) {
    // Width and height must both match, since two of the sizes are 320 wide and two are 240 wide
    // or high in other combinations.
    if (s.w == w && s.h == h) return s.bottom;
  }
  // A size outside the table falls back to a share of the height: 600 pixels high gives a bottom
  // of 54.
  return h * 0.09;
}

void PaintMenuBackground(CCanvas& canvas, const CPaintJob& job) {
  const double w = job.frame.width;
  const double h = job.frame.height;
  DrawBackdrop(canvas, 0, w, h, 7);
  // The title is fitted into a band instead of being given a letter size. On a 640 by 480 screen
  // the band runs from 2 to 62 and the width limit is 384. The frame's whole-number size goes to
  // MenuTitleBottom, because its table is searched by equality.
  canvas.TitleBetween("Quorl", w / 2, 2, MenuTitleBottom(job.frame.width, job.frame.height), w * 0.6,
                      Rgb(255, 250, 200), Rgb(250, 150, 40), "serif-bold");
}

void PaintLoaderBackground(CCanvas& canvas, const CPaintJob& job) {
  const double w = job.frame.width;
  const double h = job.frame.height;
  DrawBackdrop(canvas, 0, w, h, 3);
  Logo(canvas, w / 2, h * 0.35, h * 0.26, w * 0.8);
  // The centres run from 0.3 to 0.7 of the width in steps of 0.1, so the row of five is
  // symmetrical about the middle, where the title is centred too.
  for (int i = 0; i < 5; ++i) DrawStone(canvas, i, w * (0.3 + i * 0.1), h * 0.55, h * 0.035);
}

void PaintScoresBackground(CCanvas& canvas, const CPaintJob& job) {
  const double w = job.frame.width;
  const double h = job.frame.height;
  DrawBackdrop(canvas, 0, w, h, 11);
  // The panel leaves 4 percent of the width free on both sides, and spans from 10 to 88 percent of
  // the height.
  canvas.RoundedRect(w * 0.04, h * 0.1, w * 0.92, h * 0.78, h * 0.04);
  // At 55 percent the dark fill lets the backdrop show through, so the backdrop has to be drawn
  // first.
  cairo_set_source_rgba(canvas.Cr(), 0, 0, 0.05, 0.55);
  cairo_fill(canvas.Cr());
}

void PaintButton(CCanvas& canvas, const CPaintJob& job) {
  // The frame number goes straight to DrawPlate and selects the look of the plate. The callback
  // draws from 0, 0 with the size it is given and leaves the placing of the frame on the sheet to
  // ForEachFrame; the other multi-frame painters here work in the same way.
  ForEachFrame(canvas, job, [&](int f, double w, double h) { DrawPlate(canvas, 0, 0, w, h, kButtonBlue, f); });
}

void PaintLetterButton(CCanvas& canvas, const CPaintJob& job) {
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    DrawPlate(canvas, 0.5, 0.5, w - 1, h - 1, Rgb(70, 70, 110), f);
  });
}

void PaintTuner(CCanvas& canvas, const CPaintJob& job) {
  // 0 empty, 1 filled, then both again with the focus.
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    cairo_t* cr = canvas.Cr();
    // The lowest bit of the frame number is the filling and the next one the focus: frame 2 is
    // empty with the focus, frame 3 filled with it. The order of the frames is therefore part of
    // the format of the sheet.
    const bool filled = f % 2 == 1;
    const bool focused = f >= 2;
    // Insetting by half a pixel puts the middle of a one-pixel border on pixel centres, so it
    // covers whole pixels instead of blurring over two.
    canvas.RoundedRect(0.5, 0.5, w - 1, h - 1, h * 0.45);
    if (filled) {
      canvas.VerticalGradient(0, h, Rgb(140, 230, 120), Rgb(30, 130, 50));
    } else {
      canvas.VerticalGradient(0, h, Rgb(30, 30, 50), Rgb(70, 70, 100));
    }
    // The path has to survive the fill, as the stroke below uses it again. A plain cairo_fill
    // would clear it and the border would vanish.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, std::max(1.0, h / 12));
    canvas.SetColour(focused ? Rgb(255, 236, 140) : Rgb(20, 20, 40));
    cairo_stroke(cr);
  });
}

void PaintTutorialFrame(CCanvas& canvas, const CPaintJob& job) {
  // A nine-piece frame: corners, edges and the middle of one rounded panel.
  const double w = job.frame.width;
  const double h = job.frame.height;
  // The panel is painted in one go on a surface of three by three frames, so the gradient and the
  // border run unbroken from piece to piece. Frames of 16 by 16 give a panel of 48 by 48, and the
  // sheet being painted needs the same size to take all nine pieces.
  CCanvas panel(static_cast<int>(w * 3), static_cast<int>(h * 3));
  cairo_t* pc = panel.Cr();
  // The corner radius stays below one frame, so the curve fits in the corner pieces and the edge
  // pieces get a straight border. With 16-pixel frames the curve ends at 1 + 14.4 = 15.4. A radius
  // above one frame would bend the edge pieces as well.
  panel.RoundedRect(1, 1, w * 3 - 2, h * 3 - 2, std::min(w, h) * 0.9);
  panel.VerticalGradient(0, h * 3, Rgb(250, 240, 210, 0.96), Rgb(220, 200, 160, 0.96));
  cairo_fill_preserve(pc);
  cairo_set_line_width(pc, std::max(1.5, w / 6));
  panel.SetColour(Rgb(120, 70, 20));
  cairo_stroke(pc);
  canvas.Paste(panel, 0, 0);
}

void PaintEditPanel(CCanvas& canvas, const CPaintJob& job) {
  const double w = job.frame.width;
  const double h = job.frame.height;
  cairo_t* cr = canvas.Cr();
  canvas.RoundedRect(0.5, 0.5, w - 1, h - 1, std::min(w, h) * 0.08);
  canvas.VerticalGradient(0, h, Rgb(40, 50, 110, 0.92), Rgb(20, 20, 60, 0.92));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, std::max(1.0, h / 60));
  canvas.SetColour(Rgb(160, 180, 255));
  cairo_stroke(cr);
  // The line where the name appears.
  const double lineH = job.ints[123] * 0.7;
  // The strip is at least 6 pixels high: a value of 20 in the job gives 14, while 8 would give 5.6
  // and is raised to 6. Its sides lie at 8 and 92 percent of the width, so it is centred in the
  // panel.
  canvas.RoundedRect(w * 0.08, job.ints[124] * 0.5, w * 0.84, std::max(lineH, 6.0), 3);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
  cairo_fill(cr);
}

void PaintEditCursor(CCanvas& canvas, const CPaintJob& job) {
  cairo_t* cr = canvas.Cr();
  cairo_rectangle(cr, 0, 0, job.frame.width, job.frame.height);
  cairo_set_source_rgba(cr, 1, 0.95, 0.5, 1);
  cairo_fill(cr);
  // One soft pixel keeps a real alpha plane.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_rectangle(cr, 0, 0, 1, 1);
  // With the source operator this alpha replaces the opaque one already in the pixel. With cairo's
  // usual operator the result would be 0.6 + 0.4 * 1 = 1, and the pixel would stay opaque.
  cairo_set_source_rgba(cr, 1, 0.95, 0.5, 0.6);
  cairo_fill(cr);
}

// The box and its mask share this function so that both are filled from the same rounded outline.
// A change to the outline then reaches both pictures.
void DrawCloseBox(CCanvas& canvas, double w, double h, bool pressed, bool maskOnly) {
  cairo_t* cr = canvas.Cr();
  canvas.RoundedRect(0.5, 0.5, w - 1, h - 1, w * 0.25);
  // The mask is the bare shape in solid white. It returns before the border and the cross, and the
  // pressed state has no effect on it.
  if (maskOnly) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
    return;
  }
  // Pressing turns the shading over: the dark red moves from the bottom to the top, which makes
  // the box look pushed in.
  canvas.VerticalGradient(0, h, pressed ? Rgb(150, 20, 20) : Rgb(250, 110, 90), pressed ? Rgb(240, 90, 70) : Rgb(150, 20, 20));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, std::max(1.0, w / 16));
  canvas.SetColour(Rgb(60, 0, 0));
  cairo_stroke(cr);
  cairo_set_line_width(cr, std::max(1.5, w / 7));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // The stroke of the border has cleared the path, so the cross starts afresh. The second move_to
  // begins a separate line, and one stroke draws both without joining them.
  cairo_move_to(cr, w * 0.3, h * 0.3);
  cairo_line_to(cr, w * 0.7, h * 0.7);
  cairo_move_to(cr, w * 0.7, h * 0.3);
  cairo_line_to(cr, w * 0.3, h * 0.7);
  canvas.SetColour(Rgb(255, 255, 255));
  cairo_stroke(cr);
}

void PaintCloseBox(CCanvas& canvas, const CPaintJob& job) {
  // The value 2 selects the pressed picture; other values give the normal one.
  DrawCloseBox(canvas, job.frame.width, job.frame.height, job.Var(0) == "2", false);
}

void PaintCloseMask(CCanvas& canvas, const CPaintJob& job) {
  DrawCloseBox(canvas, job.frame.width, job.frame.height, false, true);
}

void PaintProgress(CCanvas& canvas, const CPaintJob& job) {
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    cairo_t* cr = canvas.Cr();
    canvas.RoundedRect(0.5, 0.5, w - 1, h - 1, h * 0.5);
    // Frame 1 is the filled bar, other frames are the empty track. Both use the same outline, so
    // one can lie exactly over the other.
    if (f == 1) {
      canvas.VerticalGradient(0, h, Rgb(255, 230, 120), Rgb(220, 110, 20));
    } else {
      canvas.VerticalGradient(0, h, Rgb(20, 20, 40), Rgb(60, 60, 90));
    }
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, std::max(1.0, h / 10));
    canvas.SetColour(Rgb(10, 10, 20));
    cairo_stroke(cr);
  });
}

void PaintShine(CCanvas& canvas, const CPaintJob& job) {
  const double w = job.frame.width;
  const double h = job.frame.height;
  cairo_t* cr = canvas.Cr();
  canvas.Star(w / 2, h / 2, std::min(w, h) / 2, std::min(w, h) * 0.12, 4, 0);
  // The white fades from opaque in the middle to a tenth at the outer radius, which is also where
  // the star's points end, so the points thin out instead of stopping hard.
  canvas.RadialGradient(w / 2, h / 2, std::min(w, h) / 2, CColour{1, 1, 1, 1}, CColour{1, 1, 1, 0.1});
  cairo_fill(cr);
}

// The plate is drawn for all words. After that "developed" gets text alone and returns early,
// while other words get a stone on the left and their own name as the title.
void PaintLogo(CCanvas& canvas, const CPaintJob& job) {
  const double w = job.frame.width;
  const double h = job.frame.height;
  const std::string& word = job.Var(0);
  cairo_t* cr = canvas.Cr();
  canvas.RoundedRect(1, 1, w - 2, h - 2, h * 0.25);
  if (word == "peltrom") {
    canvas.VerticalGradient(0, h, Rgb(40, 120, 90, 0.85), Rgb(10, 50, 40, 0.85));
  } else if (word == "quindolve") {
    canvas.VerticalGradient(0, h, Rgb(120, 60, 140, 0.85), Rgb(50, 20, 70, 0.85));
  } else {
    // This is the colour of "developed" as well as of a word that has no branch of its own.
    canvas.VerticalGradient(0, h, Rgb(150, 90, 30, 0.85), Rgb(70, 35, 10, 0.85));
  }
  cairo_fill(cr);
  if (word == "developed") {
    // Below this height the small line would be too small to read: the name takes both.
    if (h < kLogoTwoSizesHeight) {
      canvas.Title("Quorl", w / 2, h * 0.3, h * 0.44, w * 0.9, Rgb(255, 240, 190), Rgb(250, 170, 60));
      canvas.Title("project", w / 2, h * 0.72, h * 0.44, w * 0.9, Rgb(255, 240, 190), Rgb(250, 170, 60));
      return;
    }
    canvas.Title("developed by", w / 2, h * 0.3, h * 0.26, w * 0.9, Rgb(255, 255, 255), Rgb(220, 220, 220), "sans");
    canvas.Title("Quorl project", w / 2, h * 0.68, h * 0.42, w * 0.9, Rgb(255, 240, 190), Rgb(250, 170, 60));
    return;
  }
  std::string name = word;
  // The shift by the distance between 'a' and 'A' turns 'p' into 'P' and is right only for a first
  // letter from a to z. The test for an empty word is needed because there is no first letter to
  // replace.
  if (!name.empty()) name[0] = static_cast<char>(name[0] - 'a' + 'A');
  DrawStone(canvas, word == "peltrom" ? 1 : (word == "quindolve" ? 4 : 6), h * 0.5, h * 0.5, h * 0.28);
  // The centre is moved right and the width cut to make room for the stone. On a plate of 200 by
  // 40 the stone is centred at 20 with a size of 11.2, so it ends near 31; the title is centred at
  // 112 and may be 156 wide, which keeps it between 34 and 190.
  canvas.Title(name, w / 2 + h * 0.3, h / 2, h * 0.5, w - h * 1.1, Rgb(255, 255, 255), Rgb(200, 220, 255), "serif-bold");
}

// The topic picks one of several fixed pictures over a common background, and a topic without a
// branch gets the row of special stones at the end. PaintHelpTopic in art_info.cpp also comes here
// for the topics it does not draw itself.
void PaintHelp(CCanvas& canvas, const CPaintJob& job) {
  const double w = job.frame.width;
  const double h = job.frame.height;
  const std::string& topic = job.Var(0);
  cairo_t* cr = canvas.Cr();
  cairo_rectangle(cr, 0, 0, w, h);
  canvas.VerticalGradient(0, h, Rgb(30, 30, 70), Rgb(15, 15, 35));
  cairo_fill(cr);
  const double r = std::min(h * 0.32, w / 14);
  // The width is split into equal slots and each item sits in the middle of its slot: five items
  // lie at 0.1, 0.3, 0.5, 0.7 and 0.9 of the width, at half the height.
  auto row = [&](int count, const std::function<void(int, double, double)>& draw) {
    for (int i = 0; i < count; ++i) draw(i, w * (i + 0.5) / count, h / 2);
  };
  if (topic == "1-1") {
    row(8, [&](int i, double x, double y) { DrawStone(canvas, i, x, y, r); });
  } else if (topic == "1-2") {
    // Three stones of one colour go together.
    row(5, [&](int i, double x, double y) {
      // The middle three get colour 0 and a last argument of 0.35 that sets them apart. The outer
      // two get colours 2 and 6, so they match neither the group nor each other.
      DrawStone(canvas, i >= 1 && i <= 3 ? 0 : 2 + i, x, y, r, i >= 1 && i <= 3 ? 0.35 : 0);
    });
  } else if (topic == "4-1" || topic == "4-2") {
    const int first = topic == "4-1" ? 0 : 5;
    // Topic 4-1 shows icons 0 to 4 and 4-2 shows 5 to 9. The remainder by 11 changes nothing for
    // these values; it would matter if a later start ran past icon 10.
    row(5, [&](int i, double x, double y) { DrawPowerUpIcon(canvas, (first + i) % 11, x, y, r * 1.1); });
  } else if (topic == "6-1") {
    canvas.RoundedRect(w * 0.1, h * 0.35, w * 0.8, h * 0.3, h * 0.15);
    // Both ends have the same y, so the colour changes only from left to right, green to red, and
    // the ends coincide with the sides of the bar.
    cairo_pattern_t* p = cairo_pattern_create_linear(w * 0.1, 0, w * 0.9, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.3, 0.9, 0.3);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.95, 0.2, 0.15);
    cairo_set_source(cr, p);
    // The context holds its own reference to the pattern once it is the source, so ours can be
    // dropped before the fill. Dropping it before cairo_set_source would leave a dead pointer.
    cairo_pattern_destroy(p);
    cairo_fill(cr);
  } else if (topic == "7-1") {
    for (int i = 0; i < 4; ++i) {
      // The remainder is the column and the quotient the row: piece 3 is in column 1, row 1.
      // Pieces in the second column or row are moved 2 pixels further, which leaves a gap between
      // the four.
      canvas.RoundedRect(w * 0.3 + (i % 2) * w * 0.2 + (i % 2) * 2, h * 0.08 + (i / 2) * h * 0.42 + (i / 2) * 2,
                         w * 0.2, h * 0.42, 3);
      canvas.SetColour(Mix(StoneColour(i), Rgb(255, 255, 255), 0.3));
      cairo_fill(cr);
    }
  } else {
    // Special stones: colour stones, obsidian and pegs, gold.
    row(6, [&](int i, double x, double y) {
      // The first character of the topic shifts the colours, so chapters differ. For a topic
      // starting with '2', code 50, the six colours are 2, 5, 0, 3, 6 and 1. Steps of 3 do not
      // repeat within eight stones, so no two in the row are alike.
      DrawStone(canvas, (i * 3 + topic[0]) % 8, x, y, r);
      if (i % 2 == 0) {
        canvas.Star(x, y, r * 0.55, r * 0.22, 4, 0);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
        cairo_fill(cr);
      }
    });
  }
}

void PaintLevelArrow(CCanvas& canvas, const CPaintJob& job) {
  // Any value other than "left" gives the arrow to the right.
  const bool left = job.Var(0) == "left";
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    DrawPlate(canvas, 0, 0, w, h, Rgb(180, 110, 30), f);
    cairo_t* cr = canvas.Cr();
    // The two directions are the same triangle turned a quarter in opposite senses, so both arrows
    // have the same size and centre.
    canvas.Polygon(w / 2, h / 2, std::min(w, h) * 0.3, 3, left ? -M_PI / 2 : M_PI / 2);
    canvas.SetColour(Rgb(255, 255, 255));
    cairo_fill(cr);
  });
}

void PaintSelectorTop(CCanvas& canvas, const CPaintJob& job) {
  const double w = job.frame.width;
  const double h = job.frame.height;
  DrawBackdrop(canvas, 0, w, h, 21);
  cairo_t* cr = canvas.Cr();
  const double cx = job.ints[189];
  const double cy = job.ints[191];
  // The job holds these two numbers as negatives, and the sign is turned to get radii: -60 becomes
  // 60. Without the minus cairo_arc would get a negative radius and draw no ring.
  const double rs = -job.ints[193];
  const double rw = -job.ints[195];
  // The disc reaches beyond the outer ring: a radius of 60 and a value of 10 at index 196 give 85.
  // It has to be painted before the rings, which would otherwise lie under it.
  cairo_arc(cr, cx, cy, rw + job.ints[196] * 2.5, 0, 2 * M_PI);
  canvas.RadialGradient(cx, cy, rw * 1.3, Rgb(70, 60, 130, 0.9), Rgb(30, 20, 60, 0.6));
  cairo_fill(cr);
  for (double radius : {rs, rw}) {
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    // Both rings take their thickness from the same radius, so they are equally thick: 42 gives 3
    // pixels.
    cairo_set_line_width(cr, std::max(1.0, rs / 14));
    cairo_set_source_rgba(cr, 1, 0.9, 0.6, 0.5);
    cairo_stroke(cr);
  }
  cairo_arc(cr, cx, cy, rs * 0.45, 0, 2 * M_PI);
  canvas.RadialGradient(cx, cy, rs * 0.45, Rgb(255, 240, 180), Rgb(180, 110, 30));
  cairo_fill(cr);
}

void PaintSelectorBottom(CCanvas& canvas, const CPaintJob& job) {
  const double w = job.frame.width;
  const double h = job.frame.height;
  cairo_t* cr = canvas.Cr();
  cairo_move_to(cr, 0, h * 0.25);
  // The control points pull the edge up but are not reached. With a height of 80 the edge starts
  // and ends at 20 and rises to 5 in the middle. The border is then 4 pixels wide, so its outer
  // half still fits in the frame. Above the curve the picture stays transparent.
  cairo_curve_to(cr, w * 0.3, 0, w * 0.7, 0, w, h * 0.25);
  cairo_line_to(cr, w, h);
  cairo_line_to(cr, 0, h);
  cairo_close_path(cr);
  canvas.VerticalGradient(0, h, Rgb(90, 60, 150, 0.95), Rgb(30, 20, 70, 1));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, std::max(1.0, h / 20));
  canvas.SetColour(Rgb(255, 220, 140));
  cairo_stroke(cr);
}

void PaintPointer(CCanvas& canvas, const CPaintJob& job) {
  const double w = job.frame.width;
  const double h = job.frame.height;
  cairo_t* cr = canvas.Cr();
  // This selects the yellow and orange colours. Other values give the blue pointer of the same
  // shape.
  const bool stage = job.Var(0) == "selector";
  cairo_move_to(cr, w / 2, 0);
  cairo_line_to(cr, w * 0.92, h);
  // This point lies above the two lower tips and cuts the notch in the tail of the arrow.
  cairo_line_to(cr, w / 2, h * 0.8);
  cairo_line_to(cr, w * 0.08, h);
  cairo_close_path(cr);
  canvas.VerticalGradient(0, h, stage ? Rgb(255, 250, 170) : Rgb(170, 240, 255), stage ? Rgb(230, 120, 20) : Rgb(30, 110, 220));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, std::max(0.8, w / 12));
  canvas.SetColour(Rgb(40, 20, 0));
  cairo_stroke(cr);
}

void PaintTopPanel(CCanvas& canvas, const CPaintJob& job) {
  const double w = job.frame.width;
  const double h = job.frame.height;
  cairo_t* cr = canvas.Cr();
  // The panel starts a full height above the frame, so its upper corners and top border fall
  // outside and it seems to hang from the edge of the screen. In a frame 40 high it runs from -40
  // to 39.5, and only the lower corners, with a radius of 20, are seen.
  canvas.RoundedRect(0.5, -h, w - 1, h * 2 - 0.5, h * 0.5);
  // The gradient covers only the visible part, from 0 to the height, not the part above the frame.
  canvas.VerticalGradient(0, h, Rgb(60, 40, 110, 0.92), Rgb(100, 70, 160, 0.92));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  canvas.SetColour(Rgb(255, 220, 140));
  cairo_stroke(cr);
}

// Ten frames: for each world its button and the same lit under the stylus.
void PaintRingButtons(CCanvas& canvas, const CPaintJob& job) {
  const bool world = job.Var(0) == "stage";
  const bool big = job.Var(0) == "big";
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    // Two frames belong to each world: frame 7 is 7 / 2 + 1 = world 4 and, being odd, the lit one.
    // More than ten frames would ask ThemeOf for a world beyond the fifth.
    const int theme = f / 2 + 1;
    const bool hover = f % 2 == 1;
    cairo_t* cr = canvas.Cr();
    const double r = std::min(w, h) * 0.46;
    cairo_arc(cr, w / 2, h / 2, r, 0, 2 * M_PI);
    const CTheme& t = ThemeOf(theme);
    // The bright centre lies up and to the left of the middle, so the flat disc looks like a ball
    // lit from that side.
    canvas.RadialGradient(w / 2 - r * 0.3, h / 2 - r * 0.3, r * 1.6, Lighter(t.light, hover ? 0.6 : 0.2),
                          Darker(t.base, hover ? 0.1 : 0.4));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, std::max(0.8, r * 0.15));
    canvas.SetColour(hover ? Rgb(255, 250, 180) : Darker(t.dark, 0.3));
    cairo_stroke(cr);
    if (world || big) {
      // The "stage" buttons carry a star of five points and the "big" ones a star of four; the
      // other kind stays plain.
      canvas.Star(w / 2, h / 2, r * 0.55, r * 0.25, world ? 5 : 4, 0);
      canvas.SetColour(hover ? Rgb(255, 255, 255) : t.accent);
      cairo_fill(cr);
    }
  });
}

void PaintStartButton(CCanvas& canvas, const CPaintJob& job) {
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    DrawPlate(canvas, 0, 0, w, h, Rgb(40, 150, 60), f);
    canvas.Title("Start", w / 2, h / 2, h * 0.55, w * 0.85, Rgb(255, 255, 255), Rgb(200, 255, 200));
  });
}

void PaintSelectorMenu(CCanvas& canvas, const CPaintJob& job) {
  ForEachFrame(canvas, job, [&](int f, double w, double h) {
    DrawPlate(canvas, 0, 0, w, h, kButtonBlue, f);
    canvas.Title("Menu", w / 2, h / 2, h * 0.55, w * 0.85, Rgb(255, 255, 255), Rgb(200, 220, 255));
  });
}

// The scale comes in 256ths, so 256 is full size and 128 gives 0.5. Dividing by a floating-point
// number keeps the fraction, which a division of whole numbers would cut to 0.
double MapScale(const CPaintJob& job) { return KindMapScale(job.kind) / 256.0; }

void PaintWorldsBackground(CCanvas& canvas, const CPaintJob& job) {
  const double w = job.frame.width;
  const double h = job.frame.height;
  cairo_t* cr = canvas.Cr();
  cairo_rectangle(cr, 0, 0, w, h);
  canvas.RadialGradient(w / 2, h / 2, std::max(w, h) * 0.75, Rgb(60, 150, 210), Rgb(10, 40, 90));
  cairo_fill(cr);
  CRandom random(99);
  const double s = MapScale(job);
  for (int i = 0; i < 60; ++i) {
    // Both coordinates come from one sequence of numbers, so another draw in this loop, or a
    // change in their order, would move the waves.
    const double x = random.Range(0, w);
    const double y = random.Range(0, h);
    cairo_move_to(cr, x, y);
    // The control points lie on opposite sides of the line, which gives a flat S. It is 48 pixels
    // long at full scale and 24 at half, so the waves shrink with the map.
    cairo_curve_to(cr, x + 8 * s * 2, y - 3 * s * 2, x + 16 * s * 2, y + 3 * s * 2, x + 24 * s * 2, y);
    cairo_set_line_width(cr, std::max(0.6, 2 * s));
    cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
    cairo_stroke(cr);
  }
}

// The 25 pieces of the five finished pictures, laid out as the map screen cuts them.
void PaintWorldsQuorls(CCanvas& canvas, const CPaintJob& job) {
  struct Piece {
    int x, y, w, h;
  };
  // The order matters: each run of five rectangles belongs to one world, found below as i / 5 + 1.
  // The numbers are for full scale, where the pieces together reach 861 by 512.
  const Piece pieces[25] = {
      {0, 104, 118, 191}, {0, 0, 118, 104},   {0, 295, 118, 135}, {118, 126, 110, 125}, {118, 0, 110, 126},
      {512, 0, 111, 146}, {512, 146, 111, 103}, {623, 0, 124, 104}, {512, 249, 111, 129}, {512, 378, 111, 134},
      {118, 251, 110, 102}, {228, 85, 130, 105}, {118, 353, 110, 77}, {0, 430, 177, 82},  {228, 0, 130, 85},
      {228, 190, 130, 120}, {228, 310, 130, 120}, {358, 0, 128, 154}, {358, 317, 128, 195}, {358, 154, 128, 163},
      {747, 140, 114, 128}, {623, 236, 124, 129}, {747, 0, 114, 140}, {623, 104, 124, 132}, {623, 365, 124, 111},
  };
  const double s = MapScale(job);
  cairo_t* cr = canvas.Cr();
  for (int i = 0; i < 25; ++i) {
    const Piece& p = pieces[i];
    const int world = i / 5 + 1;
    const CTheme& t = ThemeOf(world);
    // Position and size are rounded down separately, so pieces that touch at full scale cannot
    // overlap at a smaller one. At half scale the piece at y 126, 125 high, starts at 63 and is 62
    // high; the one below it starts at 251 / 2, rounded down to 125, exactly where the first ends.
    const double x = std::floor(p.x * s);
    const double y = std::floor(p.y * s);
    const double w = std::floor(p.w * s);
    const double h = std::floor(p.h * s);
    // The inset of one pixel on each side keeps the shapes of touching pieces two pixels apart,
    // which gives their borders some room.
    canvas.RoundedRect(x + 1, y + 1, w - 2, h - 2, std::min(w, h) * 0.2);
    canvas.RadialGradient(x + w * 0.4, y + h * 0.35, std::max(w, h) * 0.8, Lighter(t.light, 0.3), Darker(t.base, 0.3));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, std::max(1.0, 3 * s));
    canvas.SetColour(Darker(t.dark, 0.2));
    cairo_stroke(cr);
    // Steps of 3 through eight colours give the first world 0, 3, 6, 1 and 4, so the five pieces
    // of one world have different stones.
    DrawStone(canvas, (i * 3) % 8, x + w / 2, y + h / 2, std::min(w, h) * 0.22);
  }
}

void DrawIsland(CCanvas& canvas, int world, double w, double h, bool lit) {
  cairo_t* cr = canvas.Cr();
  const CTheme& t = ThemeOf(world);
  cairo_save(cr);
  cairo_translate(cr, w / 2, h * 0.55);
  // The circle of radius 1 becomes an ellipse through the scaling. In a frame of 100 by 80 its
  // centre is at 50, 44 and it reaches 46 to the sides and 30.4 up and down.
  cairo_scale(cr, w * 0.46, h * 0.38);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // The path keeps its shape when the scaling is undone. This has to happen before the gradient
  // and the stroke: their sizes are in pixels of the frame, and a scaled pen would draw a border
  // of uneven and far too great width.
  cairo_restore(cr);
  canvas.RadialGradient(w * 0.45, h * 0.45, std::max(w, h) * 0.6, lit ? Lighter(t.accent, 0.3) : Darker(t.base, 0.5),
                        lit ? Darker(t.base, 0.1) : Darker(t.dark, 0.5));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, std::max(1.0, w / 40));
  canvas.SetColour(lit ? Rgb(255, 240, 190) : Rgb(30, 30, 40));
  cairo_stroke(cr);
  canvas.Polygon(w / 2, h * 0.42, std::min(w, h) * 0.25, 3, 0);
  canvas.SetColour(lit ? Lighter(t.light, 0.2) : Darker(t.light, 0.6));
  cairo_fill(cr);
}

void PaintIslands(CCanvas& canvas, const CPaintJob& job) {
  const bool lit = job.Var(0) == "active";
  // The frame number is the world less one, so the frames follow the order of the worlds. A value
  // other than "active" gives the dark islands.
  ForEachFrame(canvas, job, [&](int f, double w, double h) { DrawIsland(canvas, f + 1, w, h, lit); });
}

void PaintContinent(CCanvas& canvas, const CPaintJob& job) {
  const double w = job.frame.width;
  const double h = job.frame.height;
  cairo_t* cr = canvas.Cr();
  cairo_move_to(cr, w * 0.1, h * 0.5);
  cairo_curve_to(cr, w * 0.1, h * 0.05, w * 0.5, h * 0.0, w * 0.7, h * 0.15);
  cairo_curve_to(cr, w * 0.95, h * 0.3, w * 0.95, h * 0.8, w * 0.7, h * 0.9);
  // The last of the three curves ends where the first began, so closing the path adds no straight
  // edge and only joins the border at that point.
  cairo_curve_to(cr, w * 0.4, h * 1.0, w * 0.1, h * 0.9, w * 0.1, h * 0.5);
  cairo_close_path(cr);
  canvas.RadialGradient(w * 0.45, h * 0.45, std::max(w, h) * 0.6, Rgb(230, 220, 150), Rgb(90, 140, 60));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, std::max(1.0, w / 60));
  canvas.SetColour(Rgb(250, 245, 210));
  cairo_stroke(cr);
}

}  // namespace

// Names are compared exactly, and an unknown one gives a null pointer, so a caller has to test the
// result before calling it. A new painter needs its line here to be found.
CPainter FindScreenPainter(const std::string& name) {
  if (name == "menu_bg") return PaintMenuBackground;
  if (name == "loader_bg") return PaintLoaderBackground;
  if (name == "scores_bg") return PaintScoresBackground;
  if (name == "button") return PaintButton;
  if (name == "letter_btn") return PaintLetterButton;
  if (name == "tuner") return PaintTuner;
  if (name == "tutorial_frame") return PaintTutorialFrame;
  if (name == "edit_panel") return PaintEditPanel;
  if (name == "edit_cursor") return PaintEditCursor;
  if (name == "close_box") return PaintCloseBox;
  if (name == "close_mask") return PaintCloseMask;
  if (name == "progress") return PaintProgress;
  if (name == "shine") return PaintShine;
  if (name == "logo") return PaintLogo;
  // PaintHelpTopic in art_info.cpp looks up this name too and paints nothing if it gets no
  // painter, so renaming it here alone would leave those help pictures empty.
  if (name == "help") return PaintHelp;
  if (name == "level_arrow") return PaintLevelArrow;
  if (name == "selector_top") return PaintSelectorTop;
  if (name == "selector_bottom") return PaintSelectorBottom;
  if (name == "pointer") return PaintPointer;
  if (name == "top_panel") return PaintTopPanel;
  if (name == "ring_buttons") return PaintRingButtons;
  if (name == "start_button") return PaintStartButton;
  if (name == "selector_menu") return PaintSelectorMenu;
  if (name == "worlds_bg") return PaintWorldsBackground;
  if (name == "worlds_quorls") return PaintWorldsQuorls;
  if (name == "islands") return PaintIslands;
  if (name == "continent") return PaintContinent;
  return nullptr;
}
