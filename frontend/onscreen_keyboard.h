// The name-entry widget of the profile pages: an edit line with a blinking cursor over
// a grid of 26 letter keys and a space key, walked with the direction keys, tapped with
// the stylus, or driven from a hardware keyboard. A name holds at most 10 characters;
// every change is reported to the parent with command 1008.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "engine/ui/widget.h"

class CButton;
class CFont;
class CGameApp;
class CSurface;

// Commands between the keyboard and the page's screen.
enum KeyboardCommand : int {
  kCmdKeyboardFlipCase = 1006,
  kCmdKeyboardDelete = 1007,
  kCmdKeyboardChanged = 1008,  // p1 the keyboard's row id, p2 the text's length
};

class COnScreenKeyboard : public CWidget {
 public:
  static constexpr int kLetterCount = 26;
  static constexpr int kKeyCount = 27;  // the letters and the space key
  static constexpr int kSpaceIndex = 26;
  static constexpr int kMaxTextLength = 10;
  static constexpr int kFirstLetterId = 117;
  static constexpr int kSpaceId = 143;
  static constexpr int kDeleteId = 144;
  static constexpr int kReportId = 178;
  static constexpr int kColumns = 7;
  static constexpr int kBlinkPeriod = 24;
  static constexpr int kBlinkOn = 12;

  explicit COnScreenKeyboard(CWidget* owner);
  ~COnScreenKeyboard() override;

  bool Init() override;
  int GetKind() override { return kKindFocusGroup; }
  void Draw() override;
  bool OnPointer(int x, int y, int type) override;
  void SetRect(int x, int y, int width, int height) override;
  WidgetSize GetSize() override;
  bool FocusNext(int action) override;
  bool FocusPrev(int action) override;
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override;
  void SetHold(int mode) override;
  int ReleaseHold() override;

  bool Setup(int id, CFont* font, const char* text, int r, int g, int b, int style);
  // A non-empty text switches the keys to small letters.
  void SetText(const char* text);
  void SetLetterCase(bool capitals);
  // A typed character: a capital inverts the shown case for that letter, a small
  // letter enters the shown case; space and backspace (8) as their keys.
  void PressKeyForChar(int c);

  const CString& Text() const { return text_; }
  bool Capitals() const { return capitals_; }
  CButton* Key(int index) const;
  int FocusedKeyIndex() const;
  int ProfileSlot() const { return profileSlot_; }
  void SetProfileSlot(int slot) { profileSlot_ = slot; }
  bool CursorShown() const { return blinkCounter_ < kBlinkOn; }

 private:
  void FocusKey(int index);
  // Appends or removes; false (and no report) when refused.
  bool Append(char c);
  bool DeleteLast();
  void Report();
  CSurface* EditPanel() const;

  CFont* font_ = nullptr;
  std::uint8_t red_ = 255;
  std::uint8_t green_ = 255;
  std::uint8_t blue_ = 255;
  int style_ = 0;
  CString text_;
  int blinkCounter_ = 1;
  CButton* keys_[kKeyCount] = {};
  CSurface* cursor_ = nullptr;
  bool capitals_ = true;
  int columns_ = kColumns;
  int rows_ = 4;
  int gridOffset_ = 0;
  int textY_ = 0;
  int profileSlot_ = -1;
};

// Made as the owner's child, initialised and set up; null, nothing left behind, when any
// step fails or there is no application.
COnScreenKeyboard* CreateOnScreenKeyboard(CGameApp* app, int id, CWidget* owner, CFont* font, const char* text, int r,
                                          int g, int b, int style);
