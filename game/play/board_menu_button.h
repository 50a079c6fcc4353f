// The Menu button of the board screens: the engine's image button as a board needs it.
#pragma once

#include "engine/graphics/surface.h"
#include "engine/ui/application.h"
#include "engine/ui/widget.h"

// The engine's image button as the board needs it: three frames of a shared set
// (normal, focused, pressed) that it never owns, and 501 and 502 to its parent.
class CBoardMenuButton : public CWidget {
 public:
  CBoardMenuButton(CWidget* parent, CSurface** images) : CWidget(parent, nullptr), images_(images) {
    CSurface* normal = Image(0);
    width_ = normal != nullptr ? normal->Width() : 2;
    height_ = normal != nullptr ? normal->Height() : 2;
  }

  int GetKind() override { return kKindButton; }
  void SetRect(int x, int y, int, int) override {
    x_ = x;
    y_ = y;
  }
  WidgetSize GetSize() override { return {width_, height_}; }
  bool HitTest(int x, int y) override { return x >= x_ && x < x_ + width_ && y >= y_ && y < y_ + height_; }
  bool CanBeSoftKey() override { return true; }
  int GetSoftKeySide() override { return kSoftKeyRight; }
  bool IsPressed() const { return pressed_; }

  void Draw() override {
    CApplication* root = GetRoot();
    if (root == nullptr || root->backBuffer_ == nullptr) return;
    const bool focused = parent_ != nullptr && parent_->GetFocus() == this;
    CSurface* image = Image(pressed_ ? 2 : (focused ? 1 : 0));
    if (image != nullptr) image->Draw(root->backBuffer_, x_, y_, image->Width(), image->Height(), 0, 0);
  }
  bool OnKey(int action, int down) override {
    if (action != kActionSelect) return true;
    pressed_ = down != 0;
    Send(parent_, down != 0 ? kCmdButtonPressed : kCmdButtonClicked, id_, kActionSelect, false);
    return true;
  }
  bool OnPointer(int x, int y, int type) override {
    CApplication* root = GetRoot();
    const bool captured = root != nullptr && root->GetCapture() == this;
    if (type == kPointerDown) {
      pressed_ = true;
      if (root != nullptr) root->CaptureWidget(this);
      Send(parent_, kCmdButtonPressed, id_, 0, false);
    } else if (type == kPointerMove && captured) {
      pressed_ = HitTest(x, y);
    } else if (type == kPointerUp && captured) {
      root->ReleaseCapture();
      const bool inside = HitTest(x, y);
      pressed_ = false;
      // The parent may open its menu here; nothing of this button is touched after.
      if (inside) Send(parent_, kCmdButtonClicked, id_, 0, false);
    }
    return true;
  }

 private:
  CSurface* Image(int i) const { return images_ != nullptr ? images_[i] : nullptr; }

  CSurface** images_;
  bool pressed_ = false;
};
