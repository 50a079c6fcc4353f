/*
 * Runs a script as a modal framed box over the board. Load parses the script into script_, and
 * Build scales its blocks in place and fills the text, picture and sound arrays. Tick then moves
 * the counters, starts speech and darkens the background, while Draw reads the same counters to
 * decide what shows. SetRect has to run after Load and before the frame can be drawn, because it
 * takes the frame size from script_ and sets the tile counts. Once shownTicks_ reaches its limit,
 * a release of the pointer or select key tells the parent to close the pop-up.
 */
#include "game/play/script_popup.h"

#include <cstdio>
#include <new>

#include "engine/graphics/font.h"
#include "engine/graphics/frame_strip.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "engine/io/memory_stream.h"
#include "engine/sound/sound_manager.h"
#include "game/app/fade_helpers.h"
#include "game/app/game_app.h"
#include "game/app/language_manager.h"
#include "game/app/word_wrap.h"
#include "game/app/layout_metrics.h"
#include "game/play/game_screen.h"
#include "game/play/resource_group.h"
#include "game/play/script_format.h"
#include "game/play/script_wrap.h"

namespace {

constexpr int kLayoutScale = 7;
constexpr int kLayoutOffset = 8;
constexpr int kLayoutFrameX = 249;
constexpr int kLayoutFrameY = 250;
constexpr int kLayoutFrameW = 251;
constexpr int kLayoutFrameH = 252;
constexpr std::int32_t kPalmScale = 317;      // 1.24: the 320-wide kinds draw blocks larger
constexpr std::int32_t kPalmOffset = 38 << kLayoutFixedShift;
constexpr std::int32_t kSmallTextScale = 77;  // 0.3: texts of the smallest panel
constexpr int kContinueString = 10;
constexpr int kContinueKeyString = 11;
constexpr char kContinueText[] = "Click to continue.";
constexpr int kPopupDone = 1;

// Tile sets 1..11 of a pop-up picture: the application's shared image sets.
constexpr int kPopupImageSets[12] = {-1, 22, 31, 20, 23, 21, 10, 11, 12, 42, 41, 9};

// Both counters run from the pop-up's first tick and stop at their limits, so the fade-out time is
// measured from the start of the pop-up and not from the item's own start. An item with start 66
// and fade-out 99 shows from tick 66 to tick 98.
template <typename Item>
void TickTimed(Item& item) {
  if (item.startCounter < item.startTick) ++item.startCounter;
  if (item.fadeoutTick > 0 && item.fadeCounter < item.fadeoutTick) ++item.fadeCounter;
}

template <typename Item>
bool Visible(const Item& item) {
  // A fade-out of 0 or less means that the item stays once it has started.
  return item.startCounter >= item.startTick && (item.fadeoutTick <= 0 || item.fadeCounter < item.fadeoutTick);
}

}  // namespace

CScriptPopup::CScriptPopup(CGameApp& app, CWidget& owner) : CWidget(&owner, &app), app_(app) { SetModal(true); }

CScriptPopup::~CScriptPopup() {
  for (int i = 0; i < pictureCount_; ++i) {
    // Pictures taken from a shared image set belong to the application and must not be deleted
    // here.
    if (pictures_[i].owned != 0) DeleteSurface(pictures_[i].image);
  }
  // Without this, speech begun by the script could go on after its pop-up is gone.
  StopScriptSpeech(app_);
}

bool CScriptPopup::Load(const CString& scriptName) {
  CMemoryStream* stream = OpenScriptFile(app_, scriptName);
  if (stream == nullptr) return false;
  ParsePopupScript(*stream, script_);
  stream->Close();
  delete stream;
  // Build scales script_ in place and appends to the item arrays, so a second run on the same
  // pop-up would add the items again.
  Build();
  const SoundTable& table = app_.soundTable_;
  // The count is compared before the handle is read, and a negative handle is not played.
  if (app_.soundManager_ != nullptr && table.handles != nullptr && table.count > kSoundTutorialPopup &&
      table.handles[kSoundTutorialPopup] >= 0) {
    app_.soundManager_->PlaySound(table.handles[kSoundTutorialPopup]);
  }
  return true;
}

