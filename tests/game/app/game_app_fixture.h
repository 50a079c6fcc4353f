// Probe screens for every screen slot, installed as the application's screen classes,
// so the state machine can be driven before the real screens exist. Each probe records
// how it was made, set up, initialised, placed and deleted, and can leave through the
// white fade with a pending command, as a screen does.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/widget.h"
#include "game/app/game_app.h"
#include "game/app/screen_fade.h"
#include "game/app/screen_switcher.h"

struct ProbeLog {
  std::vector<std::string> events;
  int live = 0;
  int made = 0;
  bool failInit[kScreenSlotCount] = {};
  int toggles = 0;
  int menusOpened = 0;
  bool overlayOpen = false;
  std::vector<int> chars;
  int creditsReopened = 0;
};

inline ProbeLog& Probes() {
  static ProbeLog log;
  return log;
}

class CProbeScreen : public CWidget {
 public:
  struct Key {
    int action;
    int down;
  };

  CProbeScreen(CGameApp& app, ScreenSlot slot, const ScreenArgs& made)
      : CWidget(&app, nullptr), slot_(slot), made_(made) {
    ++Probes().live;
    ++Probes().made;
    Log("make");
  }
  ~CProbeScreen() override {
    --Probes().live;
    Log("delete");
  }

  bool Init() override {
    Log("init");
    return !Probes().failInit[slot_];
  }
  void SetRect(int x, int y, int width, int height) override {
    CWidget::SetRect(x, y, width, height);
    Log("rect " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
        std::to_string(height));
  }
  void Tick() override {
    ++ticks_;
    // Once the command is out this screen may be gone: nothing of it is touched after.
    if (fade_.Tick()) SendPendingCommand();
  }
  bool OnKey(int action, int down) override {
    keys_.push_back({action, down});
    return true;
  }
  bool OnPointer(int x, int y, int type) override {
    pointers_.push_back(type);
    (void)x;
    (void)y;
    return true;
  }

  // Stores the command for the application and starts the fade-out.
  void Leave(int command, int p1 = 0, int p2 = 0) {
    SetPendingCommand(nullptr, command, p1, p2);
    fade_.StartFadeOut();
  }
  void SetUp(const ScreenArgs& args) {
    setUp_ = args;
    wasSetUp_ = true;
    Log("setup");
  }

  ScreenSlot slot_;
  ScreenArgs made_;
  ScreenArgs setUp_;
  bool wasSetUp_ = false;
  int number_ = 0;
  std::string script_;
  int ticks_ = 0;
  CScreenFade fade_;
  std::vector<Key> keys_;
  std::vector<int> pointers_;

 private:
  void Log(const std::string& what) { Probes().events.push_back(std::string(ScreenSlotName(slot_)) + " " + what); }
};

template <ScreenSlot kSlot>
CWidget* MakeProbe(CGameApp& app, const ScreenArgs& args) {
  return new CProbeScreen(app, kSlot, args);
}

inline void SetUpProbe(CWidget& screen, const ScreenArgs& args) { static_cast<CProbeScreen&>(screen).SetUp(args); }

// The cut-scene table of the game, as the front end gives it.
inline int ProbeCutsceneForStage(int level) {
  switch (level) {
    case 1: return 1;
    case 2: return 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return 7;
    case 16: return 8;
    case 26: return 9;
    case 51: return 10;
    case 76: return 11;
    case 101: return 12;
    case 126: return 13;
    default: return 0;
  }
}

inline void ProbeCutsceneFileName(int number, CString& out) {
  out = number >= 1 && number <= 14 ? CString(("scene" + std::to_string(number) + ".txt").c_str()) : CString();
}

// Makes, initialises and places the screen itself, as the cut-scene factory does.
inline CWidget* MakeProbeCutscene(CGameApp& app, const CString& script, int number) {
  CWidget* widget = new CProbeScreen(app, kSlotCutscene, ScreenArgs());
  auto* probe = static_cast<CProbeScreen*>(widget);
  probe->number_ = number;
  probe->script_ = script.Text();
  if (!probe->Init()) {
    DeleteScreen(widget);
    return nullptr;
  }
  probe->SetRect(0, 0, 0, 0);
  return widget;
}

inline void InstallProbeScreens() {
  Probes() = ProbeLog();
  ResetScreenHooks();
  ScreenHooks& hooks = InstalledScreenHooks();
  hooks.classes[kSlotQuestBoard] = {MakeProbe<kSlotQuestBoard>, SetUpProbe};
  hooks.classes[kSlotPatternStage] = {MakeProbe<kSlotPatternStage>, SetUpProbe};
  hooks.classes[kSlotLoading] = {MakeProbe<kSlotLoading>, nullptr};
  hooks.classes[kSlotMainMenu] = {MakeProbe<kSlotMainMenu>, nullptr};
  hooks.classes[kSlotLevelSelect] = {MakeProbe<kSlotLevelSelect>, nullptr};
  hooks.classes[kSlotWorldMap] = {MakeProbe<kSlotWorldMap>, SetUpProbe};
  hooks.classes[kSlotHighScores] = {MakeProbe<kSlotHighScores>, nullptr};
  hooks.classes[kSlotCredits] = {MakeProbe<kSlotCredits>, SetUpProbe};
  hooks.classes[kSlotHelp] = {MakeProbe<kSlotHelp>, nullptr};
  hooks.classes[kSlotActionBoard] = {MakeProbe<kSlotActionBoard>, SetUpProbe};
  hooks.classes[kSlotWellDone] = {MakeProbe<kSlotWellDone>, nullptr};
  hooks.cutsceneForStage = ProbeCutsceneForStage;
  hooks.cutsceneFileName = ProbeCutsceneFileName;
  hooks.createCutscene = MakeProbeCutscene;
  hooks.openMenuIfClosed = [](CWidget&, ScreenSlot) { ++Probes().menusOpened; };
  hooks.toggleMenu = [](CWidget&, ScreenSlot) {
    ++Probes().toggles;
    return true;
  };
  hooks.noOverlayOpen = [](CWidget&, ScreenSlot) { return !Probes().overlayOpen; };
  hooks.mainMenuChar = [](CWidget&, int c) {
    Probes().chars.push_back(c);
    return true;
  };
  hooks.reopenCreditsPage = [](CWidget&) { ++Probes().creditsReopened; };
}

// The one screen that exists: its slot, -1 for none, -2 for more than one.
inline int CurrentSlot(const CGameApp& app) {
  int found = -1;
  for (int slot = 0; slot < kScreenSlotCount; ++slot) {
    if (app.Screen(slot) == nullptr) continue;
    if (found != -1) return -2;
    found = slot;
  }
  return found;
}

inline CProbeScreen* Probe(const CGameApp& app, int slot) { return static_cast<CProbeScreen*>(app.Screen(slot)); }
