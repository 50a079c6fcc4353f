/*
 * Lays pictures out on shelves, draws each over checks with its frame grid and name, and writes
 * the whole as one PNG. The layout pass only records positions, because the canvas needs its final
 * height before it can be created. The drawing pass then pairs items with positions by index, so
 * both passes must walk the items in the same order.
 */
#include "tools/resgen/contact_sheet.h"

#include <algorithm>
#include <cstdio>

#include "tools/resgen/image_encoder.h"

namespace {

constexpr int kMargin = 6;
constexpr int kLabel = 12;

// Cairo's ARGB32 holds premultiplied colour in native 32-bit words, so the straight channels are
// scaled by alpha: 200 at alpha 128 becomes 200 * 128 / 255 = 100. The caller owns the surface and
// must destroy it.
cairo_surface_t* SurfaceOf(const CPixels& p) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < p.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < p.width; ++x) {
      const std::uint8_t* c = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
      const std::uint32_t a = c[3];
      row[x] = (a << 24) | ((c[0] * a / 255) << 16) | ((c[1] * a / 255) << 8) | (c[2] * a / 255);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

}  // namespace

bool WriteContactSheet(const std::vector<CSheetItem>& items, const std::string& title, const std::string& path) {
  int widest = 0;
  for (const CSheetItem& item : items) widest = std::max(widest, item.pixels.width);
  // Widening for the widest picture lets it fit on a shelf of its own with both margins.
  const int width = std::max(1200, widest + 2 * kMargin);
  // Shelf layout: left to right, a new shelf when the row is full.
  struct Place {
    int x, y;
  };
  std::vector<Place> places;
  int x = kMargin;
  int y = 28;
  int shelf = 0;
  for (const CSheetItem& item : items) {
    const int w = std::max(item.pixels.width, 60);
    // At width 1200, a 600 wide picture at x = 6 moves x to 612; a second one would need 612 + 600
    // + 6 = 1218 and so opens a new shelf.
    if (x + w + kMargin > width) {
      x = kMargin;
      y += shelf + kLabel + kMargin;
      shelf = 0;
    }
    places.push_back({x, y});
    x += w + kMargin;
    shelf = std::max(shelf, item.pixels.height);
  }
  const int height = y + shelf + kLabel + kMargin;
  CCanvas sheet(width, height);
  cairo_t* cr = sheet.Cr();
  sheet.Fill(Rgb(48, 48, 56));
  sheet.Text(title, kMargin, 18, 14, "sans-bold", Rgb(255, 255, 255));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const CSheetItem& item = items[i];
    const Place& p = places[i];
    // Checks behind the picture show its transparency.
    for (int cy = 0; cy < item.pixels.height; cy += 6) {
      for (int cx = 0; cx < item.pixels.width; cx += 6) {
        cairo_rectangle(cr, p.x + cx, p.y + cy, std::min(6, item.pixels.width - cx), std::min(6, item.pixels.height - cy));
        sheet.SetColour(((cx + cy) / 6) % 2 == 0 ? Rgb(150, 150, 150) : Rgb(110, 110, 110));
        cairo_fill(cr);
      }
    }
    cairo_surface_t* s = SurfaceOf(item.pixels);
    cairo_set_source_surface(cr, s, p.x, p.y);
    cairo_paint(cr);
    // The context holds its own reference to its source, so ours can go at once.
    cairo_surface_destroy(s);
    if (item.columns > 1 || item.rows > 1) {
      cairo_set_line_width(cr, 1);
      cairo_set_source_rgba(cr, 0, 1, 1, 0.35);
      for (int c = 1; c < item.columns; ++c) {
        // The half pixel centres the one pixel line on a column; on a whole coordinate it would
        // smear over two.
        const double lx = p.x + c * item.pixels.width / item.columns + 0.5;
        cairo_move_to(cr, lx, p.y);
        cairo_line_to(cr, lx, p.y + item.pixels.height);
      }
      for (int r = 1; r < item.rows; ++r) {
        const double ly = p.y + r * item.pixels.height / item.rows + 0.5;
        cairo_move_to(cr, p.x, ly);
        cairo_line_to(cr, p.x + item.pixels.width, ly);
      }
      cairo_stroke(cr);
    }
    std::string label = item.name;
    const std::size_t slash = label.rfind('\\');
    if (slash != std::string::npos) label = label.substr(slash + 1);
    sheet.Text(label, p.x, p.y + item.pixels.height + 10, 9, "sans", Rgb(230, 230, 230));
  }
  CBytes png;
  if (!EncodePng(sheet.Pixels(), &png)) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // fclose comes first so that the file is closed even after a short write; it also flushes, so
  // its failure counts as a failed write.
  return std::fclose(file) == 0 && ok;
}
