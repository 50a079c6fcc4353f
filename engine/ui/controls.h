// The engine's controls: an image button with a caption, a horizontal slider moved by
// the stylus or Left and Right, and a one-line text label. They report to their parent
// with 501 and 502 (button) and 505 and 506 (slider). None owns its images or font.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "engine/ui/widget.h"

class CFont;
class CSurface;

class CButton : public CWidget {
 public:
  static constexpr int kImageNormal = 0;
  static constexpr int kImageFocused = 1;
  static constexpr int kImagePressed = 2;

  explicit CButton(CWidget* parent);
  ~CButton() override;

  int GetKind() override { return kKindButton; }
  void Draw() override;
  bool OnKey(int action, int down) override;
  bool OnPointer(int x, int y, int type) override;
  void OnFocus() override {}
  void SetRect(int x, int y, int width, int height) override;
  WidgetSize GetSize() override { return {width_, height_}; }
  bool HitTest(int x, int y) override;
  bool IsEnabled() override { return enabled_; }
  bool CanBeSoftKey() override { return true; }
  int GetSoftKeySide() override { return softKeySide_; }
  virtual void SetEnabled(bool enabled);

  // Three images: normal, focused, pressed; any may be missing.
  void SetImages(CSurface** images);
  void SetCaption(const char* text);
  void SetCaption(const CString& text) { caption_ = text; }
  void SetFont(CFont* font) { font_ = font; }
  void SetColour(int r, int g, int b);
  void SetStyle(int style) { style_ = style; }
  void SetSoftKeySide(int side) { softKeySide_ = side; }
  void SetAlpha(int alpha) { alpha_ = alpha; }

  const CString& Caption() const { return caption_; }
  bool IsPressed() const { return pressed_; }
  int Alpha() const { return alpha_; }

 protected:
  CSurface* Image(int index) const { return images_ != nullptr ? images_[index] : nullptr; }
  bool HoldsCapture() const;

  int softKeySide_ = 0;
  bool pressed_ = false;
  bool enabled_ = true;
  // Select went down on this button; only then does its release click it.
  bool keyArmed_ = false;
  CString caption_;
  CSurface** images_ = nullptr;
  CFont* font_ = nullptr;
  std::uint8_t red_ = 255;
  std::uint8_t green_ = 255;
  std::uint8_t blue_ = 255;
  int style_ = 0;
  int alpha_ = 255;
};

// A button made, set up and initialised; null (nothing left behind) when Init fails.
CButton* CreateButton(CWidget* parent, int id, const char* caption, CSurface** images, CFont* font, int red,
                      int green, int blue, int style, int softKeySide);

class CSliderBase : public CWidget {
 public:
  static constexpr int kDefaultStep = 4;
  static constexpr int kDefaultValue = 50;
  static constexpr int kDefaultMax = 100;

  explicit CSliderBase(CWidget* parent);

  int GetKind() override { return kKindSlider; }
  void Draw() override;
  bool OnKey(int action, int down) override;
  bool OnPointer(int x, int y, int type) override;
  void SetRect(int x, int y, int width, int height) override;
  WidgetSize GetSize() override;
  virtual void Measure();
  virtual int TrackLength();
  // The text a subclass shows on the slider; the engine's slider shows none.
  virtual void SetCaption(const CString& text);

  // Two track images (normal, focused) and three thumb images (normal, focused, dragging).
  void SetImages(CSurface** trackImages, CSurface** thumbImages);
  void SetValue(int value);
  // The value is clamped to the new maximum.
  void SetMax(int maximum);
  void SetStep(int step) { step_ = step; }
  void UpdateThumb();
  void SetValueFromPosition(int position);

  int Value() const { return value_; }
  int Max() const { return maximum_; }
  // A step of 0 or below moves by one.
  int Step() const { return step_ > 0 ? step_ : 1; }
  int ThumbPosition() const { return thumbPosition_; }
  bool IsDragging() const { return dragging_; }

 protected:
  bool HoldsCapture() const;
  void Report(int command);

  bool dragging_ = false;
  int step_ = kDefaultStep;
  int value_ = kDefaultValue;
  int maximum_ = kDefaultMax;
  int thumbPosition_ = 0;
  int trackSpan_ = 0;
  int trackHeight_ = 0;
  int thumbSize_ = 0;
  CSurface** trackImages_ = nullptr;
  CSurface** thumbImages_ = nullptr;
};

class CLabel : public CWidget {
 public:
  explicit CLabel(CWidget* parent);

  int GetKind() override { return kKindLabel; }
  void Draw() override;
  WidgetSize GetSize() override { return {measuredWidth_, measuredHeight_}; }
  virtual void SetText(const char* text);
  virtual const char* GetText();

  void SetFont(CFont* font, int red, int green, int blue, int style);
  void Measure();
  void SetAlpha(int alpha) { alpha_ = alpha; }
  CFont* Font() const { return font_; }

 protected:
  CString text_;
  int spareA_ = -1;  // kept for subclasses
  int spareB_ = 0;
  CFont* font_ = nullptr;
  std::uint8_t red_ = 255;
  std::uint8_t green_ = 255;
  std::uint8_t blue_ = 255;
  int style_ = 0;
  int measuredWidth_ = 1;
  int measuredHeight_ = 1;
  int alpha_ = 255;
};
