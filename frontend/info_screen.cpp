/*
 * Loads and centres pictures, hands out shared button frames and runs the white fade around a
 * screen. A CWhiteFade begins in its fade-in, then stands steady until Leave starts the rise to
 * full white, where Tick sends the screen's pending command. The screen's owner code drives both
 * Tick and Draw, and the command has to be set before the fade-out ends.
 */
#include "frontend/info_screen.h"

#include <cstdio>

#include "engine/graphics/frame_strip.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "engine/io/string.h"
#include "engine/ui/widget.h"
#include "game/app/fade_helpers.h"
#include "game/app/game_app.h"

namespace {
constexpr unsigned kButtonFrames = 3;
}  // namespace

CSurface* LoadScreenPicture(CGameApp& app, const char* name, const char* screen) {
  CString folder;
  app.GetGraphicsFolder(folder);
  CString path;
  CString::Concat(path, folder, CString(name));
  CSurface* picture = LoadImageFile(&app, path.Text(), nullptr);
  if (picture == nullptr) std::fprintf(stderr, "quorl: %s: cannot load %s\n", screen, path.Text());
  return picture;
}

CSurface** ButtonImages(CGameApp& app, int set) {
  SharedImageSet* images = app.SharedImages(set);
  if (images == nullptr || images->frames == nullptr || images->frameCount < kButtonFrames) return nullptr;
  return images->frames;
}

void DrawCentred(CGameApp& app, CSurface* picture) {
  CSurface* back = app.backBuffer_;
  if (back == nullptr || picture == nullptr) return;
  picture->Draw(back, (back->Width() - picture->Width()) / 2, (back->Height() - picture->Height()) / 2, 0, 0,
                kFlipNone, kAlphaOffsetNone);
}

int CentredX(CGameApp& app, int width) {
  const int backWidth = app.backBuffer_ != nullptr ? app.backBuffer_->Width() : 0;
  return (backWidth - width) / 2;
}

CWhiteFade::Step CWhiteFade::Tick(CWidget& screen) {
  if (fadeIn_ > 0) {
    // The last step is cut to land exactly on 0: from 255, ten ticks of 24 leave 15 and the
    // eleventh gives 0.
    fadeIn_ = fadeIn_ > kStep ? fadeIn_ - kStep : 0;
    return kFadingIn;
  }
  // The full level lies outside this range, so after the command has been sent a further tick
  // reports steady and cannot send it twice.
  if (fadeOut_ < 1 || fadeOut_ > kFadeLevelMax - 1) return kSteady;
  fadeOut_ += kStep;
  if (fadeOut_ <= kFadeLevelMax - 1) return kFadingOut;
  fadeOut_ = kFadeLevelMax;
  // The application deletes the screen while it handles the command.
  screen.SendPendingCommand();
  return kSent;
}

void CWhiteFade::Leave() {
  if (fadeOut_ == 0) fadeOut_ = 1;
}

void CWhiteFade::Draw(CGameApp& app) const {
  if (fadeIn_ > 0) {
    WhitenScreen(&app, fadeIn_);
  } else if (fadeOut_ > 0) {
    WhitenScreen(&app, fadeOut_);
  }
}
