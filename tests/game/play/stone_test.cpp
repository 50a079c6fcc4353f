/*
 * Takes the stone classes through their life without a running game: creation, ticking, bouncing,
 * wobbling, removal, drawing and saving. Make builds the class that belongs to a code; a test then
 * drives the stone with Tick and reads its state, or reads what the fake board recorded. Stones
 * reach that board through the application's screen slot, so UseBoard comes before the stones that
 * need it. Positions, phases and frame times are 8.8 fixed point, 256 to a pixel or frame. The
 * save tests compare whole records, which makes the bytes the measure of a stone's state.
 */
#include "game/play/stone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/frame_strip.h"
#include "engine/graphics/surface.h"
#include "engine/io/memory_stream.h"
#include "engine/platform/heap.h"
#include "engine/ui/widget.h"
#include "game/app/game_app.h"
#include "game/app/screen_switcher.h"

namespace {

// A board screen as the stones see it: records what they report.
class CFakeBoard : public CWidget, public CStoneBoard {
 public:
  struct Gone {
    int cell, code;
    std::int32_t x, y;
  };

  explicit CFakeBoard(bool action) : CWidget(nullptr, nullptr), action_(action) {}

  bool IsActionBoard() const override { return action_; }
  std::int8_t TakeWobblePhase() override { return wobbleCounter_++; }
  void OnStoneGone(int cell, int code, std::int32_t x, std::int32_t y) override { gone_.push_back({cell, code, x, y}); }
  void OnMixStoneChanged(CStone*) override { ++mixChanges_; }
  std::int32_t StoneWeight(int index) const override { return weights_[index]; }
  int WorldStoneColour(int index) const override { return worldColours_[index]; }

  bool action_;
  std::int8_t wobbleCounter_ = 0;
  std::vector<Gone> gone_;
  int mixChanges_ = 0;
  std::int32_t weights_[5] = {65536, 65536, 65536, 65536, 65536};
  int worldColours_[5] = {0, 1, 2, 3, 4};
};

// The application with a layout and, when asked, a board screen in its slot.
class StoneTest : public ::testing::Test {
 protected:
  void SetUp() override { app_.layout_.FillInts(kDisplayKindQvga); }
  // Empties the slots before board_ frees the board, so the application keeps no pointer to it.
  // Tests also call this in mid-body to drop the board, so it must bear being run twice.
  void TearDown() override {
    app_.screens_[kSlotQuestBoard] = nullptr;
    app_.screens_[kSlotActionBoard] = nullptr;
  }

  // The fixture owns the board and the slot only borrows it. A new call frees the previous board,
  // so switch between the two kinds only after TearDown, or the other slot would still point at
  // the freed one.
  CFakeBoard* UseBoard(bool action) {
    board_ = std::make_unique<CFakeBoard>(action);
    app_.screens_[action ? kSlotActionBoard : kSlotQuestBoard] = board_.get();
    return board_.get();
  }

  // Fills a shared set with frames of 4 x 4 opaque pixels, frame i of colour i + 1.
  void LoadSet(int set, int frames) {
    // The set is filled by hand and given one reference, so stones find it loaded. Colour i + 1 is
    // not 0, which lets a drawn pixel be told from a cleared one.
    SharedImageSet& images = app_.sharedImages_[set];
    images.frames = static_cast<CSurface**>(EngineAlloc(sizeof(CSurface*) * frames));
    images.frameCount = static_cast<std::uint32_t>(frames);
    images.referenceCount = 1;
    for (int i = 0; i < frames; ++i) {
      images.frames[i] = new CSurface(nullptr);
      images.frames[i]->Create(4, 4);
      for (int p = 0; p < 16; ++p) images.frames[i]->Pixels16()[p] = static_cast<std::uint16_t>(i + 1);
    }
  }

