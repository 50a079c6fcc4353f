// The option pages' controls as the application's settings handlers see them: the ids
// of the sound and display controls, and how their captions and ranges are set.
//
// The controls are the front end's widgets, so the front end installs the two setters;
// until it does, the handlers change the settings and leave the captions alone, as they
// do for a page without one of the controls.
#pragma once

#include "engine/io/string.h"

class CWidget;

// Widget ids of the option pages' controls.
enum OptionControlId : int {
  kOptionSoundSwitch = 145,
  kOptionSoundVolume = 146,
  kOptionMusicSwitch = 147,
  kOptionMusicVolume = 148,
  kOptionMuteAll = 187,
  kOptionStonesBrightness = 202,
  kOptionBackgroundBrightness = 203,
  kOptionOrientation = 205,
};

struct OptionControlHooks {
  // Replaces the caption of a button or a slider.
  void (*setCaption)(CWidget& control, const CString& text) = nullptr;
  // A slider's maximum, step and value, in that order.
  void (*setSliderRange)(CWidget& slider, int maximum, int step, int value) = nullptr;
};

// The one table, filled by the front end before the application is made.
OptionControlHooks& InstalledOptionControlHooks();
// Both setters back to none (tests).
void ResetOptionControlHooks();

// Replaces a slider's caption; nothing for a null slider.
void SetSliderText(CWidget* slider, const CString& text);
