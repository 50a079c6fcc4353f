/*
 * Counts a limited time down in ticks and draws it as a spiral bar of nine segments, with a
 * blinking hurry-up picture and a warning sound near the end. LoadImages must succeed before Draw
 * shows the bar, and it finishes through SetTime, which fixes the total, the rate and a full bar.
 * Each Tick then takes one tick off, derives the fill from the ticks left and, unless the mode is
 * silent, advances the warning. Draw turns that fill into a position along the spiral and blits
 * the part of each segment beyond it. The segment masks live in an image set of the application,
 * so the bar tracks whether it holds them.
 */
#include "game/play/timer_bar.h"

#include <cstdio>

#include "engine/graphics/frame_strip.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "engine/io/byte_codec.h"
#include "engine/io/stream.h"
#include "engine/io/string.h"
#include "engine/sound/sound_manager.h"
#include "game/app/game_app.h"
#include "game/play/resource_group.h"

namespace {

constexpr char kBarImage[] = "stages\\_pak_timer_full_%d";
constexpr char kHurryUpImage[] = "gameplay\\_pak_text_hurryup";
constexpr char kMaskStrip[] = "gameplay\\_pak_timer_full_a";
constexpr int kMaskColumns = 3;
constexpr int kLayoutHurryUpX = 185;
constexpr int kLayoutHurryUpY = 186;

CSurface* LoadPicture(CGameApp* app, const char* name) {
  CString folder;
  app->GetGraphicsFolder(folder);
  CString path;
  CString::Concat(path, folder, CString(name));
  return LoadImageFile(app, path.Text(), nullptr);
}

// Segments 0, 2, 4, 6 and 8 run across, 1, 3, 5 and 7 up or down the spiral.
bool RunsAcross(int k) { return k % 2 == 0; }

}  // namespace

// Segment geometry comes from the layout table: one running end per segment, and four consecutive
// values for each rectangle, so segment 2 reads x, y, w and h from kLayoutTimerRects + 8 to + 11.
// Without an application the table is not read.
CTimerBar::CTimerBar(CGameApp* application) : app_(application) {
  if (app_ == nullptr) return;
  const LayoutMetrics& layout = app_->Layout();
  for (int k = 0; k < kTimerSegmentCount; ++k) {
    segmentEnds_[k] = static_cast<std::int16_t>(layout.Int(kLayoutTimerEnds + k));
    const int base = kLayoutTimerRects + 4 * k;
    segments_[k].x = static_cast<std::int16_t>(layout.Int(base));
    segments_[k].y = static_cast<std::int16_t>(layout.Int(base + 1));
    segments_[k].w = static_cast<std::int16_t>(layout.Int(base + 2));
    segments_[k].h = static_cast<std::int16_t>(layout.Int(base + 3));
  }
}

CTimerBar::~CTimerBar() {
  // The bar only borrows a mask's plane; it is let go before the set may be freed.
  DeleteSurface(barImage_);
  DeleteSurface(hurryUpImage_);
  ReleaseMasks();
}

SharedImageSet* CTimerBar::Masks() const {
  return app_ != nullptr ? app_->SharedImages(kMaskImageSet) : nullptr;
}

// The flag pairs one release with one successful load, so a second call does nothing.
void CTimerBar::ReleaseMasks() {
  SharedImageSet* masks = Masks();
  if (masksHeld_ && masks != nullptr) ReleaseSharedImageSet(*masks);
  masksHeld_ = false;
}

// Reads barImage_ without a null check, so the bar picture has to be loaded first.
bool CTimerBar::MasksFitBar() const {
  const SharedImageSet* masks = Masks();
  if (masks == nullptr || masks->frames == nullptr || masks->frameCount < kTimerSegmentCount)
    return false;
  for (int k = 0; k < kTimerSegmentCount; ++k) {
    CSurface* frame = masks->frames[k];
    // The bar takes each mask's plane as its own, so a plane of another size would
    // be read past its end.
    if (frame == nullptr || frame->Alpha() == nullptr || frame->Width() != barImage_->Width() ||
        frame->Height() != barImage_->Height())
      return false;
  }
  return true;
}

