// The sound kit: WAV decoding, the mixer on the silent output (channels, volume,
// resampling, clipping, pause), music through libxmp, and the SDL output's threads.
#include "host/sound_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "engine/sound/sound_fixtures.h"

namespace {

using soundtest::AdpcmBlock;
using soundtest::AdpcmExtension;
using soundtest::Chunk;
using soundtest::FormatBody;
using soundtest::MonoWav16;
using soundtest::Pcm16;
using soundtest::Wav;
using soundtest::WavFormat;

// A flat signal keeps the mixer sums easy to work out by hand, wherever in the sound the mixer
// happens to be.
std::vector<std::int16_t> Constant(std::size_t count, std::int16_t value) {
  return std::vector<std::int16_t>(count, value);
}

// ---------------------------------------------------------------- WAV images

WavFormat Adpcm(std::uint16_t blockAlign, std::uint16_t samplesPerBlock) {
  // Describes a 4-bit ADPCM format. A mono block is a 7-byte header holding two samples, then two
  // samples for each byte, so 11 bytes give 2 + 2 * 4 = 10 samples. The two arguments are passed
  // separately so that a test can leave the block size at 0.
  WavFormat format;
  format.tag = 2;
  format.bits = 4;
  format.blockAlign = blockAlign;
  format.extension = AdpcmExtension(samplesPerBlock);
  return format;
}

TEST(SoundKitWave, DecodesWhatTheManagerAndTheGameHand) {
  WavFormat pcm8;
  pcm8.bits = 8;
  pcm8.rate = 8000;
  // Predictor 1 doubles the last step: 1000, 2000, 3000... with all nibbles 0.
  const std::string ramp = AdpcmBlock(1, 16, 2000, 1000, std::string(4, '\0'));
  // Each new sample is twice the newest minus the one before it: 2 * 2000 - 1000 = 3000. The
  // header's two samples come out older one first, and the four data bytes add eight more, which
  // makes ten.
  const std::vector<std::int16_t> rampOut = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
  // Predictor 0 holds the first sample.
  const std::string hold = AdpcmBlock(0, 16, -500, 250, std::string(2, '\0'));
  // Each case gives an image and the 16-bit samples it must decode to. Unsigned 8-bit values are
  // centred on 0x80 and scaled by 256: 0x80 gives 0, 0xFF gives 127 * 256 = 32512, and 0x00 gives
  // -32768. With block align 0 and 10 samples per block, the size works out as 7 + (10 - 2) / 2 =
  // 11.
  struct Case {
    const char* name;
    std::string image;
    int rate;
    std::vector<std::int16_t> samples;
  } cases[] = {
      {"16-bit, header not RIFF, rates left 0",
       Wav({Chunk("fmt ", FormatBody(WavFormat())), Chunk("data", Pcm16({1, -2, 32767, -32768}))},
           std::string(12, '\x55')),
       11025,
       {1, -2, 32767, -32768}},
      {"8-bit unsigned",
       Wav({Chunk("fmt ", FormatBody(pcm8)), Chunk("data", std::string("\x80\xFF\x00", 3))}),
       8000,
       {0, 32512, -32768}},
      {"chunks before and between, odd one padded",
       Wav({Chunk("LIST", "abc"), Chunk("fmt ", FormatBody(WavFormat())), Chunk("fact", "1234"),
            Chunk("data", Pcm16({7, 8}))}),
       11025,
       {7, 8}},
      {"ADPCM with its block align", Wav({Chunk("fmt ", FormatBody(Adpcm(11, 10))), Chunk("data", ramp)}),
       11025, rampOut},
      {"ADPCM, block align 0: taken from the samples per block",
       Wav({Chunk("fmt ", FormatBody(Adpcm(0, 10))), Chunk("data", ramp)}), 11025, rampOut},
      {"ADPCM, a last block cut short keeps its whole samples",
       Wav({Chunk("fmt ", FormatBody(Adpcm(11, 10))),
            Chunk("data", ramp + AdpcmBlock(0, 16, -500, 250, std::string(1, '\0')))}),
       11025,
       [&] {
         std::vector<std::int16_t> out = rampOut;
         // The last block has 8 of its 11 bytes: the header's 250 and -500, then one data byte
         // with two samples that repeat -500.
         out.insert(out.end(), {250, -500, -500, -500});
         return out;
       }()},
      {"ADPCM, two blocks",
       Wav({Chunk("fmt ", FormatBody(Adpcm(9, 6))), Chunk("data", hold + hold)}),
       11025,
       {250, -500, -500, -500, -500, -500, 250, -500, -500, -500, -500, -500}},
  };
  for (const Case& c : cases) {
    host::DecodedWave wave;
    ASSERT_TRUE(host::DecodeWavImage(c.image.data(), c.image.size(), &wave)) << c.name;
    EXPECT_EQ(wave.rate, c.rate) << c.name;
    EXPECT_EQ(wave.samples, c.samples) << c.name;
  }
}

TEST(SoundKitWave, RefusesWhatItCannotPlay) {
  // Wraps each format around the same eight data bytes, so a refusal comes from the format field
  // that was changed.
  auto withFormat = [](WavFormat format) {
    return Wav({Chunk("fmt ", FormatBody(format)), Chunk("data", Pcm16({1, 2, 3, 4}))});
  };
  WavFormat stereo;
  stereo.channels = 2;
  WavFormat bits24;
  bits24.bits = 24;
  WavFormat floats;
  floats.tag = 3;
  floats.bits = 32;
  WavFormat rateZero;
  rateZero.rate = 0;
  WavFormat rateHuge;
  rateHuge.rate = 4000000;
  std::string dataPastEnd = withFormat(WavFormat());
  // The image ends with a 4-byte length and 8 bytes of samples, so the length starts 12 bytes
  // before the end. Writing its low half is enough to turn 8 into 9.
  soundtest::Set16(dataPastEnd, dataPastEnd.size() - 8 - 4, 9);  // data says 9 bytes, 8 follow
  std::string dataAbsurd = withFormat(WavFormat());
  // Sets all four length bytes, giving 0xFFFFFFFF. Adding an offset to that in 32 bits would wrap
  // round to a small number, so a bounds check done that way would let it through.
  for (int i = 0; i < 4; ++i) dataAbsurd[dataAbsurd.size() - 12 + i] = '\xFF';
  // Fourteen bytes end just before the field for the bits per sample.
  std::string shortFormat =
      Wav({Chunk("fmt ", FormatBody(WavFormat()).substr(0, 14)), Chunk("data", Pcm16({1}))});
  struct Case {
    const char* name;
    std::string image;
  } cases[] = {
      {"stereo", withFormat(stereo)},
      {"24-bit", withFormat(bits24)},
      {"float", withFormat(floats)},
      {"rate 0", withFormat(rateZero)},
      {"rate far above any device", withFormat(rateHuge)},
      {"no data chunk", Wav({Chunk("fmt ", FormatBody(WavFormat()))})},
      {"no format chunk", Wav({Chunk("data", Pcm16({1, 2}))})},
      {"empty data", Wav({Chunk("fmt ", FormatBody(WavFormat())), Chunk("data", "")})},
      {"data runs past the image", dataPastEnd},
      {"data length absurd", dataAbsurd},
      {"format chunk too short", shortFormat},
      {"ADPCM without its table", Wav({Chunk("fmt ", FormatBody([] {
                                               // Otherwise the good 11-byte format from above, but
                                               // without the extension that carries the predictor
                                               // table.
                                               WavFormat f = Adpcm(11, 10);
                                               f.extension.clear();
                                               return f;
                                             }())),
                                       Chunk("data", AdpcmBlock(0, 16, 0, 0, "ab"))})},
      {"ADPCM block shorter than its header",
       Wav({Chunk("fmt ", FormatBody(Adpcm(5, 0))), Chunk("data", "abcde")})},
      {"only the RIFF header", std::string("RIFF\0\0\0\0WAVE", 12)},
      {"shorter than the RIFF header", std::string("RIFF", 4)},
  };
  for (const Case& c : cases) {
    host::DecodedWave wave;
    EXPECT_FALSE(host::DecodeWavImage(c.image.data(), c.image.size(), &wave)) << c.name;
  }
}

// ---------------------------------------------------------------- the mixer

// A device on the silent output, opened as the manager opens it unless told otherwise.
class SoundKitMixer : public ::testing::Test {
 protected:
  // The kit gets its output from this factory, which also notes the pointer in sink so that tests
  // can pull samples by hand. The fixture only borrows the output and never deletes it.
  SoundKitMixer()
      : kit([this] {
          sink = new host::CNullSoundOutput();
          return sink;
        }) {}

