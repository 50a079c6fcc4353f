// The tutorial and intro pop-up over a board: a script's texts and pictures in a framed
// box over the darkened board, its speech samples, and after a least display time a tap
// or the select key that closes it with command 1024 to the board.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "engine/ui/widget.h"
#include "game/play/popup_script.h"

class CFont;
class CGameApp;
class CSurface;
struct BoardScreenHooks;

struct PopupTextItem {
  static constexpr int kMaxLines = 5;
  CString lines[kMaxLines];
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int32_t lineCount = 0;
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  CFont* font = nullptr;  // the small font, not owned
  std::int32_t style = 0;
  std::int32_t startTick = 0;
  std::int32_t fadeoutTick = 0;
  std::int32_t startCounter = 0;
  std::int32_t fadeCounter = 0;
};

struct PopupPictureItem {
  CSurface* image = nullptr;
  std::int32_t y = 0;
  std::int32_t x = 0;
  std::uint8_t owned = 0;
  std::int32_t startTick = 0;
  std::int32_t fadeoutTick = 0;
  std::int32_t startCounter = 0;
  std::int32_t fadeCounter = 0;
};

struct PopupSoundItem {
  CString file;
  std::int32_t startTick = 0;
  std::int32_t fadeoutTick = 0;  // kept; nothing reads it
  std::int32_t played = 0;
  std::int32_t counter = 0;
};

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
