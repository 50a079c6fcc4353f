// A drawing surface for the resource pictures: Cairo underneath, straight RGBA out.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

struct CColour {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 1;
};

CColour Rgb(int r, int g, int b, double a = 1.0);
CColour Mix(const CColour& x, const CColour& y, double t);
CColour Lighter(const CColour& c, double t);  // towards white
CColour Darker(const CColour& c, double t);   // towards black

// Straight (not premultiplied) RGBA pixels, row by row.
struct CPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  std::uint8_t Alpha(int x, int y) const { return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3]; }
};

class CCanvas {
 public:
  CCanvas(int width, int height);
  ~CCanvas();
  CCanvas(const CCanvas&) = delete;
  CCanvas& operator=(const CCanvas&) = delete;

  cairo_t* Cr() const { return cr_; }
  cairo_surface_t* Surface() const { return surface_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  void SetColour(const CColour& c);
  void Fill(const CColour& c);
  void RoundedRect(double x, double y, double w, double h, double r);
  void Polygon(double cx, double cy, double radius, int sides, double rotation);
  void Star(double cx, double cy, double outer, double inner, int points, double rotation);
  // A vertical gradient over [y0, y1] as the source.
  void VerticalGradient(double y0, double y1, const CColour& top, const CColour& bottom);
  void RadialGradient(double cx, double cy, double r, const CColour& inner, const CColour& outer);
  // Text in a DejaVu face ("sans", "sans-bold", "serif-bold"), size in pixels.
  void Text(const std::string& text, double x, double y, double size, const char* face,
            const CColour& fill);
  // The text's width and its baseline-to-top height at the given size.
  double TextWidth(const std::string& text, double size, const char* face);
  // Centred text with a dark outline and soft shadow, fitted to maxWidth.
  void Title(const std::string& text, double cx, double cy, double size, double maxWidth,
             const CColour& top, const CColour& bottom, const char* face = "sans-bold");
  // The title drawn as large as fits with all its ink (outline and shadow too) between
  // top and bottom and at most maxWidth wide.
  void TitleBetween(const std::string& text, double cx, double top, double bottom, double maxWidth,
                    const CColour& topColour, const CColour& bottomColour, const char* face);
  // Copies another canvas in at (x, y).
  void Paste(const CCanvas& other, double x, double y, double alpha = 1.0);

  CPixels Pixels() const;
  // Makes every pixel at least threshold opaque fully opaque, keeping its colour: a solid
  // piece then shows nothing through its body, only its soft rim and shadow blend.
  void SolidifyAlpha(int threshold);

 private:
  int width_;
  int height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// A small deterministic generator for textures and noise.
class CRandom {
 public:
  explicit CRandom(std::uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
  std::uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  double Unit() { return (Next() & 0xFFFFFF) / static_cast<double>(0x1000000); }
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }

 private:
  std::uint32_t state_;
};
