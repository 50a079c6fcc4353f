// Images drawn turned by an angle and scaled about their centre, with bilinear sampling
// and alpha blending, and turned, scaled copies of images. Sine and cosine come from
// tables of a fixed number of steps per turn.
#pragma once

#include <cstdint>

class CGameApp;
class CSurface;

// a = (a * b) >> 8 with a 64-bit product.
void FixedMulInPlace(std::int32_t& a, const std::int32_t& b);

class CRotator {
 public:
  // Angles are 8.8 fixed-point degrees; a scale of 256 is actual size.
  static constexpr std::int32_t kFullTurn = 360 << 8;
  static constexpr std::int32_t kScaleOne = 256;
  // MakeRotatedImage refuses anything below one sixteenth.
  static constexpr std::int32_t kMinCopyScale = 16;

  CRotator(CGameApp* application, int steps);
  virtual ~CRotator();
  CRotator(const CRotator&) = delete;
  CRotator& operator=(const CRotator&) = delete;

  // False when a table cannot be allocated.
  bool BuildTables();
  void SetEnabled(int flag) { enabled_ = flag != 0 ? 1 : 0; }
  bool IsEnabled() const { return enabled_ != 0; }

  // The table index of the angle's whole steps. Any angle is first brought into one
  // turn, so an index is always inside the tables.
  int AngleToIndex(std::int32_t angle) const;
  int Steps() const { return steps_; }
  // Step i of the tables, 8 fraction bits; null before BuildTables.
  const std::int32_t* SineTable() const { return sine_; }
  const std::int32_t* CosineTable() const { return cosine_; }

  // The image turned and scaled, centred on (x, y) in logical 8.8 pixels of the target.
  void DrawRotated(CSurface* image, CSurface* target, std::int32_t x, std::int32_t y,
                   std::int32_t angle, std::int32_t scale);
  // So that the image's point (pivotX, pivotY) from its top-left corner lands on (x, y).
  void DrawRotatedAtPivot(CSurface* image, CSurface* target, std::int32_t x, std::int32_t y,
                          std::int32_t angle, std::int32_t pivotX, std::int32_t pivotY,
                          std::int32_t scale);
  // A new image of the turned bounding box holding the source turned and scaled; the
  // caller owns it. Null for no image, a scale below 16, or a failed allocation.
  CSurface* MakeRotatedImage(CSurface* image, std::int32_t angle, std::int32_t scale);

  // The blit in the target's stored pixels, centre already turned (8.8).
  void TurnedBlit(CSurface* image, CSurface* target, std::int32_t x, std::int32_t y,
                  std::int32_t angle, std::int32_t scale);

 private:
  // Sine and cosine of the angle, 8 fraction bits; false without tables.
  bool SinCos(std::int32_t angle, std::int32_t* s, std::int32_t* c) const;

  CGameApp* app_;
  std::int32_t* sine_ = nullptr;
  std::int32_t* cosine_ = nullptr;
  std::int32_t steps_;
  std::int32_t stepsPerDegree_;
  std::uint32_t enabled_ = 0;
};
