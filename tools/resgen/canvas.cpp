/*
 * Draws shapes, gradients and outlined titles with cairo on an in-memory image and hands the
 * result out as plain RGBA bytes. The shape methods only lay down a path and the gradient methods
 * only set the source, so a caller combines the two and then fills or strokes. Text passes through
 * a font cache shared by all canvases, and without a font it is skipped rather than stopping the
 * run. Cairo stores colours multiplied by alpha, which both pixel passes at the end have to undo.
 * SolidifyAlpha changes the image in place, so it has to run before Pixels to show in the output.
 */
#include "tools/resgen/canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// A name that isn't listed falls back to the bold sans font, so the result is never null.
const char* FontFile(const char* face) {
  if (std::strcmp(face, "sans") == 0) return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (std::strcmp(face, "serif-bold") == 0) return "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
  if (std::strcmp(face, "mono-bold") == 0) return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

// Faces live for the whole run of the tool.
cairo_font_face_t* FaceFor(const char* face) {
  static FT_Library library = nullptr;
  static std::map<std::string, cairo_font_face_t*> faces;
  const std::string key = face;
  auto found = faces.find(key);
  if (found != faces.end()) return found->second;
  if (library == nullptr && FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "resgen: FreeType did not start\n");
    return nullptr;
  }
  FT_Face ftFace = nullptr;
  // A failure isn't stored, so each later request for the same face tries the file and prints the
  // message again.
  if (FT_New_Face(library, FontFile(face), 0, &ftFace) != 0) {
    std::fprintf(stderr, "resgen: font %s missing\n", FontFile(face));
    return nullptr;
  }
  // The cairo face goes on using the FreeType face without owning it, so that one must not be
  // freed while the cached entry is in use.
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
  faces[key] = cairoFace;
  return cairoFace;
}

}  // namespace

CColour Rgb(int r, int g, int b, double a) { return CColour{r / 255.0, g / 255.0, b / 255.0, a}; }

// Alpha is mixed like the colours. t = 0 gives x and 1 gives y; values outside that range aren't
// clamped. From 0.2 to 1.0 at t = 0.25 the result is 0.4.
CColour Mix(const CColour& x, const CColour& y, double t) {
  return CColour{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                 x.a + (y.a - x.a) * t};
}

// White and black borrow the colour's own alpha, so the mix changes its brightness but not its
// opacity.
CColour Lighter(const CColour& c, double t) { return Mix(c, CColour{1, 1, 1, c.a}, t); }
CColour Darker(const CColour& c, double t) { return Mix(c, CColour{0, 0, 0, c.a}, t); }

// Sizes below 1 become 1, so a request for 0 by 0 still gives an image with one pixel. The surface
// has to be initialised before the context that draws on it, and that order follows the members'
// declaration in the class.
CCanvas::CCanvas(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_)),
      cr_(cairo_create(surface_)) {
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
}

CCanvas::~CCanvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void CCanvas::SetColour(const CColour& c) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a); }

void CCanvas::Fill(const CColour& c) {
  cairo_save(cr_);
  // Replaces the pixels, alpha included. With the default operator a transparent colour would
  // leave the old picture standing.
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  SetColour(c);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

void CCanvas::RoundedRect(double x, double y, double w, double h, double r) {
  // Limits the radius to half the shorter side so the corner arcs can't overlap: 10 by 4 with r =
  // 5 uses 2 and gets half-round ends.
  r = std::min({r, w / 2, h / 2});
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr_, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr_, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr_, x + r, y + r, r, M_PI, 1.5 * M_PI);
  cairo_close_path(cr_);
}

// The first corner points straight up and the rest follow clockwise, as does a positive rotation.
// Four sides of radius 10 around (0,0) give (0,-10), (10,0), (0,10) and (-10,0). Starting a new
// sub-path keeps the first corner from being joined to an earlier point.
void CCanvas::Polygon(double cx, double cy, double radius, int sides, double rotation) {
  cairo_new_sub_path(cr_);
  for (int i = 0; i < sides; ++i) {
    const double a = rotation + 2 * M_PI * i / sides;
    cairo_line_to(cr_, cx + radius * std::sin(a), cy - radius * std::cos(a));
  }
  cairo_close_path(cr_);
}

