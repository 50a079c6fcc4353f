/*
 * Turns a menu table into live child widgets and keeps a caption line in step with the focused
 * one. The table must be set by the time PreInit returns, because Init then checks it, creates one
 * child per row through CreateWidget and picks the first focus. Layout turns each row's layout
 * numbers into pixels from the frame's top left corner, which depends on the images and on
 * SetFrameLayout. Afterwards Tick compares the focused row with shownRecord_ and changes the
 * caption, while Draw paints frame, children and caption in that order.
 */
#include "engine/ui/menu_page.h"

#include <initializer_list>

#include "engine/graphics/font.h"
#include "engine/graphics/surface.h"
#include "engine/ui/application.h"

namespace {

bool TakesFocus(int kind) { return kind != kKindLabel && kind != kKindPassive; }

int ImageHeight(const CSurface* image) { return image != nullptr ? image->Height() : 0; }

}  // namespace

CMenuPage::CMenuPage(CWidget* parent) : CWidget(parent, nullptr) {}

// The base destructor only orphans children, so the page has to delete its own here. The images
// are just forgotten, not deleted.
CMenuPage::~CMenuPage() {
  topImage_ = nullptr;
  middleImage_ = nullptr;
  bottomImage_ = nullptr;
  table_ = nullptr;
  // Last to first, so that each removal leaves the earlier entries where they are.
  while (childCount_ > 0) DetachAndDelete(children_[childCount_ - 1]);
}

bool CMenuPage::PreInit() { return false; }
CWidget* CMenuPage::CreateWidget(const MenuTableRecord&) { return nullptr; }
int CMenuPage::LayoutValue(int) { return 0; }
void CMenuPage::GetText(CString& out, int) { out = CString(); }

void CMenuPage::SetMenuTable(const MenuTableRecord* table, int rowCount, int titleTextId) {
  table_ = table;
  // A null table or a count of zero or less gives length 0, for which RowCount reports -1 and Init
  // fails.
  tableLength_ = table != nullptr && rowCount > 0 ? rowCount : 0;
  if (titleTextId == kMenuNoText) {
    title_ = CString();
  } else {
    GetText(title_, titleTextId);
  }
}

// The end row's index equals the number of rows before it. With kMaxRows at 32, an end row at
// index 32 is accepted and one at 33 gives -1; an end row at index 0 is a valid table without
// children.
int CMenuPage::RowCount() const {
  if (table_ == nullptr) return -1;
  for (int i = 0; i < tableLength_; ++i) {
    if (table_[i].id == kMenuTableEnd) return i <= kMaxRows ? i : -1;
  }
  return -1;
}

// A number of -1 picks the default: one middle piece, the centre of the back buffer, or a fallback
// size of 0. Without a back buffer the default centre is 0, so call this once the root has one.
void CMenuPage::SetFrameLayout(int repeatNumber, int xNumber, int yNumber, int widthNumber, int heightNumber) {
  CSurface* back = root_ != nullptr ? root_->backBuffer_ : nullptr;
  const int backWidth = back != nullptr ? back->Width() : 0;
  const int backHeight = back != nullptr ? back->Height() : 0;
  middleRepeat_ = repeatNumber == -1 ? 1 : LayoutValue(repeatNumber);
  frameCentreX_ = xNumber == -1 ? backWidth / 2 : LayoutValue(xNumber);
  frameCentreY_ = yNumber == -1 ? backHeight / 2 : LayoutValue(yNumber);
  fallbackWidth_ = widthNumber == -1 ? 0 : LayoutValue(widthNumber);
  fallbackHeight_ = heightNumber == -1 ? 0 : LayoutValue(heightNumber);
}

// The first image with a width decides, in the order top, middle, bottom; the widths are not
// compared.
int CMenuPage::FrameWidth() {
  for (const CSurface* image : {topImage_, middleImage_, bottomImage_}) {
    if (image != nullptr && image->Width() != 0) return image->Width();
  }
  return fallbackWidth_;
}

int CMenuPage::FrameHeight() {
  // A top of 20, a middle of 10 repeated 5 times and a bottom of 20 give 90.
  const int height = ImageHeight(topImage_) + middleRepeat_ * ImageHeight(middleImage_) + ImageHeight(bottomImage_);
  return height != 0 ? height : fallbackHeight_;
}

// Halves round down: a centre of 120 and a width of 101 put the left edge at 120 - 50 = 70.
int CMenuPage::FrameLeft() { return frameCentreX_ - (FrameWidth() >> 1); }
int CMenuPage::FrameTop() { return frameCentreY_ - (FrameHeight() >> 1); }

int CMenuPage::FocusedRecordIndex() {
  if (focus_ == nullptr) return -1;
  const int rows = RowCount();
  for (int i = 0; i < rows; ++i) {
    // Matched by id, not by position in the child list, so the result holds even if children were
    // removed. A focus that came from no row gives -1.
    if (table_[i].id == focus_->GetId()) return i;
  }
  return -1;
}

void CMenuPage::ShowRecordText(int index) {
  const int help = table_[index].help;
  if (help == kMenuNoText) {
    caption_ = title_;
  } else {
    GetText(caption_, help);
  }
}

