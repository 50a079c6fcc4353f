/*
 * Moves, draws and stores the board's stones. Each tick steps small shared routines for fade-in,
 * bounce, wobble and removal, and each kind picks those it needs. Removal starts when
 * StartDisappear sets a flag; StepDisappear or StepFadeOut later replaces it with kPieceDead, and
 * from then on Draw shows nothing. Init has to run after code_ is set, because several kinds
 * choose their images by it. Save writes a common record followed by a tail for the kind, and Load
 * checks both in full before it applies either.
 */
#include "game/play/stone.h"

#include "engine/graphics/frame_strip.h"
#include "engine/graphics/surface.h"
#include "engine/io/stream.h"
#include "game/app/game_app.h"

namespace {

constexpr int kOpaque = 255;
// A stone that starts at alpha 0 is opaque after eight ticks: seven reach 224, and the eighth is
// cut from 256 to 255.
constexpr int kFadeInStep = 32;
constexpr int kMinFade = -255;
constexpr std::int32_t kBounceStepWave = 154;  // 0.6 frames a tick
constexpr std::int32_t kBounceStepIdle = 102;  // 0.4 frames a tick
constexpr int kBounceKinds = 4;
constexpr int kBounceWave = 3;
// Bounce frames by kind and whole bounce frame; each row ends back at rest.
constexpr int kBounceFrameCount[kBounceKinds] = {1, 8, 10, 8};
// Rows shorter than ten are filled with zeros; kBounceFrameCount tells how much of a row is in
// use.
constexpr int kBounceFrames[kBounceKinds][10] = {
    {0},
    {3, 6, 9, 12, 15, 18, 21, 0},
    {1, 4, 7, 10, 13, 16, 19, 22, 2, 0},
    {5, 8, 11, 14, 17, 20, 23, 0},
};
// One step along a small diamond per tick.
constexpr int kWobbleX[4] = {0, -1, 0, 1};
// Read together with kWobbleX by the same phase: (0, 1), (-1, 0), (0, -1), (1, 0).
constexpr int kWobbleY[4] = {1, 0, -1, 0};

// Layout entries the stones read: the cell size and the disappear-frame offset.
constexpr int kLayoutDisappearOffsetX = 7;
constexpr int kLayoutDisappearOffsetY = 8;

// The disappear sheet holds eight frames for each of the eight colours.
constexpr int kDisappearSheetFrames = kStoneColourCount * CStone::kDisappearFrames;
constexpr std::int32_t kDisappearEnd = CStone::kDisappearFrames << kPieceFixedShift;
// The time is held on the last frame, 7 << 8 = 1792, which is still below the end value that
// DecodeStone refuses.
constexpr std::int32_t kDisappearHeld = (CStone::kDisappearFrames - 1) << kPieceFixedShift;
// The peg plays four frames of its own sheet.
constexpr std::int32_t kPegDisappearEnd = 4 << kPieceFixedShift;
constexpr std::int32_t kPegDisappearHeld = 3 << kPieceFixedShift;
// Two rows of eight colours.
constexpr int kColourSheetFrames = 16;
// The longest tail a kind appends (the mix stone's).
constexpr int kMaxExtraSize = 14;

bool IsColour(int colour) { return colour >= 0 && colour < kStoneColourCount; }

// The colour-stone sheet's frame of a colour, first or second row.
int SheetFrameOf(int colour, int row) {
  // Column 3 in the second row is frame 3 + 8 = 11; a code that is no colour falls back to frame
  // 0.
  return IsColour(colour) ? kSheetColumn[colour] + row * kStoneColourCount : 0;
}

}  // namespace

CStoneBoard* StoneBoardOf(CGameApp* application) {
  if (application == nullptr) return nullptr;
  // The cast gives null when the current screen is not a stone board, so callers have to test the
  // result.
  return dynamic_cast<CStoneBoard*>(application->CurrentBoardScreen());
}

// ---------------------------------------------------------------- plain stone

