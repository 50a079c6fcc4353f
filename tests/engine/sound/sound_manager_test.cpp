// The sound manager: its slots, what it asks of the kit and in which order (with a
// recording fake), the volume units, Ogg decoding, and the real kit on the silent
// output.
#include "engine/sound/sound_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/memory_stream.h"
#include "engine/io/options.h"
#include "engine/io/pak_archive.h"
#include "engine/io/zip_writer.h"
#include "engine/sound/sound_fixtures.h"
#include "host/sound_kit.h"
#include "support/engine_fixture.h"

namespace {

// ---------------------------------------------------------------- a recording kit

class CRecordingKit;

// A sound that copies the bytes it is given and logs its loading and its end under its number.
// Like the other fakes it has its method bodies below CRecordingKit, because they need that class
// complete.
class CFakeSound : public host::SoundKitSound {
 public:
  CFakeSound(CRecordingKit* kit, int id) : kit_(kit), id_(id) {}
  ~CFakeSound() override;
  bool LoadWav(const void* image, std::size_t size) override;
  int Id() const { return id_; }
  // A copy of its own, so a test can compare it with what the manager's slot stream holds.
  std::string image;

 private:
  CRecordingKit* kit_;
  int id_;
};

// A module that logs its calls and keeps no bytes. Init and SetRate succeed in every case; only
// LoadFromMemory can be made to fail, through musicAccepted.
class CFakeMusic : public host::SoundKitMusic {
 public:
  explicit CFakeMusic(CRecordingKit* kit) : kit_(kit) {}
  ~CFakeMusic() override;
  bool Init() override;
  bool SetRate(int rate) override;
  bool LoadFromMemory(const void* bytes, std::size_t size) override;
  void SetVolume(int volume) override;
  void Stop() override;
  int GetPosition() override { return -1; }

 private:
  CRecordingKit* kit_;
};

// One of the device's eight channels. A sound here never runs out by itself: it stays until Stop()
// or until PlaySound puts another one in its place.
class CFakeChannel : public host::SoundKitChannel {
 public:
  CFakeChannel(CRecordingKit* kit, int index) : kit_(kit), index_(index) {}
  void Stop() override;
  bool IsPlaying(const host::SoundKitSound* sound) const override;
  // Not owned, and only compared, never read through, so a stale pointer to a destroyed sound does
  // no harm here.
  const host::SoundKitSound* playing = nullptr;

 private:
  CRecordingKit* kit_;
  int index_;
};

class CFakeDevice : public host::SoundKitDevice {
 public:
  explicit CFakeDevice(CRecordingKit* kit);
  ~CFakeDevice() override;
  bool Open(int rate, int bits, int channels, int musicChannels, int soundChannels) override;
  void Close() override;
  void Pause() override;
  void Resume() override;
  void SetSoundVolume(int volume) override;
  // Not logged, so reading a volume back leaves the expected call lists unchanged.
  int GetSoundVolume() override { return volume_; }
  int PlaySound(host::SoundKitSound* sound) override;
  host::SoundKitChannel* GetChannel(int index) override;
  void PlayMusic(host::SoundKitMusic* music, int startPosition, int volume) override;
  void StopMusic() override;

 private:
  CRecordingKit* kit_;
  // The kit's full volume; the manager reports 64 as 100.
  int volume_ = 64;
  int next_ = 0;
  std::vector<std::unique_ptr<CFakeChannel>> channels_;
};

// The kit under the manager: it makes the fakes and gathers their calls as text in one list, which
// tests compare as a whole, order included. The create methods hand out raw pointers and the kit
// deletes none of them; the destroy lines in the log show when the manager does.
class CRecordingKit : public host::CSoundKit {
 public:
  host::SoundKitDevice* CreateDevice() override {
    Log("device.create");
    return new CFakeDevice(this);
  }
  // Creation is not logged, but it does use up a number. A sound whose loading fails takes one
  // too, so the numbers in the log can run ahead of the slots.
  host::SoundKitSound* CreateSound() override { return new CFakeSound(this, ++sounds); }
  host::SoundKitMusic* CreateMusic() override {
    Log("music.create");
    return new CFakeMusic(this);
  }

  void Log(const std::string& line) { log.push_back(line); }
  // The calls since the last look.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    // The swap leaves log empty, so the next Take() covers only later calls.
    taken.swap(log);
    return taken;
  }

  std::vector<std::string> log;
  int sounds = 0;
  // The three switches decide what Open, LoadWav and LoadFromMemory answer. A refused call is
  // still logged.
  bool deviceOpens = true;
  bool wavAccepted = true;
  bool musicAccepted = true;
  // Set by the device's constructor and cleared by its destructor, so it is null whenever no
  // device exists.
  CFakeDevice* device = nullptr;
  // Sounds whose LoadWav was accepted and which still exist, in order of loading.
  std::vector<CFakeSound*> liveSounds;
};