void CCanvas::Star(double cx, double cy, double outer, double inner, int points, double rotation) {
  cairo_new_sub_path(cr_);
  // Twice as many corners as points, the outer ones at even steps: five points make ten corners,
  // 36 degrees apart.
  for (int i = 0; i < points * 2; ++i) {
    const double a = rotation + M_PI * i / points;
    const double r = (i % 2 == 0) ? outer : inner;
    cairo_line_to(cr_, cx + r * std::sin(a), cy - r * std::cos(a));
  }
  cairo_close_path(cr_);
}

void CCanvas::VerticalGradient(double y0, double y1, const CColour& top, const CColour& bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  cairo_set_source(cr_, p);
  // The context holds its own reference to the pattern, so this releases only the local one.
  cairo_pattern_destroy(p);
}

void CCanvas::RadialGradient(double cx, double cy, double r, const CColour& inner,
                             const CColour& outer) {
  // The radius is kept above zero so that the two circles never coincide.
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, std::max(r, 0.01));
  cairo_pattern_add_color_stop_rgba(p, 0, inner.r, inner.g, inner.b, inner.a);
  cairo_pattern_add_color_stop_rgba(p, 1, outer.r, outer.g, outer.b, outer.a);
  cairo_set_source(cr_, p);
  cairo_pattern_destroy(p);
}

// x is the left origin and y the baseline, not the top of the letters.
void CCanvas::Text(const std::string& text, double x, double y, double size, const char* face,
                   const CColour& fill) {
  cairo_font_face_t* f = FaceFor(face);
  if (f == nullptr) return;
  cairo_set_font_face(cr_, f);
  cairo_set_font_size(cr_, size);
  SetColour(fill);
  cairo_move_to(cr_, x, y);
  cairo_show_text(cr_, text.c_str());
}

// The advance width, which counts spaces and side bearings, not just the ink. The face and size
// stay set on the context afterwards.
double CCanvas::TextWidth(const std::string& text, double size, const char* face) {
  cairo_font_face_t* f = FaceFor(face);
  if (f == nullptr) return 0;
  cairo_set_font_face(cr_, f);
  cairo_set_font_size(cr_, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr_, text.c_str(), &extents);
  return extents.x_advance;
}

void CCanvas::TitleBetween(const std::string& text, double cx, double top, double bottom, double maxWidth,
                           const CColour& topColour, const CColour& bottomColour, const char* face) {
  cairo_font_face_t* f = FaceFor(face);
  if (f == nullptr) return;
  // Ink and font extents at a size big enough that the rounded metrics scale down true;
  // the outline reaches 0.08 of the size past the glyphs and the shadow 0.08 below them.
  constexpr double kProbe = 200;
  cairo_save(cr_);
  cairo_set_font_face(cr_, f);
  cairo_set_font_size(cr_, kProbe);
  cairo_text_extents_t te;
  cairo_text_extents(cr_, text.c_str(), &te);
  cairo_font_extents_t fe;
  cairo_font_extents(cr_, &fe);
  cairo_restore(cr_);
  te.height /= kProbe;
  te.y_bearing /= kProbe;
  te.width /= kProbe;
  te.x_advance /= kProbe;
  fe.ascent /= kProbe;
  fe.descent /= kProbe;
  const double margin = 1;  // for the smoothing of the edges
  // Outline above plus outline or shadow below, 0.08 of the size each. For letters 0.72 high on
  // the baseline, between 0 and 20, this gives 0.88, a size of 18 / 0.88 = 20.45 and a baseline at
  // 17.36; the outline then ends at 19, one margin above the bottom.
  const double ink = te.height + 0.16;
  if (ink <= 0 || te.width <= 0) return;
  // The tighter of height and width decides. The width limit uses the advance, as Title does, so
  // that Title has no real cause to shrink the text again.
  const double size = std::min((bottom - top - 2 * margin) / ink, maxWidth / te.x_advance);
  const double baseline = top + margin + (0.08 - te.y_bearing) * size;
  // Title takes a centre and works out the baseline from it, so its formula is reversed here.
  Title(text, cx, baseline - size * (fe.ascent - fe.descent) / 2, size, maxWidth, topColour, bottomColour, face);
}

