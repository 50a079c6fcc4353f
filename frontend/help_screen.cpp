/*
 * Shows one help topic at a time and pages between topics by button. Init makes the buttons and
 * then calls SetTopic, which wraps the body, renames the buttons, rebuilds the counter and reloads
 * the pictures; Draw only shows what SetTopic stored. A button click goes through OnCommand to
 * SetTopic with the neighbouring number, and a refusal there is what ends the screen. Leaving sets
 * a pending command and starts the fade, which Tick then advances.
 */
#include "frontend/help_screen.h"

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
constexpr char kScreenName[] = "help screen";
constexpr int kStringBack = 12;
constexpr int kStringMenu = 80;
constexpr int kStringNext = 81;
constexpr int kStringCaption = 82;
// The bodies have consecutive numbers, one for each topic: 83 for topic 0 up to 89 for topic 6.
constexpr int kStringFirstBody = 83;
constexpr int kLayoutInset = 205;
constexpr int kLayoutCaptionY = 206;
constexpr int kLayoutHeadingY = 220;
constexpr int kLayoutWrapWidth = 221;
constexpr int kLayoutBodyX = 222;
constexpr int kLayoutBodyY = 223;
constexpr int kLayoutCounterX = 224;
constexpr int kLayoutCounterY = 225;
constexpr int kWhite = 255;
constexpr int kOpaque = 255;

// The heading is fixed text, while the body comes from the language table. An unused picture place
// has a null name, and its y is not looked up.
struct HelpTopic {
  const char* heading;
  const char* pictures[2];  // below the graphics folder; null for none
  int pictureY[2];          // layout numbers
};

// The row order must match the body strings and kSmallTopicShrink, which are indexed by the same
// topic number. A row too few would still compile and leave a null heading.
constexpr HelpTopic kTopics[CHelpScreen::kTopicCount] = {
    {"Getting started", {"help\\_pak_help_1-1", "help\\_pak_help_1-2"}, {226, 227}},
    {"Artifacts", {"help\\_pak_help_2-1", nullptr}, {228, 0}},
    {"More artifacts", {"help\\_pak_help_3-1", nullptr}, {229, 0}},
    {"More artifacts", {"help\\_pak_help_4-1", "help\\_pak_help_4-2"}, {230, 231}},
    {"Game items", {"help\\_pak_help_5-1", nullptr}, {232, 0}},
    {"Timer", {"help\\_pak_help_6-1", nullptr}, {233, 0}},
    {"Quorl fragments", {"help\\_pak_help_7-1", nullptr}, {234, 0}},
};

// The small display packs the two longest bodies closer.
constexpr int kSmallTopicShrink[CHelpScreen::kTopicCount] = {0, 1, 2, 0, 0, 0, 0};

}  // namespace

CHelpScreen::CHelpScreen(CGameApp& application) : CWidget(&application, &application), app_(application) {}

// After an Init that stopped early, some of these members are still null.
CHelpScreen::~CHelpScreen() {
  DetachAndDelete(previous_);
  DetachAndDelete(menu_);
  DetachAndDelete(next_);
  previous_ = menu_ = next_ = nullptr;
  DeleteSurface(background_);
  DeletePictures();
}

// False when the button images, the language, a button or the first topic's text is missing. The
// font is fetched first because the buttons and the wrapping both use it.
bool CHelpScreen::Init() {
  font_ = app_.SmallFont();
  // Without its background the screen still helps, on black.
  background_ = LoadScreenPicture(app_, kBackground, kScreenName);
  CSurface** images = ButtonImages(app_, kSetShortButton);
  CLanguageManager* language = app_.Language();
  if (images == nullptr || language == nullptr) {
    std::fprintf(stderr, "quorl: %s: the buttons have no images or captions\n", kScreenName);
    return false;
  }
  const int style = app_.UiTextStyle();
  previous_ = CreateButton(this, kPreviousId, language->GetStringPtr(kStringBack), images, font_, kWhite, kWhite,
                           kWhite, style, kSoftKeyLeft);
  menu_ = CreateButton(this, kMenuId, language->GetStringPtr(kStringMenu), images, font_, kWhite, kWhite, kWhite,
                       style, 0);
  if (menu_ != nullptr) menu_->Hide();
  next_ = CreateButton(this, kNextId, language->GetStringPtr(kStringNext), images, font_, kWhite, kWhite, kWhite,
                       style, kSoftKeyRight);
  if (previous_ == nullptr || menu_ == nullptr || next_ == nullptr) {
    std::fprintf(stderr, "quorl: %s: a button could not be made\n", kScreenName);
    return false;
  }
  caption_ = language->GetString(kStringCaption);
  // The buttons must exist by now, as SetTopic gives them their captions and decides whether the
  // menu button shows.
  return SetTopic(0);
}