// The base PreInit returns false, so a subclass must override it to get a page. After a failure
// partway, the children already made stay listed until the destructor deletes them.
bool CMenuPage::Init() {
  if (!PreInit() || table_ == nullptr) return false;
  // Too many rows, a missing end row or a repeated id would leave rows no key or
  // stylus could tell apart.
  const int rows = RowCount();
  if (rows < 0) return false;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < i; ++j) {
      if (table_[i].id == table_[j].id) return false;
    }
  }
  CWidget* candidate = nullptr;
  for (int i = 0; i < rows; ++i) {
    CWidget* child = CreateWidget(table_[i]);
    if (child == nullptr) return false;
    child->SetId(table_[i].id);
    // Once a focus is found, later rows only need their child and id.
    if (candidate != nullptr) continue;
    caption_ = title_;
    if (TakesFocus(child->GetKind())) {
      candidate = child;
      // Recorded here so that the first Tick does not fetch the same text again.
      shownRecord_ = i;
      if (table_[i].help != kMenuNoText) GetText(caption_, table_[i].help);
    }
  }
  // Each new child took the focus; a page of labels only has none.
  focus_ = candidate;
  return true;
}

// The given rectangle is ignored: a page covers the whole back buffer, so its own HitTest accepts
// points outside the frame too.
void CMenuPage::SetRect(int, int, int, int) {
  CSurface* back = root_ != nullptr ? root_->backBuffer_ : nullptr;
  CWidget::SetRect(0, 0, back != nullptr ? back->Width() : 0, back != nullptr ? back->Height() : 0);
  Layout();
}

bool CMenuPage::Layout() {
  const int rows = RowCount();
  if (rows < 0) return false;
  const int frameWidth = FrameWidth();
  const int left = FrameLeft();
  const int top = FrameTop();
  for (int i = 0; i < rows && i < childCount_; ++i) {
    const MenuTableRecord& record = table_[i];
    CWidget* child = FindChildById(record.id);
    if (child == nullptr) continue;
    const WidgetSize size = child->GetSize();
    // In a frame 200 wide, a centred child of width 60 starts at left + 70. With the right edge
    // flag, a layout value of 180 makes it start at left + 120.
    int x = left + (record.x == kMenuCentred ? (frameWidth - size.width) >> 1 : LayoutValue(record.x));
    if ((record.flags & kMenuFlagRightEdge) != 0) x -= size.width;
    const int y = top + LayoutValue(record.y);
    child->SetRect(x, y, size.width, size.height);
  }
  return true;
}

void CMenuPage::DrawFrame() {
  CSurface* back = root_ != nullptr ? root_->backBuffer_ : nullptr;
  if (back == nullptr || (topImage_ == nullptr && middleImage_ == nullptr && bottomImage_ == nullptr)) return;
  const int left = FrameLeft();
  int y = FrameTop();
  auto drawOne = [&](CSurface* image) {
    if (image == nullptr) return;
    image->Draw(back, left, y, image->Width(), image->Height(), kFlipNone, kAlphaOffsetNone);
    // Moving y on stacks the pieces without gaps, matching the sum in FrameHeight; a null image
    // takes no space.
    y += image->Height();
  };
  drawOne(topImage_);
  for (int i = 0; i < middleRepeat_; ++i) drawOne(middleImage_);
  drawOne(bottomImage_);
}

void CMenuPage::Draw() {
  if (!visible_) return;
  DrawFrame();
  CWidget::Draw();
  CSurface* back = root_ != nullptr ? root_->backBuffer_ : nullptr;
  if (caption_.Length() == 0 || font_ == nullptr || back == nullptr) return;
  // kDefaultOffset centres the caption on the frame's centre; any other offset counts from the
  // frame's left edge.
  const int x = captionOffsetX_ == kDefaultOffset ? frameCentreX_ - (font_->TextWidth(caption_.Text()) >> 1)
                                                  : FrameLeft() + captionOffsetX_;
  const int y = captionOffsetY_ == kDefaultOffset ? FrameTop() : FrameTop() + captionOffsetY_;
  font_->DrawString(back, x, y, caption_.Text(), captionRed_, captionGreen_, captionBlue_, captionStyle_, 255);
}

void CMenuPage::Tick() {
  const int index = FocusedRecordIndex();
  // Without a focused row the last caption stays up.
  if (index == -1 || index == shownRecord_) return;
  ShowRecordText(index);
  shownRecord_ = index;
}

bool CMenuPage::OnKey(int action, int down) { return NavigateKey(action, down); }

// Goes from the last child to the first, so the one drawn on top wins. Unlike the base version, it
// returns the child's own answer, and a visible modal child gets the event even when the point
// misses it.
bool CMenuPage::OnPointer(int x, int y, int type) {
  if (!visible_) return false;
  for (int i = childCount_ - 1; i >= 0; --i) {
    CWidget* child = children_[i];
    if (!child->IsVisible()) {
      // Nothing below a modal child is reached, hidden or not.
      if (child->IsModal()) return true;
      continue;
    }
    if (child->IsModal() || child->HitTest(x, y)) {
      SetFocus(child);
      // The child may close this page from here: nothing of it is touched after.
      return child->OnPointer(x, y, type);
    }
  }
  return HitTest(x, y) || modal_;
}

bool CMenuPage::HitTest(int x, int y) { return modal_ || CWidget::HitTest(x, y); }

// Send names this page as the sender, so the parent can tell the child only by the parameters.
bool CMenuPage::OnCommand(CWidget*, int command, int p1, int p2) {
  // The receiver may delete this page: the answer does not depend on it.
  Send(parent_, command, p1, p2, false);
  return true;
}
