// The stones of the Quest and Action boards: the plain coloured stone and its seven
// special kinds. Each draws from the application's shared image sets, fades in, can
// wobble and bounce, plays its removal and saves its state with the board.
#pragma once

#include <cstdint>

#include "game/play/board_piece.h"

class CStone;

// Stone codes; the board's code byte holds them, 255 (-1) for no stone.
using StoneCode = std::int8_t;
enum StoneCodes : int {
  kStoneNone = -1,
  kStoneColourFirst = 0,  // plain stones of colours 0..7
  kStoneColourLast = 7,
  kStoneColorStoneFirst = 8,  // colour stones of colours 0..7
  kStoneColorStoneLast = 15,
  kStoneMix = 16,
  kStoneObsidian = 17,
  kStoneSpreadingObsidian = 18,
  kStonePeg = 19,
  kStoneGold = 20,
  kStonePowerUpFirst = 21,  // Row, Column, Flashbomb, Crunch, Squish
  kStonePowerUpLast = 25,
};
constexpr int kStoneColourCount = 8;

// The application's shared image sets the stones draw from.
enum StoneImageSet : int {
  kSetPlainStonesFirst = 10,  // one sheet per colour, 10..17
  kSetStoneDisappear = 18,    // eight frames per colour
  kSetColorStones = 20,
  kSetPegStone = 21,
  kSetObsidianStones = 22,
  kSetGoldStone = 41,
  kSetStonePowerUps = 42,
};

// Where on the colour-stone sheet each colour's column lies.
constexpr int kSheetColumn[kStoneColourCount] = {4, 5, 1, 2, 3, 6, 7, 0};

// What a stone needs of the board screen it lies on. The Quest and Action board
// screens implement it; a stone finds it through the application's current board
// screen (StoneBoardOf), so stones made without a board use the Quest values.
class CStoneBoard {
 public:
  virtual ~CStoneBoard() = default;
  virtual bool IsActionBoard() const = 0;
  // The board's wobble counter (it starts at 0): answers it, then raises it by one, so
  // that stones tagged together wobble out of step.
  virtual std::int8_t TakeWobblePhase() = 0;
  // A removal that may crack a goal cell has ended; centre in fixed point.
  virtual void OnStoneGone(int cell, int code, std::int32_t centreX, std::int32_t centreY) = 0;
  virtual void OnMixStoneChanged(CStone* stone) = 0;
  // The level's weight of world colour index 0..4 (16 fraction bits).
  virtual std::int32_t StoneWeight(int index) const = 0;
  // The colour code of index 0..4 in the world of the run's level.
  virtual int WorldStoneColour(int index) const = 0;
};

// The current board screen of the application as a stone board; null without one.
CStoneBoard* StoneBoardOf(CGameApp* application);

class CStone : public CBoardPiece {
 public:
  // Piece record (21) and the stone's fields (22).
  static constexpr int kRecordSize = 43;
  static constexpr std::int32_t kQuestDisappearSpeed = 179;  // 0.7 frames a tick
  static constexpr std::int32_t kActionDisappearSpeed = 512;
  static constexpr std::int32_t kQuestFadeStep = -24 * 256;
  static constexpr std::int32_t kActionFadeStep = -64 * 256;
  static constexpr int kDisappearFrames = 8;
  static constexpr int kMaxCell = 12 * 16;  // rows 0..11, sixteen cells a row

  explicit CStone(CGameApp* application);

  int Kind() const override;
  bool Init() override;
  void Tick() override;
  void Draw(CSurface* target, int offsetX, int offsetY) override;
  bool Save(CStream* stream) override;
  // False, the stone unchanged, for a short record or one whose values could not have
  // been saved (a code other than the stone's, or a field that indexes a table out of
  // its range).
  bool Load(CStream* stream) override;
  // The colour the stone stands for when the board selects by colour; -1 never.
  virtual int MatchKey() const;