CFakeSound::~CFakeSound() {
  kit_->Log("sound.destroy " + std::to_string(id_));
  // Finds nothing for a sound that was never accepted, which is fine.
  std::erase(kit_->liveSounds, this);
}
bool CFakeSound::LoadWav(const void* bytes, std::size_t size) {
  kit_->Log("sound.LoadWav " + std::to_string(id_) + " " + std::to_string(size));
  image.assign(static_cast<const char*>(bytes), size);
  if (kit_->wavAccepted) kit_->liveSounds.push_back(this);
  return kit_->wavAccepted;
}

CFakeMusic::~CFakeMusic() { kit_->Log("music.destroy"); }
bool CFakeMusic::Init() {
  kit_->Log("music.Init");
  return true;
}
bool CFakeMusic::SetRate(int rate) {
  kit_->Log("music.SetRate " + std::to_string(rate));
  return true;
}
bool CFakeMusic::LoadFromMemory(const void*, std::size_t size) {
  kit_->Log("music.LoadFromMemory " + std::to_string(size));
  return kit_->musicAccepted;
}
void CFakeMusic::SetVolume(int volume) { kit_->Log("music.SetVolume " + std::to_string(volume)); }
void CFakeMusic::Stop() { kit_->Log("music.Stop"); }

void CFakeChannel::Stop() {
  kit_->Log("channel.Stop " + std::to_string(index_));
  playing = nullptr;
}
bool CFakeChannel::IsPlaying(const host::SoundKitSound* sound) const {
  return sound != nullptr && playing == sound;
}

CFakeDevice::CFakeDevice(CRecordingKit* kit) : kit_(kit) {
  // Eight channels, matching the sound channels the manager asks for in Open and the wrap in
  // PlaySound.
  for (int i = 0; i < 8; ++i) channels_.push_back(std::make_unique<CFakeChannel>(kit, i));
  kit_->device = this;
}
CFakeDevice::~CFakeDevice() {
  kit_->Log("device.destroy");
  kit_->device = nullptr;
}
bool CFakeDevice::Open(int rate, int bits, int channels, int musicChannels, int soundChannels) {
  kit_->Log("device.Open " + std::to_string(rate) + " " + std::to_string(bits) + " " +
            std::to_string(channels) + " " + std::to_string(musicChannels) + " " +
            std::to_string(soundChannels));
  return kit_->deviceOpens;
}
void CFakeDevice::Close() { kit_->Log("device.Close"); }
void CFakeDevice::Pause() { kit_->Log("device.Pause"); }
void CFakeDevice::Resume() { kit_->Log("device.Resume"); }
void CFakeDevice::SetSoundVolume(int volume) {
  kit_->Log("device.SetSoundVolume " + std::to_string(volume));
  volume_ = volume;
}
int CFakeDevice::PlaySound(host::SoundKitSound* sound) {
  const int index = next_;
  // Channels are handed out in turn, busy or not: plays 1 to 8 take channels 0 to 7 and the ninth
  // takes 0 again, pushing out what was there. Tests rely on this to make a remembered channel go
  // stale.
  next_ = (next_ + 1) % 8;
  channels_[static_cast<std::size_t>(index)]->playing = sound;
  kit_->Log("device.PlaySound " + std::to_string(static_cast<CFakeSound*>(sound)->Id()) + " -> " +
            std::to_string(index));
  return index;
}
host::SoundKitChannel* CFakeDevice::GetChannel(int index) {
  kit_->Log("device.GetChannel " + std::to_string(index));
  if (index < 0 || index >= 8) return nullptr;
  return channels_[static_cast<std::size_t>(index)].get();
}
void CFakeDevice::PlayMusic(host::SoundKitMusic* music, int startPosition, int volume) {
  // A null module is a valid call and is logged as "none"; the manager makes it when it replaces a
  // module.
  kit_->Log(std::string("device.PlayMusic ") + (music != nullptr ? "module" : "none") + " " +
            std::to_string(startPosition) + " " + std::to_string(volume));
}
void CFakeDevice::StopMusic() { kit_->Log("device.StopMusic"); }

// ---------------------------------------------------------------- fixture