  // The stone of a code as the board makes it: its class, the code, then Init.
  std::unique_ptr<CStone> Make(int code) {
    std::unique_ptr<CStone> stone;
    // The codes are tested in rising order, so each range needs only its upper end; a code that no
    // branch names becomes a power-up stone. The code is set before Init because Init can refuse
    // it.
    if (code <= kStoneColourLast) stone = std::make_unique<CStone>(&app_);
    else if (code <= kStoneColorStoneLast) stone = std::make_unique<CColorStone>(&app_);
    else if (code == kStoneMix) stone = std::make_unique<CMixStone>(&app_);
    else if (code == kStoneObsidian) stone = std::make_unique<CObsidianStone>(&app_);
    else if (code == kStoneSpreadingObsidian) stone = std::make_unique<CSpreadingObsidianStone>(&app_);
    else if (code == kStonePeg) stone = std::make_unique<CPegStone>(&app_);
    else if (code == kStoneGold) stone = std::make_unique<CGoldStone>(&app_);
    else stone = std::make_unique<CPowerUpStone>(&app_);
    stone->SetCode(code);
    EXPECT_TRUE(stone->Init()) << "code " << code;
    return stone;
  }

  static std::vector<std::uint8_t> Saved(CStone& stone) {
    CMemoryStream stream;
    EXPECT_TRUE(stream.Allocate(128));
    // Tell after saving gives the record's length; 128 bytes leave room beyond the longest record
    // here, 57.
    EXPECT_TRUE(stone.Save(&stream));
    return std::vector<std::uint8_t>(stream.Data(), stream.Data() + stream.Tell());
  }

