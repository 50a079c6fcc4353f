// The game's application object: the engine's application with everything the screens
// share (options, fonts, language, layout, shared images, the run) and the screen
// state machine that application commands drive.
#pragma once

#include <cstdint>

#include "engine/graphics/frame_strip.h"
#include "engine/io/string.h"
#include "engine/ui/application.h"
#include "game/app/game_run.h"
#include "game/app/layout_metrics.h"
#include "game/app/screen_switcher.h"
#include "game/play/board_piece.h"
#include "game/play/resource_group.h"

class CFont;
class CGameOptions;
class CLanguageManager;
class CMemoryStream;
class CRotator;
class CSaveSlots;
class CStream;
class CSurface;

class CGameApp : public CApplication {
 public:
  static constexpr int kSharedImageSetCount = 44;
  static constexpr int kKeyRepeatDelay = 10;
  static constexpr int kVolumeStep = 10;
  static constexpr int kRunLives = 3;
  static constexpr int kRotatorSteps = 720;  // half-degree steps

  CGameApp();
  ~CGameApp() override;

  // The engine's operations the game changes.
  bool OnKey(int action, int down) override;
  bool OnPointer(int x, int y, int type) override;
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override;
  bool InitDisplay(int width, int height) override;
  bool Frame() override;
  void OnPause() override;
  int MapKey(int keyCode) override;
  bool SaveRun() override;
  bool AcceptScreen(int longSide, int shortSide) override;
  bool Start() override;
  bool WantsNativeResolution() override;
  bool SpareCheckD() override;
  bool CreateOptions() override;
  bool LoadResources() override;
  void GetGraphicsFolder(CString& out) override;
  void GetSoundFolder(CString& out) override;
  void GetSaveFolder(CString& out) override;
  void GetMainPakName(CString& out) override;
  void GetDisplayPakName(CString& out) override;
  // The engine's load, and a note of whether an existing file could not be read.
  bool LoadOptions() override;
  bool OnChar(int character) override;
  bool OnSoftKey(int keyCode) override;
  int DisplayKindFor(int width, int height) override;
  int LetterboxWidth() override;
  int LetterboxHeight() override;
  CFont* GetDebugFont() override;

  // The program folder with its trailing backslash.
  CString AppFolder();
  // The quest board if there is one, else the action board, else null.
  CWidget* CurrentBoardScreen() const;
  // Whether the current screen takes the play keys (a board or the pattern stage with
  // no overlay open, or the level selector).
  bool ScreenAcceptsPlayKeys();
  // True when the code is the stored key of one of the actions 1..7.
  bool IsBoundKey(int keyCode) const;
  void ChooseTextStyle();
  static CString FormatInt(int value);
  // The small display's blank: the image width of '_', whose advance is the width of a
  // blank, becomes half of it less one.
  static void NarrowBlank(CFont& font);
  void ResetRunRank() { run_.rank = 0; }

  // The state machine.
  void NewRun(int mode);
  void DestroyScreens();
  bool ShowQuestBoard();
  bool ShowPatternStage();
  bool ShowLoadingScreen();
  bool ShowMainMenu();
  bool ShowLevelSelect(int choose);
  bool ShowWorldMap();
  bool ShowHighScores(int table);
  bool ShowCredits(int page);
  bool ShowHelp();
  bool ShowActionBoard();
  bool ShowWellDone();
  bool ShowCutscene(int number);
  // ---- the run, auto-saves and resume
  // World and stage of a level in the run's mode (25 stages a Quest world, 26 Action).
  int WorldOfLevel(int level) const;
  int StageOfLevel(int level) const;
  // The current profile's entry key of the mode (Quest 1, 3, .., Action 2, 4, ..); 0
  // without a current profile, which has no auto-saves.
  int AutoSaveKey(int mode);
  static bool WriteResumeHeader(CStream* stream, const GameRun& run, int type);
  static bool ReadResumeHeader(CStream* stream, int* type, GameRun* run);
  // The application's own auto-save: the resume type and the run.
  bool AutoSave(int type);
  // The current profile's entry of the mode and its header; false when there is none
  // or it is not a run of the mode that can be resumed.
  bool ReadAutoSave(int mode, int* type, GameRun* run);
  bool HasAutoSave(int mode);
  void DeleteAutoSave(int mode);
  // Opens the saved run of the mode; false, nothing changed, when there is none.
  bool Resume(int mode);
  // The current profile's name is the progress code, letters in either case.
  bool IsProgressCodeName();
  void SetProgressCode(const CString& code) { progressCode_ = code; }

  // ---- the saved-game archive, opened and closed around each operation
  bool OpenSaveSlots();
  // False when a change could not be written.
  bool CloseSaveSlots();
  bool PutSaveEntry(int key, CStream* stream, const CString& name);
  CMemoryStream* GetSaveEntry(int key);
  void DeleteSaveEntry(int key);
  CString SaveEntryName(int key);
  bool IsSaveEntryEmpty(int key);
  // Writes the options file; false when it fails or the file on disk could not be
  // read at start (it is then left as it is).
  bool StoreOptionsFile();

