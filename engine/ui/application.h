// The engine's application object: the root widget, owner of the back buffer,
// archives, sound manager and options, and the one the process shell drives.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "engine/ui/widget.h"

// Declares the root of the widget tree, which is a widget itself and also holds the state the rest
// of the tree shares. Controls reach it through their root pointer: they draw into its back buffer
// and take or give up the stylus through its capture pointer. Eight pure virtual operations, for
// pause, options, resources, three folders and two archive names, leave the game's own parts to a
// subclass, so this class can't be created by itself. The other virtual operations may be replaced
// one by one. Free functions at the end delete the objects it works with.
class CSurface;
class CPakArchive;
class CSoundManager;
class COptions;
class CFont;
class CFileStream;
class CMemoryStream;

// Landscape has two values, so a test for it must accept both 1 and 2; comparing with one of them
// misses the other.
enum ScreenOrientation : int {
  kOrientationPortrait = 0,
  kOrientationLandscape1 = 1,
  kOrientationLandscape2 = 2,
};

// The display description every surface takes its format from.
struct DisplayFormat {
  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;
  int pitch = 0;
  int bitsPerPixel = 0;
  int pixelFormat = 0;
};

// Holds four edges, not a position and a size, so a width has to be worked out from right and
// left.
struct DirtyRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Controls read backBuffer_ directly, without an accessor, so the public fields are part of the
// interface and a change to their type or meaning reaches those controls.
class CApplication : public CWidget {
 public:
  // Sizes held_, repeatCounters_ and locks_, so a number used to index them must lie in 0 to 31.
  static constexpr int kMaxActions = 32;
  static constexpr int kMaxDirtyRects = 400;
  // Raw key codes, compared with lastRawKeyCode_ and not with the action numbers that OnKey
  // receives.
  static constexpr int kRawKeySoft1 = 112;
  static constexpr int kRawKeySoft2 = 113;

  CApplication();
  ~CApplication() override;

  // CWidget operations the application changes.
  void Tick() override;
  bool OnKey(int action, int down) override;
  bool OnPointer(int x, int y, int type) override;
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override;

  // The 40 operations the application adds.
  virtual bool InitDisplay(int width, int height);
  virtual bool Frame();
  virtual void OnPause() = 0;
  virtual int MapKey(int keyCode);
  virtual bool SaveRun();
  virtual bool SpareCheckA();
  virtual bool AcceptScreen(int longSide, int shortSide);
  virtual bool Start();
  virtual bool WantsNativeResolution();
  virtual bool BeforeLoadResources();
  virtual void SpareName(CString& out);
  virtual bool SpareCheckB();
  virtual bool SpareCheckC();
  virtual bool SpareCheckD();
  virtual bool CreateOptions() = 0;
  virtual int SpareValue();
  virtual bool BeforeSoundInit();
  virtual bool IsSoundOn();
  virtual bool IsMusicOn();
  virtual int GetSoundVolume();
  virtual int GetMusicVolume();
  virtual void SetSoundVolume(int volume);
  virtual void SetMusicVolume(int volume);
  virtual bool LoadResources() = 0;
  // The folder and name getters write into a CString the caller supplies, so the caller owns the
  // result.
  virtual void GetAppFolder(CString& out);
  virtual void GetGraphicsFolder(CString& out) = 0;
  virtual void GetSoundFolder(CString& out) = 0;
  virtual void GetSaveFolder(CString& out) = 0;
  virtual void GetMainPakName(CString& out) = 0;
  virtual void GetDisplayPakName(CString& out) = 0;
  virtual void CreateFolderPath(const CString& path);
  virtual bool LoadOptions();
  virtual bool SaveOptions();
  virtual bool OnChar(int character);
  virtual bool OnSoftKey(int keyCode);
  virtual int DisplayKindFor(int width, int height);
  virtual int GetDisplayKind();
  virtual int LetterboxWidth();
  virtual int LetterboxHeight();
  virtual CFont* GetDebugFont();

  // Keys.
  void LockKey(int action);
  bool IsKeyLocked(int action) const;
  void ClearKeyLocks();
  void ResetInputState();
  // Held keys and repeat counters; cleared when the focus goes or the device sleeps.
  void ClearHeldKeys();
  void RepeatHeldKeys();
  bool IsLastKeySoft1() const { return lastRawKeyCode_ == kRawKeySoft1; }
  bool IsLastKeySoft2() const { return lastRawKeyCode_ == kRawKeySoft2; }

