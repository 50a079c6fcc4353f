/*
 * Drives the timer bar tick by tick and checks its count, its warnings, its pixels and its saved
 * record. SetTime turns 8.8 seconds into ticks, 33 to the second, and into a rate of bar pixels
 * per tick; Tick counts down, and Draw shows what is left through nine mask frames, one for each
 * segment of the spiral. LoadImages must succeed before anything is drawn, and it also sets the
 * time and the warning thresholds. The warnings are observed through a board in its screen slot
 * and a sound manager that only counts.
 */
#include "game/play/timer_bar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/frame_strip.h"
#include "engine/io/byte_codec.h"
#include "engine/io/memory_stream.h"
#include "engine/sound/sound_manager.h"
#include "engine/ui/widget.h"
#include "game/app/screen_switcher.h"
#include "game/play/resource_group.h"
#include "tests/game/play/board_effect_fixture.h"

using namespace gfxtest;

namespace {

constexpr std::int32_t Seconds(int s) { return s * 256; }
// 947/256 s make 122 whole ticks: with the 122-pixel bar of kind 2, one pixel a tick.
constexpr std::int32_t kPixelPerTick = 947;
constexpr int kBarW = 32;
constexpr int kBarH = 34;
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
// Full green in 565 is 63 << 5, full red 31 << 11.
constexpr std::uint16_t kGreen565 = 0x07E0;
constexpr std::uint16_t kRed565 = 0xF800;
constexpr std::uint16_t kBlack = 0;

// A board screen that counts the notices its timer sends.
class CTimeLowProbe : public CWidget, public CTimeLowListener {
 public:
  explicit CTimeLowProbe(CApplication* app) : CWidget(nullptr, app) {}
  void OnTimeLow() override { ++notices; }
  int notices = 0;
};

// Counts what would be played; nothing reaches a device.
class CCountingSound : public CSoundManager {
 public:
  explicit CCountingSound(CApplication* app) : CSoundManager(app) {}
  // Receives the slot taken from the sound table, not the sound's own number.
  int PlaySound(int slot) override {
    played.push_back(slot);
    return 0;
  }
  std::vector<int> played;
};

class TimerBarTest : public BoardOverlayTest {
 protected:
  void SetUp() override {
    BoardOverlayTest::SetUp();
    PutBarPictures(kBarW, kBarH, kBarW, kBarH);
  }

  // The bar, the hurry-up text and the mask sheet: frame k is opaque over segment k's
  // rectangle, as the real sheet is.
  void PutBarPictures(int barW, int barH, int maskW, int maskH) {
    PutPicture("stages\\_pak_timer_full_1", Solid(barW, barH, kGreen));
    PutPicture("gameplay\\_pak_text_hurryup", Solid(8, 6, kRed));
    const LayoutMetrics& layout = Layout();
    // Nine cells, three to a row, with cell k at column k % 3 and row k / 3. Each segment's
    // rectangle is four layout values in the order x, y, width, height, measured within its cell.
    PutPicture("gameplay\\_pak_timer_full_a", MakePicture(3 * maskW, 3 * maskH, [&](int x, int y) {
                 const int k = (y / maskH) * 3 + x / maskW;
                 const int lx = x % maskW;
                 const int ly = y % maskH;
                 const int base = kLayoutTimerRects + 4 * k;
                 const bool in =
                     lx >= layout.Int(base) && lx < layout.Int(base) + layout.Int(base + 2) &&
                     ly >= layout.Int(base + 1) && ly < layout.Int(base + 1) + layout.Int(base + 3);
                 return Rgba{255, 255, 255, static_cast<std::uint8_t>(in ? 255 : 0)};
               }));
  }

  SharedImageSet& Masks() { return *app->SharedImages(CTimerBar::kMaskImageSet); }