// An application whose one archive holds the test's sound files.
class SoundManagerTest : public EngineFixture {
 protected:
  // Builds one archive with good and bad sounds and opens it as the application's main archive.
  // The Ogg files come from the folder of ready-made fixtures; the WAV and the modules are made
  // here.
  void SetUp() override {
    StartHost();
    app = MakeApp();
    soundBytes = soundtest::MonoWav16({100, 200, 300});
    monoOgg = ReadHostFile(std::string(QUORL_SOUND_FIXTURES_DIR) + "/mono.ogg");
    stereoOgg = ReadHostFile(std::string(QUORL_SOUND_FIXTURES_DIR) + "/stereo.ogg");
    emptyOgg = ReadHostFile(std::string(QUORL_SOUND_FIXTURES_DIR) + "/empty.ogg");
    // An empty result means the fixture file could not be read; stopping here keeps the Ogg tests
    // from failing for a misleading reason.
    ASSERT_FALSE(monoOgg.empty());
    ASSERT_FALSE(stereoOgg.empty());
    ASSERT_FALSE(emptyOgg.empty());
    // Seven sections, each looping on its own order, so that PlayMusic(3) has an entry point to
    // start from.
    song = soundtest::BuildS3m(soundtest::SectionSong(7));
    std::vector<ZipMember> members = {
        {"Sounds/tone.wav", soundBytes},
        {"Sounds/mono.ogg", monoOgg},
        {"Sounds/stereo.ogg", stereoOgg},
        {"Sounds/empty.ogg", emptyOgg},
        {"Sounds/cut.ogg", monoOgg.substr(0, 200)},
        {"Sounds/noogg.ogg", std::string(3000, 'x')},
        {"Sounds/QUORL.s3m", song, 8},
        {"Sounds/other.s3m", soundtest::BuildS3m(soundtest::SectionSong(2))},
    };
    ASSERT_TRUE(WriteHostFile(temp.File("sound.pak"), BuildZip(members)));
    app->mainArchive_ = new CPakArchive(app);
    ASSERT_EQ(app->mainArchive_->Open(CString((temp.EnginePath() + "sound.pak").c_str())), kPakOk);
  }

  // Gives an engine path with a backslash into the archive's folder. The fixture writes only
  // sound.pak there, so a load that succeeds has found the member "Sounds/..." in the archive.
  CString Path(const std::string& name) const {
    return CString((temp.EnginePath() + "Sounds\\" + name).c_str());
  }

  // A manager on the recording kit, initialised, with both switches on.
  std::unique_ptr<CSoundManager> Recorded() {
    auto manager = std::make_unique<CSoundManager>(app, &kit);
    manager->Init();
    manager->SetSoundsEnabled(true);
    manager->SetMusicEnabled(true);
    // Drops the calls made by Init and the switches, so each test starts with an empty log.
    kit.Take();
    return manager;
  }

  CTestApp* app = nullptr;
  // Has to outlive every manager that uses it, because the fakes log into it while they are being
  // destroyed. Managers on this kit are locals of the tests, so they go first.
  CRecordingKit kit;
  std::string soundBytes, monoOgg, stereoOgg, emptyOgg, song;
};

using Calls = std::vector<std::string>;

// ---------------------------------------------------------------- slots

TEST_F(SoundManagerTest, HundredSlotsThenNoMore) {
  auto manager = Recorded();
  for (int i = 0; i < CSoundManager::kSlotCount; ++i) ASSERT_EQ(manager->LoadSound(Path("tone.wav")), i);
  EXPECT_EQ(manager->LoadSound(Path("tone.wav")), -1);
  // Ogg sounds share the same hundred slots.
  EXPECT_EQ(manager->LoadOgg(Path("mono.ogg")), -1);
  // The lowest free slot is used again.
  manager->FreeSound(42);
  // 42 was freed before 17, yet 17 is filled first below: the slot number decides, not the order
  // of freeing.
  manager->FreeSound(17);
  EXPECT_FALSE(manager->IsSlotUsed(17));
  EXPECT_EQ(manager->LoadSound(Path("tone.wav")), 17);
  EXPECT_EQ(manager->LoadSound(Path("tone.wav")), 42);
}

TEST_F(SoundManagerTest, FailedLoadsLeaveTheirSlotFree) {
  auto manager = Recorded();
  ASSERT_EQ(manager->LoadSound(Path("tone.wav")), 0);
  kit.Take();
  EXPECT_EQ(manager->LoadSound(Path("missing.wav")), -1);
  // Number 1 belongs to the good sound in slot 0. The list has no LoadWav line, so the sound
  // object was made, the file was not found, and the object was destroyed before the kit saw any
  // bytes.
  EXPECT_EQ(kit.Take(), (Calls{"sound.destroy 2"}));
  EXPECT_FALSE(manager->IsSlotUsed(1));
  EXPECT_EQ(manager->SlotStream(1), nullptr);
  EXPECT_EQ(manager->LoadOgg(Path("missing.ogg")), -1);
  EXPECT_FALSE(manager->IsSlotUsed(1));

  // From here the files are found and it is the kit that refuses them. For the Ogg file this comes
  // after decoding, so the stream built for the slot has to be released as well.
  kit.wavAccepted = false;
  EXPECT_EQ(manager->LoadSound(Path("tone.wav")), -1);
  EXPECT_FALSE(manager->IsSlotUsed(1));
  EXPECT_EQ(manager->LoadOgg(Path("mono.ogg")), -1);
  EXPECT_FALSE(manager->IsSlotUsed(1));
  EXPECT_EQ(manager->SlotStream(1), nullptr);
  kit.wavAccepted = true;
  // Slot 1 is handed out again, so none of the failures above has used it up.
  EXPECT_EQ(manager->LoadSound(Path("tone.wav")), 1);
}

