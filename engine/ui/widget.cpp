/*
 * Keeps the widget tree and moves input and commands through it. A constructor enters the widget
 * in its parent's list, whose order is the drawing order and, reversed, the order in which
 * pointers are tested. Keys travel down along the focus pointers, while commands climb through the
 * parents until an override handles them. The list does not own its entries: a destructor unlists
 * the widget and orphans its children, and deleting them is left to whoever created them.
 */
#include "engine/ui/widget.h"

#include "engine/ui/application.h"

namespace {
constexpr int kFixedShift = 8;

bool IsPassedOver(int kind) { return kind == kKindLabel || kind == kKindPassive; }
}  // namespace

// A rectangle at 0 with width 10 accepts x from 0 to 10, so neighbours that touch share an edge.
bool PointInRect(int x, int y, const WidgetRect& rect) {
  return x >= rect.x && x <= rect.x + rect.width && y >= rect.y && y <= rect.y + rect.height;
}

bool PointInFixedRect(int x, int y, const WidgetRect& fixedRect) {
  // Multiplied, not shifted: points may be negative.
  return PointInRect(x * (1 << kFixedShift), y * (1 << kFixedShift), fixedRect);
}

// The widget enters the list before any derived constructor has run. For the same reason, the
// OnFocus that SetFocus triggers here is the base version, even if a subclass overrides it.
CWidget::CWidget(CWidget* parent, CApplication* root) : parent_(parent), pendingTarget_(parent) {
  root_ = root != nullptr ? root : (parent != nullptr ? parent->GetRoot() : nullptr);
  if (parent != nullptr) {
    parent->AddChild(this);
    // A 33rd child is not listed; it must not become a focus the parent cannot walk from.
    if (parent->IndexOf(this) >= 0) parent->SetFocus(this);
  }
}

CWidget::~CWidget() {
  // The application is its own root; by now it is no longer an application.
  const bool rootIsSelf = static_cast<const void*>(root_) == static_cast<const void*>(this);
  if (root_ != nullptr && !rootIsSelf && root_->GetCapture() == this) root_->ReleaseCapture();
  // A widget deleted while still listed would leave its parent holding a dangling pointer.
  if (parent_ != nullptr && parent_->IndexOf(this) >= 0) parent_->RemoveChild(this);
  else if (parent_ != nullptr && parent_->focus_ == this) parent_->focus_ = nullptr;
  // Children outliving this widget must not reach back into it (nor, for the root,
  // into the application) when they are deleted later.
  for (int i = 0; i < childCount_; ++i) children_[i]->Orphan(this, rootIsSelf);
  childCount_ = 0;
  focus_ = nullptr;
}

void CWidget::Orphan(const CWidget* formerParent, bool rootGone) {
  // Compared first, so a child that has since been given another parent keeps it. Deeper
  // descendants come here only to lose the root.
  if (parent_ == formerParent) parent_ = nullptr;
  if (pendingTarget_ == formerParent) pendingTarget_ = nullptr;
  if (!rootGone) return;
  root_ = nullptr;
  for (int i = 0; i < childCount_; ++i) children_[i]->Orphan(formerParent, true);
}

// Removing first lets the parent's OnRemoveChild see a complete widget. By the time the destructor
// runs, it finds no list entry left to remove.
void DetachAndDelete(CWidget* widget) {
  if (widget == nullptr) return;
  if (CWidget* parent = widget->GetParent()) parent->RemoveChild(widget);
  delete widget;
}

bool CWidget::Init() { return true; }
int CWidget::GetKind() { return kKindPlain; }
void CWidget::OnRemoveChild(const void*) {}
void CWidget::Tick() {}

void CWidget::Draw() {
  if (!visible_) return;
  // A set draw flag, or being modal, is lent to the children while they draw and put back
  // afterwards. As each child does the same, it reaches the whole visible subtree for this one
  // pass.
  const bool passOn = drawFlag_ || modal_;
  for (int i = 0; i < childCount_; ++i) {
    CWidget* child = children_[i];
    const bool remembered = child->GetDrawFlag();
    if (passOn) child->SetDrawFlag(true);
    if (child->IsVisible()) child->Draw();
    if (passOn) child->SetDrawFlag(remembered);
  }
}

// Unlike Hide, this goes through the whole subtree, so a child that was hidden on its own becomes
// visible as well.
void CWidget::Show() {
  visible_ = true;
  for (int i = 0; i < childCount_; ++i) children_[i]->Show();
}

void CWidget::Hide() {
  visible_ = false;
  // A hidden widget must not keep the parent's focus, or keys would go on being routed to it.
  if (parent_ != nullptr && parent_->GetFocus() == this) parent_->SetFocus(nullptr);
}

// Takes the widget off the screen without deleting it. With parent_ cleared, the later destructor
// has no parent to visit.
void CWidget::Close() {
  Hide();
  if (root_ != nullptr && root_->GetCapture() == this) root_->ReleaseCapture();
  if (parent_ != nullptr) {
    parent_->RemoveChild(this);
    parent_ = nullptr;
  }
}