CStone::CStone(CGameApp* application) : CBoardPiece(application) {
  if (application != nullptr) {
    const LayoutMetrics& layout = application->Layout();
    rect_.w = layout.Int(kLayoutCellWidth) * kPieceFixedOne;
    rect_.h = layout.Int(kLayoutCellHeight) * kPieceFixedOne;
    // The low byte is read as a signed number, so a layout value of 250 becomes an offset of -6.
    disappearOffsetX_ = static_cast<std::int8_t>(layout.Int(kLayoutDisappearOffsetX) & 0xFF);
    disappearOffsetY_ = static_cast<std::int8_t>(layout.Int(kLayoutDisappearOffsetY) & 0xFF);
  }
  // The speeds are fixed here by the board that is current at construction; a later change of
  // board does not alter them.
  const CStoneBoard* board = StoneBoardOf(application);
  if (board != nullptr && board->IsActionBoard()) {
    disappearSpeed_ = kActionDisappearSpeed;
    fadeStep_ = kActionFadeStep;
  }
}

int CStone::Kind() const { return kPieceKindStone; }

bool CStone::Init() {
  // Any code is accepted; only the eight colours have a sheet.
  if (IsColour(code_)) TakeFrames(kSetPlainStonesFirst + code_);
  return true;
}

void CStone::TakeFrames(int set) {
  // Cleared first, so a missing set leaves the stone without frames and not with those of an
  // earlier set. The frames stay the property of the shared set.
  frames_ = nullptr;
  frameCount_ = 0;
  SharedImageSet* images = app_ != nullptr ? app_->SharedImages(set) : nullptr;
  if (images == nullptr || images->frames == nullptr) return;
  frames_ = images->frames;
  frameCount_ = images->frameCount;
}

CSurface* CStone::Frame(int index) const {
  // A null result makes the drawing routines skip the stone, so a missing image does no harm
  // there.
  if (frames_ == nullptr || index < 0 || static_cast<std::uint32_t>(index) >= frameCount_) return nullptr;
  return frames_[index];
}

int CStone::MatchKey() const { return code_; }

void CStone::StartDisappear(int cell) {
  AddFlag(kPieceDisappearing);
  disappearTime_ = 0;
  // The cell is kept until the animation ends, when StepDisappear reports it to the board; -1
  // means no report.
  cell_ = cell;
}

void CStone::SetBounce(int kind) {
  if (!IsColour(code_)) return;
  // An unknown kind becomes 0, which is rest. The time starts again even if the same kind was
  // already playing.
  bounceKind_ = static_cast<std::int8_t>(kind >= 0 && kind < kBounceKinds ? kind : 0);
  bounceTime_ = 0;
}

int CStone::BounceLength(int kind) {
  // The index of the row's last frame, not the number of frames: 7 for kind 1.
  return kind >= 0 && kind < kBounceKinds ? kBounceFrameCount[kind] - 1 : 0;
}

int CStone::BounceFrame(int kind, std::int32_t time) {
  if (kind < 0 || kind >= kBounceKinds || time < 0) return 0;
  // The whole part of the time is the index. Five wave ticks make 770, index 3, so kind 3 shows
  // frame 14.
  const int index = time >> kPieceFixedShift;
  return index < kBounceFrameCount[kind] ? kBounceFrames[kind][index] : 0;
}

void CStone::StepFadeIn() {
  if (alpha_ >= kOpaque) return;
  const int raised = alpha_ + kFadeInStep;
  alpha_ = static_cast<std::int16_t>(raised > kOpaque ? kOpaque : raised);
}

void CStone::StepBounce() {
  if (bounceKind_ == 0) return;
  bounceTime_ += bounceKind_ == kBounceWave ? kBounceStepWave : kBounceStepIdle;
  // The last frame plays for its full time before the stone goes back to rest. A wave passes index
  // 7 on its 14th tick, at 14 * 154 = 2156.
  if ((bounceTime_ >> kPieceFixedShift) > BounceLength(bounceKind_)) {
    bounceKind_ = 0;
    bounceTime_ = 0;
  }
}

void CStone::StepWobble() {
  if (wobble_ == 0) return;
  // A phase of -1 asks the board for a starting phase, or uses 0 without a board.
  if (wobblePhase_ == -1) {
    CStoneBoard* board = StoneBoardOf(app_);
    wobblePhase_ = board != nullptr ? board->TakeWobblePhase() : 0;
  }
  // The byte may wrap from 127 to -128 without a jump in the picture, because drawing uses just
  // the two low bits, which go from 3 to 0.
  wobblePhase_ = static_cast<std::int8_t>(wobblePhase_ + 1);
}