void CScriptPopup::Build() {
  const LayoutMetrics& layout = app_.Layout();
  const int kind = app_.GetDisplayKind();
  std::int32_t scale = layout.Fixed(kLayoutScale);
  std::int32_t offset = layout.Fixed(kLayoutOffset);
  // The enlarged scale also reaches the texts, since textScale is taken from it below. With a
  // layout scale of 256 and offset 0, a y of 100 becomes 31700 - 9728 = 21972, which is pixel 85.
  if (kind == kDisplayKindPalm) {
    scale = (scale * kPalmScale) >> kLayoutFixedShift;
    offset -= kPalmOffset;
  }
  const std::int32_t textScale = kind == kDisplayKindSmall ? kSmallTextScale : scale;
  // The frame comes from the layout and must be set before the items are built, because their
  // positions are added to it.
  PopupWidgetDef& frame = script_.frame;
  frame.x = ScriptLow16(layout.Int(kLayoutFrameX));
  frame.y = ScriptLow16(layout.Int(kLayoutFrameY));
  frame.w = ScriptLow16(layout.Int(kLayoutFrameW));
  frame.h = ScriptLow16(layout.Int(kLayoutFrameH));
  for (PopupWidgetDef& def : script_.blocks) {
    // The offset is applied to y alone; x and the sizes are just scaled.
    const std::int32_t s = def.kind == kScriptBlockText ? textScale : scale;
    def.x = ScriptScaleCoordinate(def.x, s, 0);
    def.y = ScriptScaleCoordinate(def.y, s, offset);
    def.w = ScriptScaleCoordinate(def.w, s, 0);
    def.h = ScriptScaleCoordinate(def.h, s, 0);
  }
  // Each kind has its own limit of kMaxItems. Blocks beyond it are passed over, and so are texts
  // with nothing in them.
  const int blocks = script_.StoredBlocks();
  for (int i = 0; i < blocks; ++i) {
    const PopupWidgetDef& def = script_.blocks[i];
    if (def.kind == kScriptBlockSound && soundCount_ < kMaxItems) {
      PopupSoundItem& sound = sounds_[soundCount_++];
      // A speech name missing from the table still takes a slot; Tick then finds no file to play.
      sound.file = CString(FindSpeechFile(def.name));
      // Speech starts at half the time a text or picture of the same block would.
      sound.startTick = def.time * 5 / 10;
      sound.fadeoutTick = def.fadeout;
    } else if (def.kind == kScriptBlockText && textCount_ < kMaxItems && def.text.Length() > 0) {
      BuildText(def, textScale);
    } else if (def.kind == kScriptBlockPicture && pictureCount_ < kMaxItems) {
      BuildPicture(def);
    }
  }
  shownTicks_ = 0;
}

void CScriptPopup::BuildText(const PopupWidgetDef& def, std::int32_t) {
  PopupTextItem& text = texts_[textCount_++];
  const int width = app_.backBuffer_ != nullptr ? app_.backBuffer_->Width() : 0;
  CFont* font = app_.SmallFont();
  int lines = 0;
  // Wraps to the block's scaled width and keeps at most kMaxLines lines.
  WrapText(def.w, font, def.text.Text(), text.lines, PopupTextItem::kMaxLines, &lines);
  text.lineCount = lines;
  text.font = font;
  if (lines > 0 && font != nullptr) {
    int widest = 0;
    for (int j = 0; j < lines; ++j) {
      const int w = font->TextWidth(text.lines[j].Text());
      if (w > widest) widest = w;
    }
    // The widest line is centred on the back buffer, not in the frame, and the other lines share
    // its left edge. A widest line of 200 on a 640-wide buffer gives x 220.
    text.x = static_cast<std::int16_t>((width - widest) >> 1);
    // The exact English prompt is swapped for the translated one that suits touch or keys. The
    // text is then centred again, as its width has changed; with no language manager the English
    // stays.
    if (lines == 1 && text.lines[0].EqualsText(kContinueText)) {
      if (CLanguageManager* language = app_.Language()) {
        text.lines[0] = language->GetString(HasTouchScreen() ? kContinueString : kContinueKeyString);
      }
      text.x = static_cast<std::int16_t>((width - font->TextWidth(text.lines[0].Text())) >> 1);
    }
  } else {
    text.x = static_cast<std::int16_t>(script_.frame.x + def.x);
  }
  text.y = static_cast<std::int16_t>(script_.frame.y + def.y);
  text.r = def.r;
  text.g = def.g;
  text.b = def.b;
  text.style = kTextPlain;
  text.startTick = def.time;
  text.fadeoutTick = def.fadeout;
}