  // Stylus capture.
  void CaptureWidget(CWidget* widget) { capturedWidget_ = widget; }
  // Only clears the pointer. The widget isn't told, so a control has to reset its own pressed or
  // dragging state.
  void ReleaseCapture() { capturedWidget_ = nullptr; }
  // Controls compare this with themselves before they act on a move or release, so one that didn't
  // take the press leaves the rest of the gesture alone.
  CWidget* GetCapture() const { return capturedWidget_; }

  void RequestExit(int code);
  int GetVolumeStep() const { return volumeStep_; }
  void SetOrientationHint(int value);
  // The picture's turn for a panel of this size, from the options and the device.
  void ChooseOrientation(int width, int height);
  void GetDataFolder(CString& out, const char* registryKey, const char* valueName);
  void CreateFolderPathDirect(const CString& path);
  bool OpenExtraPak(const CString& path);
  void GetDisplayFormat(DisplayFormat& out) const;
  int GetOrientation() const { return orientation_; }

  // Factories and deleters.
  CSurface* CreateSurface();
  CSoundManager* CreateSoundManager();
  CFileStream* CreateFileStream();
  CMemoryStream* CreateMemoryStream();

  void DrawCloseBox();
  void ComposeBars();
  bool CreateBackBuffer(int width, int height, int barWidth, int barHeight);
  bool CreateLetterboxSurfaces(int width, int height, int barWidth, int barHeight);
  void DrawLetterboxImages();

  // The shared state of the engine's process shell, display and the game.
  int lastRawKeyCode_ = 0;
  bool barsRedraw_ = true;
  CPakArchive* mainArchive_ = nullptr;
  CPakArchive* displayArchive_ = nullptr;
  CPakArchive* extraArchive_ = nullptr;
  bool singleArchive_ = true;
  int displayWidth_ = 0;
  int displayHeight_ = 0;
  CSoundManager* soundManager_ = nullptr;
  // Controls fetch this on each Draw and skip drawing while it is null.
  CSurface* backBuffer_ = nullptr;
  CSurface* firstBar_ = nullptr;
  CSurface* secondBar_ = nullptr;
  // Fixed storage whose last valid index is 399, so an append has to check the count first.
  DirtyRect dirtyRects_[kMaxDirtyRects] = {};
  int dirtyRectCount_ = 0;
  int barWidth_ = 0;
  int barHeight_ = 0;
  bool orientationChoiceAllowed_ = false;
  bool forceLandscape_ = false;
  bool fpsOverlay_ = false;
  bool frameLimiter_ = true;
  int minFrameInterval_ = 30;
  CSurface* sideBarPicture_ = nullptr;
  CSurface* topBarPicture_ = nullptr;
  CSurface* sparePicture_ = nullptr;
  CSurface* bottomBarPicture_ = nullptr;
  int displayKind_ = 0;
  bool keyRepeat_ = false;
  bool repeatArrowsOnly_ = true;
  int repeatDelay_ = 15;
  bool quit_ = false;
  int held_[kMaxActions] = {};
  int repeatCounters_[kMaxActions] = {};
  int locks_[kMaxActions] = {};
  // Not owned. The widget must give up the capture before it is deleted, or this would point at
  // freed memory.
  CWidget* capturedWidget_ = nullptr;
  int orientation_ = kOrientationPortrait;
  int volumeStep_ = 5;
  CSurface* closeBoxPicture_ = nullptr;
  CSurface* closeBoxPressedPicture_ = nullptr;
  bool closeBoxArmed_ = false;
  bool dataFolderPending_ = true;
  CString dataFolder_;
  COptions* options_ = nullptr;
  bool firstRun_ = false;
  int orientationHint_ = 1;
  int colourKeyThreshold_ = 128;
  // The default key colour is magenta: full red and blue, no green.
  int keyRed_ = 255;
  int keyGreen_ = 0;
  int keyBlue_ = 255;
};

// The platform's idle-timer reset.
void KeepDeviceAwake();

// These take the pointer by reference and so can change the caller's own variable; pass the owning
// member, not a copy of it.
void DeleteSoundManager(CSoundManager*& soundManager);
void DeletePakArchive(CPakArchive*& archive);
void DeleteOptions(COptions*& options);
void DeleteSurface(CSurface*& surface);
