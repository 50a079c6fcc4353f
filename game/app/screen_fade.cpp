/*
 * Steps the fade-in before the fade-out and reports white once, as 255 then fails the range test.
 */
#include "game/app/screen_fade.h"

bool CScreenFade::Tick() {
  if (fadeIn_ > 0) {
    fadeIn_ = fadeIn_ > kStep ? fadeIn_ - kStep : 0;
    return false;
  }
  if (fadeOut_ >= 1 && fadeOut_ < kWhite) {
    fadeOut_ += kStep;
    if (fadeOut_ >= kWhite) {
      fadeOut_ = kWhite;
      return true;
    }
  }
  return false;
}
