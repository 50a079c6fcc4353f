// The fragments that fly off a goal cell when it cracks: up to 100 in a ring of slots,
// each thrown sideways with one of 32 speeds drawn when the board starts, pulled down
// by gravity, slowed sideways by friction, playing the world's eight-frame sheet once.
#pragma once

#include <cstdint>

class CGameApp;
struct SharedImageSet;

class CParticleSystem {
 public:
  static constexpr int kSlotCount = 100;

  explicit CParticleSystem(CGameApp* application);
  virtual ~CParticleSystem();
  CParticleSystem(const CParticleSystem&) = delete;
  CParticleSystem& operator=(const CParticleSystem&) = delete;

  virtual bool Init();
  virtual void Update();
  virtual void Draw();

  // Top-left corner of the slot's frame, 8.8.
  std::int32_t X(int slot) const { return x_[slot]; }
  std::int32_t Y(int slot) const { return y_[slot]; }
  bool IsAlive(int slot) const { return alive_[slot] != 0; }
  int AliveCount() const;

 protected:
  CGameApp* app_ = nullptr;
  std::int32_t x_[kSlotCount] = {};
  std::int32_t y_[kSlotCount] = {};
  std::uint8_t alive_[kSlotCount] = {};
};

class CBoardParticles : public CParticleSystem {
 public:
  static constexpr int kDriftCount = 32;
  static constexpr int kFrames = 8;
  static constexpr int kImageSet = 40;
  static constexpr std::int32_t kLifeStep = 102;  // 0.4 frames a tick

  explicit CBoardParticles(CGameApp* application);
  ~CBoardParticles() override;

  // The sheet of the run's world and the constants; false when the sheet does not load.
  bool Init() override;
  // A particle centred on (x, y) in pixels, in the next slot whatever it held.
  void Emit(int x, int y);
  void Update() override;
  void Draw() override;

  int NextSlot() const { return nextSlot_; }
  int NextDrift() const { return nextDrift_; }
  std::int32_t Drift(int i) const { return drift_[i]; }
  std::int32_t XSpeed(int slot) const { return xSpeed_[slot]; }
  std::int32_t YSpeed(int slot) const { return ySpeed_[slot]; }
  std::int32_t Life(int slot) const { return life_[slot]; }
  std::int32_t FrameCount() const { return frameCount_; }
  std::int32_t Gravity() const { return gravity_; }
  std::int32_t Friction() const { return friction_; }
  std::int32_t StartSpeed() const { return startSpeed_; }

  // The world of a run's level: 26 stages a world in Action, 25 in Quest.
  static int WorldOfRunLevel(std::int32_t mode, std::int32_t level);

 private:
  SharedImageSet* Sheet() const;

  std::int32_t nextSlot_ = 0;
  std::int32_t xSpeed_[kSlotCount] = {};
  std::int32_t ySpeed_[kSlotCount] = {};
  std::int32_t life_[kSlotCount] = {};
  std::int32_t frameCount_ = 0;
  std::int32_t lifeStep_ = kLifeStep;
  std::int32_t gravity_ = 0;
  std::int32_t friction_ = 0;
  std::int32_t startSpeed_ = 0;
  std::int32_t halfFrameWidth_ = 0;
  std::int32_t halfFrameHeight_ = 0;
  std::int32_t drift_[kDriftCount] = {};
  std::int32_t nextDrift_ = 0;
  // Whether this object holds a reference on the sheet, so it gives back only its own.
  bool sheetHeld_ = false;
};
