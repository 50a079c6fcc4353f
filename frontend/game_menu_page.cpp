/*
 * Turns a checked menu table into a page of widgets and draws the three kinds of widget made here.
 * Create allocates the page and Prepare takes it through table, frame layout, Init and SetRect,
 * while CreateWidget, LayoutValue and GetText supply widgets, measures and strings. All of these
 * reach the application through the widget's root, so a page outside the game's tree gets zeros,
 * empty strings and no widgets. The widgets measure themselves from shared image sets and draw
 * straight onto the back buffer, doing nothing when there is none.
 */
#include "frontend/game_menu_page.h"

#include <algorithm>
#include <new>

#include "engine/graphics/font.h"
#include "engine/graphics/frame_strip.h"
#include "engine/graphics/surface.h"
#include "frontend/onscreen_keyboard.h"
#include "game/app/game_app.h"
#include "game/app/language_manager.h"
#include "game/app/layout_metrics.h"
#include "game/app/word_wrap.h"

namespace {

constexpr int kWhite = 255;
constexpr int kOpaque = 255;
// Number of the layout value taken off the bar's width to get the thumb's track.
constexpr int kLayoutSliderInset = 203;
// A set with fewer frames is refused as a whole, so no button is made with a partial set.
constexpr int kButtonFrames = 3;
constexpr int kSmallLineShrink = 2;  // the small display packs lines closer
constexpr int kHighlightRed = 82;
constexpr int kHighlightGreen = 143;
constexpr int kHighlightBlue = 241;
// Shorter captions are not drawn, so a single blank counts as no caption.
constexpr int kMinSliderCaption = 2;

CSurface* BackBuffer(const CWidget& widget) {
  CApplication* root = widget.GetRoot();
  return root != nullptr ? root->backBuffer_ : nullptr;
}

// Hands out the set's own frame array, not a copy; null when the application, the set or enough
// frames are missing.
CSurface** ButtonImages(CGameApp* app, int set) {
  SharedImageSet* images = app != nullptr ? app->SharedImages(set) : nullptr;
  if (images == nullptr || images->frames == nullptr || images->frameCount < kButtonFrames) return nullptr;
  return images->frames;
}

// Any kind other than long and medium falls to the short set.
int ButtonSet(int kind) {
  switch (kind) {
    case kMenuLongButton: return kSetLongButton;
    case kMenuMediumButton: return kSetMediumButton;
    default: return kSetShortButton;
  }
}

// The left flag wins when both are set; zero means neither is.
int SoftKeySide(int flags) {
  if ((flags & kMenuFlagLeftSoftKey) != 0) return CWidget::kSoftKeyLeft;
  if ((flags & kMenuFlagRightSoftKey) != 0) return CWidget::kSoftKeyRight;
  return 0;
}

}  // namespace

// The cast gives null both for a missing root and for a root of another type, so callers test one
// thing.
CGameApp* GameAppOf(const CWidget& widget) { return dynamic_cast<CGameApp*>(widget.GetRoot()); }

CSurface* SharedFrame(CGameApp* app, int set, int frame) {
  SharedImageSet* images = app != nullptr ? app->SharedImages(set) : nullptr;
  // The negative test comes before the cast to unsigned, so the upper bound is compared only for
  // real indices.
  if (images == nullptr || images->frames == nullptr || frame < 0 ||
      static_cast<std::uint32_t>(frame) >= images->frameCount) {
    return nullptr;
  }
  return images->frames[frame];
}

// ---------------------------------------------------------------- the page

CGameMenuPage::CGameMenuPage(CWidget* owner) : CMenuPage(owner) {}

// The engine's page deletes the widgets.
CGameMenuPage::~CGameMenuPage() = default;

int CGameMenuPage::LayoutValue(int index) {
  CGameApp* app = GameAppOf(*this);
  return app != nullptr ? app->Layout().Int(index) : 0;
}

