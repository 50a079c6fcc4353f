/*
 * Shows the two rebindable keys as button captions and lets the player replace them. A click on a
 * key button starts a capture, which takes over key and pointer input: the next key released goes
 * through Bind into the options' key codes, while a lifted pointer gives up. Tick and Draw follow
 * the capturing flag to dim the page and lay the prompt over it. Each change of the codes is
 * followed by ShowKeyNames, since the captions are copies of the names and do not follow the
 * options by themselves.
 */
#include "frontend/key_config.h"

#include <new>

#include "engine/graphics/font.h"
#include "engine/graphics/frame_strip.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "engine/io/options.h"
#include "engine/ui/controls.h"
#include "game/app/fade_helpers.h"
#include "game/app/game_app.h"
#include "game/app/game_options.h"
#include "game/app/language_manager.h"

namespace {

constexpr char kPromptBox[] = "ui\\_pak_edit_bg";
constexpr int kStringPromptFirst = 106;
constexpr int kStringPowerUpKey = 104;
constexpr int kStringMenuKey = 105;
constexpr int kStringPromptLast = 107;
constexpr int kLayoutPromptCentre = 263;
constexpr int kLayoutPromptLine1Y = 264;
constexpr int kLayoutPromptNameY = 265;
constexpr int kLayoutPromptLine3Y = 266;
constexpr int kLayoutPromptBoxY = 267;
// The actions whose first holder of a code is looked up: none and the seven bound ones.
constexpr int kLookedUpActions = 8;

}  // namespace

CString KeyNameFor(int code) {
  if (code == 0) return CString("None");
  if (const char* name = GetKeyName(code)) return CString(name);
  CString text;
  text.Format("#%d", code);
  return text;
}

CKeyConfigDialog::CKeyConfigDialog(CWidget* owner) : CGameMenuPage(owner) {}

CKeyConfigDialog::~CKeyConfigDialog() { DeleteSurface(promptBox_); }

CString CKeyConfigDialog::Text(int number) {
  CString text;
  GetText(text, number);
  return text;
}

int CKeyConfigDialog::CentredX(const CString& text) {
  CGameApp* app = GameAppOf(*this);
  CFont* font = app != nullptr ? app->SmallFont() : nullptr;
  const int width = font != nullptr ? font->TextWidth(text.Text()) : 0;
  // With a centre of 160 and a text 41 wide the line starts at 160 - 20 = 140. Without a font the
  // width counts as 0 and the line starts at the centre.
  return LayoutValue(kLayoutPromptCentre) - width / 2;
}

bool CKeyConfigDialog::Init() {
  if (!CGameMenuPage::Init()) return false;
  CGameApp* app = GameAppOf(*this);
  if (app == nullptr) return false;
  CString folder;
  app->GetGraphicsFolder(folder);
  CString path;
  CString::Concat(path, folder, CString(kPromptBox));
  promptBox_ = LoadImageFile(app, path.Text(), nullptr);
  if (promptBox_ == nullptr) return false;
  lines_[0] = Text(kStringPromptFirst);
  lineX_[0] = CentredX(lines_[0]);
  lineY_[0] = LayoutValue(kLayoutPromptLine1Y);
  // The middle line gets only its height here; its text and x depend on the action and are filled
  // in by BeginCapture.
  lineY_[1] = LayoutValue(kLayoutPromptNameY);
  lines_[2] = Text(kStringPromptLast);
  lineX_[2] = CentredX(lines_[2]);
  lineY_[2] = LayoutValue(kLayoutPromptLine3Y);
  ShowKeyNames();
  return true;
}

void CKeyConfigDialog::ShowKeyNames() {
  CGameApp* app = GameAppOf(*this);
  COptions* options = app != nullptr ? app->options_ : nullptr;
  if (options == nullptr) return;
  // The cast gives null both for a missing child and for one that is not a button, so either is
  // skipped.
  if (auto* button = dynamic_cast<CButton*>(FindChildById(kPowerUpKeyId))) {
    button->SetCaption(KeyNameFor(options->keyCodes_[CGameOptions::kActionPowerUp]));
  }
  if (auto* button = dynamic_cast<CButton*>(FindChildById(kMenuKeyId))) {
    button->SetCaption(KeyNameFor(options->keyCodes_[CGameOptions::kActionMenu]));
  }
}

// The prompt's alpha needs no reset here: Tick holds it at the full level for as long as nothing
// is being captured.
void CKeyConfigDialog::BeginCapture(int action) {
  capturing_ = true;
  capturedAction_ = action;
  lines_[1] = Text(action == CGameOptions::kActionPowerUp ? kStringPowerUpKey : kStringMenuKey);
  lineX_[1] = CentredX(lines_[1]);
}

