// The story pictures of the cut-scenes: a backdrop per chapter (the night sky of the
// opening and the five worlds) darkened where the story text runs, and the pictures of
// the tale of the great picture that broke into the five worlds' hidden pictures.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tools/resgen/painter.h"

namespace {

// The worlds' hidden pictures in miniature: a sky, a ground and a sun of the world.
void MiniPicture(CCanvas& canvas, int world, double x, double y, double w, double h) {
  cairo_t* cr = canvas.Cr();
  const CTheme& t = ThemeOf(world);
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_rectangle(cr, x, y, w, h);
  canvas.VerticalGradient(y, y + h, Lighter(t.sky, 0.3), t.sky);
  cairo_fill(cr);
  cairo_move_to(cr, x, y + h * 0.7);
  cairo_curve_to(cr, x + w * 0.3, y + h * 0.5, x + w * 0.6, y + h * 0.85, x + w, y + h * 0.6);
  cairo_line_to(cr, x + w, y + h);
  cairo_line_to(cr, x, y + h);
  cairo_close_path(cr);
  canvas.SetColour(t.base);
  cairo_fill(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w * 0.7, y + h * 0.3, std::min(w, h) * 0.15, 0, 2 * M_PI);
  canvas.SetColour(t.accent);
  cairo_fill(cr);
  cairo_restore(cr);
}

void Frame(CCanvas& canvas, double x, double y, double w, double h, double line) {
  cairo_t* cr = canvas.Cr();
  cairo_rectangle(cr, x, y, w, h);
  cairo_set_line_width(cr, line);
  canvas.SetColour(Rgb(250, 230, 160));
  cairo_stroke(cr);
}

// The great picture: the five worlds side by side in one frame.
void Whole(CCanvas& canvas, double w, double h, double line) {
  const double pw = (w - 2 * line) / 5;
  for (int i = 0; i < 5; ++i) MiniPicture(canvas, i + 1, line + i * pw, line, pw, h - 2 * line);
  Frame(canvas, line / 2, line / 2, w - line, h - line, line);
}

// The storm: the five parts of the picture torn apart under a lightning bolt.
void Storm(CCanvas& canvas, double w, double h, double line) {
  cairo_t* cr = canvas.Cr();
  const double pw = w / 7;
  const double ph = h * 0.42;
  const double offsets[5][3] = {{0.05, 0.45, -0.25}, {0.22, 0.1, 0.2}, {0.42, 0.5, -0.1}, {0.62, 0.12, 0.3}, {0.78, 0.48, -0.2}};
  for (int i = 0; i < 5; ++i) {
    cairo_save(cr);
    const double cx = w * offsets[i][0] + pw / 2;
    const double cy = h * offsets[i][1] + ph / 2;
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, offsets[i][2]);
    MiniPicture(canvas, i + 1, -pw / 2, -ph / 2, pw, ph);
    Frame(canvas, -pw / 2, -ph / 2, pw, ph, std::max(1.0, line / 2));
    cairo_restore(cr);
  }
  cairo_move_to(cr, w * 0.55, 0);
  cairo_line_to(cr, w * 0.46, h * 0.45);
  cairo_line_to(cr, w * 0.56, h * 0.45);
  cairo_line_to(cr, w * 0.44, h);
  cairo_line_to(cr, w * 0.6, h * 0.38);
  cairo_line_to(cr, w * 0.5, h * 0.38);
  cairo_line_to(cr, w * 0.62, 0);
  cairo_close_path(cr);
  canvas.SetColour(Rgb(255, 250, 170));
  cairo_fill(cr);
}

// The five worlds, each a round island of its colour.
void Worlds(CCanvas& canvas, double w, double h, double) {
  const double r = std::min(w / 11, h * 0.32);
  for (int i = 0; i < 5; ++i) {
    const double cx = w * (0.1 + 0.2 * i);
    const double cy = h * (i % 2 == 0 ? 0.35 : 0.65);
    canvas.RadialGradient(cx, cy, r, Lighter(ThemeOf(i + 1).base, 0.3), Darker(ThemeOf(i + 1).base, 0.3));
    cairo_new_sub_path(canvas.Cr());
    cairo_arc(canvas.Cr(), cx, cy, r, 0, 2 * M_PI);
    cairo_fill(canvas.Cr());
    DrawStone(canvas, i, cx, cy, r * 0.4);
  }
}

