// The real Action board on the generated archives: its level text comes from the test
// (or the shipped files), its random numbers from a script when one is given, and the
// application records the commands it is sent. Boards are laid out as text.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/io/memory_stream.h"
#include "game/play/action_level.h"
#include "game/play/action_screen.h"
#include "game/play/stone.h"
#include "tests/game/play/game_screen_fixture.h"

class CTestActionScreen : public CActionScreen {
 public:
  CTestActionScreen(CGameApp* app, std::string actionText, std::string boardText)
      : CActionScreen(app), actionText_(std::move(actionText)), boardText_(std::move(boardText)) {}

  // Scripted numbers first; with none left, the default, or the game's generator.
  std::deque<int> randoms;
  int randomDefault = -1;

  int Random() override {
    if (!randoms.empty()) {
      const int value = randoms.front();
      randoms.pop_front();
      return value;
    }
    return randomDefault >= 0 ? randomDefault : CActionScreen::Random();
  }

 protected:
  bool ReadActionLevelFiles(ActionLevel& level) override {
    if (actionText_.empty()) return CActionScreen::ReadActionLevelFiles(level);
    CMemoryStream action;
    CMemoryStream board;
    Fill(action, actionText_);
    Fill(board, boardText_);
    return ReadActionLevel(action, &board, world_, stage_, app_->GetDisplayKind(), level);
  }

 private:
  static void Fill(CMemoryStream& stream, const std::string& text) {
    if (text.empty()) return;
    stream.Allocate(static_cast<int>(text.size()));
    stream.Write(text.data(), static_cast<int>(text.size()));
    stream.Seek(0, kSeekFromStart);
  }

  std::string actionText_;
  std::string boardText_;
};

// One section of an Action file for a level.
inline std::string ActionSection(int level, const std::string& body) {
  const int world = ActionWorldOfLevel(level);
  const int stage = ActionStageOfLevel(level);
  char name[32];
  std::snprintf(name, sizeof name, "%s %d-%02d", ActionWorldName(world), world, stage);
  return std::string("levelID = ") + name + "\n" + body + "levelID = end\n";
}

// A bonus board of twelve rows of ten stones, '1'..'5' the world colours.
inline std::string BonusBoardText(const std::vector<std::string>& rows) {
  std::string text = "Rows = 12\nColumns = 10\nBOARD_SHAPE =\n";
  for (const std::string& row : rows) {
    for (char c : row) text += std::string("n0") + c;
    text += "\n";
  }
  return text;
}

class ActionBoardFixture : public ResourceBoardFixture {
 protected:
  static constexpr const char* kPlainLevel =
      "stones = 10 1, 10 1, 10 1, 0 0, 0 0\nRowsToSpawn = 10\nSpawnTime = 60\n";

  void SetUp() override {
    ResourceBoardFixture::SetUp();
    ASSERT_TRUE(MakeApp(320, 240));
    app->run_ = GameRun{kRunModeAction, 1, 0, 3, 0};
  }
  void TearDown() override {
    DropAction();
    ResourceBoardFixture::TearDown();
  }

  // The board of the level through its Init, in the Action board's slot, so that its
  // stones find it. Empty texts read the shipped files.
  CTestActionScreen* OpenAction(int level, const std::string& actionText = std::string(),
                                const std::string& boardText = std::string()) {
    DropAction();
    app->run_.mode = kRunModeAction;
    app->run_.level = level;
    action = new CTestActionScreen(app.get(), actionText, boardText);
    app->screens_[kSlotActionBoard] = action;
    if (!action->Init()) {
      DropAction();
      return nullptr;
    }
    action->SetRect(0, 0, app->backBuffer_->Width(), app->backBuffer_->Height());
    sounds->played.clear();
    app->commands.clear();
    app->saves = 0;
    return action;
  }
  CTestActionScreen* OpenPlain(int level = 1, const std::string& body = kPlainLevel) {
    return OpenAction(level, ActionSection(level, body));
  }

  void DropAction() {
    if (app == nullptr) return;
    DeleteScreen(app->screens_[kSlotActionBoard]);
    action = nullptr;
  }