// May be called again for another world: both pictures are replaced, while masks already held are
// kept and only measured against the new bar.
bool CTimerBar::LoadImages(int world, std::int32_t seconds) {
  if (app_ == nullptr) return false;
  DeleteSurface(barImage_);
  DeleteSurface(hurryUpImage_);

  char name[64];
  std::snprintf(name, sizeof name, kBarImage, world);
  barImage_ = LoadPicture(app_, name);
  if (barImage_ == nullptr) {
    std::fprintf(stderr, "timer bar: cannot load %s\n", name);
    return false;
  }
  hurryUpImage_ = LoadPicture(app_, kHurryUpImage);
  if (hurryUpImage_ == nullptr) {
    std::fprintf(stderr, "timer bar: cannot load %s\n", kHurryUpImage);
    return false;
  }
  if (!masksHeld_) {
    SharedImageSet* masks = Masks();
    if (masks == nullptr || !LoadFrameStrip(*masks, kTimerSegmentCount, kMaskColumns, nullptr,
                                            kMaskStrip, true, app_)) {
      std::fprintf(stderr, "timer bar: cannot load %s\n", kMaskStrip);
      return false;
    }
    masksHeld_ = true;
  }
  if (!MasksFitBar()) {
    std::fprintf(stderr, "timer bar: the frames of %s do not match %s\n", kMaskStrip, name);
    ReleaseMasks();
    return false;
  }

  const LayoutMetrics& layout = app_->Layout();
  // Only the position falls back to world 1 for a world outside 1..5; the picture name above uses
  // the number as given.
  const int placeWorld = world >= 1 && world <= 5 ? world : 1;
  originX_ = layout.WorldInt(placeWorld, kWorldTimerX);
  originY_ = layout.WorldInt(placeWorld, kWorldTimerY);
  warningThreshold_ = kWarningTicks;
  hurryThreshold_ = kHurryTicks;
  // Restarts the countdown, so a saved state has to be loaded after this call.
  SetTime(seconds);
  return true;
}

// The argument is fixed point with 256 to the second, so one minute is 15360. Zero, negative and
// too large values all become kMaxSeconds. Mode and fill direction are left as they were.
void CTimerBar::SetTime(std::int32_t seconds) {
  if (seconds <= 0 || seconds > kMaxSeconds) seconds = kMaxSeconds;
  // Under 8/256 of a second there is no whole tick; one keeps the rate finite.
  std::int64_t ticks = (static_cast<std::int64_t>(seconds) * kTicksPerSecond) >> kLayoutFixedShift;
  if (ticks < 1) ticks = 1;
  // The rate is bar length per tick with 16 fraction bits: length * 2^20 / (ticks * 16). The
  // 64-bit type is needed because a length of 2048 or more would overflow 32 bits here.
  const std::int64_t scaledLength = static_cast<std::int64_t>(Length()) << 20;
  rate_ = static_cast<std::int32_t>(scaledLength / (ticks * 16));
  // The rate is what the bar follows, so the total is taken back from it.
  const std::int64_t coarseRate = rate_ >> 4;
  // Dividing by the coarser rate can give a slightly different total. For length 1000 and 7000
  // ticks the rate is 9362 and the coarse rate 585, which gives 7001 ticks. A coarse rate of zero,
  // from a short bar and a long time, keeps the requested ticks instead of dividing by it.
  totalTicks_ = coarseRate > 0 ? static_cast<std::int32_t>((scaledLength / coarseRate) >> 8)
                               : static_cast<std::int32_t>(ticks);
  ticksLeft_ = totalTicks_;
  fill_ = Length() * (1 << kLayoutFixedShift);
  blinkLevel_ = -kBlinkMax;
  blinkStep_ = kBlinkStep;
}

// Takes the same fixed-point seconds as SetTime; a negative value removes time. The result stays
// within 0 and the total, and the fill follows at the next Tick.
void CTimerBar::AddTime(std::int32_t seconds) {
  const std::int64_t more =
      (static_cast<std::int64_t>(seconds) * kTicksPerSecond) >> kLayoutFixedShift;
  std::int64_t left = ticksLeft_ + more;
  if (left > totalTicks_) left = totalTicks_;
  if (left < 0) left = 0;
  ticksLeft_ = static_cast<std::int32_t>(left);
}

