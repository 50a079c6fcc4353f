/*
 * Shows one credits page whose wrapped text scrolls through a window and fades at its edges. The
 * page number has to be set before Init, which uses it to pick the logo and the text. SetBody then
 * works out the scroll range, Tick moves the offset and Draw derives each line's position and
 * opacity from it. Offsets and speed are in 8.8 fixed point, while positions on screen are whole
 * pixels. The button does not leave at once: it stores a pending command and starts the fade.
 */
#include "frontend/credits_screen.h"

#include <cstdio>
#include <new>

#include "engine/graphics/font.h"
#include "engine/graphics/surface.h"
#include "engine/ui/controls.h"
#include "frontend/game_menu_page.h"
#include "game/app/game_app.h"
#include "game/app/language_manager.h"
#include "game/app/word_wrap.h"

namespace {

constexpr char kBackground[] = "ui\\_pak_high_scores_bg";
constexpr char kScreenName[] = "credits";
constexpr int kStringOk = 16;
constexpr int kLayoutInset = 205;
constexpr int kLayoutLogoY = 212;
constexpr int kLayoutWindowTop = 215;
constexpr int kLayoutWrapWidth = 216;
constexpr int kLayoutWindowHeight = 217;
constexpr int kFixedScrollSpeed = 10;
constexpr int kFixedOne = 256;  // 8.8
constexpr int kWhite = 255;
constexpr int kOpaque = 255;

struct CreditsPage {
  const char* logo;
  int text;
};

constexpr CreditsPage kPages[CCreditsScreen::kPageCount] = {
    {"ui\\_pak_logo_peltrom", 37},
    {"ui\\_pak_logo_quindolve", 38},
    {"ui\\_pak_logo_harvaki", 39},
};

}  // namespace

CCreditsScreen::CCreditsScreen(CGameApp& application) : CWidget(&application, &application), app_(application) {}

CCreditsScreen::~CCreditsScreen() {
  DeleteSurface(background_);
  DeleteSurface(logo_);
  // The base destructor would only orphan the button. After an Init that failed early it is still
  // null, which DetachAndDelete accepts.
  DetachAndDelete(back_);
  back_ = nullptr;
}

// On failure, whatever was already loaded stays in the members for the destructor to delete.
bool CCreditsScreen::Init() {
  background_ = LoadScreenPicture(app_, kBackground, kScreenName);
  if (background_ == nullptr) return false;
  font_ = app_.GetDisplayKind() == kDisplayKindSquare ? app_.BigFont() : app_.SmallFont();
  // Checked before the number is used as an index into kPages.
  if (page_ < 0 || page_ >= kPageCount) {
    std::fprintf(stderr, "quorl: %s: there is no page %d\n", kScreenName, page_);
    return false;
  }
  logo_ = LoadScreenPicture(app_, kPages[page_].logo, kScreenName);
  if (logo_ == nullptr) return false;
  const int backWidth = app_.backBuffer_ != nullptr ? app_.backBuffer_->Width() : 0;
  // A back buffer 240 wide and a logo 100 wide give 120 - 50 = 70.
  logoX_ = (backWidth >> 1) - (logo_->Width() >> 1);
  logoY_ = app_.Layout().Int(kLayoutLogoY) - (logo_->Height() >> 1);
  CSurface** images = ButtonImages(app_, kSetLongButton);
  CLanguageManager* language = app_.Language();
  if (images == nullptr || language == nullptr) {
    std::fprintf(stderr, "quorl: %s: the button has no images or caption\n", kScreenName);
    return false;
  }
  back_ = CreateButton(this, kBackId, language->GetStringPtr(kStringOk), images, app_.SmallFont(), kWhite, kWhite,
                       kWhite, app_.UiTextStyle(), kSoftKeyLeft);
  if (back_ == nullptr) return false;
  scrollSpeed_ = app_.Layout().Fixed(kFixedScrollSpeed);
  return SetBody(language->GetStringPtr(kPages[page_].text));
}

bool CCreditsScreen::SetBody(const char* text) {
  const LayoutMetrics& layout = app_.Layout();
  if (font_ == nullptr || !WrapText(layout.Int(kLayoutWrapWidth), font_, text, lines_, kMaxLines, &lineCount_)) {
    return false;
  }
  const int lineHeight = font_->LineHeight();
  // The fade ramp below divides by the line height.
  if (lineHeight <= 0) return false;
  textHeight_ = lineCount_ * lineHeight;
  // The text enters at the window's bottom and scrolls until its last line has left
  // through the top.
  scrollStart_ = -layout.Int(kLayoutWindowHeight) * kFixedOne;
  // With 20 lines of 12 pixels the end is 240 * 256 = 61440. The last line then stands 12 pixels
  // above the window's top and is no longer drawn.
  scrollEnd_ = textHeight_ * kFixedOne;
  scrollOffset_ = scrollStart_;
  windowTop_ = layout.Int(kLayoutWindowTop);
  // The lowest y at which a whole line still fits: a top of 50, a height of 100 and a line of 12
  // give 138.
  windowBottom_ = windowTop_ - lineHeight + layout.Int(kLayoutWindowHeight);
  // 255 / line height in 8.8.
  alphaRamp_ = (kOpaque * kFixedOne * 16) / (lineHeight * kFixedOne / 16);
  return true;
}

