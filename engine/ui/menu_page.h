// A pop-up page of controls built from a menu table: one child per row, placed in a
// frame around a centre point, with a caption line that follows the focus. The page
// owns and deletes its children; a subclass decides which widget a row becomes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/io/string.h"
#include "engine/ui/widget.h"

class CFont;
class CSurface;

// One row of a menu table; a row whose id is kMenuTableEnd ends the table.
struct MenuTableRecord {
  std::int32_t id;
  std::int32_t x;      // layout number; kMenuCentred centres the child in the frame
  std::int32_t y;      // layout number
  std::int32_t kind;   // the subclass's widget kind
  std::int32_t caption;  // the subclass's text id, -1 none
  std::int32_t help;   // caption-line text id while the child has the focus, -1 the title
  std::int32_t flags;  // bit 0: x is the child's right edge
};

constexpr std::int32_t kMenuTableEnd = -100;
constexpr std::int32_t kMenuCentred = -1;
constexpr std::int32_t kMenuNoText = -1;
constexpr std::int32_t kMenuFlagRightEdge = 1;

class CMenuPage : public CWidget {
 public:
  static constexpr int kDefaultOffset = -1000;
  // A page holds at most as many rows as a widget holds children.
  static constexpr int kMaxRows = kMaxChildren;

  explicit CMenuPage(CWidget* parent);
  ~CMenuPage() override;

  bool Init() override;
  void Tick() override;
  void Draw() override;
  bool OnKey(int action, int down) override;
  bool OnPointer(int x, int y, int type) override;
  void SetRect(int x, int y, int width, int height) override;
  bool HitTest(int x, int y) override;
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override;

  virtual bool PreInit();
  virtual CWidget* CreateWidget(const MenuTableRecord& record);
  virtual int LayoutValue(int number);
  virtual void GetText(CString& out, int textId);
  virtual bool Layout();
  virtual void DrawFrame();

  // The table is read only up to its end row and never past rowCount rows, so a
  // table that lost its end row cannot run off its array.
  void SetMenuTable(const MenuTableRecord* table, int rowCount, int titleTextId);
  template <std::size_t N>
  void SetMenuTable(const MenuTableRecord (&table)[N], int titleTextId) {
    SetMenuTable(table, static_cast<int>(N), titleTextId);
  }
  void SetTitle(const CString& text) { title_ = text; }
  void SetCaption(const CString& text) { caption_ = text; }
  void SetFrameLayout(int repeatNumber, int xNumber, int yNumber, int widthNumber, int heightNumber);
  int FrameWidth();
  int FrameHeight();
  int FrameLeft();
  int FrameTop();
  int FocusedRecordIndex();
  // The rows before the end row (at most the table's length); -1 when the end row is
  // missing or there are more rows than a page can hold.
  int RowCount() const;

  const CString& Title() const { return title_; }
  const CString& Caption() const { return caption_; }
  const MenuTableRecord* Table() const { return table_; }

  // Set by the subclass directly.
  CSurface* topImage_ = nullptr;
  CSurface* middleImage_ = nullptr;
  CSurface* bottomImage_ = nullptr;
  CString title_;
  int captionRed_ = 0;
  int captionGreen_ = 0;
  int captionBlue_ = 0;
  CFont* font_ = nullptr;
  int captionStyle_ = 0;
  int captionOffsetX_ = kDefaultOffset;
  int captionOffsetY_ = kDefaultOffset;

 protected:
  void ShowRecordText(int index);

  const MenuTableRecord* table_ = nullptr;
  int tableLength_ = 0;
  CString caption_;
  int frameCentreX_ = 0;
  int frameCentreY_ = 0;
  int fallbackWidth_ = 0;
  int fallbackHeight_ = 0;
  int middleRepeat_ = 0;
  int shownRecord_ = 0;
};
