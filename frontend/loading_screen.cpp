/*
 * Builds the application's resource list in small steps from Tick while Draw shows how far it has
 * come. A step either makes, initialises and hands over one item, or loads one sound through the
 * sound group met among those items, so the items have to come first. The counter steps_ alone
 * decides which step is next, how wide the bar is filled and when the fade begins. At full fade
 * the screen sends one command and is done; an item that fails to initialise ends the run instead.
 */
#include "frontend/loading_screen.h"

#include <cstdio>
#include <new>

#include "engine/graphics/font.h"
#include "engine/graphics/frame_strip.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "engine/io/string.h"
#include "engine/platform/shell.h"
#include "game/app/fade_helpers.h"
#include "game/app/game_app.h"
#include "game/play/resource_group.h"

namespace {

constexpr char kBackground[] = "ui\\_pak_loader_bg";
constexpr char kShine[] = "ui\\_pak_progress_shine_a";
constexpr char kProgressBar[] = "ui\\_pak_loader_progress";
constexpr int kProgressFrames = 2;
constexpr int kEmptyBarFrame = 0;
constexpr int kFullBarFrame = 1;
constexpr char kLoadingText[] = "Loading";
// An index into the layout metrics, as is the margin below, not a number of pixels.
constexpr int kLayoutBarY = 187;
// The shine stays this far from both ends of the bar.
constexpr int kLayoutShineMargin = 188;
// Progress is worked out in 256ths to stay in whole numbers.
constexpr int kFillScale = 256;
constexpr int kQuitRequest = 2;

CString InFolder(const CString& folder, const char* file) {
  CString out;
  CString::Concat(out, folder, CString(file));
  return out;
}

// The converted buffer belongs to this function and is freed once the box returns. If the
// conversion fails, no box appears and the caller simply goes on.
void ShowText(const CString& text) {
  char16_t* wide = nullptr;
  if (AnsiToWide(text.Text(), &wide) != kResultOk || wide == nullptr) return;
  ShowMessageBox(wide);
  FreeWideText(wide);
}

}  // namespace

CLoadingScreen::CLoadingScreen(CGameApp& application)
    : CWidget(&application, &application), app_(application), factory_(&application) {}

// The bar's images are shared, so only a reference is given back, and only if LoadPictures got as
// far as taking it.
CLoadingScreen::~CLoadingScreen() {
  DeleteSurface(background_);
  DeleteSurface(shine_);
  if (barHeld_) {
    if (SharedImageSet* bar = app_.SharedImages(kProgressImageSet)) ReleaseSharedImageSet(*bar);
  }
}

// With 40 kinds and 28 sounds, steps 0 to 39 make items, 40 to 67 load sounds, and a count of 68
// means loaded.
int CLoadingScreen::StepCount() { return ItemCount() + kSoundCount; }

bool CLoadingScreen::Init() { return LoadPictures(); }

// Stops at the first picture that fails; those already loaded stay in their fields for the
// destructor.
bool CLoadingScreen::LoadPictures() {
  CString folder;
  app_.GetGraphicsFolder(folder);
  background_ = LoadImageFile(&app_, InFolder(folder, kBackground).Text(), nullptr);
  if (background_ == nullptr) {
    std::fprintf(stderr, "quorl: loading screen: cannot load %s%s\n", folder.Text(), kBackground);
    return false;
  }
  shine_ = LoadMaskFile(&app_, InFolder(folder, kShine).Text(), nullptr);
  if (shine_ == nullptr) {
    std::fprintf(stderr, "quorl: loading screen: cannot load %s%s\n", folder.Text(), kShine);
    return false;
  }
  SharedImageSet* bar = app_.SharedImages(kProgressImageSet);
  if (bar == nullptr ||
      !LoadFrameStrip(*bar, kProgressFrames, 1, kProgressBar, kProgressBar, true, &app_)) {
    std::fprintf(stderr, "quorl: loading screen: cannot load %s%s\n", folder.Text(), kProgressBar);
    return false;
  }
  barHeld_ = true;
  return true;
}

void CLoadingScreen::Tick() {
  // From -64 the offset goes to -28, then 8, which is cut to 0 and turns the step round; then -36
  // and -72, which is cut to -64 and turns it up again. Draw thus sees only values from -64 to 0.
  shineOffset_ += shineStep_;
  if (shineOffset_ > 0) {
    shineOffset_ = 0;
    shineStep_ = -kShineStep;
  } else if (shineOffset_ < kShineLowest) {
    shineOffset_ = kShineLowest;
    shineStep_ = kShineStep;
  }
  // The first frame shows the screen before the long loads begin.
  if (firstTick_) {
    firstTick_ = false;
    return;
  }
  // A failed item sets this too, so ticks that still arrive after the exit request load nothing
  // more.
  if (ended_) return;
  if (steps_ < StepCount()) {
    LoadStep();
    return;
  }
  fadeAlpha_ += kFadeStep;
  if (fadeAlpha_ < kFadeLevelMax) return;
  fadeAlpha_ = kFadeLevelMax;
  ended_ = true;
  // The application deletes this screen while handling the command: nothing of it is
  // touched after the send.
  Send(nullptr, kAppCmdLoaded, 0, 0, false);
}