bool CWidget::OnKey(int action, int down) {
  if (visible_ && focus_ != nullptr) return focus_->OnKey(action, down);
  return false;
}

// The topmost visible child under the point takes the focus and the event, and its own result is
// ignored. A modal child that is missed still ends the search, so nothing beneath it reacts.
bool CWidget::OnPointer(int x, int y, int type) {
  if (!visible_) return false;
  for (int i = childCount_ - 1; i >= 0; --i) {
    CWidget* child = children_[i];
    if (child->IsVisible() && child->HitTest(x, y)) {
      SetFocus(child);
      child->OnPointer(x, y, type);
      return true;
    }
    if (child->IsModal()) return true;
  }
  return false;
}

void CWidget::AddChild(CWidget* widget) {
  // With 32 entries the widget is dropped without a report; the constructor finds out through
  // IndexOf.
  if (childCount_ < kMaxChildren) children_[childCount_++] = widget;
}

void CWidget::RemoveChildAt(int index) {
  // The hook gets the address of the index here but the widget itself in RemoveChild. Removing a
  // listed widget through RemoveChild therefore runs it twice, with different arguments.
  OnRemoveChild(&index);
  if (index < 0 || index >= childCount_) return;
  if (focus_ == children_[index]) focus_ = nullptr;
  // Closing the gap keeps the drawing order. Taking index 1 out of four moves entries 2 and 3 down
  // to 1 and 2 and clears slot 3.
  for (int i = index; i < childCount_ - 1; ++i) children_[i] = children_[i + 1];
  children_[--childCount_] = nullptr;
}

void CWidget::RemoveChild(CWidget* widget) {
  OnRemoveChild(widget);
  // The focus may point at a widget that never made it into the list.
  if (widget != nullptr && focus_ == widget) focus_ = nullptr;
  const int index = IndexOf(widget);
  if (index >= 0) RemoveChildAt(index);
}

CWidget* CWidget::ChildAt(int index) {
  return index >= 0 && index < childCount_ ? children_[index] : nullptr;
}

void CWidget::SetFocus(CWidget* widget) {
  focus_ = widget;
  if (widget != nullptr) widget->OnFocus();
}

void CWidget::OnFocus() {}
CWidget* CWidget::GetFocus() { return focus_; }

void CWidget::SetRect(int x, int y, int width, int height) {
  x_ = x;
  y_ = y;
  width_ = width;
  height_ = height;
}

WidgetRect CWidget::GetRect() { return {x_, y_, width_, height_}; }
WidgetSize CWidget::GetSize() { return {width_, height_}; }
bool CWidget::HitTest(int x, int y) { return PointInRect(x, y, GetRect()); }

int CWidget::IndexOf(const CWidget* widget) const {
  if (widget == nullptr) return -1;
  for (int i = 0; i < childCount_; ++i) {
    if (children_[i] == widget) return i;
  }
  return -1;
}

// Returns false when the focus is not in the list or has no siblings. Every widget passed on the
// way briefly gets the focus and its OnFocus call. The last of the childCount_ steps lands on the
// start again, so a lone focusable widget keeps the focus and the walk still succeeds.
bool CWidget::WalkFocus(int step) {
  const int start = IndexOf(focus_);
  if (start < 0 || childCount_ <= 1) return false;
  int index = start;
  for (int steps = 0; steps < childCount_; ++steps) {
    // Adding childCount_ keeps the sum from going negative: from index 0 of 5, a step of -1 gives
    // (0 - 1 + 5) % 5 = 4.
    index = (index + step + childCount_) % childCount_;
    CWidget* child = children_[index];
    SetFocus(child);
    if (!IsPassedOver(child->GetKind()) && child->IsVisible()) return true;
  }
  return false;
}

// Without a focus, the walk starts from the first child and moves on from there. A page without
// children reports the key as handled.
bool CWidget::FocusNext(int action) {
  if (focus_ == nullptr) {
    if (childCount_ == 0) return true;
    focus_ = children_[0];
  }
  // A focus group may first move the focus among its own children; only when it declines does this
  // level step on.
  if (focus_->GetKind() == kKindFocusGroup && focus_->FocusNext(action)) return true;
  return WalkFocus(1);
}

bool CWidget::FocusPrev(int action) {
  if (focus_ == nullptr) {
    if (childCount_ == 0) return true;
    focus_ = children_[0];
  }
  if (focus_->GetKind() == kKindFocusGroup && focus_->FocusPrev(action)) return true;
  return WalkFocus(-1);
}

// A null target means the parent, and with neither the result is false. The last argument has no
// effect.
bool CWidget::Send(CWidget* target, int command, int p1, int p2, bool) {
  CWidget* receiver = target != nullptr ? target : parent_;
  return receiver != nullptr && receiver->OnCommand(this, command, p1, p2);
}