  void OpenDevice(int rate = 11025, int channels = 1) {
    // The new device is made before reset drops the old one, and opened afterwards. A test may
    // call this again to change the rate or to start afresh; sink then points to the newest
    // output.
    device.reset(kit.CreateDevice());
    // The arguments are rate, bits, output channels, one music channel and eight sound channels.
    ASSERT_TRUE(device->Open(rate, 16, channels, 1, 8));
    ASSERT_NE(sink, nullptr);
  }

  std::unique_ptr<host::SoundKitSound> Sound(const std::vector<std::int16_t>& samples,
                                             std::uint32_t rate = 11025) {
    std::unique_ptr<host::SoundKitSound> sound(kit.CreateSound());
    std::string image = MonoWav16(samples, rate);
    // EXPECT is used because ASSERT cannot leave a function that returns a value. The image dies
    // when this returns, so the sound must by then have taken what it needs from it.
    EXPECT_TRUE(sound->LoadWav(image.data(), image.size()));
    return sound;
  }

  // Declared before kit, so that its null start value is in place before the factory can assign
  // it.
  host::CNullSoundOutput* sink = nullptr;
  host::CSoundKit kit;
  // Declared after kit, so it is destroyed before the kit that created it.
  std::unique_ptr<host::SoundKitDevice> device;
};

TEST_F(SoundKitMixer, PlaysASoundOnceThenFreesItsChannel) {
  OpenDevice();
  auto sound = Sound({1000, -2000, 3000});
  ASSERT_EQ(device->PlaySound(sound.get()), 0);
  // Asks for more than the sound holds: the rest is silence, and running out is what frees the
  // channel.
  EXPECT_EQ(sink->Mix(5), (std::vector<std::int16_t>{1000, -2000, 3000, 0, 0}));
  EXPECT_FALSE(device->GetChannel(0)->IsPlaying(sound.get()));
  // The channel is free again: the next sound takes it rather than another.
  EXPECT_EQ(device->PlaySound(sound.get()), 0);
}

TEST_F(SoundKitMixer, ResamplesFromTheSoundsOwnRate) {
  // The step through the sound is its rate divided by the device's. At 22050 on 11025 it is 2,
  // giving 0, 200, 400. At 11025 on 22050 it is a half, so 500 lies between 0 and 1000, and the
  // last sample is held for position 2.5, where no next one exists to blend with.
  struct Case {
    const char* name;
    int deviceRate;
    std::uint32_t soundRate;
    std::vector<std::int16_t> samples;
    std::vector<std::int16_t> mixed;
  } cases[] = {
      {"twice the device's rate: every other sample",
       11025,
       22050,
       {0, 100, 200, 300, 400, 500},
       {0, 200, 400, 0}},
      {"half the device's rate: steps in between",
       22050,
       11025,
       {0, 1000, 2000},
       {0, 500, 1000, 1500, 2000, 2000, 0}},
  };
  for (const Case& c : cases) {
    OpenDevice(c.deviceRate);
    auto sound = Sound(c.samples, c.soundRate);
    ASSERT_EQ(device->PlaySound(sound.get()), 0) << c.name;
    EXPECT_EQ(sink->Mix(static_cast<int>(c.mixed.size())), c.mixed) << c.name;
  }
}

TEST_F(SoundKitMixer, MasterVolumeScalesAndTheSumClips) {
  OpenDevice();
  auto loud = Sound(Constant(64, 30000));
  auto quiet = Sound(Constant(64, -1000));
  // Full volume is 64, so 32 halves -1000 to -500. The setting acts on sounds that already play,
  // as the later changes show.
  device->SetSoundVolume(32);
  EXPECT_EQ(device->GetSoundVolume(), 32);
  device->PlaySound(quiet.get());
  EXPECT_EQ(sink->Mix(1), (std::vector<std::int16_t>{-500}));
  device->SetSoundVolume(64);
  device->PlaySound(loud.get());
  device->PlaySound(loud.get());
  // 30000 + 30000 - 1000 does not fit: held at the top.
  EXPECT_EQ(sink->Mix(1), (std::vector<std::int16_t>{32767}));
  device->SetSoundVolume(0);
  EXPECT_EQ(sink->Mix(1), (std::vector<std::int16_t>{0}));
  // A value above the range is held at 64 and not refused.
  device->SetSoundVolume(500);
  EXPECT_EQ(device->GetSoundVolume(), 64);
}

TEST_F(SoundKitMixer, NinthSoundOnEightChannelsStealsTheOldest) {
  OpenDevice();
  std::vector<std::unique_ptr<host::SoundKitSound>> sounds;
  // Each sound has its own level, from 100 to 900, so the sum tells which ones are being mixed.
  for (int i = 1; i <= 9; ++i) sounds.push_back(Sound(Constant(1000, static_cast<std::int16_t>(100 * i))));
  for (int i = 0; i < 8; ++i) ASSERT_EQ(device->PlaySound(sounds[i].get()), i);
  // Ten of 1000 samples leave every channel busy, so the ninth sound has no free one to take.
  sink->Mix(10);
  EXPECT_EQ(device->PlaySound(sounds[8].get()), 0);
  EXPECT_TRUE(device->GetChannel(0)->IsPlaying(sounds[8].get()));
  EXPECT_FALSE(device->GetChannel(0)->IsPlaying(sounds[0].get()));
  EXPECT_TRUE(device->GetChannel(1)->IsPlaying(sounds[1].get()));
  // Sounds 2..9 now play: 200 + ... + 900.
  EXPECT_EQ(sink->Mix(1), (std::vector<std::int16_t>{4400}));
  // The next one to give way is now channel 1, the oldest left.
  auto tenth = Sound(Constant(10, 1));
  EXPECT_EQ(device->PlaySound(tenth.get()), 1);
  // Channels run from 0 to 7; an index on either side gives null.
  EXPECT_EQ(device->GetChannel(8), nullptr);
  EXPECT_EQ(device->GetChannel(-1), nullptr);
}

TEST_F(SoundKitMixer, DestroyingASoundStopsEveryChannelPlayingIt) {
  OpenDevice();
  auto shared = Sound(Constant(1000, 1000));
  auto other = Sound(Constant(1000, 7));
  EXPECT_EQ(device->PlaySound(shared.get()), 0);
  EXPECT_EQ(device->PlaySound(shared.get()), 1);
  EXPECT_EQ(device->PlaySound(other.get()), 2);
  // The shared sound plays on two channels at once: 2 * 1000 + 7 = 2007.
  EXPECT_EQ(sink->Mix(1), (std::vector<std::int16_t>{2007}));
  shared.reset();
  EXPECT_EQ(sink->Mix(2), (std::vector<std::int16_t>{7, 7}));
  // Reloading a sound that plays takes it off its channels first.
  std::string image = MonoWav16(Constant(10, 3));
  // Loading replaces the samples that the mixer reads, so no channel may still be playing the old
  // ones.
  ASSERT_TRUE(other->LoadWav(image.data(), image.size()));
  EXPECT_FALSE(device->GetChannel(2)->IsPlaying(other.get()));
  EXPECT_EQ(sink->Mix(1), (std::vector<std::int16_t>{0}));
}

TEST_F(SoundKitMixer, SoundsOutliveTheirDevice) {
  OpenDevice();
  auto sound = Sound(Constant(100, 5));
  device->PlaySound(sound.get());
  device.reset();
  sound.reset();  // must not reach the device that is gone
  // Getting this far is the whole check, since a sound that still touched the dead device would
  // show up as a bad memory access.
  SUCCEED();
}

TEST_F(SoundKitMixer, PauseHaltsAndResumeGoesOnWhereItWas) {
  OpenDevice();
  auto sound = Sound({1, 2, 3, 4});
  device->PlaySound(sound.get());
  EXPECT_EQ(sink->Mix(1), (std::vector<std::int16_t>{1}));
  device->Pause();
  // Pausing twice needs just one Resume, so the pause is a state and not a count.
  device->Pause();
  EXPECT_TRUE(sink->IsPaused());
  // Mixing while paused gives silence and does not move the sound on, which is why the next sample
  // after Resume is 2.
  EXPECT_EQ(sink->Mix(2), (std::vector<std::int16_t>{0, 0}));
  device->Resume();
  EXPECT_FALSE(sink->IsPaused());
  EXPECT_EQ(sink->Mix(3), (std::vector<std::int16_t>{2, 3, 4}));
  // Resuming a device that already runs changes nothing.
  device->Resume();
  EXPECT_FALSE(sink->IsPaused());
}

TEST_F(SoundKitMixer, StereoOutputCarriesTheSameOnBothSides) {
  OpenDevice(11025, 2);
  auto sound = Sound({10, 20});
  device->PlaySound(sound.get());
  // Mix counts frames, not samples: three stereo frames are six values, left and right in turn.
  EXPECT_EQ(sink->Mix(3), (std::vector<std::int16_t>{10, 10, 20, 20, 0, 0}));
}

TEST_F(SoundKitMixer, ClosedDevicePlaysNothing) {
  OpenDevice();
  auto sound = Sound({1, 2});
  device->Close();
  // A play that cannot start returns -1, where a successful one returns the channel number.
  EXPECT_EQ(device->PlaySound(sound.get()), -1);
  // A sound that was never loaded does not play either.
  OpenDevice();
  std::unique_ptr<host::SoundKitSound> empty(kit.CreateSound());
  EXPECT_EQ(device->PlaySound(empty.get()), -1);
  EXPECT_EQ(device->PlaySound(nullptr), -1);
}

TEST(SoundKitDevice, OpenRefusesWhatItCannotDo) {
  // Each row spoils one argument of the otherwise good call 11025, 16, 1, 1, 8.
  struct Case {
    const char* name;
    int rate, bits, channels, music, sounds;
  } cases[] = {
      {"8-bit", 11025, 8, 1, 1, 8},
      {"rate 0", 0, 16, 1, 1, 8},
      {"three channels", 11025, 16, 3, 1, 8},
      {"no sound channels", 11025, 16, 1, 1, 0},
      {"too many sound channels", 11025, 16, 1, 1, 33},
      {"two music channels", 11025, 16, 1, 2, 8},
  };
  host::CSoundKit kit([] { return new host::CNullSoundOutput(); });
  for (const Case& c : cases) {
    std::unique_ptr<host::SoundKitDevice> device(kit.CreateDevice());
    EXPECT_FALSE(device->Open(c.rate, c.bits, c.channels, c.music, c.sounds)) << c.name;
  }
  // No output to be had: the device stays closed.
  host::CSoundKit none([] { return static_cast<host::CSoundOutput*>(nullptr); });
  std::unique_ptr<host::SoundKitDevice> device(none.CreateDevice());
  EXPECT_FALSE(device->Open(11025, 16, 1, 1, 8));
  // Loading needs no output, so a sound can be decoded on a kit without one; only playing it
  // fails.
  std::unique_ptr<host::SoundKitSound> sound(none.CreateSound());
  std::string image = MonoWav16({1, 2});
  ASSERT_TRUE(sound->LoadWav(image.data(), image.size()));
  EXPECT_EQ(device->PlaySound(sound.get()), -1);
}

// ---------------------------------------------------------------- music

class SoundKitMusic : public SoundKitMixer {
 protected:
  // Init has to come before the load, which is refused without it. The rate is the one OpenDevice
  // uses by default, so the module renders at the speed at which it is mixed.
  std::unique_ptr<host::SoundKitMusic> Module(const std::string& bytes) {
    std::unique_ptr<host::SoundKitMusic> music(kit.CreateMusic());
    EXPECT_TRUE(music->Init());
    EXPECT_TRUE(music->SetRate(11025));
    EXPECT_TRUE(music->LoadFromMemory(bytes.data(), bytes.size()));
    return music;
  }