// out is assigned on every path, so no earlier text survives in it; a missing number, application
// or language gives an empty string.
void CGameMenuPage::GetText(CString& out, int number) {
  CGameApp* app = GameAppOf(*this);
  if (number == kMenuNoText || app == nullptr || app->Language() == nullptr) {
    out = CString();
    return;
  }
  out = app->Language()->GetString(number);
}

// Null stands for a missing application, an unknown kind or a failed creation alike. Captions come
// from the language table by the record's number and all text is white.
CWidget* CGameMenuPage::CreateWidget(const MenuTableRecord& record) {
  CGameApp* app = GameAppOf(*this);
  if (app == nullptr) return nullptr;
  CString caption;
  GetText(caption, record.caption);
  CFont* font = app->SmallFont();
  const int style = app->UiTextStyle();
  switch (record.kind) {
    case kMenuLongButton:
    case kMenuMediumButton:
    case kMenuShortButton:
      return CreateButton(this, record.id, caption.Text(), ButtonImages(app, ButtonSet(record.kind)), font, kWhite,
                          kWhite, kWhite, style, SoftKeySide(record.flags));
    case kMenuKeyboard:
      // The keyboard starts from a blank instead of the record's caption.
      return CreateOnScreenKeyboard(app, record.id, this, font, " ", kWhite, kWhite, kWhite, style);
    case kMenuTextBox:
      return CreateTextBox(this, record.id, caption.Text(), font, kWhite, kWhite, kWhite, style,
                           (record.flags & kMenuFlagHighlighted) != 0);
    case kMenuSlider:
      // The slider takes the whole set rather than one frame, because it switches between four
      // frames as it draws.
      return CreateSlider(this, record.id, app->SharedImages(kSetTuner));
    case kMenuImageLabel:
      return CreateImageLabel(this, record.id, caption.Text(), font, kWhite, kWhite, kWhite, style);
    default:
      return nullptr;
  }
}

// The table is checked before anything is allocated. Prepare accepts the null of a failed
// allocation and deletes the page on every other failure, so returning null here leaks nothing.
CGameMenuPage* CGameMenuPage::Create(CWidget* owner, const MenuTable& table) {
  if (owner == nullptr || !IsValidMenuTable(table)) return nullptr;
  auto* page = new (std::nothrow) CGameMenuPage(owner);
  return Prepare(page, table) ? page : nullptr;
}

bool CGameMenuPage::Prepare(CGameMenuPage* page, const MenuTable& table) {
  if (page == nullptr) return false;
  // Checked again because a subclass's page can come here without passing through Create.
  if (!IsValidMenuTable(table)) {
    DetachAndDelete(page);
    return false;
  }
  page->SetMenuTable(table.rows, table.length, kMenuNoText);
  // These are numbers of layout values, not pixels.
  page->SetFrameLayout(-1, kLayoutFrameCentreX, kLayoutFrameCentreY, kLayoutFrameWidth, kLayoutFrameHeight);
  if (!page->Init()) {
    DetachAndDelete(page);
    return false;
  }
  page->SetRect(0, 0, 0, 0);
  return true;
}

// ---------------------------------------------------------------- image label

WidgetSize CImageLabel::GetSize() {
  // The plate decides the size when it is there; otherwise the label's own size serves, and Draw
  // centres the text in whichever applies.
  if (CSurface* plate = SharedFrame(GameAppOf(*this), kSetTuner, 0)) return {plate->Width(), plate->Height()};
  return CLabel::GetSize();
}

void CImageLabel::Draw() {
  CSurface* back = BackBuffer(*this);
  if (back == nullptr) return;
  if (CSurface* plate = SharedFrame(GameAppOf(*this), kSetTuner, 0)) {
    plate->Draw(back, x_, y_, plate->Width(), plate->Height(), kFlipNone, kAlphaOffsetNone);
  }
  if (font_ == nullptr || text_.Length() == 0) return;
  const WidgetSize size = GetSize();
  // Centres the text by halves: on a plate 100 wide, a text 40 wide starts at x_ + 50 - 20, which
  // is x_ + 30.
  const int x = x_ + size.width / 2 - font_->TextWidth(text_.Text()) / 2;
  const int y = y_ + size.height / 2 - font_->LineHeight() / 2;
  font_->DrawString(back, x, y, text_.Text(), red_, green_, blue_, style_, alpha_);
}

