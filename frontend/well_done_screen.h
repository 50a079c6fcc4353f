// The screen after the last Action level: the world map's background, the title
// "Well done!", a congratulation and the continue prompt. After a short pause the
// release of Select or of the stylus leads to the high scores, the Action table first.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "engine/ui/widget.h"
#include "game/app/screen_switcher.h"

class CGameApp;
class CSurface;

class CWellDoneScreen : public CWidget {
 public:
  static constexpr int kMaxLines = 10;
  static constexpr int kSteady = 0;
  static constexpr int kFadingIn = 2;
  static constexpr int kFadingOut = 4;
  // Steady ticks before the dismissing input counts.
  static constexpr int kWaitTicks = 33;
  static constexpr int kMusic = 1;

  explicit CWellDoneScreen(CGameApp& application);
  ~CWellDoneScreen() override;

  bool Init() override;
  void Tick() override;
  void Draw() override;
  bool OnKey(int action, int down) override;
  bool OnPointer(int x, int y, int type) override;
  void SetRect(int x, int y, int width, int height) override;

  void DrawPrompt();

  int FadeState() const { return fadeState_; }
  int FadeAlpha() const { return fadeAlpha_; }
  int ShownTicks() const { return shownTicks_; }
  int LineCount() const { return lineCount_; }
  const CString& Line(int i) const { return lines_[i]; }

 private:
  // The release that dismisses the screen, once it has been shown long enough.
  void Dismiss();

  CGameApp& app_;
  CSurface* background_ = nullptr;
  std::int8_t fadeState_ = kSteady;
  std::int32_t fadeAlpha_ = 0;
  std::int32_t shownTicks_ = 0;
  CString lines_[kMaxLines];
  std::int32_t lineCount_ = 0;
};

// The screen class of the "Well done!" slot.
CWidget* CreateWellDoneScreen(CGameApp& application, const ScreenArgs& args);
