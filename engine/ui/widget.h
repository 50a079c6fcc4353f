// Base of every screen, page, control and of the application itself.
#pragma once

#include <cstdint>

class CApplication;

// Commands controls send to their parent; the first parameter is the sender's id.
enum WidgetCommand : int {
  kCmdButtonPressed = 501,
  kCmdButtonClicked = 502,
  kCmdSliderDragging = 505,
  kCmdSliderChanged = 506,
};

enum PointerEventType : int {
  kPointerDown = 1,
  kPointerUp = 2,
  kPointerMove = 3,
  kPointerIgnored = 4,
};

enum KeyAction : int {
  kActionLeft = 1,
  kActionRight = 2,
  kActionUp = 3,
  kActionDown = 4,
  kActionSelect = 5,
};

enum WidgetKind : int {
  kKindPlain = 0,
  kKindButton = 1,
  kKindSlider = 2,
  kKindLabel = 4,
  kKindFocusGroup = 5,
  kKindPassive = 6,
  kKindSoftKeyNeighbour = 7,
};

struct WidgetRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct WidgetSize {
  int width = 0;
  int height = 0;
};

// All four edges inclusive.
bool PointInRect(int x, int y, const WidgetRect& rect);
// The integer point scaled to 8.8 fixed point against a rectangle held in fixed point.
bool PointInFixedRect(int x, int y, const WidgetRect& fixedRect);

class CWidget {
 public:
  static constexpr int kMaxChildren = 32;
  static constexpr int kSoftKeyLeft = 1;
  static constexpr int kSoftKeyRight = 2;

  CWidget(CWidget* parent, CApplication* root);
  CWidget(const CWidget&) = delete;
  CWidget& operator=(const CWidget&) = delete;

  // The virtual operations every widget can override.
  virtual ~CWidget();
  virtual bool Init();
  virtual int GetKind();
  virtual void OnRemoveChild(const void* what);
  virtual void Tick();
  virtual void Draw();
  virtual void Show();
  virtual void Hide();
  virtual void Close();
  virtual bool OnKey(int action, int down);
  virtual bool OnPointer(int x, int y, int type);
  virtual void AddChild(CWidget* widget);
  virtual void RemoveChildAt(int index);
  virtual void RemoveChild(CWidget* widget);
  virtual CWidget* ChildAt(int index);
  virtual void SetFocus(CWidget* widget);
  virtual void OnFocus();
  virtual CWidget* GetFocus();
  virtual void SetRect(int x, int y, int width, int height);
  virtual WidgetRect GetRect();
  virtual WidgetSize GetSize();
  virtual bool HitTest(int x, int y);
  virtual bool FocusNext(int action);
  virtual bool FocusPrev(int action);
  virtual bool Send(CWidget* target, int command, int p1, int p2, bool flag);
  virtual bool OnCommand(CWidget* sender, int command, int p1, int p2);
  virtual void SetModal(bool modal);
  virtual bool IsModal();
  virtual bool IsVisible();
  virtual bool IsEnabled();
  virtual bool CanBeSoftKey();
  virtual int GetSoftKeySide();
  virtual void SetDrawFlag(bool flag);
  virtual bool GetDrawFlag();
  virtual void SetHold(int mode);
  virtual int ReleaseHold();

  bool NavigateKey(int action, int down);
  void SetPendingCommand(CWidget* target, int command, int p1, int p2);
  void SendPendingCommand();
  CWidget* FindModalChild();
  CWidget* FindSoftKeyChild(int side);
  CWidget* FindChildById(int id);

  int GetId() const { return id_; }
  void SetId(int id) { id_ = id; }
  CWidget* GetParent() const { return parent_; }
  CApplication* GetRoot() const { return root_; }
  void SetRoot(CApplication* root) { root_ = root; }
  int GetChildCount() const { return childCount_; }
  int GetHoldMode() const { return holdMode_; }
  int GetHoldCounter() const { return holdCounter_; }
  int GetPendingCommand() const { return pendingCommand_; }

 protected:
  // Walks the children from the focus, one step per child, forwards or backwards.
  bool WalkFocus(int step);
  int IndexOf(const CWidget* widget) const;
  // Forgets a parent that is being deleted; when the root itself goes, the whole
  // subtree forgets the root too.
  void Orphan(const CWidget* formerParent, bool rootGone);

  int id_ = 0;
  CWidget* parent_ = nullptr;
  CWidget* focus_ = nullptr;
  CWidget* children_[kMaxChildren] = {};
  CApplication* root_ = nullptr;
  int childCount_ = 0;
  bool visible_ = true;
  bool modal_ = false;
  int x_ = 0;
  int y_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool drawFlag_ = false;
  int leftSoftKeySide_ = kSoftKeyLeft;
  int rightSoftKeySide_ = kSoftKeyRight;
  int holdMode_ = 0;
  int holdCounter_ = 0;
  CWidget* pendingTarget_ = nullptr;
  int pendingCommand_ = 0;
  int pendingP1_ = 0;
  int pendingP2_ = 0;
};

// Removes the widget from its parent's list, then deletes it through its destructor.
void DetachAndDelete(CWidget* widget);