void CStone::StepDisappear(int frameBase, bool mayReport) {
  if (!HasFlag(kPieceDisappearing)) return;
  disappearTime_ += disappearSpeed_;
  if (disappearTime_ < kDisappearEnd) {
    // For colour 2 the base is 16, so a time of 600 shows frame 16 + 2 = 18. A negative base gives
    // -1, which draws nothing.
    disappearFrame_ = frameBase >= 0 ? frameBase + (disappearTime_ >> kPieceFixedShift) : -1;
    return;
  }
  disappearTime_ = kDisappearHeld;
  // With this flag gone the next call returns at the top, so the end is reported once. The flags
  // change before the board is told, so it already finds the stone dead.
  ClearFlag(kPieceDisappearing);
  AddFlag(kPieceDead);
  if (!mayReport || HasFlag(kPieceAreaTagged) || HasFlag(kPieceNoCrack) || cell_ == -1) return;
  CStoneBoard* board = StoneBoardOf(app_);
  if (board == nullptr) return;
  std::int32_t x = 0;
  std::int32_t y = 0;
  GetCentre(&x, &y);
  board->OnStoneGone(cell_, code_, x, y);
}

bool CStone::StepFadeOut() {
  if (!HasFlag(kPieceDisappearing)) return false;
  // The shift leaves whole alpha levels for each tick, and the step has to be negative or the fade
  // would not end.
  fade_ += fadeStep_ >> kPieceFixedShift;
  if (fade_ >= kMinFade) return false;
  fade_ = kMinFade;
  ClearFlag(kPieceDisappearing);
  AddFlag(kPieceDead);
  // True on the one tick that ends the fade; later calls find the flag cleared and give false.
  return true;
}

void CStone::Tick() {
  StepFadeIn();
  StepBounce();
  StepWobble();
  // The sheet has as many frames for a colour as there are colours, so the colour count also
  // serves as the distance between colours.
  StepDisappear(IsColour(code_) ? kStoneColourCount * code_ : -1, true);
}

void CStone::DrawDisappearFrame(CSurface* target) {
  if (disappearFrame_ < 0 || app_ == nullptr) return;
  const SharedImageSet* sheet = app_->SharedImages(kSetStoneDisappear);
  if (sheet == nullptr || sheet->frames == nullptr ||
      static_cast<std::uint32_t>(disappearFrame_) >= sheet->frameCount) {
    return;
  }
  CSurface* frame = sheet->frames[disappearFrame_];
  if (frame == nullptr) return;
  // The offsets passed to Draw play no part here: the frame sits at the stone's own place plus the
  // layout's disappear offset.
  frame->Draw(target, disappearOffsetX_ + (rect_.x >> kPieceFixedShift),
              disappearOffsetY_ + (rect_.y >> kPieceFixedShift), 0, 0, kFlipNone, kAlphaOffsetNone);
}

void CStone::DrawResting(CSurface* target, int index, int offsetX, int offsetY) {
  CSurface* frame = Frame(index);
  if (frame == nullptr) return;
  int x = offsetX + (rect_.x >> kPieceFixedShift);
  int y = offsetY + (rect_.y >> kPieceFixedShift);
  if (wobble_ != 0) {
    x += kWobbleX[wobblePhase_ & 3];
    y += kWobbleY[wobblePhase_ & 3];
  }
  // Drawing takes an offset from full opacity: alpha 255 gives 0 and alpha 0 gives -255.
  frame->Draw(target, x, y, 0, 0, kFlipNone, alpha_ - kOpaque);
}

void CStone::DrawFading(CSurface* target, int index) {
  CSurface* frame = Frame(index);
  if (frame == nullptr) return;
  // fade_ already is such an offset, from 0 down to -255. Wobble and the caller's offsets are left
  // out during the fade.
  frame->Draw(target, rect_.x >> kPieceFixedShift, rect_.y >> kPieceFixedShift, 0, 0, kFlipNone, fade_);
}

void CStone::Draw(CSurface* target, int offsetX, int offsetY) {
  if (target == nullptr || IsDead()) return;
  if (HasFlag(kPieceDisappearing)) {
    DrawDisappearFrame(target);
    return;
  }
  DrawResting(target, BounceFrame(bounceKind_, bounceTime_), offsetX, offsetY);
}