bool CWidget::OnCommand(CWidget* sender, int command, int p1, int p2) {
  // The original sender is passed up unchanged, so a distant ancestor still sees which control
  // spoke.
  return parent_ != nullptr && parent_->OnCommand(sender, command, p1, p2);
}

void CWidget::SetModal(bool modal) { modal_ = modal; }
bool CWidget::IsModal() { return modal_; }
bool CWidget::IsVisible() { return visible_; }
bool CWidget::IsEnabled() { return true; }
bool CWidget::CanBeSoftKey() { return false; }
int CWidget::GetSoftKeySide() { return 0; }
void CWidget::SetDrawFlag(bool flag) { drawFlag_ = flag; }
bool CWidget::GetDrawFlag() { return drawFlag_; }

void CWidget::SetHold(int mode) {
  holdMode_ = mode;
  holdCounter_ = mode != 0 ? 1 : 0;
}

// Mode 1 ends on release: its counter falls from 1 to 0 and the mode resets to 0. Mode 2 also
// counts down to 0 but stays in force until SetHold changes it.
int CWidget::ReleaseHold() {
  if (holdMode_ == 1) {
    if (--holdCounter_ <= 0) SetHold(0);
  } else if (holdMode_ == 2) {
    if (holdCounter_ > 0) --holdCounter_;
  }
  return 0;
}

// The order decides who gets the key. A modal child takes everything, and a focused slider comes
// before focus movement so that it can use the arrows itself. Arrows move the focus on the press
// only, then select and the soft keys are tried, and what remains goes to the focused child.
bool CWidget::NavigateKey(int action, int down) {
  if (CWidget* modal = FindModalChild()) return modal->OnKey(action, down);
  if (focus_ != nullptr && focus_->GetKind() == kKindSlider && focus_->OnKey(action, down)) return true;
  if (down) {
    if ((action == kActionDown || action == kActionRight) && FocusNext(action)) return true;
    if ((action == kActionUp || action == kActionLeft) && FocusPrev(action)) return true;
  }

  CWidget* chosen = nullptr;
  // On a page with just a left soft key button and a passive or neighbour widget, select works the
  // button wherever the focus is.
  if (action == kActionSelect && childCount_ <= 2) {
    CWidget* leftButton = FindSoftKeyChild(leftSoftKeySide_);
    if (leftButton != nullptr) {
      CWidget* other = children_[0] == leftButton ? ChildAt(1) : ChildAt(0);
      if (other != nullptr && (other->GetKind() == kKindPassive || other->GetKind() == kKindSoftKeyNeighbour)) {
        chosen = leftButton;
      }
    }
  }
  if (root_ != nullptr) {
    // A soft key replaces the earlier choice, even with null when no child sits on that side; the
    // key then goes to the base handler.
    if (root_->IsLastKeySoft1()) chosen = FindSoftKeyChild(leftSoftKeySide_);
    else if (root_->IsLastKeySoft2()) chosen = FindSoftKeyChild(rightSoftKeySide_);
  }
  if (chosen != nullptr) {
    // While select is locked the key is swallowed, and its release clears the locks, so a key
    // still held cannot press the button.
    if (root_ != nullptr && root_->IsKeyLocked(kActionSelect)) {
      if (!down) root_->ClearKeyLocks();
      return true;
    }
    // The button receives select whichever key was pressed. Nothing of this widget is used after
    // the call.
    focus_ = chosen;
    chosen->OnKey(kActionSelect, down);
    return true;
  }
  // The base handler, not the virtual one: a page whose key handler is this
  // navigation would otherwise call itself without end.
  return CWidget::OnKey(action, down);
}

void CWidget::SetPendingCommand(CWidget* target, int command, int p1, int p2) {
  pendingTarget_ = target;
  pendingCommand_ = command;
  pendingP1_ = p1;
  pendingP2_ = p2;
}

void CWidget::SendPendingCommand() {
  // Command 0 means that nothing is pending. Sending does not clear the command, so a second call
  // sends it again.
  if (pendingCommand_ != 0) Send(pendingTarget_, pendingCommand_, pendingP1_, pendingP2_, false);
}

CWidget* CWidget::FindModalChild() {
  for (int i = 0; i < childCount_; ++i) {
    if (children_[i]->IsModal()) return children_[i];
  }
  return nullptr;
}

CWidget* CWidget::FindSoftKeyChild(int side) {
  // Any other side value finds nothing, which lets a page switch a soft key off.
  if (side != kSoftKeyLeft && side != kSoftKeyRight) return nullptr;
  for (int i = 0; i < childCount_; ++i) {
    if (children_[i]->CanBeSoftKey() && children_[i]->GetSoftKeySide() == side) return children_[i];
  }
  return nullptr;
}

// The first match in list order wins. A widget that was never given an id has 0.
CWidget* CWidget::FindChildById(int id) {
  for (int i = 0; i < childCount_; ++i) {
    CWidget* child = ChildAt(i);
    if (child != nullptr && child->GetId() == id) return child;
  }
  return nullptr;
}