CImageLabel* CreateImageLabel(CWidget* owner, int id, const char* text, CFont* font, int r, int g, int b, int style) {
  auto* label = new (std::nothrow) CImageLabel(owner);
  if (label == nullptr) return nullptr;
  label->SetId(id);
  label->SetFont(font, r, g, b, style);
  label->SetText(text);
  if (!label->Init()) {
    DetachAndDelete(label);
    return nullptr;
  }
  return label;
}

// ---------------------------------------------------------------- text box

bool CTextBox::SmallDisplay() const {
  CGameApp* app = GameAppOf(*this);
  return app != nullptr && app->GetDisplayKind() == kDisplayKindSmall;
}

// The step from one line to the next; zero without a font. With a line height of 12 it is 10 on
// the small display and 12 elsewhere.
int CTextBox::LineStep() const {
  const int height = font_ != nullptr ? font_->LineHeight() : 0;
  return SmallDisplay() ? height - kSmallLineShrink : height;
}

// A plain box is as large as its panel. A highlighted one spans the back buffer less the margin,
// and its height follows the lines. On the small display that height is a nominal 1, and Draw uses
// textHeight_ instead.
WidgetSize CTextBox::GetSize() {
  CSurface* panel = SharedFrame(GameAppOf(*this), kSetEditPanel, 0);
  if (panel == nullptr) return {1, 1};
  if (!highlighted_) return {panel->Width(), panel->Height()};
  CSurface* back = BackBuffer(*this);
  const int width = (back != nullptr ? back->Width() : 0) - kHighlightMargin;
  if (lineCount_ == 0 || font_ == nullptr) return {width, kHighlightMargin};
  if (SmallDisplay()) return {width, 1};
  return {width, font_->LineHeight() * lineCount_};
}

// Needs the font and the highlight set beforehand. A null text or missing font leaves the earlier
// lines as they were.
void CTextBox::SetText(const char* text) {
  if (text == nullptr || font_ == nullptr) return;
  // Only the width is taken, because the height may still depend on the lines of the previous
  // text.
  const int width = GetSize().width;
  const int lineHeight = font_->LineHeight();
  WrapText(width - 2 * lineHeight, font_, text, lines_, kMaxLines, &lineCount_);
  textHeight_ = lineCount_ * LineStep() + 4;
  // Each line is centred on the full width, not the wrap width, and its offset is kept relative to
  // the box so that moving the box needs no new wrap.
  for (int i = 0; i < lineCount_; ++i) lineX_[i] = (width - font_->TextWidth(lines_[i].Text())) / 2;
}

void CTextBox::Draw() {
  CSurface* back = BackBuffer(*this);
  CSurface* panel = SharedFrame(GameAppOf(*this), kSetEditPanel, 0);
  if (back == nullptr || panel == nullptr) return;
  const bool small = SmallDisplay();
  const WidgetSize size = GetSize();
  // On the small display too the box lies at its row, not at the top edge, where it
  // would cover the menu's title picture (and leave a plain box's panel empty).
  if (highlighted_) {
    back->FillRect(x_, y_, size.width, small ? textHeight_ : size.height, kHighlightRed,
                   kHighlightGreen, kHighlightBlue);
  } else {
    panel->Draw(back, x_, y_, panel->Width(), panel->Height(), kFlipNone, kAlphaOffsetNone);
  }
  if (font_ == nullptr) return;
  int y = small && highlighted_ ? y_ : y_ + (size.height - textHeight_) / 2;
  for (int i = 0; i < lineCount_; ++i) {
    font_->DrawString(back, x_ + lineX_[i], y, lines_[i].Text(), red_, green_, blue_, style_, alpha_);
    y += LineStep();
  }
}