// The stone record after the piece record:
//   21 alpha (2), 23 wobble flag, 24 wobble phase, 25 code, 26 disappear time (4),
//   30 disappear frame (4), 34 cell (4), 38 bounce kind, 39 bounce time (4).
bool CStone::Save(CStream* stream) {
  if (stream == nullptr) return false;
  // Filled with zeros, so a byte that no encoder sets is still written with a fixed value.
  std::uint8_t record[kRecordSize + kMaxExtraSize] = {};
  const int size = kRecordSize + ExtraSize();
  // Protects the buffer from a kind whose tail is longer than kMaxExtraSize, which must grow with
  // such a kind.
  if (size > static_cast<int>(sizeof record)) return false;
  CByteWriter out(record, static_cast<std::size_t>(size));
  EncodePieceRecord(out);
  out.U16(21, static_cast<std::uint16_t>(alpha_));
  out.U8(23, wobble_);
  out.U8(24, static_cast<std::uint8_t>(wobblePhase_));
  out.U8(25, static_cast<std::uint8_t>(code_));
  out.I32(26, disappearTime_);
  out.I32(30, disappearFrame_);
  out.I32(34, cell_);
  out.U8(38, static_cast<std::uint8_t>(bounceKind_));
  out.I32(39, bounceTime_);
  EncodeExtra(out, kRecordSize);
  return stream->Write(record, size) == size;
}

// With apply false this just checks; with apply true it checks again and stores. The offsets must
// stay equal to those in Save.
bool CStone::DecodeStone(const CByteReader& in, bool apply) {
  std::uint16_t alpha = 0;
  std::uint8_t wobble = 0;
  std::uint8_t phase = 0;
  std::uint8_t code = 0;
  std::int32_t disappearTime = 0;
  std::int32_t disappearFrame = 0;
  std::int32_t cell = 0;
  std::uint8_t bounceKind = 0;
  std::int32_t bounceTime = 0;
  if (!in.U16(21, &alpha) || !in.U8(23, &wobble) || !in.U8(24, &phase) || !in.U8(25, &code) ||
      !in.I32(26, &disappearTime) || !in.I32(30, &disappearFrame) || !in.I32(34, &cell) ||
      !in.U8(38, &bounceKind) || !in.I32(39, &bounceTime)) {
    return false;
  }
  // The bytes were written from signed fields, so they get their sign back before the range
  // checks.
  const int kind = static_cast<std::int8_t>(bounceKind);
  const int signedAlpha = static_cast<std::int16_t>(alpha);
  // The board made this stone by its code before loading it.
  if (static_cast<StoneCode>(code) != code_) return false;
  if (signedAlpha < 0 || signedAlpha > kOpaque || wobble > 1) return false;
  // The kind is checked before its length is looked up, and the time may not lie beyond that
  // kind's last frame.
  if (kind < 0 || kind >= kBounceKinds || bounceTime < 0 ||
      (bounceTime >> kPieceFixedShift) > BounceLength(kind)) {
    return false;
  }
  if (disappearTime < 0 || disappearTime >= kDisappearEnd) return false;
  // -1 stands for no frame, and 63 is the last one on the sheet.
  if (disappearFrame < -1 || disappearFrame >= kDisappearSheetFrames) return false;
  if (cell < -1 || cell >= kMaxCell) return false;
  if (!apply) return true;
  // Runs before the assignments below, so if the piece record is refused the fields set here keep
  // their values.
  if (!DecodePieceRecord(in)) return false;
  alpha_ = static_cast<std::int16_t>(signedAlpha);
  wobble_ = wobble;
  wobblePhase_ = static_cast<std::int8_t>(phase);
  disappearTime_ = disappearTime;
  disappearFrame_ = disappearFrame;
  cell_ = cell;
  bounceKind_ = static_cast<std::int8_t>(kind);
  bounceTime_ = bounceTime;
  return true;
}

