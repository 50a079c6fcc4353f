/*
 * Checks how a tree of CWidget objects routes pointer events, keys and commands, moves its focus,
 * and survives closing and deletion in different orders. A test builds a small tree by passing the
 * parent to each constructor, drives one widget directly, then reads the state back from the tree.
 * Where a test must know who received something, the receiver is a CProbe, which keeps its keys,
 * pointer events and commands in order of arrival. A new child takes its parent's focus, so tests
 * that care about the starting focus set it after the last child is made. Tests that need an
 * application use CTestApp, made its own root before any widget looks for it.
 */
#include "engine/ui/widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_app.h"

namespace {

// A widget that reports what reached it and lets a test choose its kind.
class CProbe : public CWidget {
 public:
  // The probe joins its parent inside the CWidget constructor, before kind_ is set. A virtual call
  // made from there does not reach GetKind() below.
  CProbe(CWidget* parent, int kind = kKindPlain) : CWidget(parent, nullptr), kind_(kind) {}
  int GetKind() override { return kind_; }
  // Answers true without calling the base, so a key that arrives here counts as used and goes no
  // further.
  bool OnKey(int action, int down) override {
    keys.push_back({action, down});
    return true;
  }
  // Records first and then lets the real widget decide, so the answer a test sees up the tree is
  // still CWidget's own.
  bool OnPointer(int x, int y, int type) override {
    pointers.push_back({x, y, type});
    return CWidget::OnPointer(x, y, type);
  }
  void OnFocus() override { ++focusCalls; }
  // Zero means the probe is no soft key. Both answers come from the one field, so a test turns a
  // probe into a button by setting its side after construction.
  bool CanBeSoftKey() override { return softKeySide != 0; }
  int GetSoftKeySide() override { return softKeySide; }
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override {
    commands.push_back({sender, command, p1, p2});
    return true;
  }

  struct Key {
    int action;
    int down;
  };
  struct Pointer {
    int x, y, type;
  };
  struct Command {
    CWidget* sender;
    int command, p1, p2;
  };
  std::vector<Key> keys;
  std::vector<Pointer> pointers;
  std::vector<Command> commands;
  int focusCalls = 0;
  int softKeySide = 0;

