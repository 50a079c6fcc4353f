// The pictures of the information screens: the credits pages' logos and the help
// topics that show the special stones, obsidian and the power-ups. The help pictures
// draw the game's own stone sheets, so a stone looks in the help as it does on a board.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tools/resgen/painter.h"

namespace {

// One frame of a stone sheet the game loads, drawn by its own painter at the cell size.
struct CSheet {
  const char* painter;
  int frames;
  int columns;
  std::vector<std::string> vars;
};

void DrawSheetFrame(CCanvas& canvas, const CPaintJob& job, const CSheet& sheet, int frame, double cx, double cy,
                    int cell) {
  const CPainter painter = FindPainter(sheet.painter);
  if (painter == nullptr) return;
  CManifestEntry entry;
  entry.vars = sheet.vars;
  entry.frames = sheet.frames;
  entry.columns = sheet.columns;
  CPaintJob stones = job;
  stones.entry = &entry;
  stones.frame = {cell, cell};
  stones.frames = sheet.frames;
  stones.columns = sheet.columns;
  stones.rows = (sheet.frames + sheet.columns - 1) / sheet.columns;
  CCanvas strip(cell * stones.columns, cell * stones.rows);
  painter(strip, stones);
  const double x = cx - cell / 2.0;
  const double y = cy - cell / 2.0;
  cairo_t* cr = canvas.Cr();
  cairo_save(cr);
  cairo_set_source_surface(cr, strip.Surface(), x - (frame % sheet.columns) * cell, y - (frame / sheet.columns) * cell);
  cairo_rectangle(cr, x, y, cell, cell);
  cairo_fill(cr);
  cairo_restore(cr);
}

const CSheet kColourStones{"colour_stones", 16, 8, {}};
const CSheet kPeg{"peg", 4, 4, {}};
const CSheet kObsidian{"obsidian", 20, 5, {}};
const CSheet kGold{"gold", 1, 1, {}};
CSheet PlainStones(int colour) { return {"stones", 24, 3, {std::to_string(colour + 1)}}; }

void Backing(CCanvas& canvas, double w, double h) {
  canvas.RoundedRect(0, 0, w, h, std::min(w, h) * 0.12);
  canvas.VerticalGradient(0, h, Rgb(34, 30, 78), Rgb(12, 12, 32));
  cairo_fill(canvas.Cr());
}

void Arrow(CCanvas& canvas, double x0, double x1, double y, double size) {
  cairo_t* cr = canvas.Cr();
  cairo_set_line_width(cr, std::max(1.0, size * 0.18));
  cairo_move_to(cr, x0, y);
  cairo_line_to(cr, x1 - size * 0.4, y);
  canvas.SetColour(Rgb(255, 240, 170));
  cairo_stroke(cr);
  canvas.Polygon(x1 - size * 0.3, y, size * 0.35, 3, 0);
  cairo_fill(cr);
}

void PaintHelpTopic(CCanvas& canvas, const CPaintJob& job) {
  const std::string& topic = job.Var(0);
  const double w = job.frame.width;
  const double h = job.frame.height;
  // The pictures of the first steps, the timer and the fragments are the common ones.
  if (topic != "2-1" && topic != "3-1" && topic != "4-1" && topic != "4-2" && topic != "5-1") {
    if (CPainter common = FindScreenPainter("help")) common(canvas, job);
    return;
  }
  Backing(canvas, w, h);
  const int cell = std::max(8, static_cast<int>(std::min(h * 0.62, w / 7.5)));
  const double y = h / 2;
  auto at = [&](int slot, int slots) { return w * (slot + 0.5) / slots; };
  if (topic == "2-1") {
    // A colour stone takes its colour; the mix stone changes its own.
    DrawSheetFrame(canvas, job, kColourStones, 1, at(0, 6), y, cell);  // colour 2, as the stones it takes
    Arrow(canvas, at(0, 6) + cell * 0.6, at(1, 6) + cell * 0.1, y, cell * 0.5);
    for (int i = 0; i < 2; ++i) DrawSheetFrame(canvas, job, PlainStones(2), 0, at(2 + i, 6) - cell * 0.4, y, cell);
    DrawSheetFrame(canvas, job, kColourStones, 8, at(4, 6) + cell * 0.2, y, cell);
    DrawSheetFrame(canvas, job, kColourStones, 13, at(5, 6), y, cell);
  } else if (topic == "3-1") {
    // Pegs and gold among plain stones.
    const int order[5] = {0, 1, 0, 2, 0};
    for (int i = 0; i < 5; ++i) {
      if (order[i] == 1) {
        DrawSheetFrame(canvas, job, kPeg, 0, at(i, 5), y, cell);
      } else if (order[i] == 2) {
        DrawSheetFrame(canvas, job, kGold, 0, at(i, 5), y, cell);
      } else {
        DrawSheetFrame(canvas, job, PlainStones(i), 0, at(i, 5), y, cell);
      }
    }
  } else if (topic == "4-2") {
    // Obsidian blocks its cell.
    for (int i = 0; i < 5; ++i) {
      if (i % 2 == 1) {
        DrawSheetFrame(canvas, job, kObsidian, 0, at(i, 5), y, cell);
      } else {
        DrawSheetFrame(canvas, job, PlainStones(i + 3), 0, at(i, 5), y, cell);
      }
    }
  } else if (topic == "4-1") {
    // Spreading obsidian, its veins glowing, grows into the next cells.
    DrawSheetFrame(canvas, job, kObsidian, 6, at(1, 5), y, cell);
    Arrow(canvas, at(1, 5) + cell * 0.6, at(2, 5) + cell * 0.2, y, cell * 0.5);
    DrawSheetFrame(canvas, job, kObsidian, 6, at(3, 5), y, cell);
    DrawSheetFrame(canvas, job, kObsidian, 12, at(4, 5), y, cell);
  } else {
    // Row, Column and Flashbomb.
    const int icons[3] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) DrawPowerUpIcon(canvas, icons[i], at(i, 3), y, cell * 0.55);
  }
}