bool CStone::Load(CStream* stream) {
  if (stream == nullptr) return false;
  std::uint8_t record[kRecordSize + kMaxExtraSize] = {};
  const int size = kRecordSize + ExtraSize();
  if (size > static_cast<int>(sizeof record)) return false;
  if (stream->Read(record, size) != size) return false;
  const CByteReader in(record, static_cast<std::size_t>(size));
  // Both parts are checked before either is applied, so a bad tail cannot leave a stone with half
  // of a new state.
  if (!DecodeStone(in, false) || !DecodeExtra(in, kRecordSize, false)) return false;
  return DecodeStone(in, true) && DecodeExtra(in, kRecordSize, true);
}

// The plain stone has no tail. A kind that adds one must keep EncodeExtra, DecodeExtra and
// ExtraSize in agreement, or later records are read from the wrong place.
void CStone::EncodeExtra(CByteWriter&, int) const {}

bool CStone::DecodeExtra(const CByteReader&, int, bool) { return true; }

// ---------------------------------------------------------------- colour stone

CColorStone::CColorStone(CGameApp* application) : CStone(application) { code_ = kStoneColorStoneFirst; }

int CColorStone::Kind() const { return kPieceKindColorStone; }

bool CColorStone::Init() {
  // Unlike the plain stone, a code outside this kind's range makes Init fail, before any frames
  // are taken.
  if (code_ < kStoneColorStoneFirst || code_ > kStoneColorStoneLast) return false;
  TakeFrames(kSetColorStones);
  frame_ = static_cast<std::int8_t>(SheetFrameOf(code_ - kStoneColorStoneFirst, 0));
  return true;
}

void CColorStone::Tick() {
  StepFadeIn();
  StepWobble();
  const int colour = code_ - kStoneColorStoneFirst;
  // Passes false, so the board gets no OnStoneGone call for this kind. There is no bounce step
  // either.
  StepDisappear(IsColour(colour) ? kStoneColourCount * colour : -1, false);
}

void CColorStone::Draw(CSurface* target, int offsetX, int offsetY) {
  if (target == nullptr || IsDead()) return;
  if (HasFlag(kPieceDisappearing)) {
    DrawDisappearFrame(target);
    return;
  }
  DrawResting(target, frame_, offsetX, offsetY);
}

// Taking off the first code gives the plain colour number, so the third colour stone has key 2,
// the same as a plain stone with code 2.
int CColorStone::MatchKey() const { return code_ - kStoneColorStoneFirst; }

void CColorStone::EncodeExtra(CByteWriter& out, int offset) const {
  out.U8(static_cast<std::size_t>(offset), static_cast<std::uint8_t>(frame_));
}

bool CColorStone::DecodeExtra(const CByteReader& in, int offset, bool apply) {
  std::uint8_t frame = 0;
  if (!in.U8(static_cast<std::size_t>(offset), &frame)) return false;
  const int value = static_cast<std::int8_t>(frame);
  if (value < 0 || value >= kColourSheetFrames) return false;
  if (apply) frame_ = static_cast<std::int8_t>(value);
  return true;
}

// ---------------------------------------------------------------- colour-mix stone

CMixStone::CMixStone(CGameApp* application) : CStone(application) {}

int CMixStone::Kind() const { return kPieceKindMixStone; }

bool CMixStone::Init() {
  TakeFrames(kSetColorStones);
  const CStoneBoard* board = StoneBoardOf(app_);
  if (board != nullptr) {
    colourCount_ = 0;
    for (int i = 0; i < kMaxColours; ++i) {
      // Colours without weight are left out and the rest close up: with weights 3, 0 and 2,
      // entries 0 and 2 of the board fill slots 0 and 1. The count cannot pass kMaxColours, since
      // each round adds one at most.
      if (board->StoneWeight(i) <= 0) continue;
      const int colour = board->WorldStoneColour(i);
      // The colour indexes the sheet columns and the disappear frames.
      if (IsColour(colour)) colours_[colourCount_++] = static_cast<std::int8_t>(colour);
    }
    phase_ = 0;
  }
  return true;
}

int CMixStone::ShownColour() const {
  // The whole part of the phase is the slot of the colour now showing.
  const int index = phase_ >> kPieceFixedShift;
  return index >= 0 && index < kMaxColours ? colours_[index] : 0;
}

