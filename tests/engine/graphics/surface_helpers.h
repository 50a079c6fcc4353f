// Small surfaces for the drawing tests, read and written in logical coordinates
// through the rotation model, so a test can compare turned and unturned results.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/graphics/surface.h"

namespace gfxtest {

inline std::uint16_t Rgb565(int r5, int g6, int b5) {
  return static_cast<std::uint16_t>(r5 << 11 | g6 << 5 | b5);
}
inline int Red5(std::uint16_t p) { return p >> 11; }
inline int Green6(std::uint16_t p) { return (p >> 5) & 0x3F; }
inline int Blue5(std::uint16_t p) { return p & 0x1F; }

// Where logical (x, y) of a surface lies in its stored buffers.
inline std::size_t StoredIndex(const CSurface& s, int x, int y) {
  int col = x;
  int row = y;
  switch (s.GetRotation()) {
    case 1:
      col = y;
      row = s.Width() - 1 - x;
      break;
    case 2:
      col = s.Height() - 1 - y;
      row = x;
      break;
    default:
      break;
  }
  return static_cast<std::size_t>(row) * s.RawWidth() + col;
}

inline std::uint16_t GetPixel(CSurface& s, int x, int y) { return s.Pixels16()[StoredIndex(s, x, y)]; }
inline void SetPixel(CSurface& s, int x, int y, std::uint16_t v) { s.Pixels16()[StoredIndex(s, x, y)] = v; }
inline std::uint8_t GetAlpha(CSurface& s, int x, int y) { return s.Alpha()[StoredIndex(s, x, y)]; }
inline void SetAlpha(CSurface& s, int x, int y, std::uint8_t a) { s.Alpha()[StoredIndex(s, x, y)] = a; }

// A surface of logical size w x h at a rotation, with an alpha plane (255) when asked.
inline std::unique_ptr<CSurface> MakeSurface(int w, int h, int rotation = 0, bool withAlpha = true,
                                             CApplication* app = nullptr) {
  auto s = std::make_unique<CSurface>(app);
  s->SetRotation(rotation);
  if (rotation == 0) {
    s->Create(w, h);
  } else {
    s->Create(h, w);
  }
  if (!withAlpha) s->FreeAlpha();
  if (s->Pixels() != nullptr) {
    for (int i = 0; i < s->RawWidth() * s->RawHeight(); ++i) s->Pixels16()[i] = 0;
  }
  return s;
}

// The logical picture of a surface, row by row.
inline std::vector<std::uint16_t> LogicalPixels(CSurface& s) {
  std::vector<std::uint16_t> out;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) out.push_back(GetPixel(s, x, y));
  return out;
}

// A fixed sequence for test content (tests never read the clock).
class CTestSequence {
 public:
  explicit CTestSequence(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 8) & 0xFFFFFF;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

 private:
  std::uint32_t state_;
};

}  // namespace gfxtest
