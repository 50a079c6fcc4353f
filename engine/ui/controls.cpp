/*
 * Turns key and stylus input into commands for a parent widget, and draws the controls into the
 * root's back buffer. A press with the stylus captures it through the root; later moves and the
 * release count only while that capture holds, and the release gives it up before the final
 * command goes out. Images and fonts are borrowed pointers, and the sizes used for layout are
 * measured from them. Setting a slider's value from code moves the thumb without a command; only
 * user input reports.
 */
#include "engine/ui/controls.h"

#include <algorithm>
#include <new>

#include "engine/graphics/font.h"
#include "engine/graphics/surface.h"
#include "engine/ui/application.h"

namespace {

constexpr int kOpaque = 255;
constexpr int kButtonFallbackSide = 2;

// Null stands both for a control without a root and for a root without a back buffer, so one test
// in each Draw covers the two cases.
CSurface* BackBuffer(CApplication* root) { return root != nullptr ? root->backBuffer_ : nullptr; }

}  // namespace

// ---------------------------------------------------------------- button

CButton::CButton(CWidget* parent) : CWidget(parent, nullptr) {
  width_ = kButtonFallbackSide;
  height_ = kButtonFallbackSide;
}

// The base releases a capture this button still holds.
CButton::~CButton() = default;

bool CButton::HoldsCapture() const { return root_ != nullptr && root_->GetCapture() == this; }

void CButton::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) {
    // Disarming matters as well as un-pressing: a button disabled between key press and release,
    // then enabled again, must not click on that release.
    pressed_ = false;
    keyArmed_ = false;
  }
}

void CButton::SetImages(CSurface** images) {
  // Keeps the caller's array, not a copy, so it must outlive its use here. Replacing an entry
  // later changes the picture but not the size, which is measured now from the normal image alone.
  images_ = images;
  CSurface* normal = Image(kImageNormal);
  width_ = normal != nullptr ? normal->Width() : kButtonFallbackSide;
  height_ = normal != nullptr ? normal->Height() : kButtonFallbackSide;
}

void CButton::SetCaption(const char* text) { caption_ = CString(text); }

void CButton::SetColour(int r, int g, int b) {
  red_ = static_cast<std::uint8_t>(r);
  green_ = static_cast<std::uint8_t>(g);
  blue_ = static_cast<std::uint8_t>(b);
}

// Only the position is taken; the size stays that of the normal image.
void CButton::SetRect(int x, int y, int, int) {
  x_ = x;
  y_ = y;
}

// The right and bottom edges are outside: at x 10 with width 20, columns 10 to 29 hit and 30
// misses.
bool CButton::HitTest(int x, int y) { return x >= x_ && x < x_ + width_ && y >= y_ && y < y_ + height_; }

bool CButton::OnKey(int action, int down) {
  if (!enabled_) return false;
  if (action != kActionSelect) return true;
  if (down != 0) {
    pressed_ = true;
    keyArmed_ = true;
    Send(parent_, kCmdButtonPressed, id_, kActionSelect, false);
    return true;
  }
  pressed_ = false;
  // A release whose press went elsewhere (say, to the page this one replaced) is no click.
  if (!keyArmed_) return true;
  keyArmed_ = false;
  // The parent may delete this button here: nothing of it is touched after.
  Send(parent_, kCmdButtonClicked, id_, kActionSelect, false);
  return true;
}

bool CButton::OnPointer(int x, int y, int type) {
  const bool captured = HoldsCapture();
  if (!enabled_) {
    // Disabled while held: the stylus must not stay captured by a button that ignores it.
    if (type == kPointerUp && captured) root_->ReleaseCapture();
    pressed_ = false;
    return false;
  }
  if (type == kPointerDown) {
    pressed_ = true;
    if (root_ != nullptr) root_->CaptureWidget(this);
    Send(parent_, kCmdButtonPressed, id_, kActionSelect, false);
  } else if (type == kPointerMove && captured) {
    // Sliding off shows the button released but keeps the capture, so sliding back on presses it
    // again.
    pressed_ = HitTest(x, y);
  } else if (type == kPointerUp && captured) {
    // Capture and pressed state go before the click is sent, because the parent may delete this
    // button while handling it. HitTest runs before Send for the same reason, and no member is
    // touched afterwards.
    root_->ReleaseCapture();
    pressed_ = false;
    if (HitTest(x, y)) Send(parent_, kCmdButtonClicked, id_, kActionSelect, false);
  }
  return true;
}