// Replaces lines_ and lineCount_ only; the caller keeps topic_ in step with them.
bool CHelpScreen::WrapBody(const char* text) {
  return WrapText(app_.Layout().Int(kLayoutWrapWidth), font_, text, lines_, kMaxLines, &lineCount_);
}

bool CHelpScreen::SetTopic(int topic) {
  if (topic < 0 || topic >= kTopicCount) return false;
  CLanguageManager* language = app_.Language();
  // Wrapping comes before topic_ is changed, so a refused topic leaves the number, captions,
  // counter and pictures of the current one.
  if (language == nullptr || !WrapBody(language->GetStringPtr(kStringFirstBody + topic))) return false;
  topic_ = topic;
  const bool first = topic == 0;
  const bool last = topic == kTopicCount - 1;
  // On topic 0 the button reads as the menu one because a click asks for topic -1, which is
  // refused and makes OnCommand leave. The next button does the same on topic 6 by asking for 7.
  if (previous_ != nullptr) previous_->SetCaption(language->GetString(first ? kStringMenu : kStringBack));
  if (next_ != nullptr) next_->SetCaption(language->GetString(last ? kStringMenu : kStringNext));
  // Only the first heading is filled again; the emptied second one is skipped by DrawHeadings.
  for (CString& heading : headings_) heading = CString();
  headings_[0] = CString(kTopics[topic].heading);
  headingY_[0] = app_.Layout().Int(kLayoutHeadingY);
  // At either end the previous or next button already leads to the menu.
  if (menu_ != nullptr) {
    if (first || last) {
      menu_->Hide();
    } else {
      menu_->Show();
    }
  }
  // Shown counting from 1: topic 2 gives "3/" here and "3/7" once the total is joined on.
  counter_.Format("%d/", topic + 1);
  CString total;
  total.Format("%d", kTopicCount);
  // The left part is passed as a copy because counter_ is also the target.
  CString::Concat(counter_, CString(counter_), total);
  LoadTopicPictures();
  return true;
}

// LoadTopicPictures counts on both pointers being null afterwards, since a topic with one picture
// never assigns the second.
void CHelpScreen::DeletePictures() {
  DeleteSurface(firstPicture_);
  DeleteSurface(secondPicture_);
}

// Reads topic_, so it must run after SetTopic has changed it. The old pictures go first, so none
// stays from the topic before.
void CHelpScreen::LoadTopicPictures() {
  DeletePictures();
  const HelpTopic& topic = kTopics[topic_];
  CSurface** pictures[2] = {&firstPicture_, &secondPicture_};
  std::int32_t* ys[2] = {&firstPictureY_, &secondPictureY_};
  for (int i = 0; i < 2; ++i) {
    *ys[i] = topic.pictures[i] != nullptr ? app_.Layout().Int(topic.pictureY[i]) : 0;
    // A picture that does not load leaves its place empty.
    if (topic.pictures[i] != nullptr) *pictures[i] = LoadScreenPicture(app_, topic.pictures[i], kScreenName);
  }
}

// The arguments are ignored: the screen covers the back buffer, and the buttons line up along its
// lower edge. On 240 by 320 with an inset of 4 and buttons of 60 by 20, all sit at y 296, with
// previous at x 4, menu at 90 and next at 176.
void CHelpScreen::SetRect(int, int, int, int) {
  CSurface* back = app_.backBuffer_;
  const int width = back != nullptr ? back->Width() : 0;
  const int height = back != nullptr ? back->Height() : 0;
  CWidget::SetRect(0, 0, width, height);
  const int inset = app_.Layout().Int(kLayoutInset);
  if (previous_ != nullptr) {
    const WidgetSize size = previous_->GetSize();
    previous_->SetRect(inset, height - size.height - inset, size.width, size.height);
  }
  if (next_ != nullptr) {
    const WidgetSize size = next_->GetSize();
    next_->SetRect(width - size.width - inset, height - size.height - inset, size.width, size.height);
  }
  if (menu_ != nullptr) {
    const WidgetSize size = menu_->GetSize();
    menu_->SetRect((width - size.width) / 2, height - size.height - inset, size.width, size.height);
  }
}

