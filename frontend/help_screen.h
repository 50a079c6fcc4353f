// The help screen: seven topics, each a fixed heading, a body from the language table
// wrapped into lines, one or two pictures and a page counter, paged with the previous
// and next buttons; the menu button, and paging past either end, lead to the main menu.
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

class CHelpScreen : public CWidget {
 public:
  static constexpr int kTopicCount = 7;
  static constexpr int kMaxLines = 30;
  static constexpr int kHeadingCount = 2;
  static constexpr int kMenuId = 224;
  static constexpr int kNextId = 225;
  static constexpr int kPreviousId = 226;

  explicit CHelpScreen(CGameApp& application);
  ~CHelpScreen() override;

  bool Init() override;
  void Tick() override;
  void Draw() override;
  bool OnKey(int action, int down) override { return NavigateKey(action, down); }
  void SetRect(int x, int y, int width, int height) override;
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override;

  // False, nothing changed, for a topic outside 0..6 or a body that cannot be wrapped.
  bool SetTopic(int topic);
  // The body of the current topic wrapped into the lines (at most 30); false for no text.
  bool WrapBody(const char* text);
  void LoadTopicPictures();
  void DrawHeadings();

  int Topic() const { return topic_; }
  int LineCount() const { return lineCount_; }
  const CString& Line(int i) const { return lines_[i]; }
  // The y of body line i on the current topic.
  int LineY(int i) const;
  const CString& Heading(int i) const { return headings_[i]; }
  const CString& Counter() const { return counter_; }
  const CString& Caption() const { return caption_; }
  CButton* PreviousButton() const { return previous_; }
  CButton* NextButton() const { return next_; }
  CButton* MenuButton() const { return menu_; }
  CSurface* Picture(int i) const { return i == 0 ? firstPicture_ : secondPicture_; }
  int PictureY(int i) const { return i == 0 ? firstPictureY_ : secondPictureY_; }
  const CWhiteFade& Fade() const { return fade_; }

 private:
  void DeletePictures();
  void Leave();

  CGameApp& app_;
  std::int32_t topic_ = 0;
  CFont* font_ = nullptr;
  CString lines_[kMaxLines];
  std::int32_t lineCount_ = 0;
  CString headings_[kHeadingCount];
  std::int32_t headingY_[kHeadingCount] = {};
  CString caption_;
  CString counter_;
  CSurface* background_ = nullptr;
  CButton* previous_ = nullptr;
  CButton* next_ = nullptr;
  CButton* menu_ = nullptr;
  CSurface* firstPicture_ = nullptr;
  std::int32_t firstPictureY_ = 0;
  CSurface* secondPicture_ = nullptr;
  std::int32_t secondPictureY_ = 0;
  CWhiteFade fade_;
};

// The screen class of the help slot.
CWidget* CreateHelpScreen(CGameApp& application, const ScreenArgs& args);
