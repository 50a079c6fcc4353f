/*
 * Runs the two effects on one countdown: Start sets remaining_ to 32, each Tick takes one off and
 * moves the picture, and at zero Tick and Draw do nothing until the next Start. Positions are kept
 * in fixed point, so a speed can be a fraction of a pixel per tick, and are shifted down to pixels
 * only for drawing. Save writes a record with fixed offsets, which Load decodes, checks and then
 * takes over as a whole. Font and image pointers are not in the record, so a loaded effect stays
 * invisible until its owner has set them.
 */
#include "game/play/board_effect.h"

#include <cstring>

#include "engine/graphics/font.h"
#include "engine/graphics/surface.h"
#include "engine/io/byte_codec.h"
#include "engine/io/stream.h"
#include "game/app/game_app.h"

namespace {

constexpr int kLayoutRiseSpeed = 4;
constexpr int kLayoutDriftSpeed = 5;
constexpr std::int32_t kFixedOne = 1 << kLayoutFixedShift;

bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

// At most the field's characters less the terminator, always terminated.
void CopyCut(char (&field)[CFloatingText::kTextField], const char* text) {
  // Clearing the whole field supplies the terminator and also keeps leftovers of a longer, earlier
  // text out of the saved record, which stores all 16 bytes.
  std::memset(field, 0, sizeof field);
  if (text == nullptr) return;
  for (int i = 0; i < CFloatingText::kTextField - 1 && text[i] != '\0'; ++i) field[i] = text[i];
}

// Zero is accepted because a finished effect is saved too; 33 or -1 could not come from Start and
// Tick.
bool InLife(std::int32_t remaining) {
  return remaining >= 0 && remaining <= CBoardEffect::kLifeTicks;
}

}  // namespace

// ---------------------------------------------------------------- base

CBoardEffect::CBoardEffect(CGameApp* application)
    : app_(application), surface_(application != nullptr ? application->backBuffer_ : nullptr) {}

CBoardEffect::~CBoardEffect() = default;

void CBoardEffect::Tick() {}

void CBoardEffect::Draw() {}

// The base has no data of its own, so it moves no bytes and reports success; Save and Load stay in
// step that way.
bool CBoardEffect::Save(CStream* /*stream*/) { return true; }

bool CBoardEffect::Load(CStream* /*stream*/) { return true; }

// ---------------------------------------------------------------- floating text

CFloatingText::CFloatingText(CGameApp* application) : CBoardEffect(application) {
  // Without an application the speed stays 0 and the text fades in place.
  if (app_ != nullptr) riseSpeed_ = app_->Layout().Fixed(kLayoutRiseSpeed);
}

// Needs font_ set beforehand, as Start does. The width is measured on the cut text, so the
// centring fits what is drawn: on a 320 pixel surface a text 100 wide centred on 300 starts at
// 250, would end at 350, and is moved back to 220.
void CFloatingText::PlaceLine(Line& line, const char* text, int centreX, int surfaceWidth) {
  CopyCut(line.text, text);
  const int width = font_->TextWidth(line.text);
  int x = centreX - width / 2;
  if (x < 0) x = 0;
  // A line wider than the surface ends up left of it; the right edge wins.
  if (x + width > surfaceWidth) x = surfaceWidth - width;
  line.x = static_cast<std::int16_t>(x);
  line.width = static_cast<std::int16_t>(width);
}

void CFloatingText::Start(int x, int y, const char* line1, const char* line2, int r, int g, int b,
                          CFont* font) {
  // Returning before anything is written leaves a text that is still running untouched.
  if (font == nullptr || IsEmpty(line1)) return;
  font_ = font;
  lineHeight_ = static_cast<std::int16_t>(font->LineHeight());
  const int surfaceWidth = surface_ != nullptr ? surface_->Width() : 0;
  Line& first = lines_[0];
  Line& second = lines_[1];
  PlaceLine(first, line1, x, surfaceWidth);
  if (!IsEmpty(line2)) {
    // With two lines, y is the seam between them: for y 100 and a line height of 20 they start at
    // 80 and 100. A single line starts at 90, so both forms are centred on y.
    first.y = (y - lineHeight_) * kFixedOne;
    PlaceLine(second, line2, x, surfaceWidth);
    second.y = y * kFixedOne;
  } else {
    first.y = (y - lineHeight_ / 2) * kFixedOne;
    // Draw skips the second line because its text is empty; the position outside the surface only
    // gives the unused slot defined values for the getters and the record.
    CopyCut(second.text, nullptr);
    second.x = kHiddenLine;
    second.width = 0;
    second.y = kHiddenLine * kFixedOne;
  }
  // No step has been made yet, so the previous position must equal the current one instead of a
  // value from the last run.
  first.previousY = first.y;
  second.previousY = second.y;
  red_ = static_cast<std::uint8_t>(r);
  green_ = static_cast<std::uint8_t>(g);
  blue_ = static_cast<std::uint8_t>(b);
  remaining_ = kLifeTicks;
}

void CFloatingText::Tick() {
  if (remaining_ <= 0) return;
  --remaining_;
  for (Line& line : lines_) {
    line.previousY = line.y;
    line.y -= riseSpeed_;
  }
}

// The step of 8 over 32 ticks gives 257 at the start, which is capped at 255.
int CFloatingText::TextAlpha() const {
  if (remaining_ <= 0) return 0;
  const int alpha = remaining_ * kFadeStep + 1;
  return alpha > 255 ? 255 : alpha;
}