void CMixStone::Tick() {
  StepFadeIn();
  StepWobble();
  if (HasFlag(kPieceDisappearing)) {
    // The phase stands still during removal, so the colour, and with it the frame base, cannot
    // change halfway.
    StepDisappear(kStoneColourCount * ShownColour(), false);
    return;
  }
  const int before = phase_ >> kPieceFixedShift;
  phase_ += kPhaseStep;
  // Also covers a stone with no colours: the phase returns to 0 on each tick and slot 0 stays
  // shown.
  if ((phase_ >> kPieceFixedShift) >= colourCount_) phase_ = 0;
  currentFrame_ = SheetFrameOf(ShownColour(), 1);
  // The match key follows the shown colour, so the board is told when the slot changes. A stone
  // with a single colour wraps back to slot 0 and sends nothing.
  if ((phase_ >> kPieceFixedShift) != before) {
    CStoneBoard* board = StoneBoardOf(app_);
    if (board != nullptr) board->OnMixStoneChanged(this);
  }
}

void CMixStone::Draw(CSurface* target, int offsetX, int offsetY) {
  if (target == nullptr || IsDead()) return;
  if (HasFlag(kPieceDisappearing)) {
    DrawDisappearFrame(target);
    return;
  }
  DrawResting(target, currentFrame_, offsetX, offsetY);
}

int CMixStone::MatchKey() const { return ShownColour(); }

void CMixStone::EncodeExtra(CByteWriter& out, int offset) const {
  const std::size_t at = static_cast<std::size_t>(offset);
  for (int i = 0; i < kMaxColours; ++i) out.U8(at + i, static_cast<std::uint8_t>(colours_[i]));
  // The tail is five colour bytes, the count at 5, the phase at 6 and the frame at 10, fourteen
  // bytes in all.
  out.U8(at + 5, static_cast<std::uint8_t>(colourCount_));
  out.I32(at + 6, phase_);
  out.I32(at + 10, currentFrame_);
}

bool CMixStone::DecodeExtra(const CByteReader& in, int offset, bool apply) {
  const std::size_t at = static_cast<std::size_t>(offset);
  std::int8_t colours[kMaxColours] = {};
  for (int i = 0; i < kMaxColours; ++i) {
    std::uint8_t colour = 0;
    if (!in.U8(at + i, &colour)) return false;
    colours[i] = static_cast<std::int8_t>(colour);
    // All slots are checked, including those beyond the count, because ShownColour limits its
    // index by kMaxColours and not by the count.
    if (!IsColour(colours[i])) return false;
  }
  std::uint8_t count = 0;
  std::int32_t phase = 0;
  std::int32_t frame = 0;
  if (!in.U8(at + 5, &count) || !in.I32(at + 6, &phase) || !in.I32(at + 10, &frame)) return false;
  const int signedCount = static_cast<std::int8_t>(count);
  if (signedCount < 0 || signedCount > kMaxColours) return false;
  // The cycle keeps the phase on one of the colours; with none it stays on the first.
  const int shown = phase >> kPieceFixedShift;
  // With three colours the phase may go up to 767, the last value whose whole part is 2.
  if (phase < 0 || shown >= (signedCount > 0 ? signedCount : 1)) return false;
  if (frame < 0 || frame >= kColourSheetFrames) return false;
  if (!apply) return true;
  for (int i = 0; i < kMaxColours; ++i) colours_[i] = colours[i];
  colourCount_ = static_cast<std::int8_t>(signedCount);
  phase_ = phase;
  currentFrame_ = frame;
  return true;
}

// ---------------------------------------------------------------- fading kinds

void CFadingStone::Tick() {
  StepFadeIn();
  StepWobble();
  StepFadeOut();
}

void CFadingStone::Draw(CSurface* target, int offsetX, int offsetY) {
  if (target == nullptr || IsDead()) return;
  if (HasFlag(kPieceDisappearing)) {
    // The same frame is used at rest and during removal; just the opacity changes.
    DrawFading(target, ShownFrame());
    return;
  }
  DrawResting(target, ShownFrame(), offsetX, offsetY);
}

void CFadingStone::EncodeExtra(CByteWriter& out, int offset) const {
  out.I32(static_cast<std::size_t>(offset), fade_);
}

bool CFadingStone::DecodeExtra(const CByteReader& in, int offset, bool apply) {
  std::int32_t fade = 0;
  if (!in.I32(static_cast<std::size_t>(offset), &fade)) return false;
  // The range that StepFadeOut can leave behind: 0 before a fade, -255 at its end.
  if (fade < kMinFade || fade > 0) return false;
  if (apply) fade_ = fade;
  return true;
}