void CKeyConfigDialog::CancelCapture() {
  capturing_ = false;
  // Action 0 is one that Bind refuses, so no stale action can be bound after the capture ends.
  capturedAction_ = 0;
}

void CKeyConfigDialog::Bind(COptions& options, int code) {
  const int action = capturedAction_;
  if (action <= 0 || action >= COptions::kKeyActions || !options.rebindable_[action]) return;
  for (int other = 0; other < kLookedUpActions; ++other) {
    if (options.keyCodes_[other] != code) continue;
    // Either the action already has this key, or a fixed action owns it; both leave the codes as
    // they are.
    if (other == action || !options.rebindable_[other]) return;
    // The two actions swap keys, so neither ends up without one. With codes 32 for the captured
    // action and 27 for the other, releasing 27 leaves 27 on the captured action and 32 on the
    // other.
    options.keyCodes_[other] = options.keyCodes_[action];
    options.keyCodes_[action] = code;
    return;
  }
  options.keyCodes_[action] = code;
}

bool CKeyConfigDialog::OnKey(int action, int down) {
  if (!capturing_) return CGameMenuPage::OnKey(action, down);
  // A key binds when it is let go, so a held key is not taken twice.
  if (down) return true;
  CGameApp* app = GameAppOf(*this);
  // The raw code is bound, not the action passed in, because a key that has no action yet must be
  // bindable too. The capture ends below even when Bind refuses the key.
  if (app != nullptr && app->options_ != nullptr) Bind(*app->options_, app->lastRawKeyCode_);
  CancelCapture();
  ShowKeyNames();
  return true;
}

bool CKeyConfigDialog::OnPointer(int x, int y, int type) {
  if (!capturing_) return CGameMenuPage::OnPointer(x, y, type);
  if (type == kPointerUp) CancelCapture();
  return true;
}

bool CKeyConfigDialog::OnCommand(CWidget* sender, int command, int p1, int p2) {
  if (command == kCmdButtonClicked) {
    switch (p1) {
      case kPowerUpKeyId:
        BeginCapture(CGameOptions::kActionPowerUp);
        return true;
      case kMenuKeyId:
        BeginCapture(CGameOptions::kActionMenu);
        return true;
      case kDefaultsId:
        if (CGameApp* app = GameAppOf(*this); app != nullptr && app->options_ != nullptr) app->options_->ResetKeys();
        ShowKeyNames();
        return true;
      default:
        break;
    }
  }
  // The rest goes to the main menu, which may close this page.
  return CGameMenuPage::OnCommand(sender, command, p1, p2);
}

void CKeyConfigDialog::Tick() {
  CGameMenuPage::Tick();
  if (!capturing_) {
    promptAlpha_ = kFadeLevelMax;
  } else if (promptAlpha_ > kPromptAlphaFloor) {
    promptAlpha_ -= kPromptAlphaStep;
  }
}

void CKeyConfigDialog::Draw() {
  CGameMenuPage::Draw();
  if (!capturing_) return;
  CGameApp* app = GameAppOf(*this);
  if (app == nullptr || app->backBuffer_ == nullptr) return;
  CSurface* back = app->backBuffer_;
  // The darkening must come after the page and before the box and text, so that only the page
  // behind the prompt is dimmed.
  DarkenScreen(app, promptAlpha_);
  if (promptBox_ != nullptr) {
    promptBox_->Draw(back, (back->Width() - promptBox_->Width()) / 2, LayoutValue(kLayoutPromptBoxY),
                     promptBox_->Width(), promptBox_->Height(), kFlipNone, kAlphaOffsetNone);
  }
  CFont* font = app->SmallFont();
  if (font == nullptr) return;
  const int style = app->UiTextStyle();
  font->DrawString(back, lineX_[0], lineY_[0], lines_[0].Text(), 255, 255, 255, style, kFadeLevelMax);
  font->DrawString(back, lineX_[1], lineY_[1], lines_[1].Text(), 255, 255, 0, style, kFadeLevelMax);
  if (HasTouchScreen()) {
    font->DrawString(back, lineX_[2], lineY_[2], lines_[2].Text(), 255, 255, 255, style, kFadeLevelMax);
  }
}

CKeyConfigDialog* CreateKeyConfigDialog(CWidget* owner) {
  if (owner == nullptr) return nullptr;
  auto* dialog = new (std::nothrow) CKeyConfigDialog(owner);
  return CGameMenuPage::Prepare(dialog, KeysPageTable) ? dialog : nullptr;
}
