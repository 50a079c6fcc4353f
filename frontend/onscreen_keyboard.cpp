/*
 * Runs a name-entry widget: an edit line with a blinking cursor above a fixed grid of letter keys
 * and a space key. Input from the on-screen buttons and from typed characters meets in OnCommand,
 * which edits the text through Append or DeleteLast and then calls Report to tell the parent.
 * Pointer and direction input only moves the focus or is passed on to a key.
 * CreateOnScreenKeyboard runs Init and then Setup; SetRect places the keys only once Setup has
 * made them. The shown case in capitals_ decides which character a letter key enters.
 */
#include "frontend/onscreen_keyboard.h"

#include <algorithm>
#include <new>
#include <string>

#include "engine/graphics/font.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "engine/ui/controls.h"
#include "frontend/game_menu_page.h"
#include "game/app/game_app.h"

namespace {

constexpr char kCursorPicture[] = "ui\\_pak_edit_cursor";
constexpr int kLayoutGridOffset = 123;
constexpr int kLayoutTextY = 124;
constexpr int kLayoutColumns = 198;
constexpr int kLayoutRows = 199;
constexpr int kKeyTextStyle = 5;
constexpr int kLastRow = 3;
// U is the last key of the third row; the row below is one key shorter, so no key lies at 20 + 7 =
// 27. FocusNext therefore treats it separately.
constexpr int kKeyU = 20;
constexpr int kKeyV = 21;
constexpr char kBackspace = 8;

}  // namespace

COnScreenKeyboard::COnScreenKeyboard(CWidget* owner) : CWidget(owner, nullptr) {}

// The keys and the cursor picture are owned here. After a Setup that stopped halfway, the
// remaining entries of keys_ are still null.
COnScreenKeyboard::~COnScreenKeyboard() {
  for (int i = kKeyCount - 1; i >= 0; --i) {
    DetachAndDelete(keys_[i]);
    keys_[i] = nullptr;
  }
  delete cursor_;
  cursor_ = nullptr;
}

// The panel is a frame of a shared image set, looked up at each call and not deleted by this
// widget.
CSurface* COnScreenKeyboard::EditPanel() const { return SharedFrame(GameAppOf(*this), kSetEditPanel, 0); }

bool COnScreenKeyboard::Init() {
  CGameApp* app = GameAppOf(*this);
  if (app == nullptr) return false;
  const LayoutMetrics& layout = app->Layout();
  columns_ = layout.Int(kLayoutColumns);
  rows_ = layout.Int(kLayoutRows);
  gridOffset_ = layout.Int(kLayoutGridOffset);
  textY_ = layout.Int(kLayoutTextY);
  CString folder;
  app->GetGraphicsFolder(folder);
  CString path;
  CString::Concat(path, folder, CString(kCursorPicture));
  cursor_ = LoadImageFile(app, path.Text(), nullptr);
  return cursor_ != nullptr;
}

// The text, colours and size are stored before the font is checked, so a false return leaves a
// partly filled widget; CreateOnScreenKeyboard deletes it in that case.
bool COnScreenKeyboard::Setup(int id, CFont* font, const char* text, int r, int g, int b, int style) {
  id_ = id;
  font_ = font;
  text_ = CString(text);
  red_ = static_cast<std::uint8_t>(r);
  green_ = static_cast<std::uint8_t>(g);
  blue_ = static_cast<std::uint8_t>(b);
  style_ = style;
  if (font == nullptr) return false;
  const WidgetSize size = GetSize();
  width_ = size.width;
  height_ = size.height;
  CGameApp* app = GameAppOf(*this);
  SharedImageSet* set = app != nullptr ? app->SharedImages(kSetLetterKey) : nullptr;
  // The button pictures are handed over only when the set holds at least three frames; otherwise
  // the keys are created with null for their images.
  CSurface** images = set != nullptr && set->frames != nullptr && set->frameCount >= 3 ? set->frames : nullptr;
  CFont* keyFont = app != nullptr ? app->SmallFont() : nullptr;
  for (int i = 0; i < kKeyCount; ++i) {
    const bool space = i == kSpaceIndex;
    const char caption[2] = {space ? '_' : static_cast<char>('A' + i), '\0'};
    // Letter ids run on from kFirstLetterId in alphabetical order, and OnCommand turns them back
    // into characters: index 2 gets id 119 and the caption "C".
    keys_[i] = CreateButton(this, space ? kSpaceId : kFirstLetterId + i, caption, images, keyFont, 255, 255, 255,
                            kKeyTextStyle, 0);
    if (keys_[i] == nullptr) return false;
  }
  capitals_ = true;
  focus_ = keys_[0];
  return true;
}

