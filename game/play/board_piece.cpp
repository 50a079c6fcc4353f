/*
 * Gives board pieces their shared rectangle, flags and 21-byte record, and keeps them in a list
 * that owns them. Positions stay in 8.8 fixed point and turn into pixels when drawn. Save packs
 * the fields into a byte block before touching the stream, and Load takes that path backwards. For
 * saves that point from one piece to another, the list first numbers its pieces; after loading,
 * those numbers find the pieces again and are then cleared.
 */
#include "game/play/board_piece.h"

#include "engine/graphics/surface.h"
#include "engine/io/stream.h"
#include "engine/ui/widget.h"

CBoardPiece::CBoardPiece(CGameApp* application) : app_(application) {}

CBoardPiece::~CBoardPiece() = default;

int CBoardPiece::Kind() const { return kPieceKindBase; }

bool CBoardPiece::Init() { return true; }

void CBoardPiece::Tick() {}

void CBoardPiece::Draw(CSurface* target, int offsetX, int offsetY) {
  if (target == nullptr) return;
  target->DrawRect((rect_.x >> kPieceFixedShift) + offsetX, (rect_.y >> kPieceFixedShift) + offsetY,
                   rect_.w >> kPieceFixedShift, rect_.h >> kPieceFixedShift, 255, 255, 255);
}

void CBoardPiece::SetCentre(std::int32_t x, std::int32_t y) {
  // Moves the corner and leaves the size alone, so set the size first. With w = 5 and centre 100
  // the corner is 100 - 2 = 98, and GetCentre gives 98 + 2 = 100 again.
  rect_.x = x - (rect_.w >> 1);
  rect_.y = y - (rect_.h >> 1);
}

void CBoardPiece::GetCentre(std::int32_t* x, std::int32_t* y) const {
  if (x != nullptr) *x = rect_.x + (rect_.w >> 1);
  if (y != nullptr) *y = rect_.y + (rect_.h >> 1);
}

void CBoardPiece::EncodePieceRecord(CByteWriter& out) const {
  out.I32(0, rect_.x);
  out.I32(4, rect_.y);
  out.I32(8, rect_.w);
  out.I32(12, rect_.h);
  out.U8(16, flags_);
  out.U32(17, savedIdentity_);
}

bool CBoardPiece::DecodePieceRecord(const CByteReader& in) {
  RectXYWH rect;
  std::uint8_t flags = 0;
  std::uint32_t identity = 0;
  if (!in.I32(0, &rect.x) || !in.I32(4, &rect.y) || !in.I32(8, &rect.w) || !in.I32(12, &rect.h) ||
      !in.U8(16, &flags) || !in.U32(17, &identity)) {
    return false;
  }
  // Fields are assigned after the last read has succeeded, so a short block cannot leave a
  // half-loaded piece.
  rect_ = rect;
  flags_ = flags;
  savedIdentity_ = identity;
  return true;
}

bool CBoardPiece::Save(CStream* stream) {
  if (stream == nullptr) return false;
  std::uint8_t record[kRecordSize] = {};
  CByteWriter out(record, sizeof record);
  EncodePieceRecord(out);
  return stream->Write(record, kRecordSize) == kRecordSize;
}

bool CBoardPiece::Load(CStream* stream) {
  if (stream == nullptr) return false;
  std::uint8_t record[kRecordSize] = {};
  if (stream->Read(record, kRecordSize) != kRecordSize) return false;
  return DecodePieceRecord(CByteReader(record, sizeof record));
}

bool CBoardPiece::Reload() { return true; }

CPieceList::CPieceList() = default;

CPieceList::~CPieceList() { Clear(); }

bool CPieceList::Add(CBoardPiece* piece) {
  // A piece held twice would be deleted twice by Clear.
  if (piece == nullptr || count_ >= kCapacity || IndexOf(piece) >= 0) return false;
  pieces_[count_++] = piece;
  return true;
}

void CPieceList::RemoveAt(int i) {
  if (i < 0 || i >= count_) return;
  CBoardPiece* gone = pieces_[i];
  // Later pieces move down one slot and keep their order, so indices above i change.
  for (int j = i; j + 1 < count_; ++j) pieces_[j] = pieces_[j + 1];
  pieces_[--count_] = nullptr;
  // Deleted after the list is consistent again, in case its destructor looks at it.
  delete gone;
}

void CPieceList::Remove(CBoardPiece* piece) {
  if (piece == nullptr) return;
  // IndexOf gives -1 for a piece not held, which RemoveAt ignores.
  RemoveAt(IndexOf(piece));
}

void CPieceList::Clear() {
  while (count_ > 0) {
    CBoardPiece* gone = pieces_[--count_];
    pieces_[count_] = nullptr;
    delete gone;
  }
}

int CPieceList::IndexOf(const CBoardPiece* piece) const {
  for (int i = 0; i < count_; ++i) {
    if (pieces_[i] == piece) return i;
  }
  return -1;
}

void CPieceList::NumberForSave() {
  for (int i = 0; i < count_; ++i) pieces_[i]->SetSavedIdentity(static_cast<std::uint32_t>(i + 1));
}

std::uint32_t CPieceList::IdentityOf(const CBoardPiece* piece) const {
  // The number is meaningful after NumberForSave; before that a held piece may still answer 0.
  if (piece == nullptr || IndexOf(piece) < 0) return 0;
  return piece->SavedIdentity();
}

CBoardPiece* CPieceList::FindBySavedIdentity(std::uint32_t identity) const {
  if (identity == 0) return nullptr;
  for (int i = 0; i < count_; ++i) {
    if (pieces_[i]->SavedIdentity() == identity) return pieces_[i];
  }
  return nullptr;
}

void CPieceList::ClearSavedIdentities() {
  for (int i = 0; i < count_; ++i) pieces_[i]->SetSavedIdentity(0);
}

void DeleteChildWidget(CWidget*& widget) {
  if (widget == nullptr) return;
  // Detached first so the parent is not left pointing at a deleted child.
  if (widget->GetParent() != nullptr) widget->GetParent()->RemoveChild(widget);
  delete widget;
  widget = nullptr;
}