  // A pixel of the bar picture at (x, y), on the screen at world 1's timer origin.
  std::uint16_t BarPixel(int x, int y) {
    return PixelAt(Layout().WorldInt(1, kWorldTimerX) + x, Layout().WorldInt(1, kWorldTimerY) + y);
  }
  std::uint16_t HurryPixel() { return PixelAt(Layout().Int(185) + 2, Layout().Int(186) + 2); }
  void Redraw(CTimerBar& bar) {
    // Draw leaves the spent parts of the bar untouched, so without the clear their old pixels
    // would still look full.
    Back().Clear(0, 0, 0);
    bar.Draw();
  }

  // Only counts down: nothing happens when fewer ticks are left already. The target must be 0 or
  // more, because the count stops at 0 and the loop would not end.
  static void TickTo(CTimerBar& bar, int ticksLeft) {
    while (bar.TicksLeft() > ticksLeft) bar.Tick();
  }

  // A record written by a bar, then changed by the case.
  static std::vector<std::uint8_t> Record(const CTimerBar& bar, CGameApp* app) {
    CMemoryStream stream(app);
    EXPECT_TRUE(stream.Allocate(CTimerBar::kRecordSize));
    EXPECT_TRUE(bar.SaveState(&stream));
    return std::vector<std::uint8_t>(stream.Data(), stream.Data() + CTimerBar::kRecordSize);
  }
  bool LoadFrom(CTimerBar& bar, const std::vector<std::uint8_t>& bytes) {
    CMemoryStream stream(app.get());
    EXPECT_TRUE(stream.Allocate(static_cast<int>(bytes.size())));
    // The data pointer of an empty vector may be null, so an empty record skips the write and is
    // read from an empty stream.
    if (!bytes.empty()) stream.Write(bytes.data(), static_cast<int>(bytes.size()));
    stream.Seek(0, kSeekFromStart);
    return bar.LoadState(&stream);
  }
};

TEST_F(TimerBarTest, SetTimeTurnsSecondsIntoWholeTicksThroughTheRate) {
  struct Case {
    const char* name;
    std::int32_t seconds;  // 8.8
    // In 16.16 pixels a tick: 60 s make 60 * 33 = 1980 ticks, and 122 * 65536 / 1980 = 4038. For
    // 7/256 s, 7 * 33 / 256 is 0.9, so the minimum of one tick takes the whole bar, 122 * 65536 =
    // 7995392.
    std::int32_t rate;
    std::int32_t total;
  } cases[] = {
      {"60 s: 1980 ticks, taken back from the rate as 1982", Seconds(60), 4038, 1982},
      {"0 runs 999 s", 0, 242, 33314},
      {"negative runs 999 s", -Seconds(3), 242, 33314},
      {"1000 s runs 999 s", Seconds(1000), 242, 33314},
      {"999 s itself", Seconds(999), 242, 33314},
      {"947/256 s is one pixel a tick", kPixelPerTick, 65536, 122},
      {"under one whole tick still runs one tick", 7, 7995392, 1},
      {"1/256 s also one tick", 1, 7995392, 1},
  };
  for (const Case& c : cases) {
    CTimerBar bar(app.get());
    ASSERT_EQ(bar.Length(), 122);
    bar.SetTime(c.seconds);
    EXPECT_EQ(bar.Rate(), c.rate) << c.name;
    EXPECT_EQ(bar.TotalTicks(), c.total) << c.name;
    EXPECT_EQ(bar.TicksLeft(), c.total) << c.name;
    EXPECT_EQ(bar.Fill(), 122 * 256) << c.name;
    EXPECT_EQ(bar.BlinkLevel(), -255) << c.name;
    EXPECT_EQ(bar.BlinkStep(), 24) << c.name;
    EXPECT_EQ(bar.UsedLength(), 0) << c.name << ": drawn full";
  }
}

TEST_F(TimerBarTest, TicksStopAtZeroAndAddTimeStopsAtTheTotal) {
  CTimerBar bar(app.get());
  // 7/256 s is a single tick, so one Tick expires the bar.
  bar.SetTime(7);
  bar.Tick();
  EXPECT_TRUE(bar.IsExpired());
  for (int i = 0; i < 3; ++i) {
    bar.Tick();
    EXPECT_EQ(bar.TicksLeft(), 0);
    EXPECT_TRUE(bar.IsExpired());
  }
  bar.SetTime(Seconds(60));
  TickTo(bar, 1000);
  bar.AddTime(Seconds(10));  // 330 ticks
  EXPECT_EQ(bar.TicksLeft(), 1330);
  // 100 s would add 3300 ticks; the count stops at the total, which is 1982 and not 1980.
  bar.AddTime(Seconds(100));
  EXPECT_EQ(bar.TicksLeft(), 1982);
}

TEST_F(TimerBarTest, TheTimeLowNoticeComesOnceAndAgainAfterMoreTime) {
  auto* board = new CTimeLowProbe(app.get());
  app->screens_[kSlotQuestBoard] = board;  // the application deletes it
  CTimerBar bar(app.get());
  ASSERT_TRUE(bar.LoadImages(1, Seconds(60)));  // which also sets the thresholds
  TickTo(bar, 331);
  EXPECT_EQ(board->notices, 0);
  bar.Tick();
  EXPECT_EQ(board->notices, 1) << "at exactly 330 ticks left";
  TickTo(bar, 200);
  EXPECT_EQ(board->notices, 1);
  // Going back above the threshold rearms the notice: 200 + 330 = 530, and the next fall to 330
  // sends the second one.
  bar.AddTime(Seconds(10));
  EXPECT_EQ(bar.TicksLeft(), 530);
  TickTo(bar, 0);
  EXPECT_EQ(board->notices, 2);

  // A silent timer sends none.
  bar.SetMode(kTimerModeSilent);
  bar.SetTime(Seconds(60));
  TickTo(bar, 0);
  EXPECT_EQ(board->notices, 2);
  // The blink is still at its starting value, so silent mode stops the blink as well as the
  // notice.
  EXPECT_EQ(bar.BlinkLevel(), -255);
}

TEST_F(TimerBarTest, TheWarningSoundBeatsEvery44TicksThenEvery22) {
  struct Case {
    const char* name;
    std::int32_t mode;
    bool loaded;  // the sound group has filled the table
    bool sounds;
  } cases[] = {
      {"normal", kTimerModeNormal, true, true},
      {"without the hurry-up picture", kTimerModeNoHurryUp, true, true},
      {"silent", kTimerModeSilent, true, false},
      {"before the sounds are loaded", kTimerModeNormal, false, false},
  };
  for (const Case& c : cases) {
    auto* sound = new CCountingSound(app.get());
    // The manager in place is deleted first, since overwriting the pointer would lose it.
    DeleteSoundManager(app->soundManager_);
    app->soundManager_ = sound;  // the application deletes it
    // The sound group's table, with the warning in slot 7 of the manager.
    std::vector<std::int32_t> handles(kSoundCount, -1);
    handles[kSoundWarning] = 7;
    if (c.loaded) {
      app->soundTable_.handles = handles.data();
      app->soundTable_.count = kSoundCount;
    }
    CTimerBar bar(app.get());
    ASSERT_TRUE(bar.LoadImages(1, Seconds(60))) << c.name;
    bar.SetMode(c.mode);
    std::vector<int> at;  // ticks left when the sound played
    while (!bar.IsExpired()) {
      const std::size_t before = sound->played.size();
      bar.Tick();
      if (sound->played.size() != before) at.push_back(bar.TicksLeft());
    }
    // The table points into handles, which ends with this iteration, so it is emptied before the
    // vector goes.
    app->soundTable_ = SoundTable();
    if (!c.sounds) {
      EXPECT_TRUE(at.empty()) << c.name;
      continue;
    }
    for (int slot : sound->played) EXPECT_EQ(slot, 7) << c.name;
    ASSERT_GE(at.size(), 6u) << c.name;
    EXPECT_LE(at.front(), 330) << c.name;
    // Going from -255 to 255 at 24 a tick takes 22 ticks, and there and back 44, which agrees with
    // the two gaps. The gap that straddles 165 ticks, or five seconds, is not checked because the
    // beat changes within it.
    for (std::size_t i = 1; i < at.size(); ++i) {
      const int gap = at[i - 1] - at[i];
      if (at[i] >= 165) {
        EXPECT_EQ(gap, 44) << c.name << " between the thresholds, at " << at[i];
      } else if (at[i - 1] < 165) {
        EXPECT_EQ(gap, 22) << c.name << " in the last five seconds, at " << at[i];
      }
    }
    EXPECT_LT(at.back(), 165) << c.name;
  }
}

TEST_F(TimerBarTest, TheHurryUpPictureShowsBelowTenSecondsExceptInModesTwoAndSilent) {
  struct Case {
    const char* name;
    std::int32_t mode;
    bool shown;
  } cases[] = {
      {"normal", kTimerModeNormal, true},
      {"mode 2", kTimerModeNoHurryUp, false},
      {"silent", kTimerModeSilent, false},
  };
  for (const Case& c : cases) {
    CTimerBar bar(app.get());
    ASSERT_TRUE(bar.LoadImages(1, Seconds(60))) << c.name;
    bar.SetMode(c.mode);
    TickTo(bar, 330);
    Redraw(bar);
    EXPECT_EQ(HurryPixel(), kBlack) << c.name << ": not before the count is below 330";
    // On through the first blink to full strength (alpha offset 0).
    while (!(bar.TicksLeft() < 330 && bar.BlinkLevel() > 0) && !bar.IsExpired()) bar.Tick();
    // In silent mode the blink does not rise, so the loop above runs on to expiry and the bar is
    // drawn with no time left.
    Redraw(bar);
    EXPECT_EQ(HurryPixel(), c.shown ? kRed565 : kBlack) << c.name;
  }
}

TEST_F(TimerBarTest, TheBarEmptiesAlongTheSpiralSegmentZeroFirst) {
  CTimerBar bar(app.get());
  // This time gives 122 ticks for 122 pixels, so the pixels used equal 122 minus the ticks left.
  ASSERT_TRUE(bar.LoadImages(1, kPixelPerTick));
  // Row 2 of the picture lies in segment 0 alone; (2, 20) and (2, 8) in segment 1.
  Redraw(bar);
  EXPECT_EQ(BarPixel(0, 2), kGreen565);
  EXPECT_EQ(BarPixel(30, 2), kGreen565);
  EXPECT_EQ(BarPixel(31, 2), kBlack) << "outside every segment";
  EXPECT_EQ(BarPixel(2, 8), kGreen565);

  TickTo(bar, 112);  // 10 pixels used: segment 0 keeps its left 21
  ASSERT_EQ(bar.UsedLength(), 10);
  Redraw(bar);
  EXPECT_EQ(BarPixel(20, 2), kGreen565);
  // Segment 0 is 31 wide and empties from the right: 31 - 10 = 21, so columns 0 to 20 stay.
  EXPECT_EQ(BarPixel(21, 2), kBlack);

  TickTo(bar, 91);  // 31 used: segment 0 gone, segment 1 keeps its bottom 17
  Redraw(bar);
  EXPECT_EQ(BarPixel(0, 2), kBlack);
  EXPECT_EQ(BarPixel(2, 20), kGreen565);
  // Segment 1 empties from the top, so row 8 is gone while row 20 is still there.
  EXPECT_EQ(BarPixel(2, 8), kBlack);

  TickTo(bar, 0);
  Redraw(bar);
  for (int y = 0; y < kBarH; ++y)
    for (int x = 0; x < kBarW; ++x) ASSERT_EQ(BarPixel(x, y), kBlack) << x << "," << y;
}

TEST_F(TimerBarTest, AFillingBarStartsEmptyAndEndsFull) {
  CTimerBar bar(app.get());
  ASSERT_TRUE(bar.LoadImages(1, kPixelPerTick));
  // Filling reverses the drawing and not the count: the ticks still run down to 0, where the bar
  // is full.
  bar.SetFilling(true);
  bar.SetMode(kTimerModeSilent);
  Redraw(bar);
  EXPECT_EQ(BarPixel(0, 2), kBlack);
  EXPECT_EQ(BarPixel(2, 20), kBlack);
  TickTo(bar, 0);
  Redraw(bar);
  EXPECT_EQ(BarPixel(0, 2), kGreen565);
  EXPECT_EQ(BarPixel(2, 20), kGreen565);
}

TEST_F(TimerBarTest, LoadImagesFailsOnAMissingPictureOrMasksOfAnotherSize) {
  {
    CTimerBar bar(app.get());
    EXPECT_FALSE(bar.LoadImages(2, Seconds(60))) << "no bar picture for world 2";
    // Checked while the bar still lives: the failed load itself must leave no reference behind.
    EXPECT_EQ(Masks().referenceCount, 0);
  }
  PutBarPictures(kBarW, kBarH, kBarW + 3, kBarH);
  {
    CTimerBar bar(app.get());
    // Each mask frame must be as large as the bar picture; here it is 3 pixels wider.
    EXPECT_FALSE(bar.LoadImages(1, Seconds(60)));
    EXPECT_EQ(Masks().referenceCount, 0) << "the reference is given back";
    EXPECT_EQ(Masks().frameCount, 0u);
    bar.Draw();  // nothing to draw with, and nothing breaks
  }
  EXPECT_EQ(Masks().referenceCount, 0) << "and not given back twice";
}

TEST_F(TimerBarTest, BarsShareTheMaskSetUntilTheLastOneGoes) {
  // The world number still picks the picture, and only the origin falls back to world 1's, so
  // picture 7 has to exist for this load to succeed.
  PutPicture("stages\\_pak_timer_full_7", Solid(kBarW, kBarH, kGreen));
  auto first = std::make_unique<CTimerBar>(app.get());
  auto second = std::make_unique<CTimerBar>(app.get());
  ASSERT_TRUE(first->LoadImages(1, Seconds(60)));
  ASSERT_TRUE(second->LoadImages(7, Seconds(60))) << "another world number takes world 1's";
  EXPECT_EQ(Masks().referenceCount, 2);
  // One reference is left, so all nine frames stay usable for the second bar.
  first.reset();
  EXPECT_EQ(Masks().frameCount, 9u);
  Redraw(*second);
  EXPECT_EQ(BarPixel(0, 2), kGreen565) << "drawn with world 1's origin";
  second.reset();
  EXPECT_EQ(Masks().referenceCount, 0);
  EXPECT_EQ(Masks().frameCount, 0u);
}

TEST_F(TimerBarTest, TheStateRoundTripsInItsTwentyFourBytes) {
  CTimerBar saved(app.get());
  saved.SetTime(Seconds(60));
  saved.SetFilling(true);
  saved.SetMode(kTimerModeNoHurryUp);
  TickTo(saved, 300);
  const std::vector<std::uint8_t> record = Record(saved, app.get());
  ASSERT_EQ(record.size(), 24u);
  // Six 32-bit fields in this order: ticks left, fill, blink level, blink step, filling and mode.
  // Changing the order or a width would make earlier records unreadable.
  CByteReader in(record.data(), record.size());
  std::int32_t value = 0;
  ASSERT_TRUE(in.I32(0, &value));
  EXPECT_EQ(value, 300);
  ASSERT_TRUE(in.I32(4, &value));
  EXPECT_EQ(value, saved.Fill());
  ASSERT_TRUE(in.I32(8, &value));
  EXPECT_EQ(value, saved.BlinkLevel());
  ASSERT_TRUE(in.I32(12, &value));
  EXPECT_EQ(value, saved.BlinkStep());
  ASSERT_TRUE(in.I32(16, &value));
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(in.I32(20, &value));
  EXPECT_EQ(value, 2);

  CTimerBar loaded(app.get());
  // The record holds neither the total nor the rate, so SetTime comes first with the same time:
  // LoadState checks the ticks left against the total.
  loaded.SetTime(Seconds(60));
  ASSERT_TRUE(LoadFrom(loaded, record));
  EXPECT_EQ(loaded.TicksLeft(), 300);
  EXPECT_EQ(loaded.Fill(), saved.Fill());
  EXPECT_EQ(loaded.BlinkLevel(), saved.BlinkLevel());
  EXPECT_EQ(loaded.BlinkStep(), saved.BlinkStep());
  EXPECT_TRUE(loaded.IsFilling());
  EXPECT_EQ(loaded.Mode(), kTimerModeNoHurryUp);

  // The very first tick stands for a little more than the whole bar, and is saved so.
  CTimerBar fresh(app.get());
  fresh.SetTime(Seconds(60));
  fresh.Tick();
  // 1981 ticks at 4038/65536 pixels come to about 122.06, just over 122, so LoadState must allow
  // slightly more than the full length.
  ASSERT_GT(fresh.Fill(), 122 * 256);
  CTimerBar again(app.get());
  again.SetTime(Seconds(60));
  EXPECT_TRUE(LoadFrom(again, Record(fresh, app.get())));
}

TEST_F(TimerBarTest, ShortOrImpossibleRecordsAreRefusedAndChangeNothing) {
  CTimerBar source(app.get());
  source.SetTime(Seconds(60));
  TickTo(source, 500);
  const std::vector<std::uint8_t> good = Record(source, app.get());

  // Each offset is that of one field in the record. 1983 is one above the total of 1982, so it
  // tests the limit exactly.
  struct Case {
    const char* name;
    int size;    // bytes offered
    int offset;  // field changed, or -1
    std::int32_t value;
  } cases[] = {
      {"nothing", 0, -1, 0},
      {"the mode missing", 20, -1, 0},
      {"the last byte missing", 23, -1, 0},
      {"ticks left negative", 24, 0, -1},
      {"ticks left beyond the total", 24, 0, 1983},
      {"fill negative", 24, 4, -5},
      {"fill far beyond the bar", 24, 4, 0x7FFFFFFF},
      {"blink level beyond 255", 24, 8, 256},
      {"blink step not 24", 24, 12, 23},
      {"mode 1", 24, 20, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = good;
    if (c.offset >= 0) {
      CByteWriter out(bytes.data(), bytes.size());
      out.I32(static_cast<std::size_t>(c.offset), c.value);
    }
    // The size is applied after the change, so a short record is a good one cut at its end.
    bytes.resize(static_cast<std::size_t>(c.size));
    CTimerBar bar(app.get());
    bar.SetTime(Seconds(60));
    // 1000 ticks differ from the 500 in the record, so a partly applied load would show.
    TickTo(bar, 1000);
    EXPECT_FALSE(LoadFrom(bar, bytes)) << c.name;
    EXPECT_EQ(bar.TicksLeft(), 1000) << c.name;
    EXPECT_EQ(bar.Mode(), kTimerModeNormal) << c.name;
  }
  // Filling is any positive value, as the records always had it.
  std::vector<std::uint8_t> bytes = good;
  CByteWriter(bytes.data(), bytes.size()).I32(16, 5);
  CTimerBar bar(app.get());
  bar.SetTime(Seconds(60));
  ASSERT_TRUE(LoadFrom(bar, bytes));
  EXPECT_TRUE(bar.IsFilling());
}

}  // namespace