CButton* COnScreenKeyboard::Key(int index) const {
  return index >= 0 && index < kKeyCount ? keys_[index] : nullptr;
}

// Gives -1 when nothing has the focus or when the focused child is not one of the keys. FocusNext
// and FocusPrev then refuse the action.
int COnScreenKeyboard::FocusedKeyIndex() const {
  if (focus_ == nullptr) return -1;
  for (int i = 0; i < kKeyCount; ++i) {
    if (keys_[i] == focus_) return i;
  }
  return -1;
}

void COnScreenKeyboard::SetText(const char* text) {
  text_ = CString(text);
  if (text_.Length() > 0) SetLetterCase(false);
}

// Changes the captions and the case that OnCommand enters together. The space key has no case and
// lies outside the loop.
void COnScreenKeyboard::SetLetterCase(bool capitals) {
  capitals_ = capitals;
  for (int i = 0; i < kLetterCount; ++i) {
    if (keys_[i] == nullptr) continue;
    const char caption[2] = {static_cast<char>((capitals ? 'A' : 'a') + i), '\0'};
    keys_[i]->SetCaption(caption);
  }
}

void COnScreenKeyboard::Report() { Send(parent_, kCmdKeyboardChanged, kReportId, text_.Length(), false); }

// Refuses the character once the text has kMaxTextLength characters. The longer text is built in a
// separate string, so text_ is not source and destination of Concat at once.
bool COnScreenKeyboard::Append(char c) {
  if (text_.Length() >= kMaxTextLength) return false;
  const char added[2] = {c, '\0'};
  CString longer;
  CString::Concat(longer, text_, CString(added));
  text_ = longer;
  return true;
}

bool COnScreenKeyboard::DeleteLast() {
  const int length = text_.Length();
  if (length == 0) return false;
  // Copies all but the last character, so "Ann" becomes "An". The empty text has returned above,
  // which keeps length - 1 from going negative.
  text_ = CString(std::string(text_.Text(), static_cast<std::size_t>(length - 1)).c_str());
  return true;
}

// Returns false only when an edit was refused because the text is full or already empty; unknown
// commands and ids return true. PressKeyForChar relies on this result to undo its change of case.
bool COnScreenKeyboard::OnCommand(CWidget*, int command, int p1, int) {
  if (command == kCmdKeyboardFlipCase) {
    SetLetterCase(!capitals_);
    return true;
  }
  if (command == kCmdKeyboardDelete) return OnCommand(nullptr, kCmdButtonPressed, kDeleteId, 0);
  if (command != kCmdButtonPressed) return true;
  if (p1 >= kFirstLetterId && p1 < kFirstLetterId + kLetterCount) {
    // The case is remembered before the letter is entered, and the keys are switched only after a
    // successful entry. With capitals shown, id 119 enters 'A' + 2 = 'C' and the keys then turn
    // small.
    const bool wasCapitals = capitals_;
    if (!Append(static_cast<char>((capitals_ ? 'A' : 'a') + (p1 - kFirstLetterId)))) return false;
    Report();
    // A name starts with a capital; the rest is small.
    if (wasCapitals) SetLetterCase(false);
    return true;
  }
  if (p1 == kSpaceId) {
    if (!Append(' ')) return false;
    Report();
    return true;
  }
  if (p1 == kDeleteId) {
    if (!DeleteLast()) return false;
    Report();
    return true;
  }
  return true;
}

// Gives the keyboard the page's focus as well as the key the keyboard's focus; Draw shows no
// focused key without the first.
void COnScreenKeyboard::FocusKey(int index) {
  if (parent_ != nullptr) parent_->SetFocus(this);
  if (CButton* key = Key(index)) SetFocus(key);
}

