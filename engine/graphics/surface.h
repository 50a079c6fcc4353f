// The engine's image: pixels in one of five layouts, an optional alpha plane, an
// optional colour key, and a rotation saying how the logical picture lies in the
// buffers. The back buffer, every loaded picture, font sheet and sprite frame is one.
#pragma once

#include <cstdint>

class CApplication;
class CSurface;

enum PixelFormat : int {
  kPixelFormat444 = 0,  // RGB444 in a 16-bit word, top four bits 0
  kPixelFormat555 = 1,  // RGB555 in a 16-bit word, top bit 0
  kPixelFormat565 = 2,  // RGB565: blue bits 0-4, green 5-10, red 11-15 (the display's)
  kPixelFormat24 = 3,   // bytes B, G, R
  kPixelFormat32 = 4,   // bytes B, G, R, A; the fourth byte is the pixel's alpha
};

// Bit 0 mirrors the source left to right, bit 1 top to bottom.
enum FlipFlags : int {
  kFlipNone = 0,
  kFlipHorizontal = 1,
  kFlipVertical = 2,
};

// Added to every source alpha: 0 draws as stored, -255 invisible; below -255 nothing.
constexpr int kAlphaOffsetNone = 0;
constexpr int kAlphaOffsetInvisible = -255;

// Packs an 8-bit colour into a layout's 16-bit word.
inline std::uint16_t PackRgb565(int r, int g, int b) {
  return static_cast<std::uint16_t>(((r >> 3) & 0x1F) << 11 | ((g >> 2) & 0x3F) << 5 |
                                    ((b >> 3) & 0x1F));
}
inline std::uint16_t PackRgb555(int r, int g, int b) {
  return static_cast<std::uint16_t>(((r >> 3) & 0x1F) << 10 | ((g >> 3) & 0x1F) << 5 |
                                    ((b >> 3) & 0x1F));
}
inline std::uint16_t PackRgb444(int r, int g, int b) {
  return static_cast<std::uint16_t>(((r >> 4) & 0xF) << 8 | ((g >> 4) & 0xF) << 4 |
                                    ((b >> 4) & 0xF));
}

// The per-format routines a surface picks once at construction.
using FlipBlitRoutine = void (*)(CSurface* source, CSurface* dest, int x, int y, int w, int h,
                                 int flips, int alphaOffset);
using StretchBlitRoutine = void (*)(CSurface* source, CSurface* dest, int x, int y, int w, int h,
                                    int sx, int sy, int sw, int sh, int flips, int alphaOffset);
using MaskFillRoutine = void (*)(CSurface* source, CSurface* dest, int r, int g, int b, int x,
                                 int y, int flips, int alphaOffset);
using ClearRoutine = void (*)(CSurface* surface, int r, int g, int b);

// The abstract surface: 38 operations CSurface provides and twelve trivial hooks.
class CSurfaceBase {
 public:
  CSurfaceBase() = default;
  CSurfaceBase(const CSurfaceBase&) = delete;
  CSurfaceBase& operator=(const CSurfaceBase&) = delete;
  virtual ~CSurfaceBase() = default;

