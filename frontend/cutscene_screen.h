// The full-screen cut-scene player: a background picture or colour with timed texts,
// pictures and speech from a script, a white fade in and out, the previous and next
// arrows of the opening and closing chains, and the commands with which a scene ends.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "engine/ui/widget.h"
#include "frontend/cutscene_script.h"
#include "game/play/script_format.h"
#include "game/app/screen_switcher.h"

class CFont;
class CGameApp;
class CSurface;

enum CutsceneId : int {
  kCutsceneStart1 = 1,
  kCutsceneStart2 = 2,
  kCutsceneStart3 = 3,
  kCutsceneForest1 = 4,
  kCutsceneForest2 = 5,
  kCutsceneTutorialPuzzle = 6,
  kCutsceneForest3 = 7,
  kCutsceneForest4 = 8,
  kCutsceneForestFinal = 9,
  kCutsceneFireFinal = 10,
  kCutsceneWaterFinal = 11,
  kCutsceneMetalFinal = 12,
  kCutsceneWorldFinal = 13,
  kCutsceneWorldFinal2 = 14,
};
constexpr int kCutsceneCount = 14;

// The screen class each number is played by.
enum CutsceneClass : int {
  kCutsceneClassNone = 0,
  kCutsceneClassPlain = 1,        // CCutsceneScreen
  kCutsceneClassWorldMap = 2,     // the map of the run as the background
  kCutsceneClassWorldMapAnim = 3, // the islands gliding over the map
};

// The script of a number, empty outside 1..14.
const char* CutsceneFileNameOf(int number);
void CutsceneFileName(int number, CString& out);
// The scene before a Quest level, 0 for none.
int CutsceneForStage(int level);
int CutsceneClassOf(int number);

// The full-screen player's items fade on their own; its pictures may shine.
struct CutsceneTextItem : ScriptTextItem {
  std::int16_t alpha = 0;
};

struct CutsceneSpriteItem : ScriptPictureItem {
  std::int16_t alpha = 0;
  std::int16_t shineLevel = 0;
  std::int16_t shineStep = 0;
};

using CutsceneSoundItem = ScriptSoundItem;

class CCutsceneScreen : public CWidget {
 public:
  static constexpr int kPreviousButtonId = 1029;
  static constexpr int kNextButtonId = 1030;
  static constexpr int kArrowLeftSet = 38;
  static constexpr int kArrowRightSet = 39;
  static constexpr int kFadeStep = 24;
  static constexpr int kAlphaStep = 16;
  static constexpr int kShineStep = 8;
  static constexpr int kAwakeInterval = 132;
  static constexpr int kIdleCounterLimit = 1485;

  enum FadeState : std::int8_t { kSteady = 0, kFadingIn = 2, kFadingOut = 4 };

  CCutsceneScreen(CGameApp& app, const CString& scriptName);
  ~CCutsceneScreen() override;

  bool Init() override;
  void Tick() override;
  void Draw() override;
  bool OnKey(int action, int pressed) override;
  bool OnPointer(int x, int y, int type) override;
  void SetRect(int x, int y, int width, int height) override;
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override;

  // One tick; true while a fade ran, so that subclasses animate only when it is false.
  virtual bool TickScene();

  void SetNumber(int number) { number_ = number; }
  int Number() const { return number_; }
  int FadeState() const { return fadeState_; }
  int FadeAlpha() const { return fadeAlpha_; }
  int SceneCounter() const { return sceneCounter_; }
  int SceneDuration() const { return sceneDuration_; }
  int TextCount() const { return textCount_; }
  int SpriteCount() const { return spriteCount_; }
  int SoundCount() const { return soundCount_; }
  const CutsceneTextItem& Text(int i) const { return texts_[i]; }
  const CutsceneSpriteItem& Sprite(int i) const { return sprites_[i]; }
  const CutsceneSoundItem& Sound(int i) const { return sounds_[i]; }
  CWidget* PreviousButton() const { return previous_; }
  CWidget* NextButton() const { return next_; }
  const CString& ScriptName() const { return scriptName_; }
  CSurface* Background() const { return background_; }

 protected:
  // The background image, or the back buffer cleared to the background colour.
  void DrawSceneBackground();
  // Texts, pictures, the buttons and the fade over whatever was drawn.
  void DrawSceneOverlay();
  // Replaces the background picture (the map scenes compose their own).
  void ReplaceBackground(CSurface* picture);
  void Navigate(int command);

  CGameApp& app_;
  CCutsceneScript script_;

 private:
  bool ReadScript();
  bool LoadBackground();
  bool BuildItems();
  bool BuildTextItem(const CutsceneWidgetDef& def, CutsceneTextItem& item);
  bool BuildSpriteItem(const CutsceneWidgetDef& def, CutsceneSpriteItem& item);
  void BuildSoundItem(const CutsceneWidgetDef& def, CutsceneSoundItem& item);
  bool CreateButtons();
  void TickItems();
  void FreeItems();

  CString scriptName_;
  std::int32_t number_ = 0;
  CutsceneTextItem* texts_ = nullptr;
  std::int32_t textCount_ = 0;
  CutsceneSpriteItem* sprites_ = nullptr;
  std::int32_t spriteCount_ = 0;
  CutsceneSoundItem* sounds_ = nullptr;
  std::int32_t soundCount_ = 0;
  CSurface* background_ = nullptr;
  std::uint8_t backgroundR_ = 0;
  std::uint8_t backgroundG_ = 0;
  std::uint8_t backgroundB_ = 0;
  std::int32_t sceneDuration_ = 0;
  std::int32_t sceneCounter_ = 0;
  std::int8_t fadeState_ = kSteady;
  std::int32_t fadeAlpha_ = 0;
  std::int16_t alphaStep_ = kAlphaStep;
  CWidget* previous_ = nullptr;
  CWidget* next_ = nullptr;
  // One reference on each arrow set while this screen exists.
  bool arrowsHeld_[2] = {};
};

// The world-map scenes are made by their own makers when those are installed; until
// then their scripts play on a plain cut-scene screen.
struct CutsceneMakers {
  CCutsceneScreen* (*worldMap)(CGameApp& app, const CString& script) = nullptr;
  CCutsceneScreen* (*worldMapAnim)(CGameApp& app, const CString& script) = nullptr;
};
CutsceneMakers& InstalledCutsceneMakers();

// Makes the screen of the number, stores the number, initialises it (a subclass's own
// Init) and places it; null for a number without a screen or when Init fails.
CWidget* CreateCutsceneScreen(CGameApp& app, const CString& script, int number);

// Enters the cut-scene table, the file names and the factory into the screen hooks.
void InstallCutscenes(ScreenHooks& hooks);