void CTimerBar::Tick() {
  if (ticksLeft_ > 0) --ticksLeft_;
  fill_ = FillFor(ticksLeft_);
  if (mode_ != kTimerModeSilent) UpdateWarning();
}

// The level swings like a triangle wave and the sound plays at each upper peak. Before the hurry
// threshold it runs between -kBlinkMax and kBlinkMax; below it the peak drops to 0, so blink and
// sound come about twice as often.
void CTimerBar::UpdateWarning() {
  if (ticksLeft_ > warningThreshold_) return;
  // Equality makes this fire once per pass through the threshold; time added afterwards can lift
  // the count above it and make it fire again.
  if (ticksLeft_ == warningThreshold_) NotifyTimeLow();
  blinkLevel_ += blinkStep_;
  if (ticksLeft_ < hurryThreshold_) {
    if (blinkLevel_ > 0) {
      blinkLevel_ = 0;
      blinkStep_ = -kBlinkStep;
      PlayWarning();
    }
  } else if (blinkLevel_ > kBlinkMax) {
    blinkLevel_ = kBlinkMax;
    blinkStep_ = -kBlinkStep;
    PlayWarning();
  }
  if (blinkLevel_ < -kBlinkMax) {
    blinkLevel_ = -kBlinkMax;
    blinkStep_ = kBlinkStep;
  }
}

// A listener set on the bar takes precedence; otherwise the current board screen is told, if it
// implements the interface.
void CTimerBar::NotifyTimeLow() {
  if (listener_ != nullptr) {
    listener_->OnTimeLow();
    return;
  }
  if (app_ == nullptr) return;
  if (auto* listener = dynamic_cast<CTimeLowListener*>(app_->CurrentBoardScreen()))
    listener->OnTimeLow();
}

void CTimerBar::PlayWarning() {
  if (app_ == nullptr || app_->soundManager_ == nullptr) return;
  const SoundTable& sounds = app_->soundTable_;
  if (sounds.handles == nullptr || kSoundWarning >= sounds.count) return;
  const int handle = sounds.handles[kSoundWarning];
  if (handle >= 0) app_->soundManager_->PlaySound(handle);
}

std::int32_t CTimerBar::FillFor(std::int32_t ticks) const {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(rate_) * ticks) >>
                                   (kRateShift - kLayoutFixedShift));
}

std::int32_t CTimerBar::MaxFill() const {
  // The rate is rounded down but the total is taken back from it, so the first ticks
  // can stand for a little more than the whole bar.
  const std::int32_t full = Length() * (1 << kLayoutFixedShift);
  const std::int32_t start = FillFor(totalTicks_);
  return start > full ? start : full;
}

// Position along the spiral where the drawn part begins. The fill shrinks with time, so normally
// this position advances and the bar empties; with filling_ set it moves back and the bar grows.
std::int32_t CTimerBar::UsedLength() const {
  const std::int32_t filled = fill_ >> kLayoutFixedShift;
  return filling_ ? filled : Length() - filled;
}

void CTimerBar::Draw() {
  if (app_ == nullptr || barImage_ == nullptr) return;
  const SharedImageSet* masks = Masks();
  if (!masksHeld_ || masks == nullptr || masks->frames == nullptr ||
      masks->frameCount < kTimerSegmentCount)
    return;
  CSurface* target = app_->backBuffer_;
  const int used = UsedLength();
  for (int k = 0; k < kTimerSegmentCount; ++k) {
    if (used < segmentEnds_[k]) DrawSegment(k, used, target);
  }
  // The mode without hurry-up still blinks and sounds in UpdateWarning; only the picture is left
  // out.
  if (mode_ != kTimerModeSilent && mode_ != kTimerModeNoHurryUp && ticksLeft_ < warningThreshold_)
    DrawHurryUp();
}