TEST_F(SoundManagerTest, LoadSoundHandsTheStoredBytesToTheKit) {
  auto manager = Recorded();
  ASSERT_EQ(manager->LoadSound(Path("tone.wav")), 0);
  ASSERT_EQ(kit.liveSounds.size(), 1u);
  EXPECT_EQ(kit.liveSounds[0]->image, soundBytes);
}

TEST_F(SoundManagerTest, BadHandlesAndSwitchedOffSoundsPlayNothing) {
  auto manager = Recorded();
  ASSERT_EQ(manager->LoadSound(Path("tone.wav")), 0);
  kit.Take();
  // -1 and 100 lie just outside the slots; 1 and 99 are valid numbers with nothing loaded.
  for (int slot : {-1, 100, 1, 99}) EXPECT_EQ(manager->PlaySound(slot), -1) << slot;
  manager->SetSoundsEnabled(false);
  EXPECT_EQ(manager->PlaySound(0), -1);
  for (int slot : {-1, 100, 5}) manager->FreeSound(slot);
  // Neither the refused plays nor the pointless frees may ask the device for a channel.
  EXPECT_EQ(kit.Take(), Calls{});
  manager->SetSoundsEnabled(true);
  // PlaySound returns the slot; the channel it landed on comes from VoiceOf. Both happen to be 0
  // here.
  EXPECT_EQ(manager->PlaySound(0), 0);
  EXPECT_EQ(manager->VoiceOf(0), 0);
  EXPECT_EQ(manager->StopVoice(0), -1);
}

// ---------------------------------------------------------------- call order

TEST_F(SoundManagerTest, InitOpensTheDeviceAsTheGameNeedsIt) {
  CSoundManager manager(app, &kit);
  EXPECT_TRUE(manager.Init());
  // One device at 11025 Hz, 16 bits, mono, with one music channel and eight sound channels.
  // Recorded() would have thrown these lines away, so this test builds its manager itself.
  EXPECT_EQ(kit.Take(), (Calls{"device.create", "device.Open 11025 16 1 1 8"}));
  EXPECT_TRUE(manager.HasDevice());
}

TEST_F(SoundManagerTest, FreeSoundStopsItsChannelBeforeTheSoundGoes) {
  auto manager = Recorded();
  ASSERT_EQ(manager->LoadSound(Path("tone.wav")), 0);
  ASSERT_EQ(manager->PlaySound(0), 0);
  kit.Take();
  manager->FreeSound(0);
  // The channel must let go of the sound before the sound is destroyed, or the mixer could read
  // freed samples.
  EXPECT_EQ(kit.Take(), (Calls{"device.GetChannel 0", "channel.Stop 0", "sound.destroy 1"}));
  EXPECT_FALSE(manager->IsSlotUsed(0));
  EXPECT_EQ(manager->VoiceOf(0), -1);
  EXPECT_EQ(manager->SlotStream(0), nullptr);
  // Loaded and never played: freed without touching a channel.
  ASSERT_EQ(manager->LoadSound(Path("tone.wav")), 0);
  kit.Take();
  manager->FreeSound(0);
  // With no channel remembered for the slot, the device is not asked at all. The reloaded sound
  // has number 2 because the kit's numbers are not reused.
  EXPECT_EQ(kit.Take(), (Calls{"sound.destroy 2"}));
}

TEST_F(SoundManagerTest, FreeSoundLeavesAChannelThatPlaysAnotherSound) {
  auto manager = Recorded();
  ASSERT_EQ(manager->LoadSound(Path("tone.wav")), 0);
  ASSERT_EQ(manager->LoadSound(Path("tone.wav")), 1);
  ASSERT_EQ(manager->PlaySound(0), 0);                // channel 0
  // The plays take channels 1 to 7 and then 0, so slot 0 still remembers a channel that now
  // belongs to slot 1.
  for (int i = 0; i < 8; ++i) manager->PlaySound(1);  // the last lands on channel 0 again
  kit.Take();
  manager->FreeSound(0);
  // The channel is looked up, but there is no channel.Stop: the manager checks that the channel
  // still plays this very sound before stopping it.
  EXPECT_EQ(kit.Take(), (Calls{"device.GetChannel 0", "sound.destroy 1"}));
  // The freed sound has left liveSounds, so entry 0 is now the sound of slot 1.
  EXPECT_TRUE(kit.device->GetChannel(0)->IsPlaying(kit.liveSounds[0]));
}