// The destination is set before the fade starts, so it is already waiting when the fade is ready
// to send it.
void CHelpScreen::Leave() {
  SetPendingCommand(nullptr, kAppCmdMainMenu, 0, 0);
  fade_.Leave();
}

// Every command is reported as handled, even an ignored one.
bool CHelpScreen::OnCommand(CWidget*, int command, int p1, int) {
  // A screen that is coming or going takes no input.
  if (command != kCmdButtonClicked || !fade_.Steady()) return true;
  switch (p1) {
    case kMenuId:
      Leave();
      break;
    case kNextId:
      // False also covers a body that cannot be wrapped, so a missing text leads to the main menu
      // as well.
      if (!SetTopic(topic_ + 1)) Leave();
      break;
    case kPreviousId:
      if (!SetTopic(topic_ - 1)) Leave();
      break;
    default:
      break;
  }
  return true;
}

void CHelpScreen::Tick() { fade_.Tick(*this); }

int CHelpScreen::LineY(int i) const {
  const int lineHeight = font_ != nullptr ? font_->LineHeight() : 0;
  const int shrink = app_.GetDisplayKind() == kDisplayKindSmall ? kSmallTopicShrink[topic_] : 0;
  return app_.Layout().Int(kLayoutBodyY) + i * (lineHeight - shrink);
}

void CHelpScreen::DrawHeadings() {
  CSurface* back = app_.backBuffer_;
  if (back == nullptr || font_ == nullptr) return;
  for (int i = 0; i < kHeadingCount; ++i) {
    if (headings_[i].Length() == 0) continue;
    font_->DrawString(back, CentredX(app_, font_->TextWidth(headings_[i].Text())), headingY_[i], headings_[i].Text(),
                      kWhite, kWhite, kWhite, app_.UiTextStyle(), kOpaque);
  }
}

// Painted from back to front: background, pictures, texts, buttons, and the fade last so that it
// covers them all.
void CHelpScreen::Draw() {
  CSurface* back = app_.backBuffer_;
  if (back == nullptr) return;
  if (background_ != nullptr) {
    DrawCentred(app_, background_);
  } else {
    back->Clear(0, 0, 0);
  }
  CSurface* pictures[2] = {firstPicture_, secondPicture_};
  const int ys[2] = {firstPictureY_, secondPictureY_};
  for (int i = 0; i < 2; ++i) {
    if (pictures[i] == nullptr) continue;
    pictures[i]->Draw(back, CentredX(app_, pictures[i]->Width()), ys[i], 0, 0, kFlipNone, kAlphaOffsetNone);
  }
  const int style = app_.UiTextStyle();
  // The caption needs the big font and is left out without it; the body does not depend on it.
  if (CFont* big = app_.BigFont()) {
    big->DrawString(back, CentredX(app_, big->TextWidth(caption_.Text())), app_.Layout().Int(kLayoutCaptionY),
                    caption_.Text(), 255, 255, 0, style, kOpaque);
  }
  if (font_ != nullptr) {
    const int x = app_.Layout().Int(kLayoutBodyX);
    for (int i = 0; i < lineCount_; ++i) {
      font_->DrawString(back, x, LineY(i), lines_[i].Text(), kWhite, kWhite, kWhite, style, kOpaque);
    }
    font_->DrawString(back, app_.Layout().Int(kLayoutCounterX), app_.Layout().Int(kLayoutCounterY), counter_.Text(),
                      kWhite, kWhite, kWhite, style, kOpaque);
  }
  DrawHeadings();
  CWidget::Draw();
  fade_.Draw(app_);
}

// Only constructs the screen, or returns null when memory runs out; Init still has to be called.
CWidget* CreateHelpScreen(CGameApp& application, const ScreenArgs&) {
  return new (std::nothrow) CHelpScreen(application);
}
