/*
 * Runs a fixed ring of short-lived sprites that leave a point, drift and play through a frame
 * strip from a shared image set. Init must come first, since it loads the strip and fills the
 * speeds and drifts that Emit copies into a slot; Update then moves and ages the live slots, and
 * Draw picks a frame from each one's age. Positions, speeds and ages are fixed point with 8
 * fraction bits.
 */
#include "game/play/board_particle.h"

#include <cstdio>

#include "engine/graphics/frame_strip.h"
#include "engine/graphics/surface.h"
#include "game/app/game_app.h"
#include "game/play/resource_group.h"
#include "host/host.h"

namespace {

constexpr char kSheet[] = "gameplay\\_pak_board_particles%d";
constexpr int kLayoutGravity = 11;
constexpr int kLayoutFriction = 12;
constexpr int kLayoutStartSpeed = 13;
constexpr int kLayoutDriftScale = 219;
constexpr std::int32_t kFixedOne = 1 << kLayoutFixedShift;
constexpr int kQuestStagesPerWorld = 25;
constexpr int kActionStagesPerWorld = 26;

// r(n): 0..n, n only when the generator gives its largest value.
std::int32_t RandomUpTo(std::int32_t n) {
  // The product is taken in 64 bits because a large generator value times n could overflow 32.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(host::Rand()) * n / host::kRandMax);
}

}  // namespace

// ---------------------------------------------------------------- base

CParticleSystem::CParticleSystem(CGameApp* application) : app_(application) {}

CParticleSystem::~CParticleSystem() = default;

bool CParticleSystem::Init() { return true; }

void CParticleSystem::Update() {}

void CParticleSystem::Draw() {}

int CParticleSystem::AliveCount() const {
  int count = 0;
  for (std::uint8_t alive : alive_) count += alive != 0 ? 1 : 0;
  return count;
}

// ---------------------------------------------------------------- board particles

CBoardParticles::CBoardParticles(CGameApp* application) : CParticleSystem(application) {}

CBoardParticles::~CBoardParticles() {
  SharedImageSet* sheet = Sheet();
  if (sheetHeld_ && sheet != nullptr) ReleaseSharedImageSet(*sheet);
}

SharedImageSet* CBoardParticles::Sheet() const {
  return app_ != nullptr ? app_->SharedImages(kImageSet) : nullptr;
}

// Levels count from 1: Quest level 25 is in world 1 and 26 in world 2, while Action level 26 is
// still in world 1.
int CBoardParticles::WorldOfRunLevel(std::int32_t mode, std::int32_t level) {
  const int perWorld = mode == kRunModeAction ? kActionStagesPerWorld : kQuestStagesPerWorld;
  return (level - 1) / perWorld + 1;
}

bool CBoardParticles::Init() {
  SharedImageSet* sheet = Sheet();
  if (sheet == nullptr) return false;
  // A second Init keeps the strip already held, so the destructor's single release matches a
  // single load.
  if (!sheetHeld_) {
    const GameRun& run = app_->Run();
    char name[64];
    std::snprintf(name, sizeof name, kSheet, WorldOfRunLevel(run.mode, run.level));
    if (!LoadFrameStrip(*sheet, kFrames, kFrames, name, name, true, app_)) {
      std::fprintf(stderr, "board particles: cannot load %s\n", name);
      return false;
    }
    sheetHeld_ = true;
  }
  frameCount_ = static_cast<std::int32_t>(sheet->frameCount);
  CSurface* first = sheet->frames != nullptr && sheet->frameCount > 0 ? sheet->frames[0] : nullptr;
  halfFrameWidth_ = first != nullptr ? first->Width() >> 1 : 0;
  halfFrameHeight_ = first != nullptr ? first->Height() >> 1 : 0;

  const LayoutMetrics& layout = app_->Layout();
  gravity_ = layout.Fixed(kLayoutGravity);
  friction_ = layout.Fixed(kLayoutFriction);
  startSpeed_ = layout.Fixed(kLayoutStartSpeed);
  const std::int32_t range = layout.Int(kLayoutDriftScale);
  // Drifts spread around zero: a range of 512 gives -256 to 256, at most one pixel per update
  // either way.
  for (std::int32_t& drift : drift_) drift = RandomUpTo(range) - (range >> 1);
  nextDrift_ = 0;
  return true;
}

// Slots are taken in turn, so once the ring has gone round, the oldest particle is overwritten
// even if still alive. Drifts also come in turn from the table, and no random number is drawn
// here.
void CBoardParticles::Emit(int x, int y) {
  const int slot = nextSlot_;
  alive_[slot] = 1;
  x_[slot] = (x - halfFrameWidth_) * kFixedOne;
  y_[slot] = (y - halfFrameHeight_) * kFixedOne;
  ySpeed_[slot] = startSpeed_;
  xSpeed_[slot] = drift_[nextDrift_];
  life_[slot] = 0;
  nextDrift_ = (nextDrift_ + 1) % kDriftCount;
  nextSlot_ = (nextSlot_ + 1) % kSlotCount;
}

void CBoardParticles::Update() {
  const std::int32_t end = frameCount_ * kFixedOne;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (alive_[slot] == 0) continue;
    // The position moves before the speed changes, so the first update uses the full start speed.
    x_[slot] += xSpeed_[slot];
    y_[slot] += ySpeed_[slot];
    ySpeed_[slot] += gravity_;
    if (xSpeed_[slot] > 0) {
      // Friction stops at zero and never reverses the drift: speed 10 with friction 4 goes to 6,
      // 2, then 0.
      xSpeed_[slot] = xSpeed_[slot] > friction_ ? xSpeed_[slot] - friction_ : 0;
    } else if (xSpeed_[slot] < 0) {
      xSpeed_[slot] = -xSpeed_[slot] > friction_ ? xSpeed_[slot] + friction_ : 0;
    }
    life_[slot] += lifeStep_;
    // With 8 frames the end is 2048; an age that reaches it is set back to 1792, the start of the
    // last frame, as the slot dies.
    if (life_[slot] >= end) {
      life_[slot] = (frameCount_ - 1) * kFixedOne;
      alive_[slot] = 0;
    }
  }
}

void CBoardParticles::Draw() {
  const SharedImageSet* sheet = Sheet();
  if (sheet == nullptr || sheet->frames == nullptr || sheet->frameCount == 0) return;
  CSurface* target = app_->backBuffer_;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (alive_[slot] == 0) continue;
    // An age of 640 shows frame 2. The index is checked against the set's own count, not the copy
    // taken in Init.
    const std::uint32_t index = static_cast<std::uint32_t>(life_[slot] >> kLayoutFixedShift);
    if (index >= sheet->frameCount) continue;
    CSurface* frame = sheet->frames[index];
    if (frame == nullptr) continue;
    frame->Draw(target, x_[slot] >> kLayoutFixedShift, y_[slot] >> kLayoutFixedShift,
                frame->Width(), frame->Height(), kFlipNone, kAlphaOffsetNone);
  }
}
