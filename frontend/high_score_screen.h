// The high-score screen: the Quest or the Action table of the options, ten rows of name
// and score, the new entry's row pulsing; a button to show the other table, one to
// reset the shown table after a question, and one back to the main menu.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "engine/ui/widget.h"
#include "frontend/info_screen.h"
#include "game/app/screen_switcher.h"

class CButton;
class CGameApp;
class CGameMenuPage;
class CSurface;

class CHighScoreScreen : public CWidget {
 public:
  static constexpr int kRows = 10;
  static constexpr int kTableQuest = 0;
  static constexpr int kTableAction = 1;
  static constexpr int kResetId = 212;
  static constexpr int kMenuId = 213;
  static constexpr int kToggleId = 214;
  static constexpr int kYesId = 216;
  static constexpr int kNoId = 217;
  static constexpr int kPulseStep = 16;

  CHighScoreScreen(CGameApp& application, int table);
  ~CHighScoreScreen() override;

  bool Init() override;
  void Tick() override;
  void Draw() override;
  bool OnKey(int action, int down) override;
  void SetRect(int x, int y, int width, int height) override;
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override;

  void FillRows(int table);
  bool OpenResetConfirm();

  int ShownTable() const { return table_; }
  int PulseAlpha() const { return pulseAlpha_; }
  int PulseStep() const { return pulseStep_; }
  // The alpha row i (0..9) is drawn with: the pulse for the run's new entry, else 255.
  int RowAlpha(int row) const;
  const CString& Name(int row) const { return names_[row]; }
  const CString& Score(int row) const { return scores_[row]; }
  int NameX(int row) const { return nameX_[row]; }
  int ScoreX(int row) const { return scoreX_[row]; }
  int RowY(int row) const;
  CGameMenuPage* Question() const { return question_; }
  CButton* ResetButton() const { return reset_; }
  CButton* MenuButton() const { return menu_; }
  CButton* ToggleButton() const { return toggle_; }
  const CWhiteFade& Fade() const { return fade_; }

 private:
  void CloseQuestion();
  const char* TableName(int table) const;

  CGameApp& app_;
  std::int32_t table_ = kTableQuest;
  CSurface* background_ = nullptr;
  CGameMenuPage* question_ = nullptr;
  CButton* toggle_ = nullptr;
  CButton* reset_ = nullptr;
  CButton* menu_ = nullptr;
  CWhiteFade fade_;
  CString names_[kRows];
  CString scores_[kRows];
  std::int32_t nameX_[kRows] = {};
  std::int32_t scoreX_[kRows] = {};
  std::int32_t pulseAlpha_ = 0;
  std::int32_t pulseStep_ = kPulseStep;
};

// The screen class of the high-score slot: the table shown first is args.table.
CWidget* CreateHighScoreScreen(CGameApp& application, const ScreenArgs& args);
