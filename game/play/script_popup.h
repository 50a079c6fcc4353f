// The tutorial and intro pop-up over a board: a script's texts and pictures in a framed
// box over the darkened board, its speech samples, and after a least display time a tap
// or the select key that closes it with command 1024 to the board.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "engine/ui/widget.h"
#include "game/play/popup_script.h"
#include "game/play/script_format.h"

class CFont;
class CGameApp;
class CSurface;
struct BoardScreenHooks;

// The pop-up's items fade with the pop-up as a whole; its texts are in the small font.
using PopupTextItem = ScriptTextItem;
using PopupPictureItem = ScriptPictureItem;
using PopupSoundItem = ScriptSoundItem;

class CScriptPopup : public CWidget {
 public:
  static constexpr int kMaxItems = 8;
  static constexpr int kFrameSet = 43;
  static constexpr int kDimStart = 255;
  static constexpr int kDimLowest = 128;
  static constexpr int kDimStep = 8;

  CScriptPopup(CGameApp& app, CWidget& owner);
  ~CScriptPopup() override;

  // Reads, builds and starts the pop-up; false when the script cannot be had (the owner
  // then deletes the pop-up).
  bool Load(const CString& scriptName);

  void Tick() override;
  void Draw() override;
  bool OnKey(int action, int pressed) override;
  bool OnPointer(int x, int y, int type) override;
  void SetRect(int x, int y, int width, int height) override;

  void SetStandalone(bool standalone) { standalone_ = standalone ? 1 : 0; }
  bool Standalone() const { return standalone_ != 0; }
  const PopupScript& Script() const { return script_; }
  int TextCount() const { return textCount_; }
  int PictureCount() const { return pictureCount_; }
  int SoundCount() const { return soundCount_; }
  const PopupTextItem& Text(int i) const { return texts_[i]; }
  const PopupPictureItem& Picture(int i) const { return pictures_[i]; }
  const PopupSoundItem& Sound(int i) const { return sounds_[i]; }
  int ShownTicks() const { return shownTicks_; }
  int DimLevel() const { return dimLevel_; }
  int TilesAcross() const { return tilesAcross_; }
  int TilesDown() const { return tilesDown_; }

 private:
  void Build();
  void BuildText(const PopupWidgetDef& def, std::int32_t blockScale);
  void BuildPicture(const PopupWidgetDef& def);
  void Dismiss();
  CSurface* FrameTile(int index) const;

  CGameApp& app_;
  PopupScript script_;
  std::int32_t tilesAcross_ = 0;
  std::int32_t tilesDown_ = 0;
  PopupTextItem texts_[kMaxItems];
  std::int32_t textCount_ = 0;
  PopupPictureItem pictures_[kMaxItems];
  std::int32_t pictureCount_ = 0;
  PopupSoundItem sounds_[kMaxItems];
  std::int32_t soundCount_ = 0;
  std::uint8_t standalone_ = 0;
  std::int32_t shownTicks_ = 0;
  std::int32_t dimLevel_ = kDimStart;
};

// The board hooks that make pop-ups and set their stand-alone flag.
void InstallScriptPopups(BoardScreenHooks& hooks);