void CButton::Draw() {
  CSurface* back = BackBuffer(root_);
  if (back == nullptr) return;
  const bool focused = parent_ != nullptr && parent_->GetFocus() == this;
  // Pressed wins over focused. A missing image is skipped, not replaced by the normal one, and the
  // caption is still drawn.
  CSurface* image = Image(pressed_ ? kImagePressed : (focused ? kImageFocused : kImageNormal));
  // The surface takes an offset from opaque where the font takes the alpha itself: alpha 255 gives
  // 0 and alpha 155 gives -100.
  if (image != nullptr) image->Draw(back, x_, y_, image->Width(), image->Height(), kFlipNone, alpha_ - kOpaque);
  if (caption_.Length() == 0 || font_ == nullptr) return;
  const int shift = pressed_ ? 1 : 0;
  // Centres the caption: a 60 wide text on a 100 wide button starts 20 in, or 21 while pressed,
  // when it also moves one pixel down.
  const int tx = x_ + ((width_ - font_->TextWidth(caption_.Text())) >> 1) + shift;
  const int ty = y_ + ((height_ - font_->LineHeight()) >> 1) + shift;
  font_->DrawString(back, tx, ty, caption_.Text(), red_, green_, blue_, style_, alpha_);
}

CButton* CreateButton(CWidget* parent, int id, const char* caption, CSurface** images, CFont* font, int red,
                      int green, int blue, int style, int softKeySide) {
  auto* button = new (std::nothrow) CButton(parent);
  if (button == nullptr) return nullptr;
  button->SetId(id);
  button->SetImages(images);
  button->SetCaption(caption);
  button->SetFont(font);
  button->SetColour(red, green, blue);
  button->SetStyle(style);
  button->SetSoftKeySide(softKeySide);
  // Init runs last, with everything set. On failure the button is detached as well as deleted, so
  // the parent keeps no pointer to it.
  if (!button->Init()) {
    DetachAndDelete(button);
    return nullptr;
  }
  return button;
}

// ---------------------------------------------------------------- slider

CSliderBase::CSliderBase(CWidget* parent) : CWidget(parent, nullptr) {}

bool CSliderBase::HoldsCapture() const { return root_ != nullptr && root_->GetCapture() == this; }

void CSliderBase::SetImages(CSurface** trackImages, CSurface** thumbImages) {
  trackImages_ = trackImages;
  thumbImages_ = thumbImages;
  Measure();
}

void CSliderBase::Measure() {
  CSurface* track = trackImages_ != nullptr ? trackImages_[0] : nullptr;
  CSurface* thumb = thumbImages_ != nullptr ? thumbImages_[0] : nullptr;
  // Both images are needed; without them the earlier measurements stay.
  if (track == nullptr || thumb == nullptr) return;
  thumbSize_ = std::max(thumb->Width(), thumb->Height());
  trackHeight_ = track->Height();
  trackSpan_ = track->Width() - thumbSize_;
  // Equals the thumb's travel plus the thumb. A 220 by 20 track with a 30 by 30 thumb gives a span
  // of 190, a travel of 170 and a width of 200.
  width_ = track->Width() - trackHeight_;
  height_ = thumbSize_;
  UpdateThumb();
}

int CSliderBase::TrackLength() { return trackSpan_ - trackHeight_; }

void CSliderBase::SetCaption(const CString&) {}

WidgetSize CSliderBase::GetSize() { return {width_, height_}; }

void CSliderBase::SetRect(int x, int y, int, int) {
  x_ = x;
  y_ = y;
}

void CSliderBase::SetValue(int value) {
  value_ = std::clamp(value, 0, maximum_);
  UpdateThumb();
}

void CSliderBase::SetMax(int maximum) {
  maximum_ = maximum > 0 ? maximum : 1;
  // A value above the new maximum would put the thumb past the track's end.
  value_ = std::clamp(value_, 0, maximum_);
  UpdateThumb();
}

// The division relies on SetMax keeping the maximum at 1 or more. With a travel of 170, value 50
// of 100 puts the thumb at 85.
void CSliderBase::UpdateThumb() { thumbPosition_ = value_ * TrackLength() / maximum_; }

