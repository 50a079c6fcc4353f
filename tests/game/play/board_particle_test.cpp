/*
 * Checks a fixed pool of particles that are emitted at a point, moved by Update and drawn from a
 * strip of eight frames. Init picks the sheet by the run's mode and level, and nothing is drawn
 * before it has succeeded. Positions, speeds and lives count in 1/256, so the tests multiply by
 * 256 and shift by 8 to get back to pixels or frames. The slot and drift counters move on with
 * each Emit and wrap separately, at 100 and 32. Back-buffer pixels show which frame was drawn, and
 * the sheet's reference count shows whether it is held.
 */
#include "game/play/board_particle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/graphics/frame_strip.h"
#include "host/host.h"
#include "tests/game/play/board_effect_fixture.h"

using namespace gfxtest;

namespace {

constexpr int kFrameW = 6;
constexpr int kFrameH = 4;

// Frame k of the test sheet is one colour, so a drawn pixel says which frame it is.
Rgba FrameColour(int k) { return Rgba{static_cast<std::uint8_t>(24 + 24 * k), 0, 200, 255}; }

class BoardParticleTest : public BoardOverlayTest {
 protected:
  void SetUp() override {
    BoardOverlayTest::SetUp();
    PutSheet(1, kFrameW, kFrameH);
    // A fixed seed makes the drifts drawn from the generator the same on each run.
    host::SeedRand(1234);
  }
  // The eight frames stand side by side and x / frameW picks the frame: with a width of 6, pixels
  // 18 to 23 belong to frame 3.
  void PutSheet(int world, int frameW, int frameH) {
    PutPicture(
        "gameplay\\_pak_board_particles" + std::to_string(world),
        MakePicture(8 * frameW, frameH, [frameW](int x, int) { return FrameColour(x / frameW); }));
  }
  SharedImageSet& Sheet() { return *app->SharedImages(CBoardParticles::kImageSet); }
  static std::uint16_t Colour565(int k) {
    const Rgba c = FrameColour(k);
    return PackRgb565(c.r, c.g, c.b);
  }
};

TEST_F(BoardParticleTest, InitTakesTheSheetOfTheRunsWorldAndTheLayoutsConstants) {
  // The cases sit at the world boundaries, 25 levels in Quest mode and 26 in Action: (26 - 1) / 25
  // + 1 = 2, but (26 - 1) / 26 + 1 = 1.
  struct Case {
    const char* name;
    std::int32_t mode, level;
    int world;
  } cases[] = {
      {"Quest 25 is world 1", kRunModeQuest, 25, 1},
      {"Quest 26 is world 2", kRunModeQuest, 26, 2},
      {"Action 26 is world 1", kRunModeAction, 26, 1},
      {"Action 27 is world 2", kRunModeAction, 27, 2},
      {"Action 130 is world 5", kRunModeAction, 130, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CBoardParticles::WorldOfRunLevel(c.mode, c.level), c.world) << c.name;

  // This sheet has another frame size than the one from SetUp, so the start position below shows
  // which sheet Init took.
  PutSheet(2, 10, 8);
  app->run_.mode = kRunModeQuest;
  app->run_.level = 30;
  CBoardParticles particles(app.get());
  ASSERT_TRUE(particles.Init());
  EXPECT_EQ(particles.FrameCount(), 8);
  EXPECT_EQ(particles.Gravity(), 256);
  EXPECT_EQ(particles.Friction(), 51);
  EXPECT_EQ(particles.StartSpeed(), 320);
  particles.Emit(100, 100);
  // Emit takes the centre and the particle keeps its upper-left corner: (100 - 10 / 2) * 256 =
  // 24320.
  EXPECT_EQ(particles.X(0), (100 - 5) * 256) << "world 2's frames are 10 x 8";
  EXPECT_EQ(particles.Y(0), (100 - 4) * 256);
  EXPECT_EQ(particles.YSpeed(0), 320);
  EXPECT_EQ(particles.Life(0), 0);
}

TEST_F(BoardParticleTest, DriftsSpanTheLayoutRangeAndComeRoundAfter32) {
  CBoardParticles particles(app.get());
  ASSERT_TRUE(particles.Init());
  const int range = Layout().Int(219);
  ASSERT_EQ(range, 2048);
  std::set<std::int32_t> distinct;
  for (int i = 0; i < CBoardParticles::kDriftCount; ++i) {
    // The layout's 2048 is the full width of the range, half of it to each side of zero.
    EXPECT_GE(particles.Drift(i), -1024);
    EXPECT_LE(particles.Drift(i), 1024);
    distinct.insert(particles.Drift(i));
  }
  EXPECT_GT(distinct.size(), 16u) << "drawn from the generator, not one value";
  // The 32 drifts are handed out in turn: the 33rd emission uses entry 0 again and leaves the
  // counter at 1.
  for (int i = 0; i < 33; ++i) particles.Emit(50, 50);
  EXPECT_EQ(particles.XSpeed(32), particles.XSpeed(0)) << "the 33rd moves like the first";
  EXPECT_EQ(particles.XSpeed(1), particles.Drift(1));
  EXPECT_EQ(particles.NextDrift(), 1);
}

TEST_F(BoardParticleTest, TheHundredAndFirstParticleTakesTheFirstSlot) {
  CBoardParticles particles(app.get());
  ASSERT_TRUE(particles.Init());
  for (int i = 0; i < 100; ++i) particles.Emit(i, 10);
  EXPECT_EQ(particles.AliveCount(), 100);
  EXPECT_EQ(particles.NextSlot(), 0);
  // Five ticks age the old particles, so the newcomer in slot 0 can be told by its life of 0.
  for (int t = 0; t < 5; ++t) particles.Update();
  ASSERT_GT(particles.Life(0), 0);
  particles.Emit(200, 150);
  EXPECT_EQ(particles.AliveCount(), 100);
  EXPECT_EQ(particles.X(0), (200 - kFrameW / 2) * 256) << "the first one is gone at once";
  EXPECT_EQ(particles.Life(0), 0);
  EXPECT_TRUE(particles.IsAlive(1));
  EXPECT_EQ(particles.Life(1), 5 * CBoardParticles::kLifeStep) << "the others run on";
  EXPECT_EQ(particles.NextSlot(), 1);
}

TEST_F(BoardParticleTest, AParticleLivesTwentyOneTicksThroughAllEightFrames) {
  CBoardParticles particles(app.get());
  ASSERT_TRUE(particles.Init());
  particles.Emit(100, 100);
  std::vector<int> frames;  // the frame each drawn picture shows
  int shown = 0;
  // Each tick adds 102 to the life. The 21st picture has 20 * 102 = 2040, still frame 7; the next
  // step would reach 2142, past the 2048 of eight frames, so the particle dies and its life rests
  // at 7 * 256 = 1792.
  while (particles.IsAlive(0)) {
    ++shown;
    frames.push_back(particles.Life(0) >> 8);
    particles.Update();
  }
  EXPECT_EQ(shown, 21);
  EXPECT_EQ(frames.front(), 0);
  EXPECT_EQ(frames.back(), 7);
  EXPECT_EQ(std::set<int>(frames.begin(), frames.end()).size(), 8u) << "every frame is shown";
  EXPECT_EQ(particles.Life(0), 7 * 256);
  EXPECT_EQ(particles.AliveCount(), 0);
}

TEST_F(BoardParticleTest, ParticlesFallUnderGravityAndFrictionStopsTheirDrift) {
  CBoardParticles particles(app.get());
  ASSERT_TRUE(particles.Init());
  particles.Emit(160, 20);
  const std::int32_t x0 = particles.X(0);
  const std::int32_t y0 = particles.Y(0);
  const std::int32_t drift = particles.XSpeed(0);
  std::int32_t expectX = x0;
  std::int32_t speed = drift;
  // Twenty updates are as many as a particle survives, since the 21st ends it. After two of them y
  // has grown by 320 + 576 = 896, which is what the formula gives for n = 2.
  for (int n = 1; n <= 20; ++n) {
    particles.Update();
    // X moves by the old speed and friction acts afterwards, stopping at zero so that it cannot
    // turn the drift round.
    expectX += speed;
    speed = speed > 0 ? std::max(0, speed - 51) : std::min(0, speed + 51);
    EXPECT_EQ(particles.X(0), expectX) << "after " << n;
    EXPECT_EQ(particles.XSpeed(0), speed) << "after " << n;
    // The speed grows after the move: 1.25, 2.25, 3.25 ... pixels.
    EXPECT_EQ(particles.Y(0), y0 + n * 320 + 256 * n * (n - 1) / 2) << "after " << n;
  }
  EXPECT_EQ(particles.XSpeed(0), 0) << "friction has eaten any drift by now";
}

TEST_F(BoardParticleTest, DrawShowsEachLiveParticlesFrameAtItsCorner) {
  CBoardParticles particles(app.get());
  particles.Draw();  // no sheet yet: nothing, and nothing breaks
  ASSERT_TRUE(particles.Init());
  particles.Emit(100, 100);
  particles.Draw();
  // A 6 by 4 frame centred on (100, 100) covers x 97 to 102 and y 98 to 101.
  EXPECT_EQ(PixelAt(97, 98), Colour565(0));
  EXPECT_EQ(PixelAt(102, 101), Colour565(0));
  EXPECT_EQ(PixelAt(96, 98), 0);
  for (int t = 0; t < 21; ++t) particles.Update();
  // The earlier picture is still in the back buffer and would spoil the check for an empty one.
  Back().Clear(0, 0, 0);
  particles.Draw();
  for (int y = 0; y < kBufferHeight; ++y)
    for (int x = 0; x < kBufferWidth; ++x)
      ASSERT_EQ(PixelAt(x, y), 0) << "dead particles are not drawn";
  particles.Emit(40, 40);
  for (int t = 0; t < 8; ++t) particles.Update();  // life 816: frame 3
  Back().Clear(0, 0, 0);
  particles.Draw();
  // The new particle is in slot 1: the slot counter moved on at the first Emit, and the dead
  // particle's slot 0 is not taken again yet.
  const int x = particles.X(1) >> 8;
  const int y = particles.Y(1) >> 8;
  EXPECT_EQ(PixelAt(x, y), Colour565(3));
}

TEST_F(BoardParticleTest, TheSheetIsHeldUntilTheParticlesGo) {
  {
    // The inner scope destroys the failed object before the second count check, so its destructor
    // is covered too.
    app->run_.level = 60;  // world 3 has no sheet
    CBoardParticles particles(app.get());
    EXPECT_FALSE(particles.Init());
    EXPECT_EQ(Sheet().referenceCount, 0);
  }
  EXPECT_EQ(Sheet().referenceCount, 0) << "nothing given back that was not taken";
  app->run_.level = 1;
  auto particles = std::make_unique<CBoardParticles>(app.get());
  ASSERT_TRUE(particles->Init());
  ASSERT_TRUE(particles->Init()) << "a second Init keeps the one reference";
  EXPECT_EQ(Sheet().referenceCount, 1);
  EXPECT_EQ(Sheet().frameCount, 8u);
  // Destroying the holder drops the last reference, and the set's frames go with it.
  particles.reset();
  EXPECT_EQ(Sheet().referenceCount, 0);
  EXPECT_EQ(Sheet().frameCount, 0u);
}

}  // namespace