  virtual void SetRotation(int rotation) = 0;
  virtual int GetRotation() const = 0;
  // Stored sizes; under 4 bytes a pixel also an alpha plane full of 255.
  virtual bool Create(int storedWidth, int storedHeight) = 0;
  // Takes ownership of an EngineAlloc buffer; sizes are logical (turned by the rotation).
  // Refused (false, the buffer stays the caller's) when the surface keeps an alpha
  // plane of another size.
  virtual bool AttachPixels(void* buffer, int width, int height) = 0;
  // The same for the alpha plane, refused when the pixels are of another size.
  virtual bool AttachAlpha(std::uint8_t* plane, int width, int height) = 0;
  virtual void Clear(int r, int g, int b) = 0;
  virtual bool FreeAll() = 0;
  virtual bool FreeAlpha() = 0;
  virtual bool FreePixels() = 0;
  virtual int Width() const = 0;   // logical
  virtual int Height() const = 0;  // logical
  virtual int RawWidth() const = 0;   // stored
  virtual int RawHeight() const = 0;  // stored
  virtual std::uint8_t* Pixels() = 0;
  virtual std::uint8_t* Alpha() = 0;
  virtual void Draw(CSurface* dest, int x, int y, int w, int h, int flips, int alphaOffset) = 0;
  virtual void DrawAlphaAt(CSurface* dest, int x, int y) = 0;
  virtual void CopyAlphaTo(CSurface* dest, int x, int y, int w, int h) = 0;
  virtual void CopyPixelsTo(CSurface* dest, int x, int y, int w, int h) = 0;
  // Uses a plane someone else owns and keeps alive; logical sizes as for AttachAlpha.
  virtual bool ShareAlpha(std::uint8_t* plane, int width, int height) = 0;
  virtual void CopyPixelSpanTo(CSurface* dest, int sourceIndex, int destIndex, int count) = 0;
  virtual void StretchDraw(CSurface* dest, int x, int y, int w, int h, int sx, int sy, int sw,
                           int sh, int flips, int alphaOffset) = 0;
  virtual void DrawColourMask(CSurface* dest, int r, int g, int b, int x, int y, int w, int h,
                              int flips, int alphaOffset) = 0;
  virtual void FrameHook() = 0;
  virtual void SetBitDepth(int bits) = 0;
  virtual int GetBitDepth() const = 0;
  virtual void DrawVLine(int x, int y0, int y1, int r, int g, int b, int alpha) = 0;
  virtual void DrawHLine(int x0, int x1, int y, int r, int g, int b, int alpha) = 0;
  virtual void DrawRect(int x, int y, int w, int h, int r, int g, int b) = 0;
  virtual void FillRect(int x, int y, int w, int h, int r, int g, int b) = 0;
  virtual void DrawAdditiveMask(CSurface* dest, int r, int g, int b, int x, int y, int w, int h,
                                int flips, int alphaOffset) = 0;
  virtual void BlitRect(CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                        int alphaOffset) = 0;
  virtual void BlitRectAdditive(CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                                int alphaOffset) = 0;
  virtual void WritePixelRow(int x, int y, const std::uint16_t* source, int count) = 0;
  virtual void WriteAlphaRow(int x, int y, const std::uint8_t* source, int count) = 0;
  virtual void MakeColourKeyed() = 0;
  virtual void AdjustHsl(std::int16_t dH, std::int16_t dS, std::int16_t dL) = 0;
  virtual void AdjustBrightness(std::int16_t amount) = 0;

  virtual void SpareHookA() {}
  virtual void SpareHookB() {}
  virtual bool AfterFrameCut() { return true; }
  virtual void SpareHookC() {}
  virtual bool AfterMaskCopy() { return false; }
  virtual bool SpareHookD() { return false; }
  virtual bool SpareHookE() { return false; }
  virtual void SpareHookF() {}
  virtual bool SpareHookG() { return true; }
  virtual void SpareHookH() {}
  virtual bool SpareHookI() { return false; }
  virtual void SpareHookJ() {}
};

class CSurface : public CSurfaceBase {
 public:
  explicit CSurface(CApplication* application);
  ~CSurface() override;