 private:
  int kind_;
};

TEST(WidgetHitTest, EdgesAreInclusive) {
  CWidget widget(nullptr, nullptr);
  // The arguments are x, y, width and height. The far edges belong to the widget: 10 + 30 = 40 and
  // 20 + 40 = 60 still hit, while 41 and 61 miss.
  widget.SetRect(10, 20, 30, 40);
  struct Case {
    const char* name;
    int x, y;
    bool hit;
  } cases[] = {
      {"top-left corner", 10, 20, true},     {"bottom-right corner", 40, 60, true},
      {"right edge", 40, 30, true},          {"bottom edge", 25, 60, true},
      {"left of it", 9, 30, false},          {"past the right edge", 41, 30, false},
      {"past the bottom edge", 25, 61, false}, {"above it", 25, 19, false},
  };
  for (const Case& c : cases) EXPECT_EQ(widget.HitTest(c.x, c.y), c.hit) << c.name;
}

TEST(WidgetHitTest, FixedPointRectangleScalesThePoint) {
  // The rectangle is in 1/256 units and the point in whole ones. The right edge is 2560 + 1280 =
  // 3840, which is 15 * 256, so 15 is still inside; 16 * 256 = 4096 is past it.
  const WidgetRect fixed{10 * 256, 10 * 256, 5 * 256, 5 * 256};
  EXPECT_TRUE(PointInFixedRect(15, 15, fixed));
  EXPECT_FALSE(PointInFixedRect(16, 15, fixed));
  EXPECT_FALSE(PointInFixedRect(-1, 12, fixed));
}

TEST(WidgetPointer, TopmostHitChildTakesFocusAndEvent) {
  CWidget root(nullptr, nullptr);
  CProbe low(&root);
  CProbe high(&root);
  low.SetRect(0, 0, 100, 100);
  // The two rectangles share the area from 50 to 100, so (60, 60) lies in both and the child added
  // later must win. (10, 10) lies in low alone.
  high.SetRect(50, 50, 100, 100);
  EXPECT_TRUE(root.OnPointer(60, 60, kPointerDown));
  EXPECT_EQ(root.GetFocus(), &high);
  EXPECT_EQ(high.pointers.size(), 1u);
  EXPECT_TRUE(low.pointers.empty());

  EXPECT_TRUE(root.OnPointer(10, 10, kPointerDown));
  EXPECT_EQ(root.GetFocus(), &low);
  EXPECT_FALSE(root.OnPointer(500, 500, kPointerDown));
}

TEST(WidgetPointer, ModalChildStopsTheSearchEvenWhenHiddenOrMissed) {
  struct Case {
    const char* name;
    bool modalVisible;
  } cases[] = {{"visible modal, not hit", true}, {"hidden modal", false}};
  for (const Case& c : cases) {
    CWidget root(nullptr, nullptr);
    CProbe below(&root);
    // Made after below, so it lies above it and the search from the top meets it first. Its
    // rectangle is far from (10, 10), yet the event ends here: the root answers true and below
    // sees nothing.
    CProbe modal(&root);
    below.SetRect(0, 0, 100, 100);
    modal.SetRect(200, 200, 10, 10);
    modal.SetModal(true);
    if (!c.modalVisible) modal.Hide();
    EXPECT_TRUE(root.OnPointer(10, 10, kPointerDown)) << c.name;
    EXPECT_TRUE(below.pointers.empty()) << c.name;
  }
}

TEST(WidgetPointer, HiddenWidgetIgnoresEverything) {
  CWidget root(nullptr, nullptr);
  CProbe child(&root);
  child.SetRect(0, 0, 10, 10);
  // Only the root is hidden. The child is still visible and under the point, so it is the root
  // that must refuse before looking at its children.
  root.Hide();
  EXPECT_FALSE(root.OnPointer(5, 5, kPointerDown));
  EXPECT_TRUE(child.pointers.empty());
}

// Kinds of the children, the focus at the start, the direction; where it ends.
TEST(WidgetFocus, WalkTable) {
  // The answer and the end are separate columns because true does not prove that the focus moved.
  // Kinds {0, 4, 4} from 0 go all the way round and answer true at 0 again, while {4, 4, 4} and a
  // single child answer false with the focus where it was.
  struct Case {
    const char* name;
    std::vector<int> kinds;
    std::vector<bool> visible;
    int start;
    bool forward;
    bool answer;
    int end;
  } cases[] = {
      {"next", {0, 0, 0}, {true, true, true}, 0, true, true, 1},
      {"next wraps from the last", {0, 0, 0}, {true, true, true}, 2, true, true, 0},
      {"previous wraps from the first", {0, 0, 0}, {true, true, true}, 0, false, true, 2},
      {"labels are passed over", {0, 4, 6, 0}, {true, true, true, true}, 0, true, true, 3},
      {"hidden children are passed over", {0, 0, 0}, {true, false, true}, 0, true, true, 2},
      {"all labels: false, focus unchanged", {4, 4, 4}, {true, true, true}, 1, true, false, 1},
      {"only the start qualifies: back to it", {0, 4, 4}, {true, true, true}, 0, true, true, 0},
      {"one child: false", {0}, {true}, 0, true, false, 0},
  };
  for (const Case& c : cases) {
    CWidget root(nullptr, nullptr);
    std::vector<CProbe*> children;
    for (std::size_t i = 0; i < c.kinds.size(); ++i) {
      children.push_back(new CProbe(&root, c.kinds[i]));
      if (!c.visible[i]) children.back()->Hide();
    }
    // Has to follow the loop: each new child takes the focus, and hiding the focused child clears
    // it.
    root.SetFocus(children[c.start]);
    const bool answer = c.forward ? root.FocusNext(kActionDown) : root.FocusPrev(kActionUp);
    EXPECT_EQ(answer, c.answer) << c.name;
    EXPECT_EQ(root.GetFocus(), children[c.end]) << c.name;
    // The children go while the root still lives, so each one takes itself off the root's list.
    for (CProbe* child : children) delete child;
  }
}

TEST(WidgetFocus, WithoutFocusTheFirstChildStartsTheWalk) {
  CWidget root(nullptr, nullptr);
  CWidget empty(nullptr, nullptr);
  EXPECT_TRUE(empty.FocusNext(kActionDown));  // nothing to do

  CProbe a(&root);
  CProbe b(&root);
  // Needed because b took the focus when it was made. The walk then counts from a, the first
  // child, and so ends on b.
  root.SetFocus(nullptr);
  EXPECT_TRUE(root.FocusNext(kActionDown));
  EXPECT_EQ(root.GetFocus(), &b);
}

TEST(WidgetFocus, NestedGroupMovesItsOwnFocusFirst) {
  CWidget root(nullptr, nullptr);
  CProbe before(&root);
  CProbe group(&root, kKindFocusGroup);
  CProbe inner1(&group);
  CProbe inner2(&group);
  // Making inner2 gave it the group's focus, so it is put back on inner1 to leave the group a step
  // to make. The root's own focus must stay on the group although before could take it.
  group.SetFocus(&inner1);
  root.SetFocus(&group);
  EXPECT_TRUE(root.FocusNext(kActionDown));
  EXPECT_EQ(root.GetFocus(), &group);
  EXPECT_EQ(group.GetFocus(), &inner2);
}

TEST(WidgetChildren, NewestChildTakesFocusAndThirtyThirdIsIgnored) {
  CWidget root(nullptr, nullptr);
  std::vector<CWidget*> children;
  for (int i = 0; i < CWidget::kMaxChildren; ++i) children.push_back(new CWidget(&root, nullptr));
  EXPECT_EQ(root.GetFocus(), children.back());
  auto* extra = new CWidget(&root, nullptr);
  EXPECT_EQ(root.GetChildCount(), CWidget::kMaxChildren);
  // The unlisted widget must not become a focus the parent cannot walk from.
  EXPECT_EQ(root.GetFocus(), children.back());
  // The extra widget knows its parent but has no entry in the list. Its deletion must not take
  // away another child's entry.
  delete extra;
  EXPECT_EQ(root.GetChildCount(), CWidget::kMaxChildren);
  for (CWidget* child : children) delete child;
  EXPECT_EQ(root.GetChildCount(), 0);
}

TEST(WidgetChildren, RemovalKeepsFocusOnTheSameWidgetOrClearsIt) {
  CWidget root(nullptr, nullptr);
  CWidget a(&root, nullptr);
  CWidget b(&root, nullptr);
  CWidget c(&root, nullptr);
  root.SetFocus(&c);
  // The list closes up, so c moves from index 2 to index 1. The focus has to follow the widget and
  // not the index.
  root.RemoveChild(&a);
  EXPECT_EQ(root.GetFocus(), &c);
  EXPECT_EQ(root.ChildAt(0), &b);
  EXPECT_EQ(root.ChildAt(1), &c);
  EXPECT_EQ(root.ChildAt(2), nullptr);
  // Index 1 is now c, the focus itself, so the focus must be cleared or it would point at a widget
  // no longer in the tree.
  root.RemoveChildAt(1);
  EXPECT_EQ(root.GetFocus(), nullptr);
  root.RemoveChildAt(5);  // out of range: nothing
  EXPECT_EQ(root.GetChildCount(), 1);
}

TEST(WidgetChildren, RemovingAnUnlistedFocusClearsIt) {
  CWidget root(nullptr, nullptr);
  CWidget stray(nullptr, nullptr);
  root.SetFocus(&stray);
  // There is no list entry to find, so the focus must be compared on its own. Otherwise the root
  // would go on pointing at stray after it is destroyed.
  root.RemoveChild(&stray);
  EXPECT_EQ(root.GetFocus(), nullptr);
}

TEST(WidgetChildren, DeletingAListedWidgetDetachesIt) {
  CWidget root(nullptr, nullptr);
  auto* child = new CWidget(&root, nullptr);
  CWidget other(&root, nullptr);
  // The child held index 0, so other must move down into its place. An entry left behind would
  // point at freed memory.
  delete child;
  EXPECT_EQ(root.GetChildCount(), 1);
  EXPECT_EQ(root.ChildAt(0), &other);
}

TEST(WidgetChildren, CloseHidesDetachesAndReleasesTheCapture) {
  CTestApp app;
  app.SetRoot(&app);
  CWidget child(&app, nullptr);
  app.CaptureWidget(&child);
  child.Close();
  EXPECT_FALSE(child.IsVisible());
  EXPECT_EQ(child.GetParent(), nullptr);
  EXPECT_EQ(app.GetChildCount(), 0);
  EXPECT_EQ(app.GetCapture(), nullptr);
}

TEST(WidgetChildren, ShowReachesDescendantsHideOnlyItself) {
  CWidget root(nullptr, nullptr);
  CWidget child(&root, nullptr);
  CWidget grandchild(&child, nullptr);
  grandchild.Hide();
  // The child is the root's focus here as its newest child, and hiding it clears that focus. Both
  // levels are now hidden, so the Show() on the root has to reach down through two generations.
  child.Hide();
  EXPECT_EQ(root.GetFocus(), nullptr);
  root.Show();
  EXPECT_TRUE(child.IsVisible());
  EXPECT_TRUE(grandchild.IsVisible());
}

TEST(WidgetCommands, PendingCommandIsSentEachTimeAndNeverWhenZero) {
  CProbe parent(nullptr);
  CWidget screen(&parent, nullptr);
  screen.SendPendingCommand();
  EXPECT_TRUE(parent.commands.empty());
  // A null sender stands for the screen itself, as the recorded sender shows. Sending does not use
  // the command up, so two calls deliver it twice.
  screen.SetPendingCommand(nullptr, 1005, 3, 4);
  screen.SendPendingCommand();
  screen.SendPendingCommand();
  ASSERT_EQ(parent.commands.size(), 2u);
  EXPECT_EQ(parent.commands[1].sender, &screen);
  EXPECT_EQ(parent.commands[1].command, 1005);
  EXPECT_EQ(parent.commands[1].p1, 3);
  EXPECT_EQ(parent.commands[1].p2, 4);
}

TEST(WidgetCommands, CommandsClimbUnchangedAndStopAtTheRoot) {
  CProbe top(nullptr);
  CWidget middle(&top, nullptr);
  CWidget control(&middle, nullptr);
  // The null sender is replaced by the control. The middle widget passes the command on without
  // putting itself in as sender, so the top still sees who began it.
  EXPECT_TRUE(control.Send(nullptr, kCmdButtonClicked, 7, 5, false));
  ASSERT_EQ(top.commands.size(), 1u);
  EXPECT_EQ(top.commands[0].sender, &control);
  CWidget orphan(nullptr, nullptr);
  EXPECT_FALSE(orphan.OnCommand(&orphan, 1, 0, 0));
}

TEST(WidgetHold, CountedModes) {
  CWidget widget(nullptr, nullptr);
  widget.SetHold(1);
  EXPECT_EQ(widget.GetHoldCounter(), 1);
  widget.ReleaseHold();
  EXPECT_EQ(widget.GetHoldMode(), 0);
  // Mode 1 falls back to 0 with its release, but mode 2 stays set even when its counter has
  // reached 0.
  widget.SetHold(2);
  widget.ReleaseHold();
  widget.ReleaseHold();
  EXPECT_EQ(widget.GetHoldMode(), 2);
  EXPECT_EQ(widget.GetHoldCounter(), 0);
}

// A fresh fixture is made for each test, so key locks and the raw key code left in the application
// by one test do not reach the next.
class WidgetNavigate : public ::testing::Test {
 protected:
  // The display makes the application its own root; widgets find it through their parent.
  WidgetNavigate() { app.SetRoot(&app); }
  // Outlives the pages and probes, which are locals of the test bodies and take themselves off it
  // as they go.
  CTestApp app;
};

TEST_F(WidgetNavigate, ArrowsMoveTheFocusOnPressOnly) {
  CWidget page(&app, nullptr);
  CProbe a(&page);
  CProbe b(&page);
  page.SetFocus(&a);
  EXPECT_TRUE(page.NavigateKey(kActionDown, 1));
  EXPECT_EQ(page.GetFocus(), &b);
  EXPECT_TRUE(page.NavigateKey(kActionDown, 0));  // the release goes to the focus
  EXPECT_EQ(page.GetFocus(), &b);
  // One key only: the press was spent on moving the focus and was not delivered to b as well.
  ASSERT_EQ(b.keys.size(), 1u);
  EXPECT_EQ(b.keys[0].down, 0);
}

TEST_F(WidgetNavigate, ModalChildTakesEveryKey) {
  CWidget page(&app, nullptr);
  CProbe a(&page);
  CProbe modal(&page);
  modal.SetModal(true);
  // Takes the focus back from the modal child, so that a key arriving there shows that being modal
  // outranks the focus.
  page.SetFocus(&a);
  page.NavigateKey(kActionDown, 1);
  EXPECT_EQ(page.GetFocus(), &a);
  EXPECT_EQ(modal.keys.size(), 1u);
}

TEST_F(WidgetNavigate, SecondSoftKeySendsSelectToTheRightButton) {
  CWidget page(&app, nullptr);
  CProbe left(&page);
  CProbe right(&page);
  CProbe list(&page);
  left.softKeySide = CWidget::kSoftKeyLeft;
  right.softKeySide = CWidget::kSoftKeyRight;
  page.SetFocus(&list);
  // Both soft keys arrive as the same Select action, and the raw code is what tells them apart. It
  // is set by hand because NavigateKey() is called directly.
  app.lastRawKeyCode_ = CApplication::kRawKeySoft2;
  EXPECT_TRUE(page.NavigateKey(kActionSelect, 1));
  EXPECT_EQ(page.GetFocus(), &right);
  ASSERT_EQ(right.keys.size(), 1u);
  EXPECT_EQ(right.keys[0].action, kActionSelect);
  EXPECT_TRUE(list.keys.empty());
}

TEST_F(WidgetNavigate, SelectBesideAPassiveChildChoosesTheLeftButton) {
  CWidget page(&app, nullptr);
  CProbe text(&page, kKindPassive);
  CProbe ok(&page);
  ok.softKeySide = CWidget::kSoftKeyLeft;
  // The focus is on a passive child, so Select goes to the left button instead. No soft key code
  // is set here; the kind of the focused child decides.
  page.SetFocus(&text);
  EXPECT_TRUE(page.NavigateKey(kActionSelect, 1));
  EXPECT_EQ(ok.keys.size(), 1u);
  EXPECT_TRUE(text.keys.empty());
}

TEST_F(WidgetNavigate, LockedSelectIsSwallowedAndItsReleaseClearsTheLocks) {
  CWidget page(&app, nullptr);
  CProbe ok(&page);
  CProbe cancel(&page);
  ok.softKeySide = CWidget::kSoftKeyLeft;
  app.lastRawKeyCode_ = CApplication::kRawKeySoft1;
  // The lock outlasts the press and ends with the release, and neither is delivered. Only the
  // second press gets through, so ok ends with one key.
  app.LockKey(kActionSelect);
  EXPECT_TRUE(page.NavigateKey(kActionSelect, 1));
  EXPECT_TRUE(app.IsKeyLocked(kActionSelect));
  EXPECT_TRUE(page.NavigateKey(kActionSelect, 0));
  EXPECT_FALSE(app.IsKeyLocked(kActionSelect));
  EXPECT_TRUE(ok.keys.empty());
  EXPECT_TRUE(page.NavigateKey(kActionSelect, 1));
  EXPECT_EQ(ok.keys.size(), 1u);
}

// A page whose key handler is the navigation, as menu pages and dialogs have it.
class CNavigatingPage : public CWidget {
 public:
  using CWidget::CWidget;
  // NavigateKey() must hand a key it does not use to the focused child and not back to this page's
  // OnKey(), or the two would call each other without end.
  bool OnKey(int action, int down) override { return NavigateKey(action, down); }
};

TEST_F(WidgetNavigate, APageWhoseKeyHandlerNavigatesHandsUnusedKeysToItsFocus) {
  CNavigatingPage page(&app, nullptr);
  CProbe a(&page);
  CProbe b(&page);
  page.SetFocus(&a);
  // The rows run in order on the same page, so keysOfA is a running total: the release makes it 1,
  // Select makes it 2, and the press that moves the focus to b leaves it at 2.
  struct Case {
    const char* name;
    int action, down;
    CProbe* focusAfter;
    std::size_t keysOfA;
  } cases[] = {
      {"Down release reaches the focus", kActionDown, 0, &a, 1},
      {"Select press reaches the focus", kActionSelect, 1, &a, 2},
      {"Down press moves the focus", kActionDown, 1, &b, 2},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(page.OnKey(c.action, c.down)) << c.name;
    EXPECT_EQ(page.GetFocus(), c.focusAfter) << c.name;
    EXPECT_EQ(a.keys.size(), c.keysOfA) << c.name;
  }
  // With no focus at all the key is simply not used.
  CNavigatingPage empty(&app, nullptr);
  EXPECT_FALSE(empty.OnKey(kActionDown, 0));
}

// Counts its deletions so a test can see every child went exactly once.
class CCounted : public CWidget {
 public:
  CCounted(CWidget* parent, int* deleted) : CWidget(parent, nullptr), deleted_(deleted) {}
  // Runs for a delete through a CWidget pointer too, since the base destructor is virtual. The
  // counter must outlive the widget.
  ~CCounted() override { ++*deleted_; }