void CTimerBar::DrawSegment(int k, int used, CSurface* target) {
  CSurface* mask = app_->SharedImages(kMaskImageSet)->frames[k];
  // All segments share one bar picture, so the mask is swapped in before each blit to limit it to
  // this segment's pixels.
  if (mask == nullptr || !barImage_->ShareAlpha(mask->Alpha(), mask->Width(), mask->Height()))
    return;
  const SegmentRect& s = segments_[k];
  int x = s.x;
  int y = s.y;
  int w = s.w;
  int h = s.h;
  // With an end of 300, a length of 100 and 250 used, 50 pixels remain and the rectangle is cut to
  // them. If the used part stops before this segment, visible is at least the length and it is
  // drawn whole.
  const int visible = segmentEnds_[k] - used;
  const int length = RunsAcross(k) ? w : h;
  if (visible < length) {
    // The part kept is the one nearest the segment's end along the spiral, so the cut side turns
    // with the direction of travel: left, down, right, up.
    switch (k) {
      case 0:  // left part
      case 4:
      case 8:
        w = visible;
        break;
      case 2:  // right part
      case 6:
        x += w - visible;
        w = visible;
        break;
      case 1:  // bottom part
      case 5:
        y += h - visible;
        h = visible;
        break;
      default:  // top part: 3 and 7
        h = visible;
        break;
    }
  }
  // The source offset equals the offset on screen, so a cut segment stays in place instead of
  // sliding.
  barImage_->BlitRect(target, originX_ + x, originY_ + y, w, h, x, y, kAlphaOffsetNone);
}

void CTimerBar::DrawHurryUp() {
  if (hurryUpImage_ == nullptr) return;
  const LayoutMetrics& layout = app_->Layout();
  // Levels above 0 draw the picture at full strength, so before the hurry threshold it stays solid
  // for about half of each blink.
  const int alphaOffset = blinkLevel_ <= 0 ? blinkLevel_ : 0;
  hurryUpImage_->Draw(app_->backBuffer_, layout.Int(kLayoutHurryUpX), layout.Int(kLayoutHurryUpY),
                      hurryUpImage_->Width(), hurryUpImage_->Height(), kFlipNone, alphaOffset);
}

bool CTimerBar::SaveState(CStream* stream) const {
  if (stream == nullptr) return false;
  std::uint8_t record[kRecordSize] = {};
  CByteWriter out(record, sizeof record);
  out.I32(0, ticksLeft_);
  out.I32(4, fill_);
  out.I32(8, blinkLevel_);
  out.I32(12, blinkStep_);
  out.I32(16, filling_ ? 1 : 0);
  out.I32(20, mode_);
  return stream->Write(record, kRecordSize) == kRecordSize;
}

// Everything is read and checked before the first field is assigned, so a short or rejected record
// leaves the timer unchanged, though the stream has moved on.
bool CTimerBar::LoadState(CStream* stream) {
  if (stream == nullptr) return false;
  std::uint8_t record[kRecordSize] = {};
  if (stream->Read(record, kRecordSize) != kRecordSize) return false;
  CByteReader in(record, sizeof record);
  std::int32_t ticksLeft = 0, fill = 0, blinkLevel = 0, blinkStep = 0, filling = 0, mode = 0;
  if (!in.I32(0, &ticksLeft) || !in.I32(4, &fill) || !in.I32(8, &blinkLevel) ||
      !in.I32(12, &blinkStep) || !in.I32(16, &filling) || !in.I32(20, &mode))
    return false;
  // The total and rate come from the owner's SetTime before the load; a count beyond
  // the total, or a fill beyond what it gives, cannot have been saved by this timer.
  const bool valid =
      ticksLeft >= 0 && ticksLeft <= totalTicks_ && fill >= 0 && fill <= MaxFill() &&
      blinkLevel >= -kBlinkMax && blinkLevel <= kBlinkMax &&
      (blinkStep == kBlinkStep || blinkStep == -kBlinkStep) &&
      (mode == kTimerModeSilent || mode == kTimerModeNormal || mode == kTimerModeNoHurryUp);
  if (!valid) return false;
  ticksLeft_ = ticksLeft;
  fill_ = fill;
  blinkLevel_ = blinkLevel;
  blinkStep_ = blinkStep;
  filling_ = filling > 0;
  mode_ = mode;
  return true;
}