void CScriptPopup::BuildPicture(const PopupWidgetDef& def) {
  CSurface* image = nullptr;
  std::uint8_t owned = 0;
  if (def.tileSet == 0) {
    // The name is used as written: a quoted name names no picture.
    CString folder;
    app_.GetGraphicsFolder(folder);
    CString path;
    CString::Concat(path, folder, ScriptImageName(def.file));
    image = LoadImageFile(&app_, path.Text(), nullptr);
    if (image == nullptr) {
      std::fprintf(stderr, "quorl: pop-up: cannot load %s\n", path.Text());
      // Leaves before a slot is taken, so a failed file adds no picture.
      return;
    }
    owned = 1;
  } else if (def.tileSet < 12) {
    // Tile set 0 is the file case above, so entry 0 of the table is not reached from there.
    SharedImageSet* set = app_.SharedImages(kPopupImageSets[def.tileSet]);
    // A frame beyond the set names nothing: the picture shows nothing.
    if (set != nullptr && set->frames != nullptr && def.tileIndex < set->frameCount) image = set->frames[def.tileIndex];
  }
  // A shared tile that was not found still takes a slot, with a null image that Draw skips.
  PopupPictureItem& picture = pictures_[pictureCount_++];
  picture.image = image;
  picture.owned = owned;
  picture.x = script_.frame.x + def.x;
  picture.y = script_.frame.y + def.y;
  picture.startTick = def.time;
  picture.fadeoutTick = def.fadeout;
}

CSurface* CScriptPopup::FrameTile(int index) const {
  SharedImageSet* set = app_.SharedImages(kFrameSet);
  // The cast turns a negative index into a very large number, so one comparison rejects both ends.
  if (set == nullptr || set->frames == nullptr || static_cast<std::uint32_t>(index) >= set->frameCount) return nullptr;
  return set->frames[index];
}

// The arguments are ignored: place and size come from the script's frame. If 32-pixel tiles must
// cover a width of 100, three fit whole, so the widget becomes 96 wide and starts 2 pixels in,
// while tilesAcross_ is 4 for drawing.
void CScriptPopup::SetRect(int, int, int, int) {
  CSurface* corner = FrameTile(0);
  if (corner == nullptr) return;
  // A minimum of 1 keeps the divisions below from dividing by zero.
  const int tw = corner->Width() > 1 ? corner->Width() : 1;
  const int th = corner->Height() > 1 ? corner->Height() : 1;
  const PopupWidgetDef& frame = script_.frame;
  const int across = frame.w / tw;
  const int down = frame.h / th;
  tilesAcross_ = across + (tw * across < frame.w ? 1 : 0);
  tilesDown_ = down + (th * down < frame.h ? 1 : 0);
  CWidget::SetRect(frame.x + ((frame.w - tw * across) >> 1), frame.y + ((frame.h - th * down) >> 1), tw * across,
                   th * down);
}

void CScriptPopup::Tick() {
  for (int i = 0; i < pictureCount_; ++i) TickTimed(pictures_[i]);
  for (int i = 0; i < textCount_; ++i) TickTimed(texts_[i]);
  for (int i = 0; i < soundCount_; ++i) {
    PopupSoundItem& sound = sounds_[i];
    // The counter is raised before the test, so a sound with start 0 plays on the first tick. The
    // played mark keeps it from starting again.
    ++sound.counter;
    if (sound.counter >= sound.startTick && sound.played == 0) {
      sound.played = 1;
      // A name the table does not know plays nothing, and stops nothing either.
      if (sound.file.Length() > 0) PlayScriptSpeech(app_, sound.file);
    }
  }
  if (shownTicks_ < kScriptTicksPerSecond) ++shownTicks_;
  // The test comes before the step, so the level goes from 255 to 127 in 16 ticks and then rests.
  if (dimLevel_ > kDimLowest) dimLevel_ -= kDimStep;
}