// The arguments are ignored and the screen fills the back buffer. On 240 by 320, a button of 100
// by 20 with an inset of 4 lands at 70, 296.
void CCreditsScreen::SetRect(int, int, int, int) {
  CSurface* back = app_.backBuffer_;
  const int width = back != nullptr ? back->Width() : 0;
  const int height = back != nullptr ? back->Height() : 0;
  CWidget::SetRect(0, 0, width, height);
  if (back_ != nullptr) {
    const WidgetSize size = back_->GetSize();
    back_->SetRect((width - size.width) / 2, height - size.height - app_.Layout().Int(kLayoutInset), size.width,
                   size.height);
  }
}

bool CCreditsScreen::OnCommand(CWidget*, int command, int p1, int) {
  // A screen that is coming or going takes no input.
  if (command == kCmdButtonClicked && p1 == kBackId && fade_.Steady()) {
    // A null target sends the command to the parent, which is the application.
    SetPendingCommand(nullptr, kAppCmdBackToCredits, 0, 0);
    fade_.Leave();
  }
  // Every command counts as handled, so none travels further up.
  return true;
}

void CCreditsScreen::Scroll() {
  scrollOffset_ += scrollSpeed_;
  // Past the end, the text starts again from below the window.
  if (scrollOffset_ > scrollEnd_) scrollOffset_ = scrollStart_;
}

void CCreditsScreen::Tick() {
  // The text already moves while the screen fades in, and stands while it leaves.
  const CWhiteFade::Step step = fade_.Tick(*this);
  if (step == CWhiteFade::kFadingIn || step == CWhiteFade::kSteady) Scroll();
}

int CCreditsScreen::LineY(int i) const {
  const int lineHeight = font_ != nullptr ? font_->LineHeight() : 0;
  return ((windowTop_ * kFixedOne - scrollOffset_) >> 8) + i * lineHeight;
}

int CCreditsScreen::LineAlpha(int y) const {
  const int lineHeight = font_ != nullptr ? font_->LineHeight() : 0;
  // The opacity grows from 0 at the edge to full one line height inside. For a line height of 16
  // the ramp is 4080, so 8 pixels in gives (8 * 256 * 4080) >> 16 = 127.
  if (y < windowTop_ + lineHeight) return ((y - windowTop_) * kFixedOne * alphaRamp_) >> 16;
  if (y > windowBottom_ - lineHeight) return ((windowBottom_ - y) * kFixedOne * alphaRamp_) >> 16;
  return kOpaque;
}

// The fade comes last so that it covers the text and the button too.
void CCreditsScreen::Draw() {
  CSurface* back = app_.backBuffer_;
  if (back == nullptr) return;
  DrawCentred(app_, background_);
  if (logo_ != nullptr) logo_->Draw(back, logoX_, logoY_, 0, 0, kFlipNone, kAlphaOffsetNone);
  if (font_ != nullptr) {
    for (int i = 0; i < lineCount_; ++i) {
      const int y = LineY(i);
      // Lines outside the window are skipped whole; LineAlpha would give them a negative opacity.
      if (y < windowTop_ || y > windowBottom_) continue;
      const int alpha = LineAlpha(y);
      font_->DrawString(back, CentredX(app_, font_->TextWidth(lines_[i].Text())), y, lines_[i].Text(), kWhite, kWhite,
                        kWhite, kTextStyle, alpha > kOpaque ? kOpaque : alpha);
    }
  }
  CWidget::Draw();
  fade_.Draw(app_);
}

CWidget* CreateCreditsScreen(CGameApp& application, const ScreenArgs&) {
  // A failed allocation gives null instead of an exception.
  return new (std::nothrow) CCreditsScreen(application);
}

void SetUpCreditsScreen(CWidget& screen, const ScreenArgs& args) {
  // Has to run before Init, which reads the page number; a screen of another type is left
  // unchanged.
  if (auto* credits = dynamic_cast<CCreditsScreen*>(&screen)) credits->SetPage(args.page);
}