// Stones over a picture that shows through where they are gone.
void Stones(CCanvas& canvas, double w, double h, double line, int world) {
  const double side = std::min(w / 8, h / 4);
  const double x0 = (w - side * 7) / 2;
  const double y0 = (h - side * 3) / 2;
  MiniPicture(canvas, world, x0, y0, side * 7, side * 3);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 7; ++c) {
      if ((r + c) % 3 == 0 || (c >= 2 && c <= 4 && r == 1)) continue;
      DrawStone(canvas, (r * 7 + c) % 5, x0 + side * (c + 0.5), y0 + side * (r + 0.5), side * 0.45);
    }
  }
  Frame(canvas, x0, y0, side * 7, side * 3, std::max(1.0, line / 2));
}

// The song of the pieces: four pieces lit in turn, with notes rising from them.
void Song(CCanvas& canvas, double w, double h, double line) {
  cairo_t* cr = canvas.Cr();
  const double pw = w * 0.16;
  const double ph = h * 0.36;
  for (int i = 0; i < 4; ++i) {
    const double x = w * (0.12 + 0.2 * i);
    const double y = h * 0.5;
    MiniPicture(canvas, 1 + i % 5, x, y, pw, ph);
    Frame(canvas, x, y, pw, ph, i == 1 ? line * 1.5 : std::max(1.0, line / 2));
    const double nx = x + pw * 0.5;
    const double ny = h * (0.3 - 0.05 * (i % 2));
    cairo_new_sub_path(cr);
    cairo_arc(cr, nx, ny, ph * 0.12, 0, 2 * M_PI);
    canvas.SetColour(Rgb(255, 240, 180));
    cairo_fill(cr);
    cairo_rectangle(cr, nx + ph * 0.1, ny - ph * 0.45, std::max(1.0, line * 0.6), ph * 0.45);
    cairo_fill(cr);
  }
}

// The islands risen together around the whole picture.
void Islands(CCanvas& canvas, double w, double h, double line) {
  Whole(canvas, w, h, line);
  for (int i = 0; i < 5; ++i) {
    const double cx = line + (w - 2 * line) * (0.1 + 0.2 * i);
    DrawStone(canvas, i, cx, h * 0.85, std::min(w / 20, h / 8), 0.4);
  }
}

void PaintStoryBackground(CCanvas& canvas, const CPaintJob& job) {
  const double w = job.frame.width;
  const double h = job.frame.height;
  const int chapter = std::atoi(job.Var(0).c_str());
  DrawBackdrop(canvas, chapter >= 1 && chapter <= 5 ? chapter : 0, w, h, 40 + chapter);
  // The text runs over the lower half: keep it dark enough to read white letters on.
  cairo_t* cr = canvas.Cr();
  cairo_rectangle(cr, 0, h * 0.5, w, h * 0.5);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, h * 0.5, 0, h * 0.62);
  cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0.05, 0);
  cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0.05, 0.7);
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
  cairo_fill(cr);
}

void PaintStoryPicture(CCanvas& canvas, const CPaintJob& job) {
  const double w = job.frame.width;
  const double h = job.frame.height;
  const std::string& topic = job.Var(0);
  const double line = std::max(1.0, h / 40);
  if (topic == "whole") {
    Whole(canvas, w, h, line);
  } else if (topic == "storm") {
    Storm(canvas, w, h, line);
  } else if (topic == "worlds") {
    Worlds(canvas, w, h, line);
  } else if (topic == "song") {
    Song(canvas, w, h, line);
  } else if (topic == "islands") {
    Islands(canvas, w, h, line);
  } else {
    // stones1 .. stones5: a board of the world over its picture.
    const int world = topic.size() == 7 && topic[6] >= '1' && topic[6] <= '5' ? topic[6] - '0' : 1;
    Stones(canvas, w, h, line, world);
  }
}

}  // namespace

CPainter FindCutscenePainter(const std::string& name) {
  if (name == "story_bg") return PaintStoryBackground;
  if (name == "story") return PaintStoryPicture;
  return nullptr;
}
