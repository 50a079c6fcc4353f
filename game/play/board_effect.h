// Short-lived pictures over a board, 32 ticks each: a floating text of one or two
// lines that rises and fades, and a fading image that drifts down. A board keeps a
// few of each and restarts them in turn; they are saved with the board.
#pragma once

#include <cstdint>

class CFont;
class CGameApp;
class CStream;
class CSurface;

class CBoardEffect {
 public:
  static constexpr int kLifeTicks = 32;
  static constexpr int kFadeStep = 8;

  explicit CBoardEffect(CGameApp* application);
  virtual ~CBoardEffect();
  CBoardEffect(const CBoardEffect&) = delete;
  CBoardEffect& operator=(const CBoardEffect&) = delete;

  virtual void Tick();
  virtual void Draw();
  // The effect's record; false as soon as a value is not written or read whole, and a
  // record that cannot be the effect's is refused with the effect left as it was.
  virtual bool Save(CStream* stream);
  virtual bool Load(CStream* stream);

  std::int32_t Remaining() const { return remaining_; }
  bool IsActive() const { return remaining_ > 0; }

 protected:
  std::int32_t remaining_ = 0;
  CGameApp* app_ = nullptr;
  CSurface* surface_ = nullptr;
};

class CFloatingText : public CBoardEffect {
 public:
  // A zero-terminated field: 15 characters and the terminator.
  static constexpr int kTextField = 16;
  static constexpr int kRecordSize = 65;
  static constexpr int kStyle = 5;  // black halo
  static constexpr int kHiddenLine = -100;

  explicit CFloatingText(CGameApp* application);

  // One or two lines centred on (x, y) in pixels; nothing with a null font or an empty
  // first line. Lines are cut to 15 characters.
  void Start(int x, int y, const char* line1, const char* line2, int r, int g, int b, CFont* font);
  // The owner gives the font back before it loads a saved effect.
  void SetFont(CFont* font) { font_ = font; }
  CFont* Font() const { return font_; }

  void Tick() override;
  void Draw() override;
  bool Save(CStream* stream) override;
  bool Load(CStream* stream) override;

  // The font alpha of the next frame: 255 before the first tick, then 249 down to 9.
  int TextAlpha() const;
  std::int32_t RiseSpeed() const { return riseSpeed_; }
  void SetRiseSpeed(std::int32_t speed) { riseSpeed_ = speed; }
  std::int16_t LineHeight() const { return lineHeight_; }
  // Line 0 or 1: x and width in pixels, y in 8.8.
  std::int16_t LineX(int line) const { return lines_[line].x; }
  std::int16_t LineWidth(int line) const { return lines_[line].width; }
  std::int32_t LineY(int line) const { return lines_[line].y; }
  std::int32_t LinePreviousY(int line) const { return lines_[line].previousY; }
  const char* LineText(int line) const { return lines_[line].text; }
  std::uint8_t Red() const { return red_; }
  std::uint8_t Green() const { return green_; }
  std::uint8_t Blue() const { return blue_; }

 private:
  struct Line {
    std::int16_t x = 0;
    std::int16_t width = 0;
    std::int32_t y = 0;
    std::int32_t previousY = 0;
    char text[kTextField] = {};
  };

  // Copies the text cut to the field and places it across the surface of width w.
  void PlaceLine(Line& line, const char* text, int centreX, int surfaceWidth);

  std::int32_t riseSpeed_ = 0;
  CFont* font_ = nullptr;
  std::int16_t lineHeight_ = 0;
  Line lines_[2];
  std::uint8_t red_ = 0;
  std::uint8_t green_ = 0;
  std::uint8_t blue_ = 0;
};

class CFadingImage : public CBoardEffect {
 public:
  static constexpr int kRecordSize = 16;

  explicit CFadingImage(CGameApp* application);

  // The image centred on (x, y) in pixels; nothing with a null image.
  void Start(int x, int y, CSurface* image);
  // The owner gives the image back before it loads a saved effect.
  void SetImage(CSurface* image) { image_ = image; }
  CSurface* Image() const { return image_; }

  void Tick() override;
  void Draw() override;
  bool Save(CStream* stream) override;
  bool Load(CStream* stream) override;

  // The alpha offset of the next frame: 1 before the first tick, -247 on the last.
  int AlphaOffset() const { return remaining_ * kFadeStep - 255; }
  std::int32_t X() const { return x_; }
  std::int32_t Y() const { return y_; }
  std::int32_t DriftSpeed() const { return driftSpeed_; }

 private:
  CSurface* image_ = nullptr;
  std::int32_t x_ = 0;
  std::int32_t y_ = 0;
  std::int32_t driftSpeed_ = 0;
};