TEST_F(SoundManagerTest, ShutdownClosesTheDeviceBeforeFreeingWhatItPlays) {
  auto manager = Recorded();
  ASSERT_EQ(manager->LoadSound(Path("tone.wav")), 0);
  ASSERT_EQ(manager->LoadMusic(Path("QUORL.s3m")), 0);
  kit.Take();
  manager->Shutdown();
  // With the device closed and gone, nothing can be mixing the sound or the module when they are
  // destroyed. No channel is stopped one by one.
  EXPECT_EQ(kit.Take(), (Calls{"device.Close", "device.destroy", "sound.destroy 1", "music.destroy"}));
  EXPECT_FALSE(manager->HasDevice());
  // Nothing left to reach.
  EXPECT_EQ(manager->PlaySound(0), -1);
  // Without a device the volume reads as full.
  EXPECT_EQ(manager->GetSoundVolume(), 100);
  // The destructor runs after an explicit Shutdown and must not release anything a second time.
  manager.reset();
  EXPECT_EQ(kit.Take(), Calls{});
}

TEST_F(SoundManagerTest, MusicLoadsOnceAndANewPathStopsTheOldModuleFirst) {
  auto manager = Recorded();
  ASSERT_EQ(manager->LoadMusic(Path("QUORL.s3m")), 0);
  EXPECT_EQ(kit.Take(), (Calls{"music.create", "music.Init", "music.SetRate 11025",
                               "music.LoadFromMemory " + std::to_string(song.size())}));
  ASSERT_EQ(manager->PlayMusic(3), 0);
  EXPECT_EQ(kit.Take(), (Calls{"device.PlayMusic module 3 100"}));
  // The same path again: it goes on playing.
  EXPECT_EQ(manager->LoadMusic(Path("QUORL.s3m")), 0);
  // An empty log shows that the module was neither read again nor restarted.
  EXPECT_EQ(kit.Take(), Calls{});
  ASSERT_EQ(manager->LoadMusic(Path("other.s3m")), 0);
  Calls calls = kit.Take();
  ASSERT_GE(calls.size(), 3u);
  // Only the first three calls are compared, since the loading of the new module follows them. The
  // old module is stopped and replaced by none on the device before it is destroyed.
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + 3),
            (Calls{"device.StopMusic", "device.PlayMusic none 0 100", "music.destroy"}));
  // A module that is not recognised: none loaded, and the name is tried again.
  kit.musicAccepted = false;
  EXPECT_EQ(manager->LoadMusic(Path("QUORL.s3m")), -1);
  EXPECT_EQ(manager->PlayMusic(0), -1);
  kit.musicAccepted = true;
  kit.Take();
  // The refused load must not leave its path remembered as the loaded one. If it did, this call
  // would count as a repeat and return 0 without loading anything.
  EXPECT_EQ(manager->LoadMusic(Path("QUORL.s3m")), 0);
  EXPECT_EQ(kit.Take().back(), "music.LoadFromMemory " + std::to_string(song.size()));
  EXPECT_EQ(manager->LoadMusic(Path("missing.s3m")), -1);
  manager->FreeMusic();
  EXPECT_EQ(manager->PlayMusic(0), -1);
}

TEST_F(SoundManagerTest, MusicSwitchStopsTheModuleAndHoldsItBack) {
  auto manager = Recorded();
  ASSERT_EQ(manager->LoadMusic(Path("QUORL.s3m")), 0);
  kit.Take();
  manager->SetMusicEnabled(false);
  // Switching off stops the module itself, while StopAll below goes through the device.
  EXPECT_EQ(kit.Take(), (Calls{"music.Stop"}));
  EXPECT_EQ(manager->PlayMusic(2), -1);
  EXPECT_EQ(kit.Take(), Calls{});
  manager->SetMusicEnabled(true);
  EXPECT_EQ(manager->PlayMusic(2), 0);
  EXPECT_EQ(manager->StopAll(), 0);
  // The list starts with the PlayMusic asked for: switching music back on starts nothing by
  // itself.
  EXPECT_EQ(kit.Take(), (Calls{"device.PlayMusic module 2 100", "device.StopMusic"}));
}

TEST_F(SoundManagerTest, PauseReachesTheDeviceOnlyWhenItChanges) {
  auto manager = Recorded();
  manager->SetPaused(true);
  manager->SetPaused(true);
  EXPECT_TRUE(manager->IsPaused());
  manager->SetPaused(false);
  manager->SetPaused(false);
  // Four calls and two changes: the repeated pause and the repeated resume stop in the manager.
  EXPECT_EQ(kit.Take(), (Calls{"device.Pause", "device.Resume"}));
}