  // Starts the removal; the cell (row * 16 + column, -1 none) may be cracked at its end.
  void StartDisappear(int cell);
  // Plain stones only; a kind outside 0..3 stops the bounce.
  void SetBounce(int kind);
  void SetWobble(bool on) { wobble_ = on ? 1 : 0; }

  StoneCode Code() const { return code_; }
  void SetCode(int code) { code_ = static_cast<StoneCode>(code); }
  int Alpha() const { return alpha_; }
  // A stone that comes in whole, without fading in.
  void SetOpaque() { alpha_ = 255; }
  bool Wobbling() const { return wobble_ != 0; }
  int WobblePhase() const { return wobblePhase_; }
  int BounceKind() const { return bounceKind_; }
  std::int32_t BounceTime() const { return bounceTime_; }
  std::int32_t DisappearTime() const { return disappearTime_; }
  int DisappearFrame() const { return disappearFrame_; }
  int Cell() const { return cell_; }
  std::int32_t DisappearSpeed() const { return disappearSpeed_; }
  std::int32_t FadeStep() const { return fadeStep_; }
  bool HasFrames() const { return frames_ != nullptr && frameCount_ > 0; }

  // The frame of the bounce table for a kind and bounce time; 0 outside the table.
  static int BounceFrame(int kind, std::int32_t time);
  // The last bounce-table index of a kind: 7, 9, 7 (0 for kind 0).
  static int BounceLength(int kind);

 protected:
  // Bytes the kind appends to the stone record, and their codec.
  virtual int ExtraSize() const { return 0; }
  virtual void EncodeExtra(CByteWriter& out, int offset) const;
  // Reads and checks the kind's bytes; stores them only with apply (a load checks the
  // whole record first, then applies it).
  virtual bool DecodeExtra(const CByteReader& in, int offset, bool apply);

  // Tick steps.
  void StepFadeIn();
  void StepBounce();
  void StepWobble();
  // The plain stone's removal with the disappear frame base (8 x colour, or -1).
  void StepDisappear(int frameBase, bool mayReport);
  // The fading kinds' removal; true when the stone died this tick.
  bool StepFadeOut();

  // Reads and checks the stone's own bytes (after the piece record).
  bool DecodeStone(const CByteReader& in, bool apply);
  void TakeFrames(int set);
  // Frame i of the stone's own sheet; null when the sheet or the frame is missing.
  CSurface* Frame(int index) const;
  // The disappear sheet's frame at the disappear offset, fully opaque.
  void DrawDisappearFrame(CSurface* target);
  // Frame i with wobble and fade-in.
  void DrawResting(CSurface* target, int index, int offsetX, int offsetY);
  // Frame i at the stone's place with the fade-out as alpha offset.
  void DrawFading(CSurface* target, int index);

  std::int16_t alpha_ = 0;
  std::uint8_t wobble_ = 0;
  std::int8_t wobblePhase_ = -1;
  std::int8_t bounceKind_ = 0;
  std::int32_t bounceTime_ = 0;
  StoneCode code_ = kStoneNone;
  std::int32_t disappearTime_ = 0;
  std::int32_t disappearFrame_ = 0;
  std::int32_t cell_ = -1;
  std::int8_t disappearOffsetX_ = 0;
  std::int8_t disappearOffsetY_ = 0;
  CSurface** frames_ = nullptr;
  std::uint32_t frameCount_ = 0;
  std::int32_t disappearSpeed_ = kQuestDisappearSpeed;
  std::int32_t fadeStep_ = kQuestFadeStep;
  // The fade-out level of the fading kinds, 0..-255 (alpha offset).
  std::int32_t fade_ = 0;
};

class CColorStone : public CStone {
 public:
  explicit CColorStone(CGameApp* application);
  int Kind() const override;
  bool Init() override;
  void Tick() override;
  void Draw(CSurface* target, int offsetX, int offsetY) override;
  int MatchKey() const override;
  int SheetFrame() const { return frame_; }