void PaintCreditsLogo(CCanvas& canvas, const CPaintJob& job) {
  const double w = job.frame.width;
  const double h = job.frame.height;
  const std::string& page = job.Var(0);
  cairo_t* cr = canvas.Cr();
  canvas.RoundedRect(1, 1, w - 2, h - 2, h * 0.25);
  canvas.VerticalGradient(0, h, Rgb(40, 70, 150, 0.9), Rgb(15, 25, 70, 0.9));
  cairo_fill(cr);
  // The three pages: the publisher, the makers and the engine, all the Quorl project.
  const char* title = page == "peltrom" ? "Quorl" : (page == "quindolve" ? "Made by" : "Engine");
  DrawStone(canvas, page == "peltrom" ? 1 : (page == "quindolve" ? 4 : 6), h * 0.5, h * 0.5, h * 0.28);
  if (page == "peltrom") {
    canvas.Title(title, w / 2 + h * 0.3, h / 2, h * 0.55, w - h * 1.1, Rgb(255, 255, 255), Rgb(200, 220, 255),
                 "serif-bold");
    return;
  }
  // Below this height the name beside the stone would be too small to read: it takes
  // both lines.
  if (h < kLogoTwoSizesHeight) {
    canvas.Title("Quorl", w / 2 + h * 0.4, h * 0.3, h * 0.44, w - h * 1.0, Rgb(255, 240, 190), Rgb(250, 170, 60));
    canvas.Title("project", w / 2 + h * 0.4, h * 0.72, h * 0.44, w - h * 1.0, Rgb(255, 240, 190), Rgb(250, 170, 60));
    return;
  }
  canvas.Title(title, w / 2 + h * 0.3, h * 0.32, h * 0.3, w - h * 1.1, Rgb(255, 255, 255), Rgb(220, 220, 220), "sans");
  canvas.Title("Quorl project", w / 2 + h * 0.3, h * 0.68, h * 0.34, w - h * 1.1, Rgb(255, 240, 190),
               Rgb(250, 170, 60));
}

}  // namespace

CPainter FindInfoPainter(const std::string& name) {
  if (name == "help_topic") return PaintHelpTopic;
  if (name == "credits_logo") return PaintCreditsLogo;
  return nullptr;
}