// The power watcher pauses from its own thread while the UI thread resumes.
TEST_F(SoundManagerTest, ThreadedPauseFromThePowerWatcher) {
  // Both threads race over the same paused state, so the number of calls that reach the device
  // differs from run to run. What must hold is their order: a call gets through only if it changes
  // the state, so pauses and resumes alternate, starting with a pause.
  auto manager = Recorded();
  std::thread watcher([&] {
    for (int i = 0; i < 200; ++i) manager->SetPaused(true);
  });
  for (int i = 0; i < 200; ++i) {
    manager->SetPaused(false);
    // Read in the middle of the race, so that a second kind of device access competes with the
    // pauses.
    EXPECT_EQ(manager->GetSoundVolume(), 100);
  }
  // The log is read only after the join, when no other thread can still add to it.
  watcher.join();
  // If the watcher's last pause came after the loop's last resume, the sound is still paused. This
  // resume closes that pair; otherwise it changes nothing and is not logged.
  manager->SetPaused(false);
  // Every pause that reached the device was followed by a resume.
  Calls calls = kit.Take();
  for (std::size_t i = 0; i < calls.size(); ++i)
    EXPECT_EQ(calls[i], i % 2 == 0 ? "device.Pause" : "device.Resume") << i;
  // An odd count would mean a last pause without its resume.
  EXPECT_EQ(calls.size() % 2, 0u);
}

TEST_F(SoundManagerTest, WithoutADeviceNothingReachesTheKit) {
  kit.deviceOpens = false;
  CSoundManager manager(app, &kit);
  EXPECT_FALSE(manager.Init());
  // A device that fails to open is destroyed at once, without a Close.
  EXPECT_EQ(kit.Take(), (Calls{"device.create", "device.Open 11025 16 1 1 8", "device.destroy"}));
  EXPECT_FALSE(manager.HasDevice());
  manager.SetSoundsEnabled(true);
  manager.SetMusicEnabled(true);
  // Loading needs the kit but no device, so slots and modules still fill up; only playing is
  // refused.
  ASSERT_EQ(manager.LoadSound(Path("tone.wav")), 0);
  ASSERT_EQ(manager.LoadMusic(Path("QUORL.s3m")), 0);
  kit.Take();
  EXPECT_EQ(manager.PlaySound(0), -1);
  EXPECT_EQ(manager.PlayMusic(0), -1);
  manager.SetSoundVolume(50);
  manager.SetMusicVolume(50);
  // The 50 set above is dropped, not kept for later: both volumes go on reading 100.
  EXPECT_EQ(manager.GetSoundVolume(), 100);
  EXPECT_EQ(manager.GetMusicVolume(), 100);
  manager.SetPaused(true);
  manager.SetMusicEnabled(false);
  manager.StopAll();
  manager.FreeSound(0);
  // Even the module's own Stop, which the music switch calls when there is a device, is missing
  // here. Freeing the sound is all that shows.
  EXPECT_EQ(kit.Take(), (Calls{"sound.destroy 1"}));
}

// ---------------------------------------------------------------- volumes

TEST_F(SoundManagerTest, VolumesConvertToTheKitsUnitsAndBack) {
  // A volume as the game sets it, what the kit must receive, and what the manager then reports.
  struct Case {
    const char* name;
    int set;
    int kit;
    int readBack;
  };
  // Sounds run from 0 to 64 in the kit and both conversions round down. 10 becomes 10 * 64 / 100 =
  // 6, and 6 * 100 / 64 reads back as 9.
  const Case soundCases[] = {
      {"sound 0", 0, 0, 0},
      {"sound 10", 10, 6, 9},
      {"sound 50", 50, 32, 50},
      {"sound 100", 100, 64, 100},
  };
  // Music runs from 0 to 191. 50 becomes 50 * 191 / 100 = 95, and 95 * 100 / 191 reads back as 49.
  const Case musicCases[] = {
      {"music 0", 0, 0, 0},
      {"music 50", 50, 95, 49},
      {"music 100", 100, 191, 100},
  };
  auto manager = Recorded();
  // The music volume is logged by the module, so one has to be loaded before the cases run.
  ASSERT_EQ(manager->LoadMusic(Path("QUORL.s3m")), 0);
  kit.Take();
  for (const Case& c : soundCases) {
    manager->SetSoundVolume(c.set);
    EXPECT_EQ(kit.Take(), (Calls{"device.SetSoundVolume " + std::to_string(c.kit)})) << c.name;
    EXPECT_EQ(manager->GetSoundVolume(), c.readBack) << c.name;
  }
  for (const Case& c : musicCases) {
    manager->SetMusicVolume(c.set);
    EXPECT_EQ(kit.Take(), (Calls{"music.SetVolume " + std::to_string(c.kit)})) << c.name;
    EXPECT_EQ(manager->GetMusicVolume(), c.readBack) << c.name;
    manager->PlayMusic(0);
    // A module started later gets the same converted volume as an argument, so the setting holds
    // across plays.
    EXPECT_EQ(kit.Take(), (Calls{"device.PlayMusic module 0 " + std::to_string(c.kit)})) << c.name;
  }
}