void CCanvas::Title(const std::string& text, double cx, double cy, double size, double maxWidth,
                    const CColour& top, const CColour& bottom, const char* face) {
  cairo_font_face_t* f = FaceFor(face);
  if (f == nullptr) return;
  double width = TextWidth(text, size, face);
  if (width > maxWidth && width > 0) {
    // 120 wide at size 20 with room for 90 gives size 15. The width is measured again because font
    // metrics may not scale exactly.
    size *= maxWidth / width;
    width = TextWidth(text, size, face);
  }
  cairo_font_extents_t fe;
  cairo_set_font_face(cr_, f);
  cairo_set_font_size(cr_, size);
  cairo_font_extents(cr_, &fe);
  const double x = cx - width / 2;
  // Centres on the font's ascent and descent rather than on the ink, so titles with and without
  // descenders share one baseline.
  const double y = cy + (fe.ascent - fe.descent) / 2;
  cairo_save(cr_);
  cairo_move_to(cr_, x + size * 0.06, y + size * 0.08);
  cairo_text_path(cr_, text.c_str());
  cairo_set_source_rgba(cr_, 0, 0, 0, 0.45);
  cairo_fill(cr_);
  cairo_move_to(cr_, x, y);
  cairo_text_path(cr_, text.c_str());
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr_, std::max(1.2, size * 0.16));
  cairo_set_source_rgba(cr_, 0.08, 0.05, 0.12, 0.95);
  // The stroke straddles the glyph's edge, and the fill that follows covers its inner half.
  // Filling first would leave the letters thinner.
  cairo_stroke_preserve(cr_);
  // Ends at the baseline; descenders below it take the bottom colour unchanged.
  VerticalGradient(y - fe.ascent, y, top, bottom);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void CCanvas::Paste(const CCanvas& other, double x, double y, double alpha) {
  cairo_save(cr_);
  cairo_set_source_surface(cr_, other.surface_, x, y);
  cairo_paint_with_alpha(cr_, alpha);
  cairo_restore(cr_);
}

void CCanvas::SolidifyAlpha(int threshold) {
  // Cairo must finish its pending drawing before the pixels are touched directly, and must be told
  // of the change afterwards.
  cairo_surface_flush(surface_);
  unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int y = 0; y < height_; ++y) {
    std::uint32_t* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < width_; ++x) {
      const std::uint32_t p = row[x];
      const int a = (p >> 24) & 0xFF;
      // The threshold has to be at least 1, since an alpha of 0 would otherwise reach the division
      // below.
      if (a < threshold || a == 255) continue;
      // Undoes the multiplication by alpha with rounding: 100 at alpha 200 becomes 128. At full
      // alpha the stored and the true colour are the same, so nothing has to be multiplied back.
      auto straight = [a](std::uint32_t c) { return static_cast<std::uint32_t>(std::min(255u, (c * 255 + a / 2) / a)); };
      row[x] = 0xFF000000u | straight((p >> 16) & 0xFF) << 16 | straight((p >> 8) & 0xFF) << 8 | straight(p & 0xFF);
    }
  }
  cairo_surface_mark_dirty(surface_);
}

CPixels CCanvas::Pixels() const {
  cairo_surface_flush(surface_);
  CPixels out;
  out.width = width_;
  out.height = height_;
  // Widened before multiplying, so the byte count of a large image isn't worked out in int.
  out.rgba.resize(static_cast<std::size_t>(width_) * height_ * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int y = 0; y < height_; ++y) {
    // Rows are found by the stride, which cairo chooses, and pixels are read as whole 32-bit
    // words, so the shifts hold for either byte order.
    const std::uint32_t* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < width_; ++x) {
      const std::uint32_t p = row[x];
      const int a = (p >> 24) & 0xFF;
      int r = (p >> 16) & 0xFF;
      int g = (p >> 8) & 0xFF;
      int b = p & 0xFF;
      // Opaque pixels need no correction and fully transparent ones would divide by zero. A red of
      // 64 at alpha 128 becomes 128.
      if (a > 0 && a < 255) {
        r = std::min(255, (r * 255 + a / 2) / a);
        g = std::min(255, (g * 255 + a / 2) / a);
        b = std::min(255, (b * 255 + a / 2) / a);
      }
      std::uint8_t* o = &out.rgba[(static_cast<std::size_t>(y) * width_ + x) * 4];
      o[0] = static_cast<std::uint8_t>(r);
      o[1] = static_cast<std::uint8_t>(g);
      o[2] = static_cast<std::uint8_t>(b);
      o[3] = static_cast<std::uint8_t>(a);
    }
  }
  return out;
}
