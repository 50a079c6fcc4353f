// The game's pop-up pages: the engine's menu page with the game's widgets, layout
// values and language strings, and the three widgets only menu pages use (a plate with
// a centred text, a text box of wrapped lines, and the game's slider bar). The frame
// is invisible; it only places the widgets, which draw over the screen below.
#pragma once

#include "engine/io/string.h"
#include "engine/ui/controls.h"
#include "engine/ui/menu_page.h"
#include "frontend/menu_tables.h"

class CFont;
class CGameApp;
class CSurface;
struct SharedImageSet;

// Shared image sets the menu widgets draw.
enum MenuImageSet : int {
  kSetEditPanel = 0,  // frame 0: the edit panel
  kSetLongButton = 2,
  kSetMediumButton = 3,
  kSetShortButton = 4,
  kSetLetterKey = 7,
  kSetTuner = 8,  // 4 frames: empty, filled, empty focused, filled focused
};

// The application behind a widget, or null when its root is not the game's.
CGameApp* GameAppOf(const CWidget& widget);
// Frame i of the application's shared set, null when the set or frame is missing.
CSurface* SharedFrame(CGameApp* app, int set, int frame);

class CGameMenuPage : public CMenuPage {
 public:
  explicit CGameMenuPage(CWidget* owner);
  ~CGameMenuPage() override;

  bool PreInit() override { return true; }
  CWidget* CreateWidget(const MenuTableRecord& record) override;
  int LayoutValue(int index) override;
  void GetText(CString& out, int number) override;

  // A laid-out page of the table as the owner's child; null (nothing left behind) when
  // the table is not valid or a widget cannot be made.
  static CGameMenuPage* Create(CWidget* owner, const MenuTable& table);
  // Sets up, initialises and lays out a page made as the owner's child (a subclass's
  // too); false, the page deleted, when any step fails.
  static bool Prepare(CGameMenuPage* page, const MenuTable& table);
};

class CImageLabel : public CLabel {
 public:
  explicit CImageLabel(CWidget* parent) : CLabel(parent) {}
  void Draw() override;
  WidgetSize GetSize() override;
};

class CTextBox : public CLabel {
 public:
  static constexpr int kMaxLines = 11;
  static constexpr int kHighlightMargin = 10;

  explicit CTextBox(CWidget* parent) : CLabel(parent) {}
  void Draw() override;
  WidgetSize GetSize() override;
  void SetText(const char* text) override;
  const char* GetText() override { return " "; }

  void SetHighlighted(bool highlighted) { highlighted_ = highlighted; }
  // A number the page's owner keeps with the box (the profile slot of a question).
  void SetSpare(int value) { spareA_ = value; }
  int Spare() const { return spareA_; }
  int LineCount() const { return lineCount_; }
  const CString& Line(int i) const { return lines_[i]; }
  int LineX(int i) const { return lineX_[i]; }
  int TextHeight() const { return textHeight_; }

 private:
  bool SmallDisplay() const;
  int LineStep() const;

  CString lines_[kMaxLines];
  int lineX_[kMaxLines] = {};
  int lineCount_ = 0;
  int textHeight_ = 0;
  bool highlighted_ = false;
};

class CSlider : public CSliderBase {
 public:
  CSlider(CWidget* parent, const SharedImageSet* bar);
  void Draw() override;
  WidgetSize GetSize() override;
  void Measure() override;
  int TrackLength() override { return trackLength_; }
  void SetCaption(const CString& text) override { caption_ = text; }

  const CString& Caption() const { return caption_; }
  int Inset() const { return inset_; }
  // Pixels of the filled frame shown: the inset and the thumb's way along the track.
  int FillLength() const { return inset_ + thumbPosition_; }

 private:
  CSurface* Frame(int i) const;

  CString caption_;
  const SharedImageSet* bar_ = nullptr;
  int inset_ = 0;
  int trackLength_ = 0;
};

CImageLabel* CreateImageLabel(CWidget* owner, int id, const char* text, CFont* font, int r, int g, int b, int style);
CTextBox* CreateTextBox(CWidget* owner, int id, const char* text, CFont* font, int r, int g, int b, int style,
                        bool highlighted);
CSlider* CreateSlider(CWidget* owner, int id, const SharedImageSet* bar);