// ---------------------------------------------------------------- Ogg

TEST_F(SoundManagerTest, MonoOggBecomesAWavImageThatLivesWithTheSlot) {
  auto manager = Recorded();
  ASSERT_EQ(manager->LoadOgg(Path("mono.ogg")), 0);
  ASSERT_EQ(kit.liveSounds.size(), 1u);
  const std::string& image = kit.liveSounds[0]->image;
  constexpr int kSamples = 1500;  // what the fixture maker wrote
  // 12 bytes of RIFF header, 8 + 16 for the format chunk and 8 for the data chunk's header make
  // 44. With two bytes a sample, 1500 samples give 3044 bytes in all.
  ASSERT_EQ(image.size(), 44u + 2 * kSamples);
  EXPECT_EQ(image.substr(12, 4), "fmt ");
  EXPECT_EQ(soundtest::Get32(image, 16), 16u);
  EXPECT_EQ(soundtest::Get16(image, 20), 1);
  EXPECT_EQ(soundtest::Get16(image, 22), 1);
  // The file's own rate is kept, although the device was opened at 11025 Hz; the image is not
  // resampled.
  EXPECT_EQ(soundtest::Get32(image, 24), 22050u);
  EXPECT_EQ(soundtest::Get32(image, 28), 0u);
  EXPECT_EQ(soundtest::Get16(image, 32), 0);
  EXPECT_EQ(soundtest::Get16(image, 34), 16);
  EXPECT_EQ(image.substr(36, 4), "data");
  EXPECT_EQ(soundtest::Get32(image, 40), 2u * kSamples);
  // A 440 Hz tone at half scale.
  int peak = 0;
  // Half scale is a peak near 16384. Vorbis is lossy, so the bounds are wide: they catch silence,
  // wrong scaling and swapped bytes, not small differences.
  for (int i = 0; i < kSamples; ++i)
    peak = std::max(
        peak, std::abs(static_cast<int>(static_cast<std::int16_t>(soundtest::Get16(image, 44 + 2 * i)))));
  EXPECT_GT(peak, 8000);
  EXPECT_LT(peak, 24000);
  // The slot's stream holds the image now, not the compressed file.
  const CMemoryStream* stream = manager->SlotStream(0);
  ASSERT_NE(stream, nullptr);
  // The const_cast is there because Size() cannot be called on a const stream.
  ASSERT_EQ(const_cast<CMemoryStream*>(stream)->Size(), static_cast<int>(image.size()));
  // Compared from byte 12, where the chunks begin.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->Data()) + 12, image.size() - 12),
            image.substr(12));
}

TEST_F(SoundManagerTest, OggThatIsNotOneMonoStreamIsRefused) {
  // In turn: two channels, no samples, a file cut off after 200 bytes, 3000 bytes that are not
  // Ogg, and a WAV file.
  const char* names[] = {"stereo.ogg", "empty.ogg", "cut.ogg", "noogg.ogg", "tone.wav"};
  auto manager = Recorded();
  for (const char* name : names) {
    EXPECT_EQ(manager->LoadOgg(Path(name)), -1) << name;
    // Slot 0 is checked each time because every refused file must give it back for the next one.
    EXPECT_FALSE(manager->IsSlotUsed(0)) << name;
    EXPECT_EQ(manager->SlotStream(0), nullptr) << name;
  }
  EXPECT_TRUE(kit.liveSounds.empty());
  EXPECT_EQ(manager->LoadOgg(Path("mono.ogg")), 0);
}

// ---------------------------------------------------------------- the real kit

class SoundManagerOnSilentOutput : public SoundManagerTest {
 protected:
  // The kit makes its output through this lambda, which also keeps the pointer so that tests can
  // pull samples out with Mix(). Until the kit calls it, sink is null.
  SoundManagerOnSilentOutput()
      : realKit([this] {
          sink = new host::CNullSoundOutput();
          return sink;
        }) {}

  void SetUp() override {
    // Has to come first: it makes the application and opens the archive that this manager loads
    // from.
    SoundManagerTest::SetUp();
    manager = std::make_unique<CSoundManager>(app, &realKit);
    ASSERT_TRUE(manager->Init());
    manager->SetSoundsEnabled(true);
    manager->SetMusicEnabled(true);
  }