  void SetRotation(int rotation) override;
  int GetRotation() const override { return rotation_; }
  bool Create(int storedWidth, int storedHeight) override;
  bool AttachPixels(void* buffer, int width, int height) override;
  bool AttachAlpha(std::uint8_t* plane, int width, int height) override;
  void Clear(int r, int g, int b) override;
  bool FreeAll() override;
  bool FreeAlpha() override;
  bool FreePixels() override;
  int Width() const override { return rotation_ != 0 ? storedHeight_ : storedWidth_; }
  int Height() const override { return rotation_ != 0 ? storedWidth_ : storedHeight_; }
  int RawWidth() const override { return storedWidth_; }
  int RawHeight() const override { return storedHeight_; }
  std::uint8_t* Pixels() override { return pixels_; }
  std::uint8_t* Alpha() override { return alpha_; }
  void Draw(CSurface* dest, int x, int y, int w, int h, int flips, int alphaOffset) override;
  void DrawAlphaAt(CSurface* dest, int x, int y) override;
  void CopyAlphaTo(CSurface* dest, int x, int y, int w, int h) override;
  void CopyPixelsTo(CSurface* dest, int x, int y, int w, int h) override;
  bool ShareAlpha(std::uint8_t* plane, int width, int height) override;
  void CopyPixelSpanTo(CSurface* dest, int sourceIndex, int destIndex, int count) override;
  void StretchDraw(CSurface* dest, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                   int flips, int alphaOffset) override;
  void DrawColourMask(CSurface* dest, int r, int g, int b, int x, int y, int w, int h, int flips,
                      int alphaOffset) override;
  void FrameHook() override {}
  void SetBitDepth(int bits) override;
  int GetBitDepth() const override { return bitDepth_; }
  void DrawVLine(int x, int y0, int y1, int r, int g, int b, int alpha) override;
  void DrawHLine(int x0, int x1, int y, int r, int g, int b, int alpha) override;
  void DrawRect(int x, int y, int w, int h, int r, int g, int b) override;
  void FillRect(int x, int y, int w, int h, int r, int g, int b) override;
  void DrawAdditiveMask(CSurface* dest, int r, int g, int b, int x, int y, int w, int h,
                        int flips, int alphaOffset) override;
  void BlitRect(CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                int alphaOffset) override;
  void BlitRectAdditive(CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                        int alphaOffset) override;
  void WritePixelRow(int x, int y, const std::uint16_t* source, int count) override;
  void WriteAlphaRow(int x, int y, const std::uint8_t* source, int count) override;
  void MakeColourKeyed() override;
  void AdjustHsl(std::int16_t dH, std::int16_t dS, std::int16_t dL) override;
  void AdjustBrightness(std::int16_t amount) override;

  // The flip blit at offset 0, whatever the source's state.
  virtual void DrawFlipped(CSurface* dest, int x, int y, int w, int h, int flips);
  virtual void SpareHookK() {}

  // Turning between logical and stored coordinates.
  // Where a whole source placed at logical (x, y) of dest starts in stored terms.
  static void TurnPoint(const CSurface* source, const CSurface* dest, int& x, int& y);
  // A w or h of 0 becomes the source's logical size; both corners are moved into
  // stored terms for a turned source, and w and h come back swapped.
  static void TurnRect(const CSurface* source, const CSurface* dest, int& x, int& y, int& w,
                       int& h, int& sx, int& sy);

  std::uint16_t* Pixels16() { return reinterpret_cast<std::uint16_t*>(pixels_); }
  const std::uint16_t* Pixels16() const { return reinterpret_cast<const std::uint16_t*>(pixels_); }
  const std::uint8_t* Alpha() const { return alpha_; }
  int BytesPerPixel() const { return bytesPerPixel_; }
  int GetPixelFormat() const { return pixelFormat_; }
  bool IsColourKeyed() const { return colourKeyed_; }
  std::uint16_t KeyColour() const { return keyColour_; }
  bool HasSharedAlpha() const { return sharedAlpha_; }
  CApplication* GetApplication() const { return application_; }

 private:
  void DrawLogicalHLine(int x0, int x1, int y, int r, int g, int b);
  void DrawLogicalVLine(int x, int y0, int y1, int r, int g, int b);

  FlipBlitRoutine flipBlit_ = nullptr;
  StretchBlitRoutine stretchBlit_ = nullptr;
  MaskFillRoutine maskFill_ = nullptr;
  MaskFillRoutine additiveMaskFill_ = nullptr;
  ClearRoutine clear_ = nullptr;
  int storedWidth_ = 0;
  int storedHeight_ = 0;
  std::uint8_t* pixels_ = nullptr;
  std::uint8_t* alpha_ = nullptr;
  int bitDepth_ = 0;
  int bytesPerPixel_ = 0;
  int pixelFormat_ = 0;
  int rotation_ = 0;
  CApplication* application_ = nullptr;
  bool sharedAlpha_ = false;
  bool colourKeyed_ = false;
  std::uint16_t keyColour_ = 0;
};

// A point of a surface in logical terms to stored terms, by the surface's rotation.
void RotatePointForSurface(const CSurface* surface, int& x, int& y);
// A rectangle's corner and size in logical terms to stored terms (size comes back swapped
// for a turned surface).
void TurnRectCorner(const CSurface* surface, int& px, int& py, int& pw, int& ph);
