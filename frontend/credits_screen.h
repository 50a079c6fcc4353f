// The credits screen: one of three credits pages, its logo near the top and its text
// scrolling slowly up through a window, fading in and out at the window's edges and
// entering again from the bottom once it has left; one button back to the credits page
// of the main menu.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "engine/ui/widget.h"
#include "frontend/info_screen.h"
#include "game/app/screen_switcher.h"

class CButton;
class CFont;
class CGameApp;
class CSurface;

class CCreditsScreen : public CWidget {
 public:
  static constexpr int kPageCount = 3;
  static constexpr int kMaxLines = 32;
  static constexpr int kBackId = 218;
  static constexpr int kTextStyle = 5;

  explicit CCreditsScreen(CGameApp& application);
  ~CCreditsScreen() override;

  void SetPage(int page) { page_ = page; }
  bool Init() override;
  void Tick() override;
  void Draw() override;
  void SetRect(int x, int y, int width, int height) override;
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override;

  // Wraps the text into the lines and sets the scroll from its height; false for no text.
  bool SetBody(const char* text);
  // The alpha of a line whose top is at y inside the window (255 away from its edges).
  int LineAlpha(int y) const;
  // The y of line i at the present scroll.
  int LineY(int i) const;

  int Page() const { return page_; }
  int LineCount() const { return lineCount_; }
  const CString& Line(int i) const { return lines_[i]; }
  CFont* Font() const { return font_; }
  int ScrollOffset() const { return scrollOffset_; }
  int ScrollSpeed() const { return scrollSpeed_; }
  int ScrollStart() const { return scrollStart_; }
  int ScrollEnd() const { return scrollEnd_; }
  int TextHeight() const { return textHeight_; }
  int WindowTop() const { return windowTop_; }
  int WindowBottom() const { return windowBottom_; }
  int LogoX() const { return logoX_; }
  int LogoY() const { return logoY_; }
  CSurface* Logo() const { return logo_; }
  CButton* BackButton() const { return back_; }
  const CWhiteFade& Fade() const { return fade_; }

 private:
  void Scroll();

  CGameApp& app_;
  std::int32_t page_ = 0;
  CWhiteFade fade_;
  CSurface* background_ = nullptr;
  CSurface* logo_ = nullptr;
  CButton* back_ = nullptr;
  CFont* font_ = nullptr;
  CString lines_[kMaxLines];
  std::int32_t lineCount_ = 0;
  std::int32_t textHeight_ = 0;
  std::int32_t scrollOffset_ = 0;
  std::int32_t scrollSpeed_ = 0;
  std::int32_t scrollStart_ = 0;
  std::int32_t scrollEnd_ = 0;
  std::int32_t alphaRamp_ = 0;
  std::int32_t windowTop_ = 0;
  std::int32_t windowBottom_ = 0;
  std::int32_t logoX_ = 0;
  std::int32_t logoY_ = 0;
};

// The screen class of the credits slot, and its set-up: the page args.page.
CWidget* CreateCreditsScreen(CGameApp& application, const ScreenArgs& args);
void SetUpCreditsScreen(CWidget& screen, const ScreenArgs& args);