 protected:
  int ExtraSize() const override { return 1; }
  void EncodeExtra(CByteWriter& out, int offset) const override;
  bool DecodeExtra(const CByteReader& in, int offset, bool apply) override;

 private:
  std::int8_t frame_ = -1;
};

class CMixStone : public CStone {
 public:
  static constexpr int kMaxColours = 5;
  static constexpr std::int32_t kPhaseStep = 5;

  explicit CMixStone(CGameApp* application);
  int Kind() const override;
  bool Init() override;
  void Tick() override;
  void Draw(CSurface* target, int offsetX, int offsetY) override;
  int MatchKey() const override;
  int ColourCount() const { return colourCount_; }
  int Colour(int i) const { return i >= 0 && i < kMaxColours ? colours_[i] : -1; }
  std::int32_t Phase() const { return phase_; }
  int CurrentFrame() const { return currentFrame_; }

 protected:
  int ExtraSize() const override { return 14; }
  void EncodeExtra(CByteWriter& out, int offset) const override;
  bool DecodeExtra(const CByteReader& in, int offset, bool apply) override;

 private:
  // The colour shown now.
  int ShownColour() const;

  std::int8_t colours_[kMaxColours] = {};
  std::int8_t colourCount_ = 0;
  std::int32_t phase_ = 0;
  std::int32_t currentFrame_ = 0;
};

// The common shape of the kinds that fade out instead of playing the disappear sheet.
class CFadingStone : public CStone {
 public:
  explicit CFadingStone(CGameApp* application) : CStone(application) {}
  void Tick() override;
  void Draw(CSurface* target, int offsetX, int offsetY) override;
  int MatchKey() const override { return -1; }
  std::int32_t Fade() const { return fade_; }

 protected:
  // The frame drawn at rest and while fading.
  virtual int ShownFrame() const { return 0; }
  int ExtraSize() const override { return 4; }
  void EncodeExtra(CByteWriter& out, int offset) const override;
  bool DecodeExtra(const CByteReader& in, int offset, bool apply) override;
};

class CPegStone : public CFadingStone {
 public:
  explicit CPegStone(CGameApp* application);
  int Kind() const override;
  bool Init() override;
  void Tick() override;
  void Draw(CSurface* target, int offsetX, int offsetY) override;

 protected:
  bool DecodeExtra(const CByteReader& in, int offset, bool apply) override;
};

class CObsidianStone : public CFadingStone {
 public:
  explicit CObsidianStone(CGameApp* application) : CFadingStone(application) {}
  int Kind() const override;
  bool Init() override;
};

class CSpreadingObsidianStone : public CFadingStone {
 public:
  static constexpr std::int32_t kFirstPhase = 256;       // frame 1
  static constexpr std::int32_t kEndPhase = 20 * 256;    // past frame 19
  static constexpr std::int32_t kPhaseStep = 128;

  explicit CSpreadingObsidianStone(CGameApp* application) : CFadingStone(application) {}
  int Kind() const override;
  bool Init() override;
  void Tick() override;
  std::int32_t Phase() const { return phase_; }

 protected:
  int ShownFrame() const override { return phase_ >> 8; }
  int ExtraSize() const override { return 8; }
  void EncodeExtra(CByteWriter& out, int offset) const override;
  bool DecodeExtra(const CByteReader& in, int offset, bool apply) override;

 private:
  std::int32_t phase_ = 0;
};

class CPowerUpStone : public CFadingStone {
 public:
  explicit CPowerUpStone(CGameApp* application) : CFadingStone(application) {}
  int Kind() const override;
  bool Init() override;
  int SheetFrame() const { return frame_; }

 protected:
  int ShownFrame() const override { return frame_; }

 private:
  std::int32_t frame_ = 0;
};

class CGoldStone : public CFadingStone {
 public:
  explicit CGoldStone(CGameApp* application);
  int Kind() const override;
  bool Init() override;
  // The plain stone's key: its code.
  int MatchKey() const override { return CStone::MatchKey(); }
};
