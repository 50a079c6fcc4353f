/*
 * Checks who owns board pieces and how they are saved. A piece list takes over a piece when Add
 * accepts it and deletes it on removal, on Clear or when the list itself goes; a refused piece
 * stays with the caller. Saving has an order: NumberForSave numbers the listed pieces, each piece
 * writes a 21-byte record with its number, and after loading the numbers find the new pieces until
 * ClearSavedIdentities wipes them. The other tests cover the factory, the centre arithmetic and
 * the helpers that delete an object and clear its pointer.
 */
#include "game/play/board_piece.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/memory_stream.h"
#include "engine/ui/widget.h"

namespace {

// A piece that counts its deletions, so ownership mistakes show as counts.
class CCountedPiece : public CBoardPiece {
 public:
  explicit CCountedPiece(int* deletions) : CBoardPiece(nullptr), deletions_(deletions) {}
  // The counter belongs to the test and must outlive the piece, so the tests declare it before any
  // list that holds such pieces.
  ~CCountedPiece() override { ++*deletions_; }

 private:
  int* deletions_;
};

// The list after a sequence of operations on pieces p[0..5]: the slots by piece number.
std::vector<int> Slots(const CPieceList& list, CBoardPiece* const* pieces, int count) {
  std::vector<int> out;
  for (int i = 0; i < list.Count(); ++i) {
    // -1 marks an entry that is none of the test's pieces. Only addresses are compared, so a piece
    // the list has deleted is not read through its old pointer.
    int number = -1;
    for (int j = 0; j < count; ++j) {
      if (list.At(i) == pieces[j]) number = j;
    }
    out.push_back(number);
  }
  return out;
}

TEST(PieceListTest, OperationsKeepOwnershipExact) {
  enum Op { kAdd, kRemoveAt, kRemove, kClear };
  struct Step {
    Op op;
    int arg;  // piece number for kAdd/kRemove, index for kRemoveAt
    // The expected result of Add; the other operations do not look at it.
    bool added;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> slots;
    int deleted;
  };
  const Case cases[] = {
      {"adds in order", {{kAdd, 0, true}, {kAdd, 1, true}, {kAdd, 2, true}}, {0, 1, 2}, 0},
      {"null is refused", {{kAdd, -1, false}}, {}, 0},
      {"RemoveAt -1 changes nothing", {{kAdd, 0, true}, {kAdd, 1, true}, {kRemoveAt, -1, false}}, {0, 1}, 0},
      {"RemoveAt count changes nothing", {{kAdd, 0, true}, {kAdd, 1, true}, {kRemoveAt, 2, false}}, {0, 1}, 0},
      {"RemoveAt closes the gap",
       {{kAdd, 0, true}, {kAdd, 1, true}, {kAdd, 2, true}, {kRemoveAt, 0, false}},
       {1, 2},
       1},
      {"Remove of a piece not held", {{kAdd, 0, true}, {kRemove, 3, false}}, {0}, 0},
      {"Remove deletes the piece",
       {{kAdd, 0, true}, {kAdd, 1, true}, {kAdd, 2, true}, {kRemove, 1, false}},
       {0, 2},
       1},
      // A second entry of one piece would be deleted twice; the list refuses it.
      {"a duplicate is refused, so Remove deletes it once",
       {{kAdd, 0, true}, {kAdd, 1, true}, {kAdd, 0, false}, {kRemove, 0, false}},
       {1},
       1},
      {"Clear deletes everything", {{kAdd, 0, true}, {kAdd, 1, true}, {kClear, 0, false}}, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int deletions = 0;
    CBoardPiece* pieces[4] = {};
    for (CBoardPiece*& p : pieces) p = new CCountedPiece(&deletions);
    // Notes which pieces the list accepted. A flag stays set after a removal, because the list has
    // then deleted the piece and the test must not do so again.
    bool held[4] = {};
    {
      CPieceList list;
      for (const Step& step : c.steps) {
        switch (step.op) {
          case kAdd: {
            CBoardPiece* piece = step.arg >= 0 ? pieces[step.arg] : nullptr;
            EXPECT_EQ(list.Add(piece), step.added);
            if (step.added) held[step.arg] = true;
            break;
          }
          case kRemoveAt:
            list.RemoveAt(step.arg);
            break;
          case kRemove:
            list.Remove(pieces[step.arg]);
            break;
          case kClear:
            list.Clear();
            break;
        }
      }
      EXPECT_EQ(Slots(list, pieces, 4), c.slots);
      EXPECT_EQ(deletions, c.deleted);
      // The list deletes what it still holds when it goes.
      for (int i = 0; i < 4; ++i) {
        // Pieces the list did not take are deleted here, the rest by the list at the end of the
        // scope. In the RemoveAt case that closes the gap, the count goes from 1 (piece 0) to 2
        // (piece 3, here) and to 4 with pieces 1 and 2.
        if (!held[i]) delete pieces[i];
      }
    }
    // One deletion for each piece: a lower count is a leak, a higher one a double delete.
    EXPECT_EQ(deletions, 4);
  }
}

TEST(PieceListTest, The251stAddIsRefusedAndStaysTheCallers) {
  int deletions = 0;
  auto list = std::make_unique<CPieceList>();
  for (int i = 0; i < CPieceList::kCapacity; ++i) ASSERT_TRUE(list->Add(new CCountedPiece(&deletions)));
  auto* extra = new CCountedPiece(&deletions);
  EXPECT_FALSE(list->Add(extra));
  EXPECT_EQ(list->Count(), 250);
  EXPECT_EQ(list->IndexOf(extra), -1);
  EXPECT_EQ(list->At(250), nullptr);
  list.reset();
  // A refused Add must not delete its argument, so only the 250 accepted pieces have gone with the
  // list and the test releases the extra one itself.
  EXPECT_EQ(deletions, 250);
  delete extra;
}

TEST(PieceFactoryTest, MakesTheStoneKindsAndRefusesOthers) {
  CPieceFactory factory(nullptr);
  // Kinds run from 0 to 11, so -1 and 12 are the nearest numbers outside on either side.
  EXPECT_EQ(CPieceFactory::KindCount(), 12);
  EXPECT_EQ(factory.Create(-1), nullptr);
  EXPECT_EQ(factory.Create(12), nullptr);
  for (int kind = kPieceKindStone; kind <= kPieceKindGoldStone; ++kind) {
    // The caller owns what Create returns, and the piece carries the factory's application, which
    // is null here.
    std::unique_ptr<CBoardPiece> piece(factory.Create(kind));
    ASSERT_NE(piece, nullptr) << kind;
    EXPECT_EQ(piece->Kind(), kind);
    EXPECT_EQ(piece->App(), nullptr);
  }
}

TEST(BoardPieceTest, CentreRoundTripsForAnySize) {
  struct Case {
    const char* name;
    RectXYWH size;
    std::int32_t x, y;
  };
  const Case cases[] = {
      {"even size", {0, 0, 32 * 256, 24 * 256}, 100 * 256, 50 * 256},
      {"odd fixed size", {0, 0, 513, 255}, 7, 9},
      {"negative centre", {0, 0, 21 * 256 + 1, 3}, -1000, -1},
      {"empty", {0, 0, 0, 0}, 12345, -12345},
      {"negative size", {0, 0, -7, -9}, 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBoardPiece piece(nullptr);
    piece.Rect().Copy(c.size);
    // SetCentre works from the size, so the size has to be in place first. Half the size must be
    // rounded alike both ways: with width 513 and centre 7, taking off 256 gives x = -249 and
    // adding 256 gives 7 again, where adding 257 would give 8.
    piece.SetCentre(c.x, c.y);
    std::int32_t x = 0;
    std::int32_t y = 0;
    piece.GetCentre(&x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(piece.Rect().w, c.size.w);
  }
}

TEST(BoardPieceTest, SavesTheGolden21ByteRecord) {
  CBoardPiece piece(nullptr);
  piece.Rect().Set(0x01020304, -2, 256, 0x7FFFFFFF);
  piece.SetFlags(0xA5);
  piece.SetSavedIdentity(7);
  CMemoryStream stream;
  ASSERT_TRUE(stream.Allocate(64));
  ASSERT_TRUE(piece.Save(&stream));
  ASSERT_EQ(stream.Tell(), CBoardPiece::kRecordSize);
  // The record is x, y, w and h as little-endian 32-bit values, the flags byte at offset 16 and
  // the identity in the four bytes from 17. So -2 becomes FE FF FF FF and 256 becomes 00 01 00 00.
  const std::vector<std::uint8_t> golden = {0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x00,
                                             0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0xA5, 0x07, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::vector<std::uint8_t>(stream.Data(), stream.Data() + CBoardPiece::kRecordSize), golden);

  // Writing and reading share one position, so the stream is rewound before the load.
  ASSERT_TRUE(stream.Seek(0, kSeekFromStart));
  CBoardPiece back(nullptr);
  ASSERT_TRUE(back.Load(&stream));
  EXPECT_EQ(back.Rect().x, 0x01020304);
  EXPECT_EQ(back.Rect().y, -2);
  EXPECT_EQ(back.Rect().w, 256);
  EXPECT_EQ(back.Rect().h, 0x7FFFFFFF);
  EXPECT_EQ(back.Flags(), 0xA5);
  EXPECT_EQ(back.SavedIdentity(), 7u);
}

TEST(BoardPieceTest, ShortRecordIsRefusedAndChangesNothing) {
  CMemoryStream stream;
  ASSERT_TRUE(stream.Allocate(20));
  // Twenty bytes hold everything but the last byte of the identity. A Load that stored fields as
  // they arrived would have set x to 0x04030201 before it failed, so the old values below show
  // that nothing is applied until the whole record is there.
  const std::uint8_t bytes[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  ASSERT_EQ(stream.Write(bytes, 20), 20);
  ASSERT_TRUE(stream.Seek(0, kSeekFromStart));
  CBoardPiece piece(nullptr);
  piece.Rect().Set(1, 2, 3, 4);
  piece.SetFlags(kPieceDead);
  EXPECT_FALSE(piece.Load(&stream));
  EXPECT_EQ(piece.Rect().x, 1);
  EXPECT_EQ(piece.Rect().h, 4);
  EXPECT_EQ(piece.Flags(), kPieceDead);
  EXPECT_EQ(piece.SavedIdentity(), 0u);
}

TEST(BoardPieceTest, SaveReportsAFullStream) {
  CMemoryStream stream;
  // Ten bytes cannot take a 21-byte record, and Save has to pass the failed write on to its
  // caller.
  ASSERT_TRUE(stream.Allocate(10));
  CBoardPiece piece(nullptr);
  EXPECT_FALSE(piece.Save(&stream));
}

TEST(PieceListTest, IdentitiesArePerSaveNumbersThatRelink) {
  int deletions = 0;
  CPieceList list;
  CBoardPiece* pieces[3];
  for (CBoardPiece*& p : pieces) {
    p = new CCountedPiece(&deletions);
    ASSERT_TRUE(list.Add(p));
  }
  CCountedPiece stranger(&deletions);
  // Numbers follow the list order from 1, which keeps 0 free for a null pointer or a piece that is
  // not in the list.
  list.NumberForSave();
  EXPECT_EQ(list.IdentityOf(pieces[0]), 1u);
  EXPECT_EQ(list.IdentityOf(pieces[2]), 3u);
  EXPECT_EQ(list.IdentityOf(nullptr), 0u) << "0 stands for no piece";
  EXPECT_EQ(list.IdentityOf(&stranger), 0u);

  // Saved and loaded into fresh pieces: the numbers find the new pieces.
  CMemoryStream stream;
  ASSERT_TRUE(stream.Allocate(3 * CBoardPiece::kRecordSize));
  for (CBoardPiece* p : pieces) ASSERT_TRUE(p->Save(&stream));
  // The records in the stream already hold the numbers 1 to 3, so clearing them in the old pieces
  // does not affect the load.
  list.ClearSavedIdentities();
  ASSERT_TRUE(stream.Seek(0, kSeekFromStart));
  CPieceList loaded;
  CBoardPiece* fresh[3];
  for (CBoardPiece*& p : fresh) {
    p = new CCountedPiece(&deletions);
    ASSERT_TRUE(p->Load(&stream));
    ASSERT_TRUE(loaded.Add(p));
  }
  // Number 2 came from the second piece and leads to its reloaded counterpart, while 4 was not
  // given out. The lookup has to come before ClearSavedIdentities, which sets the numbers back to
  // 0.
  EXPECT_EQ(loaded.FindBySavedIdentity(2), fresh[1]);
  EXPECT_EQ(loaded.FindBySavedIdentity(0), nullptr);
  EXPECT_EQ(loaded.FindBySavedIdentity(4), nullptr);
  loaded.ClearSavedIdentities();
  for (CBoardPiece* p : fresh) EXPECT_EQ(p->SavedIdentity(), 0u);
  EXPECT_EQ(pieces[0]->SavedIdentity(), 0u);
}

TEST(DeleteHelpersTest, ReleaseAndClearThePointer) {
  int deletions = 0;
  CBoardPiece* piece = nullptr;
  // Both helpers have to accept a null pointer and leave it null.
  DeleteAndNull(piece);
  piece = new CCountedPiece(&deletions);
  DeleteAndNull(piece);
  EXPECT_EQ(piece, nullptr);
  EXPECT_EQ(deletions, 1);

  CWidget* none = nullptr;
  DeleteChildWidget(none);
  EXPECT_EQ(none, nullptr);

  CWidget parent(nullptr, nullptr);
  CWidget* child = new CWidget(&parent, nullptr);
  CWidget* sibling = new CWidget(&parent, nullptr);
  ASSERT_EQ(parent.GetChildCount(), 2);
  // The child has to leave its parent's list as well, or the parent would keep a pointer to a
  // deleted widget. The sibling moves up to index 0.
  DeleteChildWidget(child);
  EXPECT_EQ(child, nullptr);
  EXPECT_EQ(parent.GetChildCount(), 1);
  EXPECT_EQ(parent.ChildAt(0), sibling);
  DeleteChildWidget(sibling);
  EXPECT_EQ(parent.GetChildCount(), 0);

  CWidget* orphan = new CWidget(nullptr, nullptr);
  // A widget without a parent has no list to leave, and its pointer is cleared all the same.
  DeleteChildWidget(orphan);
  EXPECT_EQ(orphan, nullptr);
}

}  // namespace