CBoardPiece* CLoadingScreen::MakeItem(int kind) { return factory_.Create(kind); }

// Apart from an item that fails Init, each path moves steps_ on by one, even when a kind yields
// nothing, so the count reaches StepCount() and the fade can start.
void CLoadingScreen::LoadStep() {
  if (steps_ >= ItemCount()) {
    // Without a sound group the game plays silent; the step still counts.
    if (soundGroup_ != nullptr) soundGroup_->LoadNextSound();
    ++steps_;
    return;
  }
  const int kind = steps_;
  CBoardPiece* item = MakeItem(kind);
  if (item == nullptr) {
    ++steps_;
    return;
  }
  if (!item->Init()) {
    FailItem(item, kind);
    return;
  }
  // Once accepted, the item belongs to the list. A refused one is still owned here, so it is
  // deleted and loading goes on without it.
  if (!app_.resources_.Add(item)) {
    std::fprintf(stderr, "quorl: loading screen: the resource list refused item %d\n", kind);
    delete item;
    ++steps_;
    return;
  }
  if (item->Kind() == kPieceKindSoundGroup) soundGroup_ = dynamic_cast<CSoundGroup*>(item);
  ++steps_;
}

// Takes over the item. The message is made before the delete because the missing file's name is
// read from the item.
void CLoadingScreen::FailItem(CBoardPiece* item, int kind) {
  CString text;
  const auto* images = dynamic_cast<const CImageGroup*>(item);
  if (images != nullptr && images->MissingFile().Length() > 0) {
    text.Format("The game could not load %s and has to close.", images->MissingFile().Text());
  } else {
    text.Format("The game could not prepare part %d of its resources and has to close.", kind);
  }
  std::fprintf(stderr, "quorl: loading stopped at item %d\n", kind);
  delete item;
  // Set before the box opens, so a tick that arrives while it is up starts no further step.
  ended_ = true;
  ShowText(text);
  app_.RequestExit(kQuitRequest);
  EndWithError();
}

void CLoadingScreen::Draw() {
  CSurface* back = app_.backBuffer_;
  if (back == nullptr) return;
  if (background_ != nullptr) {
    background_->Draw(back, (back->Width() - background_->Width()) / 2,
                      (back->Height() - background_->Height()) / 2, 0, 0, kFlipNone, kAlphaOffsetNone);
  } else {
    back->Clear(0, 0, 255);
  }

  const SharedImageSet* bar = app_.SharedImages(kProgressImageSet);
  CSurface* full = nullptr;
  CSurface* empty = nullptr;
  if (bar != nullptr && bar->frames != nullptr && bar->frameCount >= static_cast<std::uint32_t>(kProgressFrames)) {
    full = bar->frames[kFullBarFrame];
    empty = bar->frames[kEmptyBarFrame];
  }
  // StepCount() is the divisor below, so zero is turned away here.
  if (full == nullptr || empty == nullptr || StepCount() <= 0) return;

  // With 17 of 68 steps done, fill is 17 * 256 / 68 = 64, and a bar 200 wide is filled to 64 * 200
  // / 256 = 50. Both divisions round down, yet the last step gives exactly 256 and the whole
  // width.
  const int fill = steps_ * kFillScale / StepCount();
  const int barWidth = full->Width();
  const int filled = fill * barWidth / kFillScale;
  const int barHeight = full->Height();
  const int x = (back->Width() - barWidth) / 2;
  const int y = app_.Layout().Int(kLayoutBarY);
  if (filled > 0) full->BlitRect(back, x, y, filled, barHeight, 0, 0, kAlphaOffsetNone);
  // The empty frame is read from the column where the full one stopped, so the two halves join as
  // one picture.
  if (filled < barWidth) {
    empty->BlitRect(back, x + filled, y, barWidth - filled, barHeight, filled, 0, kAlphaOffsetNone);
  }

  if (CFont* font = app_.SmallFont()) {
    font->DrawString(back, (back->Width() - font->TextWidth(kLoadingText)) / 2,
                     y + (barHeight - font->LineHeight()) / 2, kLoadingText, 255, 255, 255, app_.UiTextStyle(),
                     kFadeLevelMax);
  }

  const int margin = app_.Layout().Int(kLayoutShineMargin);
  // Centred on the edge between full and empty. With a margin of 10 on a bar 200 wide, it shows
  // while filled is 11 to 189.
  if (shine_ != nullptr && filled > margin && filled < barWidth - margin) {
    shine_->DrawColourMask(back, 255, 255, 255, x + filled - shine_->Width() / 2,
                           y + barHeight / 2 - shine_->Height() / 2, 0, 0, kFlipNone, shineOffset_);
  }

  if (fadeAlpha_ > 0 && fadeAlpha_ < kFadeLevelMax) WhitenScreen(&app_, fadeAlpha_);
}

void CLoadingScreen::SetRect(int x, int y, int width, int height) { CWidget::SetRect(x, y, width, height); }

bool CLoadingScreen::OnCommand(CWidget*, int, int, int) { return true; }

CWidget* CreateLoadingScreen(CGameApp& application, const ScreenArgs&) {
  return new (std::nothrow) CLoadingScreen(application);
}
