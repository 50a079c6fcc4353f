/*
 * Shows a closing page with a title, wrapped text and a prompt, and leads on to the high scores.
 * Init loads the picture, wraps the text and starts a fade from white; Tick then moves through
 * fading in, steady and fading out. Key and pointer releases both go to Dismiss, which stores the
 * next command and starts the fade-out. Tick sends that command when the screen is fully white.
 */
#include "frontend/well_done_screen.h"

#include <new>

#include "engine/graphics/font.h"
#include "engine/graphics/frame_strip.h"
#include "engine/graphics/surface.h"
#include "frontend/info_screen.h"
#include "game/app/fade_helpers.h"
#include "game/app/game_app.h"
#include "game/app/language_manager.h"
#include "game/app/word_wrap.h"

namespace {

constexpr char kBackground[] = "worlds\\_pak_worlds_bg";
constexpr char kScreenName[] = "well-done screen";
constexpr char kTitle[] = "Well done!";
constexpr int kStringText = 102;
constexpr int kStringTapToContinue = 10;
constexpr int kStringSelectToContinue = 11;
constexpr int kLayoutInset = 205;
constexpr int kLayoutTitleY = 206;
constexpr int kLayoutWrapWidth = 238;
constexpr int kLayoutTextY = 239;
constexpr int kFadeStep = 24;
constexpr int kPromptStyle = 5;
constexpr int kWhite = 255;
constexpr int kOpaque = 255;

}  // namespace

CWellDoneScreen::CWellDoneScreen(CGameApp& application) : CWidget(&application, &application), app_(application) {}

CWellDoneScreen::~CWellDoneScreen() { DeleteSurface(background_); }

bool CWellDoneScreen::Init() {
  background_ = LoadScreenPicture(app_, kBackground, kScreenName);
  if (background_ == nullptr) return false;
  fadeState_ = kFadingIn;
  fadeAlpha_ = kFadeLevelMax;
  CLanguageManager* language = app_.Language();
  // The text is wrapped once here and kept in lines_, which Draw only reads. A text that cannot be
  // wrapped makes Init fail, and the destructor then frees the background.
  if (language == nullptr || !WrapText(app_.Layout().Int(kLayoutWrapWidth), app_.SmallFont(),
                                       language->GetStringPtr(kStringText), lines_, kMaxLines, &lineCount_)) {
    return false;
  }
  // Started last, so a screen that fails to initialise does not change the music.
  app_.PlayMusic(kMusic);
  return true;
}

// The arguments are ignored: the screen covers the whole back buffer, or gets an empty size when
// there is none.
void CWellDoneScreen::SetRect(int, int, int, int) {
  CSurface* back = app_.backBuffer_;
  CWidget::SetRect(0, 0, back != nullptr ? back->Width() : 0, back != nullptr ? back->Height() : 0);
}

// fadeAlpha_ is the amount of white: it falls by 24 a tick to 0 on the way in and rises to
// kFadeLevelMax on the way out.
void CWellDoneScreen::Tick() {
  switch (fadeState_) {
    case kFadingIn:
      fadeAlpha_ -= kFadeStep;
      if (fadeAlpha_ <= 0) {
        fadeAlpha_ = 0;
        fadeState_ = kSteady;
      }
      break;
    case kFadingOut:
      fadeAlpha_ += kFadeStep;
      if (fadeAlpha_ > kFadeLevelMax - 1) {
        fadeAlpha_ = kFadeLevelMax;
        // The application deletes this screen here.
        SendPendingCommand();
      }
      break;
    default:
      // Only steady ticks count, so the wait begins after the fade-in; the counter stops at
      // kWaitTicks.
      if (shownTicks_ < kWaitTicks) ++shownTicks_;
      break;
  }
}

void CWellDoneScreen::Dismiss() {
  // Ignores input during either fade, so a second release can neither replace the pending command
  // nor restart the fade-out.
  if (fadeState_ != kSteady || shownTicks_ < kWaitTicks) return;
  SetPendingCommand(nullptr, kAppCmdHighScores, 1, 0);
  fadeState_ = kFadingOut;
  fadeAlpha_ = 0;
}

bool CWellDoneScreen::OnKey(int action, int down) {
  if (action == kActionSelect && down == 0) Dismiss();
  return true;
}

bool CWellDoneScreen::OnPointer(int, int, int type) {
  if (type == kPointerUp) Dismiss();
  return true;
}

void CWellDoneScreen::DrawPrompt() {
  CSurface* back = app_.backBuffer_;
  CFont* big = app_.BigFont();
  CLanguageManager* language = app_.Language();
  if (back == nullptr || big == nullptr || language == nullptr) return;
  const char* prompt = language->GetStringPtr(HasTouchScreen() ? kStringTapToContinue : kStringSelectToContinue);
  // Measured up from the bottom edge: with a height of 320, a line height of 20 and an inset of
  // 10, the prompt is drawn at 290.
  const int y = back->Height() - big->LineHeight() - app_.Layout().Int(kLayoutInset);
  big->DrawString(back, CentredX(app_, big->TextWidth(prompt)), y, prompt, kWhite, kWhite, kWhite, kPromptStyle,
                  kOpaque);
}

void CWellDoneScreen::Draw() {
  CSurface* back = app_.backBuffer_;
  if (back == nullptr) return;
  DrawCentred(app_, background_);
  const int style = app_.UiTextStyle();
  if (CFont* big = app_.BigFont()) {
    big->DrawString(back, CentredX(app_, big->TextWidth(kTitle)), app_.Layout().Int(kLayoutTitleY), kTitle, kWhite,
                    kWhite, kWhite, style, kOpaque);
  }
  if (CFont* small = app_.SmallFont()) {
    const int top = app_.Layout().Int(kLayoutTextY);
    for (int i = 0; i < lineCount_; ++i) {
      small->DrawString(back, CentredX(app_, small->TextWidth(lines_[i].Text())), top + i * small->LineHeight(),
                        lines_[i].Text(), kWhite, kWhite, kWhite, style, kOpaque);
    }
  }
  DrawPrompt();
  // Whitening comes last so that it covers the picture, the texts and the prompt alike; at level 0
  // it is skipped.
  if (fadeAlpha_ > 0 && fadeAlpha_ <= kFadeLevelMax) WhitenScreen(&app_, fadeAlpha_);
}

CWidget* CreateWellDoneScreen(CGameApp& application, const ScreenArgs&) {
  return new (std::nothrow) CWellDoneScreen(application);
}