  static int Peak(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    // Widened to int before abs, since 32768, the size of the lowest 16-bit value, does not fit in
    // 16 bits.
    for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
  }

  const std::string song = soundtest::BuildS3m(soundtest::SectionSong(7));
};

TEST_F(SoundKitMusic, PlaysFromTheOrderAskedAndLoopsThere) {
  OpenDevice();
  auto music = Module(song);
  // A module that is not playing has position -1.
  EXPECT_EQ(music->GetPosition(), -1);
  device->PlayMusic(music.get(), 3, 191);
  // 2205 frames are a fifth of a second. The exact samples depend on libxmp, so the music tests
  // ask only whether there is sound and how loud it is.
  EXPECT_GT(Peak(sink->Mix(2205)), 0);
  EXPECT_EQ(music->GetPosition(), 3);
  // Four rows at speed 6 last about half a second; two seconds on it is still there.
  sink->Mix(22050);
  // Without the loop the song would have moved on to a later entry by now.
  EXPECT_EQ(music->GetPosition(), 3);
  EXPECT_GT(Peak(sink->Mix(2205)), 0);
}

TEST_F(SoundKitMusic, VolumeAndStopReachTheModule) {
  OpenDevice();
  auto music = Module(song);
  device->PlayMusic(music.get(), 0, 191);
  // The stretch mixed after each change is thrown away, so that the peak is taken once the new
  // volume has had time to take hold.
  sink->Mix(1000);
  const int full = Peak(sink->Mix(2000));
  music->SetVolume(95);
  sink->Mix(1000);
  const int half = Peak(sink->Mix(2000));
  EXPECT_GT(half, 0);
  // 95 of 191 is about half. The peak need not halve exactly, so anything under three quarters of
  // the full one passes.
  EXPECT_LT(half, full * 3 / 4);
  music->SetVolume(0);
  sink->Mix(1000);
  EXPECT_EQ(Peak(sink->Mix(2000)), 0);

  music->SetVolume(191);
  // Stop is called on the module with its volume back at 191, so the silence that follows cannot
  // come from the volume. Playing it again afterwards needs no new load.
  music->Stop();
  EXPECT_EQ(music->GetPosition(), -1);
  EXPECT_EQ(Peak(sink->Mix(2000)), 0);
  device->PlayMusic(music.get(), 1, 191);
  EXPECT_GT(Peak(sink->Mix(2000)), 0);
  // The same stop made through the device, which does not have to name the module.
  device->StopMusic();
  EXPECT_EQ(Peak(sink->Mix(2000)), 0);
  // No module: the music channel stays quiet.
  device->PlayMusic(nullptr, 0, 191);
  EXPECT_EQ(Peak(sink->Mix(2000)), 0);
}

TEST_F(SoundKitMusic, EntryPastTheOrderListPlaysFromTheStart) {
  OpenDevice();
  auto music = Module(song);
  device->PlayMusic(music.get(), 40, 191);
  sink->Mix(500);
  // An entry that does not exist is neither refused nor silent; the module starts at 0.
  EXPECT_EQ(music->GetPosition(), 0);
}

TEST_F(SoundKitMusic, ModuleGoingWhilePlayingLeavesTheDeviceQuiet) {
  OpenDevice();
  auto music = Module(song);
  auto sound = Sound(Constant(4000, 1000));
  device->PlayMusic(music.get(), 2, 191);
  device->PlaySound(sound.get());
  sink->Mix(100);
  // The module is destroyed while the device still plays it, so it has to come off the music
  // channel first. The next sample is exactly the sound's 1000, with no music left in it.
  music.reset();
  EXPECT_EQ(sink->Mix(1), (std::vector<std::int16_t>{1000}));
}

TEST(SoundKitModule, RefusesWhatIsNoModule) {
  host::CSoundKit kit([] { return new host::CNullSoundOutput(); });
  std::unique_ptr<host::SoundKitMusic> music(kit.CreateMusic());
  const std::string notAModule(2000, 'x');
  EXPECT_FALSE(music->LoadFromMemory(notAModule.data(), notAModule.size()));  // before Init
  ASSERT_TRUE(music->Init());
  EXPECT_FALSE(music->LoadFromMemory(notAModule.data(), notAModule.size()));
  // Sixty bytes do not even cover the 96-byte header of an S3M file.
  std::string cut = soundtest::BuildS3m(soundtest::SectionSong(2)).substr(0, 60);
  EXPECT_FALSE(music->LoadFromMemory(cut.data(), cut.size()));
  EXPECT_FALSE(music->LoadFromMemory(nullptr, 0));
  EXPECT_FALSE(music->SetRate(0));
  // A device given a module that failed to load plays no music.
  std::unique_ptr<host::SoundKitDevice> device(kit.CreateDevice());
  ASSERT_TRUE(device->Open(11025, 16, 1, 1, 8));
  // Play is called with a module that holds no song; it must stay at position -1.
  device->PlayMusic(music.get(), 0, 191);
  EXPECT_EQ(music->GetPosition(), -1);
}

// ---------------------------------------------------------------- SDL output

// SDL's dummy driver runs a real callback thread with no sound card; the UI thread
// plays, stops and pauses meanwhile. Run under ThreadSanitizer as well.
TEST(SoundKitThreaded, SdlCallbackMixesWhileTheUiThreadPlaysStopsAndPauses) {
  // Set before the device is opened, since SDL reads the driver name when its audio starts.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // No session bus: under Xvfb libdbus would autolaunch one through X and keep a block
  // that LeakSanitizer reports at exit.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  // Uses the real SDL output, so samples are pulled by SDL's own thread and not by calls to Mix.
  host::CSoundKit kit(host::CreateSdlSoundOutput);
  std::unique_ptr<host::SoundKitDevice> device(kit.CreateDevice());
  ASSERT_TRUE(device->Open(11025, 16, 1, 1, 8));
  std::unique_ptr<host::SoundKitSound> shortSound(kit.CreateSound());
  std::unique_ptr<host::SoundKitSound> longSound(kit.CreateSound());
  std::string shortImage = MonoWav16(Constant(200, 1000));
  // With 110250 samples against 200, this sound keeps a channel busy while short ones come and go.
  std::string longImage = MonoWav16(Constant(110250, 1000));
  ASSERT_TRUE(shortSound->LoadWav(shortImage.data(), shortImage.size()));
  ASSERT_TRUE(longSound->LoadWav(longImage.data(), longImage.size()));
  std::unique_ptr<host::SoundKitMusic> music(kit.CreateMusic());
  const std::string song = soundtest::BuildS3m(soundtest::SectionSong(3));
  ASSERT_TRUE(music->Init());
  ASSERT_TRUE(music->LoadFromMemory(song.data(), song.size()));
  device->PlayMusic(music.get(), 1, 191);

  // The callback thread must finish the short sound on its own.
  const int channel = device->PlaySound(shortSound.get());
  ASSERT_GE(channel, 0);
  // One deadline covers both waiting phases, so a callback that never runs makes the test fail and
  // not hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (device->GetChannel(channel)->IsPlaying(shortSound.get()) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(device->GetChannel(channel)->IsPlaying(shortSound.get()));

  // Rounds of UI calls, each lasting until the callback has finished a short sound,
  // while the power watcher pauses and resumes from a thread of its own.
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    while (!done.load()) {
      // Paused for about 1 ms and running for about 3 ms in each turn, so the callback still gets
      // on with the short sound.
      device->Pause();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      device->Resume();
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  device->PlaySound(longSound.get());
  int calls = 0;
  for (int round = 0; round < 20; ++round) {
    const int c = device->PlaySound(shortSound.get());
    ASSERT_GE(c, 0);
    while (device->GetChannel(c)->IsPlaying(shortSound.get()) &&
           std::chrono::steady_clock::now() < deadline) {
      ++calls;
      // Plays and stops a second sound while the callback is mixing, so channels are taken and
      // freed under it.
      const int other = device->PlaySound(longSound.get());
      // Stopped at once, so that the short sound is never the oldest to give way.
      if (other >= 0) device->GetChannel(other)->Stop();
      // The remainders run over the whole ranges, 0 to 64 for sounds and 0 to 191 for music,
      // silence included.
      device->SetSoundVolume(calls % 65);
      music->SetVolume(calls % 192);
      // Every 25th call restarts the music at entry 0, 1 or 2, and every 40th stops it. The two
      // counts differ, so stops fall at changing points between restarts; at call 200 both happen,
      // start first.
      if (calls % 25 == 0) device->PlayMusic(music.get(), calls % 3, 191);
      if (calls % 40 == 0) device->StopMusic();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }
  // The watcher uses the device, so it must have ended before the device is closed. It finishes
  // its turn before looking at the flag, so the last thing it does is resume, and the device is
  // not left paused.
  done.store(true);
  watcher.join();
  // The inner loop also ends when time runs out; this tells that apart from short sounds that
  // really finished.
  EXPECT_LT(std::chrono::steady_clock::now(), deadline);
  // Sounds going while the thread mixes them.
  device->PlaySound(longSound.get());
  // The sound has just been started and the callback may be reading its samples, so its
  // destruction has to take it off the channels while the other thread is kept out. The same goes
  // for the music, and the device is closed only after both are gone.
  longSound.reset();
  music.reset();
  device->Close();
  device.reset();
}

}  // namespace
