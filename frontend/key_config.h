// The key page of the main menu's option pages: the keys bound to the two actions a
// player may change (use the armed power-up, and the menu), a capture that binds the
// next key released, and the default keys restored.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "frontend/game_menu_page.h"

class COptions;
class CSurface;

class CKeyConfigDialog : public CGameMenuPage {
 public:
  static constexpr int kPowerUpLabelId = 193;
  static constexpr int kPowerUpKeyId = 194;
  static constexpr int kMenuLabelId = 195;
  static constexpr int kMenuKeyId = 196;
  static constexpr int kDefaultsId = 197;
  static constexpr int kBackId = 198;
  static constexpr int kPromptAlphaFloor = 128;
  static constexpr int kPromptAlphaStep = 8;

  explicit CKeyConfigDialog(CWidget* owner);
  ~CKeyConfigDialog() override;

  bool Init() override;
  void Tick() override;
  void Draw() override;
  bool OnKey(int action, int down) override;
  bool OnPointer(int x, int y, int type) override;
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override;

  // Buttons 194 and 196 captioned with their actions' key names.
  void ShowKeyNames();
  void BeginCapture(int action);
  void CancelCapture();

  bool Capturing() const { return capturing_; }
  int CapturedAction() const { return capturedAction_; }
  int PromptAlpha() const { return promptAlpha_; }
  const CString& PromptLine(int i) const { return lines_[i]; }
  int PromptLineX(int i) const { return lineX_[i]; }

 private:
  // The captured action takes the code unless a fixed action holds it; a rebindable
  // action that holds it takes the captured action's old code.
  void Bind(COptions& options, int code);
  int CentredX(const CString& text);
  CString Text(int number);

  bool capturing_ = false;
  std::int32_t capturedAction_ = 0;
  CSurface* promptBox_ = nullptr;
  CString lines_[3];
  std::int32_t lineX_[3] = {};
  std::int32_t lineY_[3] = {};
  std::int32_t promptAlpha_ = 255;
};

// The name shown for a key code: the key-name table's, "#%d" for a code it does not
// know, "None" for 0.
CString KeyNameFor(int code);

// A laid-out key page as the owner's child; null, nothing left behind, when it cannot
// be made.
CKeyConfigDialog* CreateKeyConfigDialog(CWidget* owner);