void CSliderBase::SetValueFromPosition(int position) {
  const int length = TrackLength();
  if (position < 0) {
    value_ = 0;
    thumbPosition_ = 0;
    return;
  }
  // Also catches a travel of zero or less, so the division by length below can't be by zero.
  if (position >= length) {
    value_ = maximum_;
    thumbPosition_ = length;
    return;
  }
  const int step = Step();
  // Snaps to the nearer of two neighbouring steps. With maximum 100, step 4 and length 200,
  // position 51 gives lower 24 at 48 and upper 28 at 56, so 24 is chosen; position 52 is a tie and
  // goes up to 28.
  const int lower = step * ((position * maximum_ / length) / step);
  // The maximum stays reachable when it is no multiple of the step: with maximum 10 and step 4,
  // the last pair is 8 and 10.
  const int upper = std::min(lower + step, maximum_);
  const int lowerAt = lower * length / maximum_;
  const int upperAt = upper * length / maximum_;
  if (position - lowerAt < upperAt - position) {
    value_ = lower;
    thumbPosition_ = lowerAt;
  } else {
    value_ = upper;
    thumbPosition_ = upperAt;
  }
}

void CSliderBase::Report(int command) { Send(parent_, command, id_, value_, false); }

bool CSliderBase::OnKey(int action, int down) {
  if (down == 0 || (action != kActionLeft && action != kActionRight)) return false;
  if (action == kActionLeft) {
    // Keys step from the current value without snapping to multiples: 50 becomes 46, then 42. At
    // either end the value stays put but is still reported.
    value_ = std::max(value_ - Step(), 0);
  } else {
    value_ = std::min(value_ + Step(), maximum_);
  }
  UpdateThumb();
  Report(kCmdSliderChanged);
  return true;
}

bool CSliderBase::OnPointer(int x, int y, int type) {
  (void)y;
  // Subtracting half the thumb puts its centre under the stylus: x 110 on a slider at 10 with a
  // thumb of 30 gives 85.
  const int position = x - (thumbSize_ >> 1) - x_;
  const bool captured = HoldsCapture();
  if (type == kPointerDown) {
    if (root_ != nullptr) root_->CaptureWidget(this);
    dragging_ = true;
    SetValueFromPosition(position);
    Report(kCmdSliderDragging);
  } else if (type == kPointerMove && captured) {
    SetValueFromPosition(position);
    Report(kCmdSliderDragging);
  } else if (type == kPointerUp && captured) {
    root_->ReleaseCapture();
    dragging_ = false;
    // The release sets the value once more, wherever the stylus is, since y is ignored and x is
    // clamped to the track.
    SetValueFromPosition(position);
    Report(kCmdSliderChanged);
  }
  return true;
}

void CSliderBase::Draw() {
  CSurface* back = BackBuffer(root_);
  if (back == nullptr) return;
  const bool focused = parent_ != nullptr && parent_->GetFocus() == this;
  CSurface* track = trackImages_ != nullptr ? trackImages_[focused ? 1 : 0] : nullptr;
  if (track != nullptr) {
    // Centres the track on the thumb's height; the same inset is used sideways.
    const int d = (thumbSize_ - trackHeight_) >> 1;
    track->Draw(back, x_ + d, y_ + d, track->Width(), track->Height(), kFlipNone, kAlphaOffsetNone);
  }
  CSurface* thumb = thumbImages_ != nullptr ? thumbImages_[dragging_ ? 2 : (focused ? 1 : 0)] : nullptr;
  if (thumb != nullptr) {
    thumb->Draw(back, x_ + thumbPosition_, y_, thumb->Width(), thumb->Height(), kFlipNone, kAlphaOffsetNone);
  }
}

// ---------------------------------------------------------------- label

CLabel::CLabel(CWidget* parent) : CWidget(parent, nullptr) {}

void CLabel::SetText(const char* text) {
  text_ = CString(text);
  Measure();
}

const char* CLabel::GetText() { return text_.Text(); }

void CLabel::SetFont(CFont* font, int red, int green, int blue, int style) {
  font_ = font;
  red_ = static_cast<std::uint8_t>(red);
  green_ = static_cast<std::uint8_t>(green);
  blue_ = static_cast<std::uint8_t>(blue);
  style_ = style;
  Measure();
}

void CLabel::Measure() {
  // With no font or no text the last measured size stays, which is 1 by 1 at first. SetText and
  // SetFont both measure, so they may come in either order.
  if (font_ == nullptr || text_.Length() == 0) return;
  measuredWidth_ = font_->TextWidth(text_.Text());
  measuredHeight_ = font_->LineHeight();
  width_ = measuredWidth_;
  height_ = measuredHeight_;
}

void CLabel::Draw() {
  CSurface* back = BackBuffer(root_);
  if (back == nullptr || font_ == nullptr || text_.Length() == 0) return;
  font_->DrawString(back, x_, y_, text_.Text(), red_, green_, blue_, style_, alpha_);
}