void COnScreenKeyboard::PressKeyForChar(int c) {
  if (c >= 'A' && c <= 'Z') {
    // A capital typed on a desktop keyboard enters a capital whatever the keys show (the
    // inverted case read "Ann" as "ann"); the keys then show small letters, as after a
    // capital entered on screen.
    const bool shown = capitals_;
    // The case is forced only for this entry. When the text is full, the old case comes back;
    // otherwise OnCommand has already switched to small letters. SetLetterCase then brings the
    // captions in line with capitals_ in both cases.
    capitals_ = true;
    if (!OnCommand(nullptr, kCmdButtonPressed, kFirstLetterId + (c - 'A'), 0)) capitals_ = shown;
    SetLetterCase(capitals_);
    FocusKey(c - 'A');
  } else if (c >= 'a' && c <= 'z') {
    OnCommand(nullptr, kCmdButtonPressed, kFirstLetterId + (c - 'a'), 0);
    FocusKey(c - 'a');
  } else if (c == ' ') {
    OnCommand(nullptr, kCmdButtonPressed, kSpaceId, 0);
    FocusKey(kSpaceIndex);
  } else if (c == kBackspace) {
    OnCommand(nullptr, kCmdButtonPressed, kDeleteId, 0);
    // There is no delete key in the grid to focus, so only the page's focus moves here and the
    // focused key stays as it was.
    if (parent_ != nullptr) parent_->SetFocus(this);
  }
}

// Down moves one row, and Right wraps within the row. False leaves the action unhandled, as for
// Down on the last row.
bool COnScreenKeyboard::FocusNext(int action) {
  const int k = FocusedKeyIndex();
  if (k < 0 || childCount_ == 0) return false;
  const int row = k / kColumns;
  const int column = k % kColumns;
  if (action == kActionDown) {
    if (k == kKeyU) {
      FocusKey(kSpaceIndex);
      return true;
    }
    if (row == kLastRow) return false;
    SetFocus(keys_[std::min(k + kColumns, kSpaceIndex)]);
    return true;
  }
  if (action == kActionRight) {
    if (k == kSpaceIndex) {
      SetFocus(keys_[kKeyV]);
    } else if (column == kColumns - 1) {
      // From the end of a full row back to its start: key 13 in column 6 goes to key 7. The
      // shorter last row never reaches column 6, so its wrap from the space key is handled above.
      SetFocus(keys_[k - column]);
    } else {
      SetFocus(keys_[k + 1]);
    }
    return true;
  }
  return false;
}

// Mirrors FocusNext: Up from the first row is refused, and Left wraps within the row, for example
// from key 14 to key 20. V wraps to the space key because its row has only six keys.
bool COnScreenKeyboard::FocusPrev(int action) {
  const int k = FocusedKeyIndex();
  if (k < 0 || childCount_ == 0) return false;
  const int row = k / kColumns;
  const int column = k % kColumns;
  if (action == kActionUp) {
    if (row == 0) return false;
    SetFocus(keys_[k - kColumns]);
    return true;
  }
  if (action == kActionLeft) {
    if (k == kKeyV) {
      SetFocus(keys_[kSpaceIndex]);
    } else if (column == 0) {
      SetFocus(keys_[std::min(k + kColumns - 1, kSpaceIndex)]);
    } else {
      SetFocus(keys_[k - 1]);
    }
    return true;
  }
  return false;
}

bool COnScreenKeyboard::OnPointer(int x, int y, int type) {
  if (!visible_) return false;
  // Children are tried from the last to the first, and a modal child takes the pointer wherever it
  // falls. The key gets the focus before it handles the event.
  for (int i = childCount_ - 1; i >= 0; --i) {
    CWidget* key = children_[i];
    if (key->HitTest(x, y) || key->IsModal()) {
      SetFocus(key);
      key->OnPointer(x, y, type);
      return true;
    }
  }
  // A point on the panel between or beside the keys still counts as handled.
  return HitTest(x, y);
}

WidgetSize COnScreenKeyboard::GetSize() {
  CSurface* panel = EditPanel();
  if (panel == nullptr) return {1, 1};
  return {panel->Width(), panel->Height()};
}

