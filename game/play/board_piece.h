// The common base of everything a piece list holds (a board's stones, the
// application's resource groups), the owning list itself and the factory that makes
// a piece from its kind number.
#pragma once

#include <cstdint>

#include "engine/io/byte_codec.h"
#include "game/app/layout_metrics.h"

class CGameApp;
class CStream;
class CSurface;
class CWidget;

// Left, top, width, height. Pieces keep 8.8 fixed point in it; other users plain pixels.
struct RectXYWH {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;

  void Clear() { x = y = w = h = 0; }
  void Set(std::int32_t nx, std::int32_t ny, std::int32_t nw, std::int32_t nh) {
    x = nx;
    y = ny;
    w = nw;
    h = nh;
  }
  void Copy(const RectXYWH& other) { *this = other; }
};

// Bits of a piece's flag byte; the board rules set and test them.
enum PieceFlags : std::uint8_t {
  kPieceDead = 0x01,          // finished disappearing; not drawn, ticked or matched
  kPieceHintGroup = 0x02,     // in the group shown as a hint
  kPieceDisappearing = 0x04,  // removal animation running
  kPieceNoFall = 0x08,        // gravity leaves it in place (pegs)
  kPieceAreaTagged = 0x10,    // chosen by a colour or power-up area; cracks no cell
  kPieceNoCrack = 0x20,       // its removal never cracks a goal cell
  kPieceLineSkipped = 0x40,   // passed over by the Row and Column power-ups
  kPieceTemporary = 0x80,     // made during the current spreading pass
};

// The value of CBoardPiece::Kind and the argument of CPieceFactory::Create.
enum PieceKind : int {
  kPieceKindBase = -1,
  kPieceKindUiImageGroup = 0,
  kPieceKindStoneImageGroup = 1,
  kPieceKindGameplayImageGroup = 2,
  kPieceKindSoundGroup = 3,
  kPieceKindStone = 4,
  kPieceKindColorStone = 5,
  kPieceKindMixStone = 6,
  kPieceKindPegStone = 7,
  kPieceKindObsidianStone = 8,
  kPieceKindSpreadingObsidianStone = 9,
  kPieceKindPowerUpStone = 10,
  kPieceKindGoldStone = 11,
};
constexpr int kPieceKindCount = 12;

// Piece positions and sizes are 8.8 fixed point, like the layout's fixed values.
constexpr int kPieceFixedShift = kLayoutFixedShift;
constexpr std::int32_t kPieceFixedOne = 1 << kPieceFixedShift;

class CBoardPiece {
 public:
  // Rectangle (16), flag byte (1), identity (4).
  static constexpr int kRecordSize = 21;

  explicit CBoardPiece(CGameApp* application);
  virtual ~CBoardPiece();

  virtual int Kind() const;
  // Subclasses load or look up their images here and may fail.
  virtual bool Init();
  // Once per game tick, by the board that holds the piece.
  virtual void Tick();
  // The rectangle's outline in white at its whole-pixel position.
  virtual void Draw(CSurface* target, int offsetX, int offsetY);
  // Fixed point; both halve the size with the same arithmetic shift, so they round-trip.
  virtual void SetCentre(std::int32_t x, std::int32_t y);
  virtual void GetCentre(std::int32_t* x, std::int32_t* y) const;
  // The 21-byte piece record. Save writes the identity the board numbered the piece
  // with (SetSavedIdentity); false when the stream takes fewer bytes.
  virtual bool Save(CStream* stream);
  // False on a short read; the rectangle and flags are then left as they were.
  virtual bool Load(CStream* stream);
  // The image groups reload their images here after a brightness change.
  virtual bool Reload();

  RectXYWH& Rect() { return rect_; }
  const RectXYWH& Rect() const { return rect_; }
  std::uint8_t Flags() const { return flags_; }
  void SetFlags(std::uint8_t flags) { flags_ = flags; }
  bool HasFlag(std::uint8_t flag) const { return (flags_ & flag) != 0; }
  void AddFlag(std::uint8_t flag) { flags_ = static_cast<std::uint8_t>(flags_ | flag); }
  void ClearFlag(std::uint8_t flag) { flags_ = static_cast<std::uint8_t>(flags_ & ~flag); }
  bool IsDead() const { return HasFlag(kPieceDead); }

  // The identity written by Save and read back by Load; 0 at all other times.
  std::uint32_t SavedIdentity() const { return savedIdentity_; }
  void SetSavedIdentity(std::uint32_t identity) { savedIdentity_ = identity; }
  CGameApp* App() const { return app_; }

 protected:
  // The piece record at the start of a larger record (a stone's), through the codec;
  // Decode changes nothing and answers false when the block is too short.
  void EncodePieceRecord(CByteWriter& out) const;
  bool DecodePieceRecord(const CByteReader& in);

  RectXYWH rect_;
  std::uint8_t flags_ = 0;
  std::uint32_t savedIdentity_ = 0;
  CGameApp* app_ = nullptr;
};

// The owning list of at most 250 pieces: removing or clearing deletes them.
class CPieceList {
 public:
  static constexpr int kCapacity = 250;

  CPieceList();
  ~CPieceList();
  CPieceList(const CPieceList&) = delete;
  CPieceList& operator=(const CPieceList&) = delete;

  // False (nothing stored, the piece still the caller's to delete) for null, a full
  // list or a piece the list already holds.
  bool Add(CBoardPiece* piece);
  // Deletes slot i and closes the gap; nothing for i outside 0..count-1.
  void RemoveAt(int i);
  // Deletes the first slot holding the piece; nothing when it is not held.
  void Remove(CBoardPiece* piece);
  void Clear();

  int Count() const { return count_; }
  // Null outside 0..count-1.
  CBoardPiece* At(int i) const { return i >= 0 && i < count_ ? pieces_[i] : nullptr; }
  int IndexOf(const CBoardPiece* piece) const;

  // Saving and relinking: pieces are numbered 1..count before a save (0 stands for
  // "no piece" in the records that point at pieces), and after a load the records'
  // numbers are turned back into pointers, then every number is cleared.
  void NumberForSave();
  // The identity a record writes for the piece: 0 for null or a piece not held.
  std::uint32_t IdentityOf(const CBoardPiece* piece) const;
  // The held piece whose saved identity is the number; null for 0 or none.
  CBoardPiece* FindBySavedIdentity(std::uint32_t identity) const;
  void ClearSavedIdentities();

 private:
  std::int32_t count_ = 0;
  CBoardPiece* pieces_[kCapacity] = {};
};

class CPieceFactory {
 public:
  explicit CPieceFactory(CGameApp* application) : app_(application) {}

  // A new piece of the kind, not yet initialised; null for a kind outside 0..11, a
  // kind not built into this program, or when memory runs out.
  CBoardPiece* Create(int kind) const;
  static int KindCount() { return kPieceKindCount; }

 private:
  CGameApp* app_;
};

// Deletes the object when there is one and clears the owner's pointer.
template <typename T>
void DeleteAndNull(T*& object) {
  if (object != nullptr) {
    delete object;
    object = nullptr;
  }
}

// Detaches the widget from its parent when it has one, deletes it, clears the pointer.
void DeleteChildWidget(CWidget*& widget);
template <typename T>
void DeleteChildWidget(T*& widget) {
  CWidget* base = widget;
  widget = nullptr;
  DeleteChildWidget(base);
}
