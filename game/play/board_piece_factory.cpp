/*
 * Maps a kind number to a newly allocated piece that the caller owns and must still call Init on.
 * Stones use the non-throwing new, so a failed allocation comes back as null, while the four
 * resource group kinds are passed with their number to CreateResourceGroup.
 */
#include <new>

#include "game/play/board_piece.h"
#include "game/play/resource_group.h"
#include "game/play/stone.h"

CBoardPiece* CPieceFactory::Create(int kind) const {
  switch (kind) {
    case kPieceKindStone:
      return new (std::nothrow) CStone(app_);
    case kPieceKindColorStone:
      return new (std::nothrow) CColorStone(app_);
    case kPieceKindMixStone:
      return new (std::nothrow) CMixStone(app_);
    case kPieceKindPegStone:
      return new (std::nothrow) CPegStone(app_);
    case kPieceKindObsidianStone:
      return new (std::nothrow) CObsidianStone(app_);
    case kPieceKindSpreadingObsidianStone:
      return new (std::nothrow) CSpreadingObsidianStone(app_);
    case kPieceKindPowerUpStone:
      return new (std::nothrow) CPowerUpStone(app_);
    case kPieceKindGoldStone:
      return new (std::nothrow) CGoldStone(app_);
    case kPieceKindUiImageGroup:
    case kPieceKindStoneImageGroup:
    case kPieceKindGameplayImageGroup:
    case kPieceKindSoundGroup:
      return CreateResourceGroup(app_, kind);
    // Reached by kPieceKindBase (-1) and by numbers from 12 up.
    default:
      return nullptr;
  }
}