// The requested width and height are ignored, since the size comes from the panel picture.
void COnScreenKeyboard::SetRect(int x, int y, int, int) {
  const WidgetSize size = GetSize();
  CWidget::SetRect(x, y, size.width, size.height);
  if (keys_[0] == nullptr) return;
  // Keys touch each other; the last row starts half a key further right.
  const WidgetSize key = keys_[0]->GetSize();
  // Centres a full row of seven: with a panel 200 wide and keys 20 wide, the rows start 30 from
  // the left and the last row at 40.
  const int left = x + (size.width - kColumns * key.width) / 2;
  const int top = y + gridOffset_;
  for (int k = 0; k < kKeyCount; ++k) {
    if (keys_[k] == nullptr) continue;
    const int row = k / kColumns;
    const int shift = row == kLastRow ? key.width / 2 : 0;
    keys_[k]->SetRect(left + shift + (k % kColumns) * key.width, top + row * key.height, key.width, key.height);
  }
}

void COnScreenKeyboard::Draw() {
  if (!visible_) return;
  CApplication* root = GetRoot();
  CSurface* back = root != nullptr ? root->backBuffer_ : nullptr;
  if (back == nullptr) return;
  if (CSurface* panel = EditPanel()) {
    panel->Draw(back, x_ + (width_ - panel->Width()) / 2, y_, panel->Width(), panel->Height(), kFlipNone,
                kAlphaOffsetNone);
  }
  // The blink advances once per drawn frame, not by time. The cursor shows for counts 0 to 11 and
  // is hidden for 12 to 23.
  if (++blinkCounter_ >= kBlinkPeriod) blinkCounter_ = 0;
  if (font_ != nullptr) {
    const int textWidth = text_.Length() > 0 ? font_->TextWidth(text_.Text()) : 0;
    const int cursorWidth = cursor_ != nullptr ? cursor_->Width() : 0;
    // Text and half the cursor are centred as one block, whether or not the cursor is lit, so the
    // text does not shift as it blinks. With width 200, text 40 and cursor 8, the block is 44: the
    // text runs from 78 to 118 and the cursor starts at 118.
    const int block = textWidth + cursorWidth / 2;
    if (cursor_ != nullptr && CursorShown()) {
      cursor_->Draw(back, x_ + width_ / 2 + block / 2 - cursorWidth / 2,
                    y_ + textY_ + (font_->LineHeight() - cursor_->Height()) / 2, cursor_->Width(), cursor_->Height(),
                    kFlipNone, kAlphaOffsetNone);
    }
    if (text_.Length() > 0) {
      font_->DrawString(back, x_ + (width_ - block) / 2, y_ + textY_, text_.Text(), red_, green_, blue_, style_, 255);
    }
  }
  // Without the page's focus no key shows as focused.
  CWidget* focused = focus_;
  // The focus is cleared only while the children draw and is restored afterwards, so the keyboard
  // still remembers its key when the page's focus returns.
  if (parent_ != nullptr && parent_->GetFocus() != this) focus_ = nullptr;
  CWidget::Draw();
  focus_ = focused;
}

void COnScreenKeyboard::SetHold(int mode) {
  CWidget::SetHold(mode);
  for (int i = 0; i < childCount_; ++i) children_[i]->SetHold(mode);
}

int COnScreenKeyboard::ReleaseHold() {
  CWidget::ReleaseHold();
  for (int i = 0; i < childCount_; ++i) children_[i]->ReleaseHold();
  return 0;
}

COnScreenKeyboard* CreateOnScreenKeyboard(CGameApp* app, int id, CWidget* owner, CFont* font, const char* text, int r,
                                          int g, int b, int style) {
  if (app == nullptr) return nullptr;
  auto* keyboard = new (std::nothrow) COnScreenKeyboard(owner);
  if (keyboard == nullptr) return nullptr;
  // A keyboard that gets no root from its owner takes the application itself, before Init and
  // Setup look the application up from the widget.
  if (keyboard->GetRoot() == nullptr) keyboard->SetRoot(app);
  if (!keyboard->Init() || !keyboard->Setup(id, font, text, r, g, b, style)) {
    DetachAndDelete(keyboard);
    return nullptr;
  }
  return keyboard;
}