void CFloatingText::Draw() {
  if (remaining_ <= 0 || font_ == nullptr || surface_ == nullptr) return;
  for (const Line& line : lines_) {
    if (line.text[0] == '\0') continue;
    font_->DrawString(surface_, line.x, line.y >> kLayoutFixedShift, line.text, red_, green_, blue_,
                      kStyle, TextAlpha());
  }
}

bool CFloatingText::Save(CStream* stream) {
  if (stream == nullptr) return false;
  // The layout is 0 remaining, 4 line height, 6 and 18 the two lines of 12 bytes each, 30 and 46
  // their texts, 62 to 64 the colour, 65 bytes in total. Load reads the same offsets, so a change
  // must be made in both.
  std::uint8_t record[kRecordSize] = {};
  CByteWriter out(record, sizeof record);
  out.I32(0, remaining_);
  out.U16(4, static_cast<std::uint16_t>(lineHeight_));
  int offset = 6;
  for (const Line& line : lines_) {
    out.U16(offset, static_cast<std::uint16_t>(line.x));
    out.U16(offset + 2, static_cast<std::uint16_t>(line.width));
    out.I32(offset + 4, line.y);
    out.I32(offset + 8, line.previousY);
    offset += 12;
  }
  std::memcpy(record + 30, lines_[0].text, kTextField);
  std::memcpy(record + 46, lines_[1].text, kTextField);
  out.U8(62, red_);
  out.U8(63, green_);
  out.U8(64, blue_);
  return stream->Write(record, kRecordSize) == kRecordSize;
}

bool CFloatingText::Load(CStream* stream) {
  if (stream == nullptr) return false;
  std::uint8_t record[kRecordSize] = {};
  if (stream->Read(record, kRecordSize) != kRecordSize) return false;
  CByteReader in(record, sizeof record);
  std::int32_t remaining = 0;
  std::uint16_t lineHeight = 0;
  // Everything is decoded into locals first, so a short or refused record leaves the running
  // effect as it was, although the stream has moved on.
  Line lines[2];
  std::uint8_t red = 0, green = 0, blue = 0;
  bool ok = in.I32(0, &remaining) && in.U16(4, &lineHeight);
  int offset = 6;
  for (Line& line : lines) {
    std::uint16_t x = 0, width = 0;
    ok = ok && in.U16(offset, &x) && in.U16(offset + 2, &width) && in.I32(offset + 4, &line.y) &&
         in.I32(offset + 8, &line.previousY);
    line.x = static_cast<std::int16_t>(x);
    line.width = static_cast<std::int16_t>(width);
    offset += 12;
  }
  ok = ok && in.U8(62, &red) && in.U8(63, &green) && in.U8(64, &blue) && InLife(remaining);
  if (!ok) return false;
  // The stored fields are taken as they are, but never without their terminator.
  std::memcpy(lines[0].text, record + 30, kTextField);
  std::memcpy(lines[1].text, record + 46, kTextField);
  lines[0].text[kTextField - 1] = '\0';
  lines[1].text[kTextField - 1] = '\0';
  remaining_ = remaining;
  lineHeight_ = static_cast<std::int16_t>(lineHeight);
  lines_[0] = lines[0];
  lines_[1] = lines[1];
  red_ = red;
  green_ = green;
  blue_ = blue;
  return true;
}

// ---------------------------------------------------------------- fading image

CFadingImage::CFadingImage(CGameApp* application) : CBoardEffect(application) {
  if (app_ != nullptr) driftSpeed_ = app_->Layout().Fixed(kLayoutDriftSpeed);
}

void CFadingImage::Start(int x, int y, CSurface* image) {
  if (image == nullptr) return;
  image_ = image;
  // Stores the top left corner: an image 40 wide centred on 100 starts at 80.
  x_ = (x - image->Width() / 2) * kFixedOne;
  y_ = (y - image->Height() / 2) * kFixedOne;
  remaining_ = kLifeTicks;
}

void CFadingImage::Tick() {
  if (remaining_ <= 0) return;
  --remaining_;
  // Surface y grows downwards, so adding moves the image down where the floating text subtracts to
  // rise.
  y_ += driftSpeed_;
}

void CFadingImage::Draw() {
  if (remaining_ <= 0 || image_ == nullptr || surface_ == nullptr) return;
  image_->Draw(surface_, x_ >> kLayoutFixedShift, y_ >> kLayoutFixedShift, image_->Width(),
               image_->Height(), kFlipNone, AlphaOffset());
}

bool CFadingImage::Save(CStream* stream) {
  if (stream == nullptr) return false;
  std::uint8_t record[kRecordSize] = {};
  CByteWriter out(record, sizeof record);
  out.I32(0, remaining_);
  out.I32(4, x_);
  out.I32(8, y_);
  // Unlike the text's rise speed, the drift speed is part of the record, so loading replaces the
  // one the constructor took from the layout.
  out.I32(12, driftSpeed_);
  return stream->Write(record, kRecordSize) == kRecordSize;
}

bool CFadingImage::Load(CStream* stream) {
  if (stream == nullptr) return false;
  std::uint8_t record[kRecordSize] = {};
  if (stream->Read(record, kRecordSize) != kRecordSize) return false;
  CByteReader in(record, sizeof record);
  std::int32_t remaining = 0, x = 0, y = 0, drift = 0;
  // The members are assigned only after all four values are read and the countdown is in range.
  if (!in.I32(0, &remaining) || !in.I32(4, &x) || !in.I32(8, &y) || !in.I32(12, &drift) ||
      !InLife(remaining))
    return false;
  remaining_ = remaining;
  x_ = x;
  y_ = y;
  driftSpeed_ = drift;
  return true;
}
