// The stage timer of the board screens: whole ticks counted down (or, for the Action
// board's spawn timer, up), drawn as a bar that empties along a nine-segment spiral,
// with a time-low notice, a blinking hurry-up picture and a warning sound near the end.
#pragma once

#include <cstdint>

#include "game/app/layout_metrics.h"

class CGameApp;
class CStream;
class CSurface;
struct SharedImageSet;

// What a board screen takes from its timer when the time runs low. The timer finds
// the listener as the application's current board screen.
class CTimeLowListener {
 public:
  virtual void OnTimeLow() = 0;

 protected:
  ~CTimeLowListener() = default;
};

enum TimerBarMode : std::int32_t {
  kTimerModeSilent = -1,  // no notice, no blinking, no sound
  kTimerModeNormal = 0,
  kTimerModeNoHurryUp = 2,  // notice and sound, but the hurry-up picture stays hidden
};

class CTimerBar {
 public:
  static constexpr int kTicksPerSecond = 33;
  static constexpr int kWarningTicks = 330;  // ten seconds
  static constexpr int kHurryTicks = 165;    // five seconds
  static constexpr int kBlinkStep = 24;
  static constexpr int kBlinkMax = 255;
  static constexpr std::int32_t kMaxSeconds = 999 << kLayoutFixedShift;
  // The rate keeps 16 fraction bits, the fill the usual 8.
  static constexpr int kRateShift = 16;
  static constexpr int kMaskImageSet = 30;
  static constexpr int kRecordSize = 24;

  explicit CTimerBar(CGameApp* application);
  ~CTimerBar();
  CTimerBar(const CTimerBar&) = delete;
  CTimerBar& operator=(const CTimerBar&) = delete;

  // World 1..5 (another number takes world 1's place), seconds in 8.8. False when a
  // picture does not load or a mask frame is not the bar picture's size.
  bool LoadImages(int world, std::int32_t seconds);
  // Starts anew with the time; 0, negative or above 999 s run 999 s.
  void SetTime(std::int32_t seconds);
  // More time, up to the total.
  void AddTime(std::int32_t seconds);
  void Tick();
  bool IsExpired() const { return ticksLeft_ <= 0; }
  // The bar and, when due, the hurry-up picture into the back buffer.
  void Draw();

  // The 24-byte record; false when any value is not written or read whole, and a
  // record with a value out of its range is refused without changing the timer.
  bool SaveState(CStream* stream) const;
  bool LoadState(CStream* stream);

  // Who hears the ten-second notice; without one it goes to the current board screen.
  void SetTimeLowListener(CTimeLowListener* listener) { listener_ = listener; }
  void SetFilling(bool filling) { filling_ = filling; }
  void SetMode(std::int32_t mode) { mode_ = mode; }

  std::int32_t TotalTicks() const { return totalTicks_; }
  std::int32_t Rate() const { return rate_; }
  std::int32_t TicksLeft() const { return ticksLeft_; }
  std::int32_t Fill() const { return fill_; }
  std::int32_t BlinkLevel() const { return blinkLevel_; }
  std::int32_t BlinkStep() const { return blinkStep_; }
  bool IsFilling() const { return filling_; }
  std::int32_t Mode() const { return mode_; }
  // T8, the whole bar in pixels.
  std::int32_t Length() const { return segmentEnds_[kTimerSegmentCount - 1]; }
  // The bar length in pixels that is drawn used up (or, while filling, filled).
  std::int32_t UsedLength() const;

 private:
  struct SegmentRect {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t w = 0;
    std::int16_t h = 0;
  };

  std::int32_t FillFor(std::int32_t ticks) const;
  std::int32_t MaxFill() const;
  void UpdateWarning();
  void NotifyTimeLow();
  void PlayWarning();
  void DrawHurryUp();
  void DrawSegment(int k, int used, CSurface* target);
  SharedImageSet* Masks() const;
  bool MasksFitBar() const;
  void ReleaseMasks();

  CGameApp* app_ = nullptr;
  CSurface* barImage_ = nullptr;
  CSurface* hurryUpImage_ = nullptr;
  std::int32_t totalTicks_ = 0;
  std::int32_t rate_ = 0;
  std::int32_t warningThreshold_ = 0;
  std::int32_t hurryThreshold_ = 0;
  std::int16_t segmentEnds_[kTimerSegmentCount] = {};
  SegmentRect segments_[kTimerSegmentCount];
  std::int32_t originX_ = 0;
  std::int32_t originY_ = 0;
  std::int32_t ticksLeft_ = 0;
  std::int32_t fill_ = 0;
  std::int32_t blinkLevel_ = 0;
  std::int32_t blinkStep_ = kBlinkStep;
  bool filling_ = false;
  std::int32_t mode_ = kTimerModeNormal;
  // Whether this bar holds a reference on the mask set, so it gives back only its own.
  bool masksHeld_ = false;
  CTimeLowListener* listener_ = nullptr;
};