  // The largest absolute sample, or 0 for an empty mix. Widening to int first lets -32768 become
  // 32768 without overflow.
  static int Peak(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
  }

  // Declared before realKit on purpose: members are initialised in order, so the null set here
  // cannot wipe out a pointer stored by the kit's lambda.
  host::CNullSoundOutput* sink = nullptr;
  host::CSoundKit realKit;
  // Declared after realKit, so it is destroyed before the kit it uses.
  std::unique_ptr<CSoundManager> manager;
};

TEST_F(SoundManagerOnSilentOutput, FreeingASoundOnTwoChannelsStopsBoth) {
  const int slot = manager->LoadOgg(Path("mono.ogg"));
  ASSERT_EQ(slot, 0);
  ASSERT_EQ(manager->PlaySound(slot), slot);
  const int first = manager->VoiceOf(slot);
  ASSERT_EQ(manager->PlaySound(slot), slot);
  // The slot remembers only the latest channel, so first is no longer known to it. The silence
  // after FreeSound therefore shows that the earlier channel was stopped too.
  EXPECT_NE(manager->VoiceOf(slot), first);
  EXPECT_GT(Peak(sink->Mix(200)), 0);
  manager->FreeSound(slot);
  EXPECT_EQ(Peak(sink->Mix(200)), 0);
}

TEST_F(SoundManagerOnSilentOutput, SoundVolumeScalesWhatIsHeard) {
  ASSERT_EQ(manager->LoadSound(Path("tone.wav")), 0);  // 100, 200, 300
  manager->PlaySound(0);
  // The sound is made at 11025 Hz, the rate of the device, so its samples come out unchanged.
  // Taking all three also ends it, so the second play below is mixed with nothing.
  EXPECT_EQ(sink->Mix(3), (std::vector<std::int16_t>{100, 200, 300}));
  manager->SetSoundVolume(50);
  manager->PlaySound(0);
  // 50 becomes 32 of the kit's 64, which halves each sample.
  EXPECT_EQ(sink->Mix(3), (std::vector<std::int16_t>{50, 100, 150}));
}

TEST_F(SoundManagerOnSilentOutput, MusicPlaysUntilSwitchedOff) {
  ASSERT_EQ(manager->LoadMusic(Path("QUORL.s3m")), 0);
  // Order 3 jumps back to itself on its last row, so the music cannot run out while the test
  // mixes.
  ASSERT_EQ(manager->PlayMusic(3), 0);
  EXPECT_GT(Peak(sink->Mix(4000)), 0);
  manager->SetMusicEnabled(false);
  EXPECT_EQ(Peak(sink->Mix(4000)), 0);
  EXPECT_EQ(manager->PlayMusic(3), -1);
  EXPECT_EQ(Peak(sink->Mix(4000)), 0);
  manager->SetMusicEnabled(true);
  // Needed because the switch alone does not restart the module.
  ASSERT_EQ(manager->PlayMusic(3), 0);
  manager->SetPaused(true);
  EXPECT_EQ(Peak(sink->Mix(4000)), 0);
  manager->SetPaused(false);
  // Unlike the music switch, a pause keeps the module's place: it sounds again without another
  // PlayMusic.
  EXPECT_GT(Peak(sink->Mix(4000)), 0);
  manager->FreeMusic();
  EXPECT_EQ(Peak(sink->Mix(4000)), 0);
}

// The application's volume keys reach the mix.
TEST_F(SoundManagerOnSilentOutput, VolumeKeysAreHeard) {
  ASSERT_TRUE(app->CreateOptions());
  // release() hands the manager over to the application and leaves the fixture's pointer empty, so
  // the fixture will not delete it as well.
  app->soundManager_ = manager.release();
  MakeWindow();
  app->SetSoundVolume(100);
  app->SetMusicVolume(100);
  ASSERT_EQ(app->soundManager_->LoadSound(Path("tone.wav")), 0);
  Send(host::kMsgKeyDown, host::kKeyVolumeDown);  // 100 - 10 = 90: kit volume 57
  // 90 * 64 / 100 = 57 and 57 * 100 / 64 = 89, so the volume reads one lower than the key press
  // set it.
  EXPECT_EQ(app->soundManager_->GetSoundVolume(), 89);
  app->soundManager_->PlaySound(0);
  // Integer division gives 89, 178 and 267, so the key press is followed all the way into the
  // samples.
  EXPECT_EQ(sink->Mix(3), (std::vector<std::int16_t>{100 * 57 / 64, 200 * 57 / 64, 300 * 57 / 64}));
}

}  // namespace