  static bool LoadFrom(CStone& stone, const std::vector<std::uint8_t>& bytes) {
    CMemoryStream stream;
    // The stream is exactly as long as the bytes, so a shortened record runs out during Load.
    // Writing leaves the position at the end, hence the seek.
    EXPECT_TRUE(stream.Allocate(static_cast<int>(bytes.size())));
    EXPECT_EQ(stream.Write(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
    EXPECT_TRUE(stream.Seek(0, kSeekFromStart));
    return stone.Load(&stream);
  }

  // Counts from 1, so a stone that dies on its first tick gives 1; -1 means it outlived 100 ticks.
  static int TicksUntilDead(CStone& stone) {
    for (int tick = 1; tick <= 100; ++tick) {
      stone.Tick();
      if (stone.IsDead()) return tick;
    }
    return -1;
  }

  CGameApp app_;
  std::unique_ptr<CFakeBoard> board_;
};

TEST_F(StoneTest, KindsAndConstructionFlags) {
  struct Case {
    int code;
    int kind;
    std::uint8_t flags;
    int matchKey;
  };
  // The match key is the colour for plain and colour stones, so code 8 + 5 gives 5. The mix stone
  // has 0 while no board supplies colours, the gold stone carries its own code, and the other
  // kinds have -1.
  const Case cases[] = {
      {3, kPieceKindStone, 0, 3},
      {kStoneColorStoneFirst + 5, kPieceKindColorStone, 0, 5},
      {kStoneMix, kPieceKindMixStone, 0, 0},
      {kStoneObsidian, kPieceKindObsidianStone, 0, -1},
      {kStoneSpreadingObsidian, kPieceKindSpreadingObsidianStone, 0, -1},
      {kStonePeg, kPieceKindPegStone, kPieceNoFall | kPieceLineSkipped, -1},
      {kStoneGold, kPieceKindGoldStone, kPieceLineSkipped, kStoneGold},
      {kStonePowerUpFirst + 2, kPieceKindPowerUpStone, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    auto stone = Make(c.code);
    EXPECT_EQ(stone->Kind(), c.kind);
    EXPECT_EQ(stone->Flags(), c.flags);
    EXPECT_EQ(stone->MatchKey(), c.matchKey);
    EXPECT_EQ(stone->Rect().w, app_.Layout().Int(kLayoutCellWidth) * 256);
    EXPECT_EQ(stone->Rect().h, app_.Layout().Int(kLayoutCellHeight) * 256);
  }
  CColorStone wrong(&app_);
  wrong.SetCode(3);
  EXPECT_FALSE(wrong.Init()) << "a colour stone needs a code of 8 to 15";
  CPowerUpStone power(&app_);
  power.SetCode(kStonePowerUpLast);
  ASSERT_TRUE(power.Init());
  EXPECT_EQ(power.SheetFrame(), 4);
}

TEST_F(StoneTest, DeathTicksOnQuestAndActionBoards) {
  struct Case {
    int code;
    int questTicks;
    int actionTicks;
  };
  const Case cases[] = {
      {0, 12, 4},
      {7, 12, 4},
      {kStoneColorStoneFirst + 2, 12, 4},
      {kStoneMix, 12, 4},
      {kStonePeg, 11, 4},
      {kStoneObsidian, 11, 4},
      {kStoneSpreadingObsidian, 11, 4},
      {kStoneGold, 11, 4},
      {kStonePowerUpFirst, 11, 4},
  };
  for (bool action : {false, true}) {
    UseBoard(action);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(action ? "Action" : "Quest") + " code " + std::to_string(c.code));
      auto stone = Make(c.code);
      EXPECT_EQ(stone->DisappearSpeed(), action ? CStone::kActionDisappearSpeed : CStone::kQuestDisappearSpeed);
      stone->StartDisappear(-1);
      EXPECT_TRUE(stone->HasFlag(kPieceDisappearing));
      EXPECT_EQ(TicksUntilDead(*stone), action ? c.actionTicks : c.questTicks);
      EXPECT_FALSE(stone->HasFlag(kPieceDisappearing));
    }
    TearDown();
  }
  // Without any board the Quest values hold.
  auto stone = Make(2);
  // A cell is given although no board is there to take a report; the stone must still die on time.
  stone->StartDisappear(5);
  EXPECT_EQ(TicksUntilDead(*stone), 12);
}

TEST_F(StoneTest, PlainRemovalWalksTheColoursDisappearFrames) {
  auto stone = Make(5);
  stone->StartDisappear(-1);
  std::vector<int> frames;
  while (!stone->IsDead()) {
    stone->Tick();
    if (!stone->IsDead()) frames.push_back(stone->DisappearFrame());
  }
  // Colour 5 owns frames 40 to 47, eight to a colour. The repeats fit a step of about two thirds
  // of a frame a tick: three ticks reach 2.0, eleven about 7.3, and the twelfth 8.0, where the
  // stone dies with its time held at 7.0.
  const std::vector<int> expected = {40, 41, 42, 42, 43, 44, 44, 45, 46, 46, 47};
  EXPECT_EQ(frames, expected);
  EXPECT_EQ(stone->DisappearTime(), 7 * 256) << "held at 7.0";
}

TEST_F(StoneTest, RemovalReportsItsCellOnlyWhenItMayCrack) {
  struct Case {
    const char* name;
    int code;
    int cell;
    std::uint8_t flags;
    bool reports;
  };
  // Cell 37 is 2 * 16 + 5. A report needs a plain stone, a cell other than -1 and neither of the
  // two flags.
  const Case cases[] = {
      {"plain stone with a cell", 3, 2 * 16 + 5, 0, true},
      {"cell -1", 3, -1, 0, false},
      {"tagged by an area (0x10)", 3, 37, kPieceAreaTagged, false},
      {"cracks no cell (0x20)", 3, 37, kPieceNoCrack, false},
      {"colour stone", kStoneColorStoneFirst + 3, 37, 0, false},
      {"mix stone", kStoneMix, 37, 0, false},
      {"peg", kStonePeg, 37, 0, false},
      {"gold stone", kStoneGold, 37, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFakeBoard* board = UseBoard(false);
    auto stone = Make(c.code);
    stone->AddFlag(c.flags);
    // The extra 3/256 shows that the report carries the exact centre and not whole pixels.
    stone->SetCentre(100 * 256 + 3, 60 * 256);
    stone->StartDisappear(c.cell);
    TicksUntilDead(*stone);
    ASSERT_EQ(board->gone_.size(), c.reports ? 1u : 0u);
    if (c.reports) {
      EXPECT_EQ(board->gone_[0].cell, c.cell);
      EXPECT_EQ(board->gone_[0].code, c.code);
      EXPECT_EQ(board->gone_[0].x, 100 * 256 + 3);
      EXPECT_EQ(board->gone_[0].y, 60 * 256);
    }
    stone->Tick();
    EXPECT_EQ(board->gone_.size(), c.reports ? 1u : 0u) << "a dead stone reports once";
    TearDown();
  }
}

TEST_F(StoneTest, BouncesLastTheirLengthAndOnlyPlainStonesBounce) {
  struct Case {
    int kind;
    int ticks;
  };
  const Case cases[] = {{1, 21}, {2, 26}, {3, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE("bounce kind " + std::to_string(c.kind));
    auto stone = Make(4);
    stone->SetBounce(c.kind);
    int ticks = 0;
    std::vector<int> frames;
    // The frame is taken before each tick, so the last entry is the one shown just before the
    // bounce ends. The limit of 100 stops a bounce that would not clear itself.
    while (stone->BounceKind() != 0 && ticks < 100) {
      frames.push_back(CStone::BounceFrame(stone->BounceKind(), stone->BounceTime()));
      stone->Tick();
      ++ticks;
    }
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_EQ(stone->BounceTime(), 0);
    EXPECT_EQ(frames.back(), 0) << "the bounce ends at rest";
  }
  auto stone = Make(1);
  stone->SetBounce(2);
  stone->Tick();
  // A kind outside 1 to 3 does not leave the running bounce alone: it cancels it.
  stone->SetBounce(7);
  EXPECT_EQ(stone->BounceKind(), 0);
  stone->SetBounce(-1);
  EXPECT_EQ(stone->BounceKind(), 0);
  // These classes ignore the call, so a caller need not sort them out first.
  for (int code : {kStoneColorStoneFirst, kStoneMix, kStonePeg, kStoneGold, kStoneObsidian}) {
    auto special = Make(code);
    special->SetBounce(1);
    EXPECT_EQ(special->BounceKind(), 0) << "code " << code;
  }
}

TEST_F(StoneTest, WobblePhasesComeFromTheBoardAndSurviveAPause) {
  CFakeBoard* board = UseBoard(false);
  auto first = Make(0);
  auto second = Make(1);
  first->SetWobble(true);
  second->SetWobble(true);
  first->Tick();
  second->Tick();
  EXPECT_EQ(first->WobblePhase(), 1);
  EXPECT_EQ(second->WobblePhase(), 2) << "tagged together, out of step";
  EXPECT_EQ(board->wobbleCounter_, 2);
  // Switching the wobble off stops the phase but keeps it, and switching it on again takes no new
  // number, so the board's counter stays at 2.
  first->SetWobble(false);
  first->Tick();
  first->Tick();
  EXPECT_EQ(first->WobblePhase(), 1);
  first->SetWobble(true);
  first->Tick();
  EXPECT_EQ(first->WobblePhase(), 2) << "the old phase continues";
  EXPECT_EQ(board->wobbleCounter_, 2);
}

TEST_F(StoneTest, MixStoneCyclesBetweenTheLevelsColours) {
  CFakeBoard* board = UseBoard(false);
  // Only the world's second and fourth colours have weight.
  const std::int32_t weights[5] = {0, 65536, 0, 3 << 16, -1};
  const int colours[5] = {6, 2, 5, 1, 7};
  for (int i = 0; i < 5; ++i) {
    board->weights_[i] = weights[i];
    board->worldColours_[i] = colours[i];
  }
  auto stone = Make(kStoneMix);
  auto* mix = static_cast<CMixStone*>(stone.get());
  ASSERT_EQ(mix->ColourCount(), 2);
  std::vector<int> runs;  // lengths of the runs of one key
  std::vector<int> keys;
  for (int tick = 0; tick < 300; ++tick) {
    stone->Tick();
    const int key = stone->MatchKey();
    ASSERT_TRUE(key == 2 || key == 1) << key;
    EXPECT_EQ(mix->CurrentFrame(), kSheetColumn[key] + 8);
    if (keys.empty() || keys.back() != key) {
      keys.push_back(key);
      runs.push_back(0);
    }
    ++runs.back();
  }
  ASSERT_GE(keys.size(), 5u);
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) EXPECT_NE(keys[i], keys[i + 1]);
  // The first run may begin part-way and the last is cut off at tick 300, so only those between
  // are measured. A step of 5/256 a tick gives 256 / 5 = 51.2, hence runs of 51 or 52.
  for (std::size_t i = 1; i + 1 < runs.size(); ++i) EXPECT_TRUE(runs[i] == 51 || runs[i] == 52) << runs[i];
  // The colour shown first is no change, so there is one notice fewer than there are runs.
  EXPECT_EQ(board->mixChanges_, static_cast<int>(keys.size()) - 1);

  // Removal freezes the colour it shows.
  const int shown = stone->MatchKey();
  stone->StartDisappear(-1);
  stone->Tick();
  EXPECT_EQ(stone->DisappearFrame(), 8 * shown);
  EXPECT_EQ(stone->MatchKey(), shown);
}

TEST_F(StoneTest, MixStoneWithoutBoardShowsColourZero) {
  auto stone = Make(kStoneMix);
  // With a board a colour lasts at most 52 ticks, so 100 ticks are enough to show a phase that
  // moves when it should not.
  for (int i = 0; i < 100; ++i) stone->Tick();
  EXPECT_EQ(stone->MatchKey(), 0);
  EXPECT_EQ(static_cast<CMixStone*>(stone.get())->Phase(), 0);
}

TEST_F(StoneTest, SpreadingObsidianRepeatsFramesOneToNineteen) {
  auto stone = Make(kStoneSpreadingObsidian);
  auto* spreading = static_cast<CSpreadingObsidianStone*>(stone.get());
  // The phase starts at 1.0 and must stay at or above 1.0 and below 20.0, so frame 0 is not part
  // of the cycle.
  EXPECT_EQ(spreading->Phase(), 256);
  int lowest = 99;
  int highest = 0;
  for (int i = 0; i < 80; ++i) {
    stone->Tick();
    lowest = std::min(lowest, spreading->Phase() >> 8);
    highest = std::max(highest, spreading->Phase() >> 8);
  }
  EXPECT_EQ(lowest, 1);
  EXPECT_EQ(highest, 19);
}

TEST_F(StoneTest, DrawsFramesOnlyWhenItHasThem) {
  CSurface target(nullptr);
  ASSERT_TRUE(target.Create(64, 64));
  const auto blank = [&] {
    for (int i = 0; i < 64 * 64; ++i) {
      if (target.Pixels16()[i] != 0) return false;
    }
    return true;
  };
  target.Clear(0, 0, 0);
  auto bare = Make(2);
  EXPECT_FALSE(bare->HasFrames());
  // Eight ticks bring a new stone from invisible to full alpha, so a blank target here means
  // missing frames and not a transparent stone.
  for (int i = 0; i < 8; ++i) bare->Tick();
  bare->Draw(&target, 0, 0);
  bare->StartDisappear(-1);
  bare->Tick();
  bare->Draw(&target, 0, 0);
  EXPECT_TRUE(blank()) << "no sheets loaded: nothing drawn";

  LoadSet(kSetPlainStonesFirst + 2, 24);
  LoadSet(kSetStoneDisappear, 64);
  auto stone = Make(2);
  ASSERT_TRUE(stone->HasFrames());
  stone->Rect().Set(10 * 256, 20 * 256, stone->Rect().w, stone->Rect().h);
  stone->Draw(&target, 0, 0);
  EXPECT_TRUE(blank()) << "a new stone starts invisible";
  for (int i = 0; i < 8; ++i) stone->Tick();
  EXPECT_EQ(stone->Alpha(), 255);
  stone->Draw(&target, 0, 0);
  EXPECT_EQ(target.Pixels16()[20 * 64 + 10], 1) << "frame 0 at rest";

  // Created and removed in the same tick: the disappear frame is fully opaque.
  target.Clear(0, 0, 0);
  auto quick = Make(2);
  quick->Rect().Set(10 * 256, 20 * 256, quick->Rect().w, quick->Rect().h);
  // This stone has not ticked before, so it has had no time to fade in; the removal frame must not
  // depend on that.
  quick->StartDisappear(-1);
  quick->Tick();
  quick->Draw(&target, 0, 0);
  // The disappear frame is drawn at an offset from the stone, read as signed bytes so that it can
  // be negative. With eight frames to a colour, colour 2 starts at frame 16, whose pixels are 17.
  const int dx = static_cast<std::int8_t>(app_.Layout().Int(7));
  const int dy = static_cast<std::int8_t>(app_.Layout().Int(8));
  EXPECT_EQ(target.Pixels16()[(20 + dy) * 64 + 10 + dx], 8 * 2 + 1);

  // A dead stone draws nothing.
  target.Clear(0, 0, 0);
  TicksUntilDead(*quick);
  quick->Draw(&target, 0, 0);
  EXPECT_TRUE(blank());
}

TEST_F(StoneTest, EveryKindSavesAndLoadsItsState) {
  UseBoard(false);
  struct Case {
    int code;
    int size;
    std::function<void(CStone&)> prepare;
  };
  // The common part takes 43 bytes. Colour stones add 1, peg, obsidian, power-up and gold stones
  // 4, the spreading obsidian 8 and the mix stone 14. Each prepare step moves the stone away from
  // its starting state, so that values lost in the record can be noticed after loading.
  const Case cases[] = {
      {3, 43,
       [](CStone& s) {
         s.SetWobble(true);
         s.SetBounce(2);
         for (int i = 0; i < 5; ++i) s.Tick();
         s.StartDisappear(3 * 16 + 4);
         s.Tick();
       }},
      {kStoneColorStoneFirst + 6, 44, [](CStone& s) { s.Tick(); }},
      {kStoneMix, 57, [](CStone& s) { for (int i = 0; i < 60; ++i) s.Tick(); }},
      {kStonePeg, 47,
       [](CStone& s) {
         s.StartDisappear(-1);
         for (int i = 0; i < 3; ++i) s.Tick();
       }},
      {kStoneObsidian, 47,
       [](CStone& s) {
         s.StartDisappear(-1);
         s.Tick();
       }},
      {kStoneSpreadingObsidian, 51,
       [](CStone& s) {
         for (int i = 0; i < 7; ++i) s.Tick();
         s.StartDisappear(-1);
         s.Tick();
       }},
      {kStonePowerUpFirst + 1, 47, [](CStone& s) { s.Tick(); }},
      {kStoneGold, 47,
       [](CStone& s) {
         s.StartDisappear(-1);
         s.Tick();
         s.Tick();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    auto stone = Make(c.code);
    stone->SetCentre(77 * 256 + 5, 33 * 256);
    stone->SetSavedIdentity(9);
    c.prepare(*stone);
    const std::vector<std::uint8_t> bytes = Saved(*stone);
    ASSERT_EQ(static_cast<int>(bytes.size()), c.size);
    EXPECT_EQ(bytes[25], static_cast<std::uint8_t>(c.code));

    auto back = Make(c.code);
    ASSERT_TRUE(LoadFrom(*back, bytes));
    EXPECT_EQ(Saved(*back), bytes);
    EXPECT_EQ(back->SavedIdentity(), 9u);
    EXPECT_EQ(back->Flags(), stone->Flags());
    EXPECT_EQ(back->MatchKey(), stone->MatchKey());
    // Both go on the same way.
    stone->Tick();
    back->Tick();
    // One more tick on both exposes state that matters to ticking but is missing from the record.
    EXPECT_EQ(Saved(*back), Saved(*stone));
  }
}

TEST_F(StoneTest, CorruptedRecordsAreRefusedAndChangeNothing) {
  UseBoard(false);
  struct Case {
    const char* name;
    int code;
    int offset;
    std::vector<std::uint8_t> bytes;  // written at the offset
    int truncate = 0;                 // bytes cut off the end
  };
  // Numbers are little-endian: 00 08 00 00 is 2048, or 8.0, and 00 FF FF FF is -256. Cell 192 is
  // 12 * 16. A mix phase of 5.0 is refused because the fake board's five equal weights give five
  // colours, so the phase must stay below 5.0.
  const Case cases[] = {
      {"bounce kind 4", 3, 38, {4}},
      {"bounce kind -1", 3, 38, {0xFF}},
      {"bounce time past its kind", 3, 39, {0x00, 0x01, 0, 0}},  // kind 0, 1.0 frames
      {"negative disappear time", 3, 26, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"disappear time 8.0", 3, 26, {0x00, 0x08, 0, 0}},
      {"disappear frame 64", 3, 30, {64, 0, 0, 0}},
      {"disappear frame -2", 3, 30, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"cell past the board", 3, 34, {192, 0, 0, 0}},
      {"cell -2", 3, 34, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"another stone's code", 3, 25, {4}},
      {"alpha above 255", 3, 21, {0x00, 0x01}},
      {"wobble flag 2", 3, 23, {2}},
      {"short record", 3, 0, {}, 1},
      {"colour-stone frame 16", kStoneColorStoneFirst, 43, {16}},
      {"colour-stone frame -1", kStoneColorStoneFirst, 43, {0xFF}},
      {"mix colour 8", kStoneMix, 45, {8}},
      {"mix count 6", kStoneMix, 48, {6}},
      {"mix count -1", kStoneMix, 48, {0xFF}},
      {"mix phase past the count", kStoneMix, 49, {0x00, 0x05, 0, 0}},
      {"negative mix phase", kStoneMix, 49, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"mix frame 16", kStoneMix, 53, {16, 0, 0, 0}},
      {"short mix record", kStoneMix, 0, {}, 4},
      {"fade above 0", kStoneObsidian, 43, {1, 0, 0, 0}},
      {"fade below -255", kStoneGold, 43, {0x00, 0xFF, 0xFF, 0xFF}},
      {"peg disappear time 4.0", kStonePeg, 26, {0x00, 0x04, 0, 0}},
      {"spreading phase 0", kStoneSpreadingObsidian, 47, {0, 0, 0, 0}},
      {"spreading phase 20.0", kStoneSpreadingObsidian, 47, {0x00, 0x14, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stone = Make(c.code);
    for (int i = 0; i < 3; ++i) stone->Tick();
    std::vector<std::uint8_t> bytes = Saved(*stone);
    ASSERT_TRUE(c.offset + c.bytes.size() <= bytes.size());
    // The change goes into a genuine record, so the rest of it is valid and the refusal comes from
    // this field.
    for (std::size_t i = 0; i < c.bytes.size(); ++i) bytes[c.offset + i] = c.bytes[i];
    // The cut is at the end, so the fields before it are still readable; Load must apply none of
    // them.
    bytes.resize(bytes.size() - static_cast<std::size_t>(c.truncate));

    auto target = Make(c.code);
    target->SetCentre(5 * 256, 6 * 256);
    // The target is fresh and has another centre, so it differs from the source and a partly
    // applied record would show.
    const std::vector<std::uint8_t> before = Saved(*target);
    EXPECT_FALSE(LoadFrom(*target, bytes));
    EXPECT_EQ(Saved(*target), before);
  }
  // The mix stone's count of 0 holds the phase on its first colour.
  auto lone = std::make_unique<CMixStone>(nullptr);
  lone->SetCode(kStoneMix);
  ASSERT_TRUE(lone->Init());
  std::vector<std::uint8_t> bytes = Saved(*lone);
  bytes[49] = 0x00;
  bytes[50] = 0x01;  // phase 1.0 with no colours
  auto other = std::make_unique<CMixStone>(nullptr);
  other->SetCode(kStoneMix);
  EXPECT_FALSE(LoadFrom(*other, bytes));
}

}  // namespace