CPegStone::CPegStone(CGameApp* application) : CFadingStone(application) {
  AddFlag(kPieceNoFall);
  AddFlag(kPieceLineSkipped);
}

int CPegStone::Kind() const { return kPieceKindPegStone; }

bool CPegStone::Init() {
  TakeFrames(kSetPegStone);
  return true;
}

void CPegStone::Tick() {
  StepFadeIn();
  StepWobble();
  if (!HasFlag(kPieceDisappearing)) return;
  disappearTime_ += disappearSpeed_;
  // The animation stops at 768, frame 3, and does not end the peg. StepFadeOut alone decides when
  // it is dead, so the last frame stays until the fade is over.
  if (disappearTime_ >= kPegDisappearEnd) disappearTime_ = kPegDisappearHeld;
  StepFadeOut();
}

void CPegStone::Draw(CSurface* target, int offsetX, int offsetY) {
  if (target == nullptr || IsDead()) return;
  if (HasFlag(kPieceDisappearing)) {
    // The peg's frames are counted from 0 in its own sheet, so no colour base is added; at rest it
    // shows frame 0.
    DrawFading(target, disappearTime_ >> kPieceFixedShift);
    return;
  }
  DrawResting(target, 0, offsetX, offsetY);
}

bool CPegStone::DecodeExtra(const CByteReader& in, int offset, bool apply) {
  // The peg plays its own four frames by the disappear time.
  std::int32_t disappearTime = 0;
  // Reads a field of the common record again because the limit is tighter here: 1024 for four
  // frames, where DecodeStone allows up to 2047. A negative time has already been refused there.
  if (!in.I32(26, &disappearTime) || disappearTime >= kPegDisappearEnd) return false;
  return CFadingStone::DecodeExtra(in, offset, apply);
}

int CObsidianStone::Kind() const { return kPieceKindObsidianStone; }

bool CObsidianStone::Init() {
  TakeFrames(kSetObsidianStones);
  return true;
}

int CSpreadingObsidianStone::Kind() const { return kPieceKindSpreadingObsidianStone; }

bool CSpreadingObsidianStone::Init() {
  TakeFrames(kSetObsidianStones);
  // Must start inside the range that DecodeExtra accepts, or a stone saved at once could not be
  // loaded.
  phase_ = kFirstPhase;
  return true;
}

void CSpreadingObsidianStone::Tick() {
  StepFadeIn();
  StepWobble();
  // The phase keeps running during the fade and stops on the tick that ends it.
  if (StepFadeOut()) return;
  phase_ += kPhaseStep;
  if (phase_ >= kEndPhase) phase_ = kFirstPhase;
}

void CSpreadingObsidianStone::EncodeExtra(CByteWriter& out, int offset) const {
  CFadingStone::EncodeExtra(out, offset);
  // The phase follows the four bytes of the fade written by the base class.
  out.I32(static_cast<std::size_t>(offset) + 4, phase_);
}

bool CSpreadingObsidianStone::DecodeExtra(const CByteReader& in, int offset, bool apply) {
  std::int32_t phase = 0;
  if (!in.I32(static_cast<std::size_t>(offset) + 4, &phase)) return false;
  // Checked before the base class may store its fade, so a bad phase changes nothing.
  if (phase < kFirstPhase || phase >= kEndPhase) return false;
  if (!CFadingStone::DecodeExtra(in, offset, apply)) return false;
  if (apply) phase_ = phase;
  return true;
}

int CPowerUpStone::Kind() const { return kPieceKindPowerUpStone; }

bool CPowerUpStone::Init() {
  TakeFrames(kSetStonePowerUps);
  // The frame is the distance from the first power-up code. It is not checked here; Frame gives
  // null for one outside the set.
  frame_ = code_ - kStonePowerUpFirst;
  return true;
}

// Set in the constructor, so the flag is there before Init or Load runs.
CGoldStone::CGoldStone(CGameApp* application) : CFadingStone(application) { AddFlag(kPieceLineSkipped); }

int CGoldStone::Kind() const { return kPieceKindGoldStone; }

bool CGoldStone::Init() {
  TakeFrames(kSetGoldStone);
  return true;
}