void CScriptPopup::Draw() {
  CSurface* back = app_.backBuffer_;
  CSurface* corner = FrameTile(0);
  if (back == nullptr || corner == nullptr) return;
  // Darkening comes first, so the frame, texts and pictures drawn after it keep their full
  // brightness.
  DarkenScreen(&app_, dimLevel_);
  const int tw = corner->Width() > 1 ? corner->Width() : 1;
  const int th = corner->Height() > 1 ? corner->Height() : 1;
  // The tiles, one more than fits where the frame is not a whole number of them, are
  // centred on the frame: drawn from the widget's corner they would run past its far
  // edge (off a 640 x 480 screen by eight pixels).
  const PopupWidgetDef& frame = script_.frame;
  const int left = frame.x + ((frame.w - tw * tilesAcross_) >> 1);
  const int top = frame.y + ((frame.h - th * tilesDown_) >> 1);
  for (int i = 0; i < tilesDown_; ++i) {
    // The frame set is read as a 3 by 3 grid: 0 is the top left corner, 4 the middle and 8 the
    // bottom right. The first row is tested before the last, so a single row uses the top tiles.
    const int rowClass = i == 0 ? 0 : (i == tilesDown_ - 1 ? 2 : 1);
    for (int j = 0; j < tilesAcross_; ++j) {
      const int columnClass = j == 0 ? 0 : (j == tilesAcross_ - 1 ? 2 : 1);
      if (CSurface* tile = FrameTile(3 * rowClass + columnClass)) {
        tile->Draw(back, left + j * tw, top + i * th, 0, 0, kFlipNone, kAlphaOffsetNone);
      }
    }
  }
  for (int i = 0; i < textCount_; ++i) {
    const PopupTextItem& text = texts_[i];
    if (text.font == nullptr || !Visible(text)) continue;
    for (int j = 0; j < text.lineCount; ++j) {
      text.font->DrawString(back, text.x, text.y + j * text.font->LineHeight(), text.lines[j].Text(), text.r, text.g,
                            text.b, kTextPlain, kFadeLevelMax);
    }
  }
  // Pictures are drawn after the texts and cover them where they overlap.
  for (int i = 0; i < pictureCount_; ++i) {
    const PopupPictureItem& picture = pictures_[i];
    if (picture.image == nullptr || !Visible(picture)) continue;
    picture.image->Draw(back, picture.x, picture.y, 0, 0, kFlipNone, kAlphaOffsetNone);
  }
}

// Call this last: no member may be touched after it returns.
void CScriptPopup::Dismiss() {
  // The owner deletes this pop-up inside the call.
  Send(parent_, kAppCmdPopupClosed, standalone_ != 0 ? kPopupDone : 0, 0, false);
}

bool CScriptPopup::OnPointer(int, int, int type) {
  // Just a release after the least display time closes the pop-up. Every pointer event is still
  // reported as handled, so none is passed on.
  if (shownTicks_ >= kScriptTicksPerSecond && type == kPointerUp) Dismiss();
  return true;
}

bool CScriptPopup::OnKey(int action, int pressed) {
  if (shownTicks_ >= kScriptTicksPerSecond && pressed == 0 && action == kActionSelect) Dismiss();
  return true;
}

void InstallScriptPopups(BoardScreenHooks& hooks) {
  hooks.createScriptPopup = [](CGameApp& app, CWidget& board, const CString& script) -> CWidget* {
    CScriptPopup* popup = new (std::nothrow) CScriptPopup(app, board);
    if (popup == nullptr) return nullptr;
    if (!popup->Load(script)) {
      // The pop-up was built with the board as its owner, so it is removed through
      // DeleteChildWidget and not by a plain delete.
      CWidget* widget = popup;
      DeleteChildWidget(widget);
      return nullptr;
    }
    return popup;
  };
  hooks.setPopupStandalone = [](CWidget& popup, bool standalone) {
    // A widget of another class is left alone. The flag changes the value that Dismiss sends with
    // the close command.
    if (auto* scriptPopup = dynamic_cast<CScriptPopup*>(&popup)) scriptPopup->SetStandalone(standalone);
  };
}
