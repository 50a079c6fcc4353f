// The white fade every screen runs: in from white when it starts, out to white before
// it sends its pending command. Input is ignored while either runs.
#pragma once

class CScreenFade {
 public:
  static constexpr int kWhite = 255;
  static constexpr int kStep = 24;

  // A new fade starts fading in from white.
  CScreenFade() = default;

  void StartFadeIn() { fadeIn_ = kWhite; }
  // The fade-out starts at 1 and runs 25, 49, ..., 241, then 255.
  void StartFadeOut() { fadeOut_ = 1; }

  // One tick. True on the tick the fade-out reaches white: the screen sends its
  // pending command then, and touches nothing of itself afterwards.
  bool Tick();

  bool IsFading() const { return fadeIn_ > 0 || fadeOut_ > 0; }
  // The whitening level to draw with: the fade-in while it runs, else the fade-out.
  int WhiteLevel() const { return fadeIn_ > 0 ? fadeIn_ : fadeOut_; }
  int FadeIn() const { return fadeIn_; }
  int FadeOut() const { return fadeOut_; }

 private:
  int fadeIn_ = kWhite;
  int fadeOut_ = 0;
};