  // Through the fade-in into play; then the board settles.
  void PlayFromStart() {
    for (int t = 0; t < 12 && action->gameState_ == kGameStateFadeIn; ++t) action->Tick();
    ASSERT_EQ(action->gameState_, kGameStatePlay);
    Settle();
  }
  void Settle() {
    for (int t = 0; t < 2000 && action->settlePending_ != 0 && action->gameState_ == kGameStatePlay; ++t) {
      action->Tick();
    }
  }
  void Ticks(int n) {
    for (int t = 0; t < n; ++t) action->Tick();
  }

  // The stones as rows of ten characters, top row first; rows not given are empty.
  // '1'..'5' world colours 0..4, 'g' gold, 'o' obsidian, 'R' 'C' 'F' 'K' 'S' the Row,
  // Column, Flashbomb, Crunch and Squish stones, '.' nothing.
  void SetStones(const std::vector<std::string>& rows) {
    action->Stones().Clear();
    const int first = kActionRowCount - static_cast<int>(rows.size());
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      for (int c = 0; c < static_cast<int>(rows[r].size()) && c < kActionColumnCount; ++c) {
        const int code = CodeOf(rows[r][c]);
        if (code < 0) continue;
        CBoardPiece* stone = action->CreateStone(code);
        ASSERT_NE(stone, nullptr);
        stone->AddFlag(kPieceNoCrack);
        stone->SetCentre(action->ColumnCentre(c), action->RowCentre(first + r));
        static_cast<CStone*>(stone)->SetOpaque();
        ASSERT_TRUE(action->Stones().Add(stone));
      }
    }
    action->RequestSettle();
  }
  int CodeOf(char ch, int world = 0) const {
    if (ch >= '1' && ch <= '5') return WorldStoneColour(world > 0 ? world : action->world_, ch - '1');
    switch (ch) {
      case 'g': return kStoneGold;
      case 'o': return kStoneObsidian;
      case 'R': return kStonePowerUpFirst;
      case 'C': return kStonePowerUpFirst + 1;
      case 'F': return kStonePowerUpFirst + 2;
      case 'K': return kStonePowerUpFirst + 3;
      case 'S': return kStonePowerUpFirst + 4;
      default: return -1;
    }
  }
  // A column of h stones from the bottom, alternating so they make no group.
  void StackColumns(int height, int columns = kActionColumnCount) {
    std::vector<std::string> rows;
    for (int r = 0; r < height; ++r) {
      std::string row;
      for (int c = 0; c < kActionColumnCount; ++c) row += c < columns ? static_cast<char>('1' + (r + c) % 3) : '.';
      rows.push_back(row);
    }
    SetStones(rows);
  }
  // The board as the test would write it: '.' for an empty cell, else the stone's
  // character for its code.
  std::vector<std::string> Snapshot() { return Snapshot(action); }
  std::vector<std::string> Snapshot(CActionScreen* board) {
    std::vector<std::string> rows;
    for (int r = 0; r < kActionRowCount; ++r) {
      std::string row;
      for (int c = 0; c < kActionColumnCount; ++c) {
        CBoardPiece* piece = board->StoneAtCell(c, r);
        char ch = '.';
        if (piece != nullptr && !piece->HasFlag(kPieceDisappearing)) {
          const int code = static_cast<CStone*>(piece)->Code();
          for (char k : std::string("12345goRCFKS")) {
            if (CodeOf(k, board->world_) == code) ch = k;
          }
        }
        row += ch;
      }
      rows.push_back(row);
    }
    return rows;
  }
  void TapCell(int column, int row) {
    const int x = action->ColumnCentre(column) >> 8;
    const int y = action->RowCentre(row) >> 8;
    action->OnPointer(x, y, kPointerDown);
    action->OnPointer(x, y, kPointerUp);
  }
  void Release(int key) {
    action->OnKey(key, 1);
    action->OnKey(key, 0);
  }
  bool Played(int sound) const {
    return std::find(sounds->played.begin(), sounds->played.end(), sound) != sounds->played.end();
  }
  int CountCommand(int command, int p1) const {
    int n = 0;
    for (const auto& c : app->commands) n += c.command == command && c.p1 == p1 ? 1 : 0;
    return n;
  }
  // Until the screen has sent its pending command (at most 100 ticks).
  void TickUntilCommand() {
    for (int t = 0; t < 100 && app->commands.empty(); ++t) action->Tick();
  }

  CTestActionScreen* action = nullptr;
};
