// What the information screens (help, high scores, credits, "Well done!") share: their
// pictures from the graphics folder, the shared button images, the centred background
// and the white fade in and out around them.
#pragma once

class CGameApp;
class CSurface;
class CWidget;

// The picture folder + name ("ui\_pak_high_scores_bg"); null, with a line on stderr
// naming the screen and the file, when it does not load.
CSurface* LoadScreenPicture(CGameApp& app, const char* name, const char* screen);
// The three frames of a shared button set; null when the set is not loaded.
CSurface** ButtonImages(CGameApp& app, int set);
// The picture centred on the back buffer; nothing for a null picture.
void DrawCentred(CGameApp& app, CSurface* picture);
// x that centres a text of the width on the back buffer.
int CentredX(CGameApp& app, int width);

// The fade of the help, high-score and credits screens: in from white, then, once the
// screen is leaving, out to white and the pending command.
class CWhiteFade {
 public:
  static constexpr int kStep = 24;

  enum Step : int {
    kSteady = 0,
    kFadingIn = 1,
    kFadingOut = 2,
    kSent = 3,  // the screen may be gone: touch nothing of it
  };

  // One tick: the fade-in falls, else a started fade-out rises and, past 254, sends
  // the screen's pending command.
  Step Tick(CWidget& screen);
  // Starts the fade-out (once).
  void Leave();
  // Input counts only while the screen neither comes nor goes.
  bool Steady() const { return fadeIn_ == 0 && fadeOut_ == 0; }
  bool Leaving() const { return fadeOut_ > 0; }
  // WhitenScreen with the fade-in while it is above 0, else with the fade-out.
  void Draw(CGameApp& app) const;

  int FadeIn() const { return fadeIn_; }
  int FadeOut() const { return fadeOut_; }

 private:
  int fadeIn_ = 255;
  int fadeOut_ = 0;
};