  CWidget* Screen(int slot) const;
  CGameOptions* GameOptions() const;
  CFont* BigFont() const { return bigFont_; }
  CFont* SmallFont() const { return smallFont_; }
  CLanguageManager* Language() const { return language_; }
  CRotator* Rotator() const { return rotator_; }
  const LayoutMetrics& Layout() const { return layout_; }
  GameRun& Run() { return run_; }
  int UiTextStyle() const { return uiTextStyle_; }
  bool SpeechPresent() const { return speechPresent_ != 0; }
  // Null for an index outside 0..43.
  SharedImageSet* SharedImages(int index);

  // ---- music, speech and the option pages' handlers (game_settings.cpp)
  static constexpr int kMusicOrderCount = 7;  // the module's pieces of music, orders 0..6
  static constexpr int kNoMusic = -1;
  static constexpr int kSettingMax = 100;
  static constexpr int kSliderStep = 10;
  // Starts the module from the order; another order stops what plays first, and an
  // order outside 0..6 only stops it. The same order again does nothing.
  void PlayMusic(int order);
  int MusicOrder() const { return musicOrder_; }
  // A phrase of the speech archive ("Optional\" + name below the program folder),
  // played once; it stops the phrase before it. Nothing without the archive.
  void PlaySpeech(const CString& name);
  void StopSpeech();
  // The option pages' handlers. page is the page that holds the controls, or null;
  // order is the music the screen would start if music becomes audible again.
  using CApplication::SetMusicVolume;
  using CApplication::SetSoundVolume;
  void SetSoundVolume(CWidget* page, int value);
  void SetMusicVolume(CWidget* page, int value, int order);
  void ToggleSound(CWidget* page);
  void ToggleMusic(CWidget* page, int order);
  void ToggleMuteAll(CWidget* page, int order);
  void UpdateMuteAllLabel(CWidget* page);
  void FillSoundOptions(CWidget* page);
  void SetStoneBrightness(CWidget* page, int value);
  void SetBackgroundBrightness(CWidget* page, int value);
  void FillDisplayOptions(CWidget* page);
  // After the display page: a changed stones brightness reloads every resource group's
  // images once.
  void ApplyBrightnessChange();
  // The stored brightness applied to each non-null surface; 0 leaves them as loaded.
  void BrightenStoneImages(CSurface** surfaces, int count);
  void BrightenBackgroundImages(CSurface** surfaces, int count);
  // The letterbox bars' pictures; the game's bars are always 0 wide, so nothing loads.
  bool LoadBorderImages();

  // Fields.
  std::int32_t appliedStonesBrightness_ = 0;
  std::int32_t appliedBackgroundBrightness_ = 0;
  CSaveSlots* saveSlots_ = nullptr;
  SharedImageSet sharedImages_[kSharedImageSetCount] = {};
  SoundTable soundTable_;
  LayoutMetrics layout_;
  CRotator* rotator_ = nullptr;
  CString graphicsFolder_;
  CFont* bigFont_ = nullptr;
  CFont* smallFont_ = nullptr;
  CLanguageManager* language_ = nullptr;
  CWidget* screens_[kScreenSlotCount] = {};
  // The resource groups (and the loading screen's other pieces); they live until exit.
  CPieceList resources_;
  GameRun run_;
  std::int32_t musicOrder_ = -1;
  std::int32_t uiTextStyle_ = 0;
  std::uint8_t speechPresent_ = 0;
  std::int32_t speechSample_ = -1;
  // The options file exists but could not be read: it is not overwritten at exit.
  bool optionsUnreadable_ = false;
  // The ten characters of the progress code.
  CString progressCode_;
  // The choose flag the level selector was last made with.
  std::int32_t levelSelectChoose_ = 0;

 private:
  // Destroys the screens, makes the slot's screen, sets it up, initialises it and gives
  // it the back buffer; a screen whose Init fails is deleted again.
  bool SwitchTo(ScreenSlot slot, const ScreenArgs& args);
  // After a command's switch failed: the main menu, or the end of the program when
  // even that cannot be shown.
  void RecoverFromFailedSwitch(ScreenSlot failed);
  bool Switched(bool ok, ScreenSlot slot);
  // The play screen (quest board, action board, pattern stage) that exists, if any.
  CWidget* PlayScreen(ScreenSlot* slot) const;
  bool LoadFont(CFont*& font, const CString& folder, const char* name, int letterSpacing, int extraLine);
  bool LoadCloseBox(const CString& folder);
  bool CreateRotator();
  bool OptionsFileUnreadable();
  void ReleaseSharedImageSets();
  // The options' switches and volumes passed on to the sound manager.
  void ApplySoundSettings();
  void ApplyMusicSettings();
  // Music that was silent and is audible now starts again from the order.
  void RestartMusicIfNowAudible(bool wasAudible, int order);
  void SetCaption(CWidget* page, int id, const CString& text);
  void FillSlider(CWidget* page, int id, int value);
};

// The one application object, made for the engine's start-up; null when memory is short.
CApplication* CreateGameApp();

// Delete the object when there is one and clear the pointer.
void DeleteFont(CFont*& font);
void DeleteRotator(CRotator*& rotator);