CTextBox* CreateTextBox(CWidget* owner, int id, const char* text, CFont* font, int r, int g, int b, int style,
                        bool highlighted) {
  auto* box = new (std::nothrow) CTextBox(owner);
  if (box == nullptr) return nullptr;
  box->SetId(id);
  // The font must be set before the text, which SetText ignores without one.
  box->SetFont(font, r, g, b, style);
  // The highlight first: it decides the width the text is wrapped to.
  box->SetHighlighted(highlighted);
  box->SetText(text);
  if (!box->Init()) {
    DetachAndDelete(box);
    return nullptr;
  }
  return box;
}

// ---------------------------------------------------------------- slider

CSlider::CSlider(CWidget* parent, const SharedImageSet* bar) : CSliderBase(parent), bar_(bar) {
  width_ = 1;
  height_ = 1;
}

CSurface* CSlider::Frame(int i) const {
  if (bar_ == nullptr || bar_->frames == nullptr || i < 0 || static_cast<std::uint32_t>(i) >= bar_->frameCount) {
    return nullptr;
  }
  return bar_->frames[i];
}

// Takes every measure from frame 0; without it the earlier values stay.
void CSlider::Measure() {
  CSurface* frame = Frame(0);
  if (frame == nullptr) return;
  CGameApp* app = GameAppOf(*this);
  thumbSize_ = frame->Height();
  inset_ = app != nullptr ? app->Layout().Int(kLayoutSliderInset) : 0;
  // A bar 200 wide with an inset of 20 leaves a track of 180.
  trackLength_ = frame->Width() - inset_;
  width_ = frame->Width();
  height_ = frame->Height();
  // Last, so that the thumb is placed with the new thumb size and track length.
  UpdateThumb();
}

WidgetSize CSlider::GetSize() {
  CSurface* frame = Frame(0);
  if (frame == nullptr) return {1, 1};
  return {frame->Width(), frame->Height()};
}

void CSlider::Draw() {
  CSurface* back = BackBuffer(*this);
  if (back == nullptr) return;
  const bool focused = parent_ != nullptr && parent_->GetFocus() == this;
  // Focus moves both parts to the second pair of frames, so the two halves match.
  CSurface* filled = Frame(focused ? 3 : 1);
  CSurface* empty = Frame(focused ? 2 : 0);
  if (filled != nullptr && empty != nullptr) {
    // Keeps a fill outside the bar from giving a negative or oversized rectangle.
    const int fill = std::clamp(FillLength(), 0, empty->Width());
    if (fill > 0) filled->BlitRect(back, x_, y_, std::min(fill, filled->Width()), filled->Height(), 0, 0, kAlphaOffsetNone);
    if (fill < empty->Width()) {
      // The source starts at the same offset as the target, so the two pictures join without a
      // seam: with a width of 200 and a fill of 110, the filled frame covers 0 to 109 and the
      // empty one its own columns 110 to 199.
      empty->BlitRect(back, x_ + fill, y_, empty->Width() - fill, empty->Height(), fill, 0, kAlphaOffsetNone);
    }
  }
  CGameApp* app = GameAppOf(*this);
  CFont* font = app != nullptr ? app->SmallFont() : nullptr;
  if (font == nullptr || caption_.Length() < kMinSliderCaption) return;
  const WidgetSize size = GetSize();
  const int x = x_ + (size.width - font->TextWidth(caption_.Text())) / 2;
  const int y = y_ + (size.height - font->LineHeight()) / 2;
  font->DrawString(back, x, y, caption_.Text(), kWhite, kWhite, kWhite, app->UiTextStyle(), kOpaque);
}

CSlider* CreateSlider(CWidget* owner, int id, const SharedImageSet* bar) {
  auto* slider = new (std::nothrow) CSlider(owner, bar);
  if (slider == nullptr) return nullptr;
  slider->SetId(id);
  // Measured before Init, so that the slider has its real size and track by then.
  slider->Measure();
  if (!slider->Init()) {
    DetachAndDelete(slider);
    return nullptr;
  }
  return slider;
}