 private:
  int* deleted_;
};

TEST(WidgetDeletion, EveryOrderIsSafe) {
  struct Case {
    const char* name;
    bool parentFirst;
  } cases[] = {{"children first", false}, {"parent first", true}};
  for (const Case& c : cases) {
    int deleted = 0;
    auto* parent = new CWidget(nullptr, nullptr);
    CWidget* children[4];
    for (CWidget*& child : children) child = new CCounted(parent, &deleted);
    // Leaves this child holding a pointer to the parent besides its parent link. With the parent
    // deleted first that pointer is stale, so the child's destructor must not follow it.
    children[2]->SetPendingCommand(parent, 1, 0, 0);
    if (c.parentFirst) {
      // Frees the parent alone. The children stay alive and belong to the test, which is why the
      // count reaches 4 only after the loop below.
      delete parent;
      // The children forgot the parent: deleting them reads nothing of it.
      for (CWidget* child : children) EXPECT_EQ(child->GetParent(), nullptr) << c.name;
      for (CWidget* child : children) delete child;
    } else {
      delete children[1];
      EXPECT_EQ(parent->GetChildCount(), 3) << c.name << ": a child deleted alone leaves no entry";
      EXPECT_EQ(parent->ChildAt(1), children[2]) << c.name;
      // The newest goes first, then the oldest, then the one left between them, so entries leave
      // from both ends of the list.
      for (CWidget* child : {children[3], children[0], children[2]}) delete child;
      EXPECT_EQ(parent->GetChildCount(), 0) << c.name;
      EXPECT_EQ(parent->GetFocus(), nullptr) << c.name;
      delete parent;
    }
    EXPECT_EQ(deleted, 4) << c.name;
  }
}

TEST(WidgetDeletion, DetachAndDeleteFromTheLastChildFreesEveryChild) {
  int deleted = 0;
  CWidget parent(nullptr, nullptr);
  // The pointers are not kept, so the parent's list is the only way to reach the children. The
  // loop below ends because each call also shortens that list.
  for (int i = 0; i < 5; ++i) new CCounted(&parent, &deleted);
  while (parent.GetChildCount() > 0) DetachAndDelete(parent.ChildAt(parent.GetChildCount() - 1));
  EXPECT_EQ(deleted, 5);
  DetachAndDelete(nullptr);
}

TEST(WidgetDeletion, ARootDeletedBeforeItsTreeLeavesNoPathBackToIt) {
  auto* app = new CTestApp();
  app->SetRoot(app);
  // The application is passed twice, as parent and as second argument, while control gets only
  // screen and reaches the application through it.
  auto* screen = new CWidget(app, app);
  auto* control = new CWidget(screen, nullptr);
  EXPECT_EQ(control->GetRoot(), app);
  app->CaptureWidget(control);
  // The application goes while it still holds control as its capture. Control keeps screen as its
  // parent, so its way to the root now has to end at screen with null.
  delete app;
  EXPECT_EQ(screen->GetRoot(), nullptr);
  EXPECT_EQ(control->GetRoot(), nullptr);
  delete control;
  delete screen;
}

}  // namespace
