/*
 * Reads a scene's script, turns its blocks into timed texts, pictures and sounds, and plays them
 * one tick at a time between two white fades. Init loads everything and leaves the scene at full
 * white. Tick then clears the white, runs the items while the scene is steady and, once Navigate
 * has stored a command, whitens again before that command goes out. The arrows, the keys, the
 * pointer and the scene's own duration all meet in Navigate. CreateCutsceneScreen picks the class
 * for a number, and relies on the order number, Init, SetRect.
 */
#include "frontend/cutscene_screen.h"

#include <cstdio>
#include <new>

#include "engine/graphics/font.h"
#include "engine/graphics/frame_strip.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "engine/io/memory_stream.h"
#include "game/app/fade_helpers.h"
#include "game/app/game_app.h"
#include "game/app/language_manager.h"
#include "game/app/word_wrap.h"
#include "game/app/layout_metrics.h"
#include "game/play/board_piece.h"
#include "game/play/resource_group.h"
#include "game/play/rotator.h"
#include "game/play/script_format.h"
#include "game/play/script_wrap.h"

namespace {

// The order is that of CutsceneId less one, because CutsceneFileNameOf indexes with number - 1:
// number 4, kCutsceneForest1, gives entry 3, "cutscene_forest_01.txt". A new scene needs its place
// in both and a new kCutsceneCount.
constexpr const char* kCutsceneFiles[kCutsceneCount] = {
    "cutscene_start1.txt",       "cutscene_start2.txt",     "cutscene_start3.txt",      "cutscene_forest_01.txt",
    "cutscene_forest_02.txt",    "tutorial_puzzle.txt",     "cutscene_forest_03.txt",   "cutscene_forest_04.txt",
    "cutscene_forest_final.txt", "cutscene_fire_final.txt", "cutscene_water_final.txt", "cutscene_metal_final.txt",
    "cutscene_world_final.txt",  "cutscene_world_final2.txt",
};

// Pairs a level with the scene shown for it. Levels missing from the table have no scene: 5 gives
// the tutorial puzzle, 3 gives 0.
struct StageScene {
  int level;
  int scene;
};
// 126 is the level after the last stage.
constexpr StageScene kStageScenes[] = {
    {1, kCutsceneStart1},       {2, kCutsceneForest1},     {4, kCutsceneForest2},     {5, kCutsceneTutorialPuzzle},
    {6, kCutsceneForest3},      {16, kCutsceneForest4},    {26, kCutsceneForestFinal}, {51, kCutsceneFireFinal},
    {76, kCutsceneWaterFinal},  {101, kCutsceneMetalFinal}, {126, kCutsceneWorldFinal},
};

constexpr int kLayoutScale = 7;
constexpr int kLayoutOffset = 8;
constexpr std::int32_t kOne = 1 << kLayoutFixedShift;
constexpr std::int32_t kPalmDownscale = 230;  // pictures of the 320-wide kind are drawn smaller
constexpr int kMaxTextLines = CutsceneTextItem::kMaxLines;
constexpr int kShineAlphaBase = 287;
constexpr int kSmallTextStyle = kTextBlackHalo;
constexpr int kContinueString = 10;
constexpr int kContinueKeyString = 11;
// BuildTextItem compares a script's line with these exact characters to find the one to translate,
// so the wording here must stay equal to that in the scripts.
constexpr char kContinueText[] = "Click to continue.";
constexpr char kArrowLeft[] = "selector\\_pak_button_level_left";
constexpr char kArrowRight[] = "selector\\_pak_button_level_right";
constexpr int kArrowFrames = 3;
constexpr int kCutsceneMusic = 1;
// Indexed by the tile set itself: set 3 takes shared sheet 16. Entry 0 only fills the place, since
// BuildSpriteItem loads a file for tile set 0 and never looks it up here.
constexpr int kStoneSheetOfTileSet[8] = {-1, 11, 10, 16, 14, 17, 12, 13};  // tile sets 1..7

CString InFolder(const CString& folder, const CString& file) {
  CString out;
  CString::Concat(out, folder, file);
  return out;
}

bool Named(const CString& name, const char* a, const char* b, const char* c) {
  return name.EqualsText(a) || name.EqualsText(b) || name.EqualsText(c);
}

// The arrow buttons: three frames of a shared set (normal, focused, pressed), never
// owned; a release on the button clicks it (502 with its id to the parent).
class CCutsceneArrow : public CWidget {
 public:
  // The size is taken from frame 0, so the set must be loaded before the button is made; Init
  // therefore loads both strips ahead of CreateButtons.
  CCutsceneArrow(CWidget* parent, SharedImageSet& images, int id) : CWidget(parent, nullptr), images_(images) {
    id_ = id;
    if (CSurface* normal = Frame(0)) {
      width_ = normal->Width();
      height_ = normal->Height();
    }
  }
  int GetKind() override { return kKindButton; }
  WidgetSize GetSize() override { return {width_, height_}; }
  void SetRect(int x, int y, int, int) override {
    x_ = x;
    y_ = y;
  }
  bool HitTest(int x, int y) override { return x >= x_ && x < x_ + width_ && y >= y_ && y < y_ + height_; }
  void Draw() override {
    CApplication* root = GetRoot();
    CSurface* image = Frame(pressed_ ? 2 : 0);
    if (root == nullptr || root->backBuffer_ == nullptr || image == nullptr) return;
    image->Draw(root->backBuffer_, x_, y_, 0, 0, kFlipNone, kAlphaOffsetNone);
  }
  bool OnPointer(int x, int y, int type) override {
    if (type == kPointerDown) {
      pressed_ = true;
      Send(parent_, kCmdButtonPressed, id_, 0, false);
    } else if (type == kPointerUp) {
      // Read before pressed_ is reset: a click needs the press to have begun on the button and the
      // release to fall inside it.
      const bool click = pressed_ && HitTest(x, y);
      pressed_ = false;
      // The parent may leave on the click: nothing of this button is touched after.
      if (click) Click();
    } else if (type == kPointerMove) {
      // Sliding off the button cancels the press, and sliding back on does not bring it back.
      pressed_ = pressed_ && HitTest(x, y);
    }
    return true;
  }
  void Click() { Send(parent_, kCmdButtonClicked, id_, 0, false); }

 private:
  CSurface* Frame(int i) const {
    // The cast turns a negative index into a huge one, so a single comparison rejects both ends of
    // the range.
    return images_.frames != nullptr && static_cast<std::uint32_t>(i) < images_.frameCount ? images_.frames[i] : nullptr;
  }
  SharedImageSet& images_;
  bool pressed_ = false;
};

// One table for the whole program, built at its first use with both makers null.
// InstalledCutsceneMakers hands out this same object, so a maker set there is used by the next
// CreateCutsceneScreen.
CutsceneMakers& Makers() {
  static CutsceneMakers makers;
  return makers;
}

}  // namespace

const char* CutsceneFileNameOf(int number) {
  return number >= 1 && number <= kCutsceneCount ? kCutsceneFiles[number - 1] : "";
}

void CutsceneFileName(int number, CString& out) { out = CString(CutsceneFileNameOf(number)); }

int CutsceneForStage(int level) {
  for (const StageScene& entry : kStageScenes) {
    if (entry.level == level) return entry.scene;
  }
  return 0;
}

// The default case gives the map class to every valid number not named above it, that is 4, 5 and
// 7 to 12; numbers outside 1..14 get no class and so no screen.
int CutsceneClassOf(int number) {
  switch (number) {
    case kCutsceneStart1:
    case kCutsceneStart3:
    case kCutsceneTutorialPuzzle:
    case kCutsceneWorldFinal2:
      return kCutsceneClassPlain;
    case kCutsceneStart2:
    case kCutsceneWorldFinal:
      return kCutsceneClassWorldMapAnim;
    default:
      return number >= 1 && number <= kCutsceneCount ? kCutsceneClassWorldMap : kCutsceneClassNone;
  }
}

CutsceneMakers& InstalledCutsceneMakers() { return Makers(); }

// ---------------------------------------------------------------- the screen

CCutsceneScreen::CCutsceneScreen(CGameApp& app, const CString& scriptName)
    : CWidget(&app, &app), app_(app), scriptName_(scriptName) {}

// The arrows go before the sets are released, because each keeps a reference to its set and draws
// from its frames. arrowsHeld_ limits the release to the sets this screen really acquired, which
// also makes the destructor right after an Init that stopped halfway.
CCutsceneScreen::~CCutsceneScreen() {
  DeleteSurface(background_);
  FreeItems();
  script_.Clear();
  DeleteChildWidget(previous_);
  DeleteChildWidget(next_);
  const int sets[2] = {kArrowLeftSet, kArrowRightSet};
  for (int i = 0; i < 2; ++i) {
    if (!arrowsHeld_[i]) continue;
    if (SharedImageSet* set = app_.SharedImages(sets[i])) ReleaseSharedImageSet(*set);
  }
}

// Pictures cut from a tile sheet belong to the shared set and are left alone; only those loaded
// from a file for this scene are deleted.
void CCutsceneScreen::FreeItems() {
  for (int i = 0; i < spriteCount_; ++i) {
    if (sprites_[i].owned != 0) DeleteSurface(sprites_[i].image);
  }
  delete[] sprites_;
  sprites_ = nullptr;
  spriteCount_ = 0;
  delete[] texts_;
  texts_ = nullptr;
  textCount_ = 0;
  delete[] sounds_;
  sounds_ = nullptr;
  soundCount_ = 0;
}

// An empty script name is allowed and gives a scene without items. Otherwise the order matters:
// the script names the background and holds the definitions from which the items are built. Any
// failure returns false and leaves what was loaded so far to the destructor.
bool CCutsceneScreen::Init() {
  if (scriptName_.Length() > 0) {
    if (!ReadScript() || !LoadBackground() || !BuildItems()) return false;
  }
  const int sets[2] = {kArrowLeftSet, kArrowRightSet};
  const char* files[2] = {kArrowLeft, kArrowRight};
  for (int i = 0; i < 2; ++i) {
    SharedImageSet* set = app_.SharedImages(sets[i]);
    if (set == nullptr || !LoadFrameStrip(*set, kArrowFrames, 1, files[i], files[i], true, &app_)) {
      std::fprintf(stderr, "quorl: cut-scene: cannot load %s\n", files[i]);
      return false;
    }
    // Marked at once for each set, so that a failure with the second arrow still releases the
    // first.
    arrowsHeld_[i] = true;
  }
  if (!CreateButtons()) return false;
  fadeState_ = kFadingIn;
  fadeAlpha_ = kFadeLevelMax;
  PlayScriptMusic(app_, kCutsceneMusic);
  return true;
}

bool CCutsceneScreen::ReadScript() {
  CMemoryStream* stream = OpenScriptFile(app_, scriptName_);
  if (stream == nullptr) return false;
  const bool read = script_.Read(*stream);
  stream->Close();
  delete stream;
  return read;
}

// A scene without a file is a plain colour. The picture becomes background_ only after it has
// loaded, so on failure it must be deleted here. The scene's fadeout value serves as its duration
// in ticks, with 0 for a scene that does not end by itself.
bool CCutsceneScreen::LoadBackground() {
  const CutsceneWidgetDef& scene = script_.scene;
  if (scene.file.Length() == 0) {
    backgroundR_ = scene.r;
    backgroundG_ = scene.g;
    backgroundB_ = scene.b;
  } else {
    CString folder;
    app_.GetGraphicsFolder(folder);
    const CString path = InFolder(folder, ScriptImageNameUnquoted(scene.file));
    CSurface* picture = app_.CreateSurface();
    if (picture == nullptr || LoadImageFile(&app_, path.Text(), picture) == nullptr) {
      std::fprintf(stderr, "quorl: cut-scene %s: cannot load %s\n", scriptName_.Text(), path.Text());
      delete picture;
      return false;
    }
    background_ = picture;
  }
  sceneDuration_ = scene.fadeout;
  sceneCounter_ = 0;
  return true;
}

// The first pass scales the definitions in place and counts each kind, so the arrays get their
// exact size; the second fills them in script order. Because the coordinates are overwritten,
// running this twice on one script would scale them twice. Only y takes the layout's offset.
bool CCutsceneScreen::BuildItems() {
  std::int32_t scale = app_.Layout().Fixed(kLayoutScale);
  std::int32_t offset = app_.Layout().Fixed(kLayoutOffset);
  if (app_.GetDisplayKind() == kDisplayKindSmall) {
    scale = kOne;
    offset = kOne;
  }
  int texts = 0;
  int sprites = 0;
  int sounds = 0;
  for (int i = 0; i < script_.count; ++i) {
    CutsceneWidgetDef& def = script_.definitions[i];
    def.x = ScriptScaleCoordinate(def.x, scale, 0);
    def.y = ScriptScaleCoordinate(def.y, scale, offset);
    def.w = ScriptScaleCoordinate(def.w, scale, 0);
    def.h = ScriptScaleCoordinate(def.h, scale, 0);
    if (def.kind == kScriptBlockText) ++texts;
    if (def.kind == kScriptBlockPicture) ++sprites;
    if (def.kind == kScriptBlockSound) ++sounds;
  }
  if (texts > 0 && (texts_ = new (std::nothrow) CutsceneTextItem[static_cast<std::size_t>(texts)]) == nullptr) return false;
  if (sounds > 0 && (sounds_ = new (std::nothrow) CutsceneSoundItem[static_cast<std::size_t>(sounds)]) == nullptr) return false;
  if (sprites > 0 && (sprites_ = new (std::nothrow) CutsceneSpriteItem[static_cast<std::size_t>(sprites)]) == nullptr) {
    return false;
  }
  for (int i = 0; i < script_.count; ++i) {
    const CutsceneWidgetDef& def = script_.definitions[i];
    if (def.kind == kScriptBlockText) {
      if (!BuildTextItem(def, texts_[textCount_])) return false;
      ++textCount_;
    } else if (def.kind == kScriptBlockPicture) {
      // Counted at once, so that a picture that fails is still freed with the others.
      ++spriteCount_;
      if (!BuildSpriteItem(def, sprites_[spriteCount_ - 1])) return false;
    } else if (def.kind == kScriptBlockSound) {
      BuildSoundItem(def, sounds_[soundCount_]);
      ++soundCount_;
    }
  }
  return true;
}

// An item due from the start is opaque at once, since the opening fade already brings it in; a
// later one starts at 0 and rises in TickItems. A text that is empty, or for which there is no
// font, is no failure: it keeps its place but has nothing to draw.
bool CCutsceneScreen::BuildTextItem(const CutsceneWidgetDef& def, CutsceneTextItem& item) {
  item.startTick = def.time;
  item.fadeoutTick = def.fadeout;
  item.alpha = def.time < 1 ? kFadeLevelMax : 0;
  if (def.text.Length() == 0) return true;
  CFont* font = def.scale > kOne ? app_.BigFont() : app_.SmallFont();
  if (font == nullptr) return true;
  int lines = 0;
  WrapText(def.w, font, def.text.Text(), item.lines, kMaxTextLines, &lines);
  item.lineCount = lines;
  item.font = font;
  item.x = def.x;
  item.y = def.y;
  item.r = def.r;
  item.g = def.g;
  item.b = def.b;
  item.style = app_.GetDisplayKind() == kDisplayKindSmall ? kSmallTextStyle : app_.UiTextStyle();
  // The prompt is known only when it fits on one line. It is exchanged before it is measured, so
  // that the translation is what gets centred: on a buffer 640 wide, a text of 200 starts at x 220
  // whatever x the script gave. The translated line is not wrapped again.
  if (lines == 1 && item.lines[0].EqualsText(kContinueText)) {
    if (CLanguageManager* language = app_.Language()) {
      item.lines[0] = language->GetString(HasTouchScreen() ? kContinueString : kContinueKeyString);
    }
    const int width = app_.backBuffer_ != nullptr ? app_.backBuffer_->Width() : 0;
    item.x = static_cast<std::int16_t>((width - font->TextWidth(item.lines[0].Text())) / 2);
  }
  return true;
}

// Tile set 0 means a picture of its own, loaded from a file and owned by the item; the other sets
// borrow a frame from a shared sheet. Only a file that fails to load stops the scene.
bool CCutsceneScreen::BuildSpriteItem(const CutsceneWidgetDef& def, CutsceneSpriteItem& item) {
  item.x = def.x;
  item.y = def.y;
  item.startTick = def.time;
  item.fadeoutTick = def.fadeout;
  item.alpha = def.time < 1 ? kFadeLevelMax : 0;
  item.shineStep = def.shine != 0 ? kShineStep : 0;
  if (def.tileSet == 0) {
    CString folder;
    app_.GetGraphicsFolder(folder);
    const CString path = InFolder(folder, ScriptImageNameUnquoted(def.file));
    CSurface* picture = app_.CreateSurface();
    if (picture == nullptr || LoadImageFile(&app_, path.Text(), picture) == nullptr) {
      std::fprintf(stderr, "quorl: cut-scene %s: cannot load %s\n", scriptName_.Text(), path.Text());
      delete picture;
      return false;
    }
    item.image = picture;
    item.owned = 1;
    std::int32_t downscale = def.downscale;
    // Both factors are fixed-point, so the product is shifted back once: a script value of kOne
    // gives exactly kPalmDownscale. A value of 0 asks for no scaling on other displays but still
    // becomes kPalmDownscale here.
    if (app_.GetDisplayKind() == kDisplayKindPalm) {
      downscale = downscale > 0 ? (downscale * kPalmDownscale) >> kLayoutFixedShift : kPalmDownscale;
    }
    if (downscale != 0 && app_.Rotator() != nullptr) {
      // The scaled copy takes the original's place and its ownership. If no copy can be made, the
      // picture stays at full size and the scene goes on.
      if (CSurface* scaled = app_.Rotator()->MakeRotatedImage(picture, 0, downscale)) {
        delete picture;
        item.image = scaled;
      }
    }
    return true;
  }
  if (def.tileSet < 8) {
    SharedImageSet* sheet = app_.SharedImages(kStoneSheetOfTileSet[def.tileSet]);
    // A frame beyond the sheet names nothing: the picture shows nothing.
    if (sheet != nullptr && sheet->frames != nullptr && def.tileIndex < sheet->frameCount) {
      item.image = sheet->frames[def.tileIndex];
    }
  }
  return true;
}

void CCutsceneScreen::BuildSoundItem(const CutsceneWidgetDef& def, CutsceneSoundItem& item) {
  const char* file = FindSpeechFile(def.name);
  item.file = CString(file);
  item.startTick = def.time;
  item.fadeoutTick = def.fadeout;
}

// The script name, not the number, decides the arrows. In the opening chain the first scene has
// only next, the second has both and the third only previous; the closing pair has next and then
// previous. The sets can be dereferenced because Init has just checked and loaded them.
bool CCutsceneScreen::CreateButtons() {
  if (Named(scriptName_, "cutscene_start2.txt", "cutscene_start3.txt", "cutscene_world_final2.txt")) {
    previous_ = new (std::nothrow) CCutsceneArrow(this, *app_.SharedImages(kArrowLeftSet), kPreviousButtonId);
    if (previous_ == nullptr) return false;
  }
  if (Named(scriptName_, "cutscene_start1.txt", "cutscene_start2.txt", "cutscene_world_final.txt")) {
    next_ = new (std::nothrow) CCutsceneArrow(this, *app_.SharedImages(kArrowRightSet), kNextButtonId);
    if (next_ == nullptr) return false;
  }
  return true;
}

// The arguments are ignored: the screen covers the back buffer, with the arrows in its lower
// corners. It must run after Init, when the arrows exist.
void CCutsceneScreen::SetRect(int, int, int, int) {
  const int width = app_.backBuffer_ != nullptr ? app_.backBuffer_->Width() : 0;
  const int height = app_.backBuffer_ != nullptr ? app_.backBuffer_->Height() : 0;
  CWidget::SetRect(0, 0, width, height);
  if (previous_ != nullptr) {
    const WidgetSize size = previous_->GetSize();
    previous_->SetRect(0, height - size.height, size.width, size.height);
  }
  if (next_ != nullptr) {
    const WidgetSize size = next_->GetSize();
    next_->SetRect(width - size.width, height - size.height, size.width, size.height);
  }
}

void CCutsceneScreen::ReplaceBackground(CSurface* picture) {
  DeleteSurface(background_);
  background_ = picture;
}

// ---------------------------------------------------------------- ticks

void CCutsceneScreen::Tick() { TickScene(); }

// The items and the scene counter stand still during both fades, so script times count from the
// end of the fade in. The tick on which the duration runs out still returns false, although it has
// already started the fade out.
bool CCutsceneScreen::TickScene() {
  if (fadeState_ == kFadingIn) {
    fadeAlpha_ -= kFadeStep;
    if (fadeAlpha_ <= 0) {
      fadeAlpha_ = 0;
      fadeState_ = kSteady;
    }
    return true;
  }
  if (fadeState_ == kFadingOut) {
    // The level is tested before it is raised, so the command leaves one tick after full white is
    // reached and a wholly white frame can be drawn first.
    if (fadeAlpha_ >= kFadeLevelMax) {
      // The application deletes this screen inside the call.
      SendPendingCommand();
      return true;
    }
    fadeAlpha_ += kFadeStep;
    if (fadeAlpha_ > kFadeLevelMax) fadeAlpha_ = kFadeLevelMax;
    return true;
  }
  TickItems();
  // A scene with a duration counts up to it and then moves on to the next. One without waits for
  // input, and its counter stops at 1485, which also ends the keep-awake calls: they come at 0,
  // 132 and so on up to 1452, twelve in all.
  const std::int32_t limit = sceneDuration_ > 0 ? sceneDuration_ : kIdleCounterLimit;
  if (sceneCounter_ < limit) {
    if (sceneCounter_ % kAwakeInterval == 0) KeepDeviceAwake();
    ++sceneCounter_;
    if (sceneDuration_ > 0 && sceneCounter_ == sceneDuration_) Navigate(kAppCmdCutsceneNext);
  }
  return false;
}

namespace {

// The shared timing of texts and pictures: whether the item has started, and its alpha.
template <typename Item>
void TickTimedItem(Item& item, int step) {
  // Both counters run from the start of the scene, so fadeoutTick is not measured from the item's
  // appearance. With startTick 10, fadeoutTick 50 and counters from 0, the alpha first rises on
  // tick 11 and first falls on tick 51. The tick that completes a counter does not yet change the
  // alpha.
  bool started = true;
  if (item.startCounter < item.startTick) {
    ++item.startCounter;
    started = false;
  }
  bool fading = false;
  if (item.fadeoutTick > 0) {
    if (item.fadeCounter < item.fadeoutTick) {
      ++item.fadeCounter;
    } else {
      fading = true;
    }
  }
  // Fading wins over rising, so an item whose fadeout passes before its start never appears. At a
  // step of 16 a rise from 0 takes sixteen ticks: the fifteenth gives 240, the sixteenth reaches
  // 256 and is cut to the maximum.
  if (fading) {
    item.alpha = static_cast<std::int16_t>(item.alpha - step < 0 ? 0 : item.alpha - step);
  } else if (started) {
    const int alpha = item.alpha + step;
    item.alpha = static_cast<std::int16_t>(alpha >= 256 ? kFadeLevelMax : alpha);
  }
}

// An item past its fadeout is still drawn until its alpha has sunk to 0. A fadeoutTick of 0 keeps
// it for the whole scene.
template <typename Item>
bool TimedItemVisible(const Item& item) {
  if (item.startCounter < item.startTick) return false;
  return !(item.fadeoutTick >= 1 && item.fadeCounter >= item.fadeoutTick && item.alpha <= 0);
}

}  // namespace

void CCutsceneScreen::TickItems() {
  for (int i = 0; i < spriteCount_; ++i) {
    CutsceneSpriteItem& sprite = sprites_[i];
    TickTimedItem(sprite, alphaStep_);
    if (sprite.shineStep != 0) {
      // The shine swings between 0 and the maximum, turning round at each end. From 0 in steps of
      // 8 it passes 248 on the thirty-first tick and turns on the thirty-second. A step of 0 marks
      // a picture that does not shine.
      const int level = sprite.shineLevel + sprite.shineStep;
      if (level >= 256) {
        sprite.shineLevel = kFadeLevelMax;
        sprite.shineStep = static_cast<std::int16_t>(-sprite.shineStep);
      } else if (level < 0) {
        sprite.shineLevel = 0;
        sprite.shineStep = static_cast<std::int16_t>(-sprite.shineStep);
      } else {
        sprite.shineLevel = static_cast<std::int16_t>(level);
      }
    }
  }
  for (int i = 0; i < textCount_; ++i) TickTimedItem(texts_[i], alphaStep_);
  for (int i = 0; i < soundCount_; ++i) {
    CutsceneSoundItem& sound = sounds_[i];
    // Counted before the comparison, so from a counter of 0 a start of 0 or 1 plays on the first
    // steady tick. The played mark keeps it to one time.
    ++sound.counter;
    if (sound.counter >= sound.startTick && sound.played == 0) {
      sound.played = 1;
      // A name the table does not know plays nothing, and stops nothing either.
      if (sound.file.Length() > 0) PlayScriptSpeech(app_, sound.file);
    }
  }
}

// ---------------------------------------------------------------- drawing

void CCutsceneScreen::DrawSceneBackground() {
  CSurface* back = app_.backBuffer_;
  if (back == nullptr) return;
  if (background_ != nullptr) {
    background_->Draw(back, 0, 0, 0, 0, kFlipNone, kAlphaOffsetNone);
  } else {
    back->Clear(backgroundR_, backgroundG_, backgroundB_);
  }
}

// The order is the layering: pictures cover texts, the arrows lie over both, and the white comes
// last so that it covers everything, including what a subclass drew before the call.
void CCutsceneScreen::DrawSceneOverlay() {
  CSurface* back = app_.backBuffer_;
  if (back == nullptr) return;
  for (int i = 0; i < textCount_; ++i) {
    const CutsceneTextItem& text = texts_[i];
    if (text.font == nullptr || !TimedItemVisible(text)) continue;
    for (int j = 0; j < text.lineCount; ++j) {
      text.font->DrawString(back, text.x, text.y + j * text.font->LineHeight(), text.lines[j].Text(), text.r, text.g,
                            text.b, text.style, text.alpha);
    }
  }
  for (int i = 0; i < spriteCount_; ++i) {
    const CutsceneSpriteItem& sprite = sprites_[i];
    if (sprite.image == nullptr || !TimedItemVisible(sprite)) continue;
    // Pictures take an offset from opaque, 0 at full alpha and negative below it, whereas the
    // texts above pass their alpha as it is.
    sprite.image->Draw(back, sprite.x, sprite.y, 0, 0, kFlipNone, sprite.alpha - kFadeLevelMax);
    if (sprite.shineLevel > 0) {
      sprite.image->BlitRectAdditive(back, sprite.x, sprite.y, sprite.image->Width(), sprite.image->Height(), 0, 0,
                                     sprite.shineLevel - kShineAlphaBase);
    }
  }
  if (previous_ != nullptr) previous_->Draw();
  if (next_ != nullptr) next_->Draw();
  if (fadeAlpha_ >= 1 && fadeAlpha_ <= kFadeLevelMax) WhitenScreen(&app_, fadeAlpha_);
}

void CCutsceneScreen::Draw() {
  DrawSceneBackground();
  DrawSceneOverlay();
}

// ---------------------------------------------------------------- input and commands

void CCutsceneScreen::Navigate(int command) {
  // The command is set even when the screen is already leaving, so a later call would change the
  // destination without restarting the fade. That is why the key, pointer and command handlers let
  // nothing through unless the scene is steady. The number goes along to tell the receiver which
  // scene ended.
  SetPendingCommand(&app_, command, number_, 0);
  if (fadeState_ != kFadingOut) {
    fadeState_ = kFadingOut;
    fadeAlpha_ = 0;
  }
}

// Acts on the release of a key and swallows everything else. Left and right go through the arrow's
// own Click, and so through OnCommand like a pointer click; the casts hold because CreateButtons
// makes nothing but CCutsceneArrow.
bool CCutsceneScreen::OnKey(int action, int pressed) {
  if (fadeState_ != kSteady || pressed != 0) return true;
  if (action == kActionLeft && previous_ != nullptr) {
    static_cast<CCutsceneArrow*>(previous_)->Click();
  } else if (action == kActionRight && next_ != nullptr) {
    static_cast<CCutsceneArrow*>(next_)->Click();
  } else if (action == kActionSelect) {
    Navigate(kAppCmdCutsceneEnd);
  }
  return true;
}

// A release anywhere outside the arrows ends the scene, whereas an arrow only steps to its
// neighbour. Input during a fade is swallowed.
bool CCutsceneScreen::OnPointer(int x, int y, int type) {
  if (fadeState_ != kSteady) return true;
  if (previous_ != nullptr && previous_->HitTest(x, y)) {
    previous_->OnPointer(x, y, type);
  } else if (next_ != nullptr && next_->HitTest(x, y)) {
    next_->OnPointer(x, y, type);
  } else if (type == kPointerUp) {
    Navigate(kAppCmdCutsceneEnd);
  }
  return true;
}

// Only clicks count; the arrows' pressed message also arrives here and is ignored.
bool CCutsceneScreen::OnCommand(CWidget*, int command, int p1, int) {
  // A click that arrives once the scene is leaving must not change where it goes.
  if (command != kCmdButtonClicked || fadeState_ != kSteady) return true;
  if (p1 == kPreviousButtonId) Navigate(kAppCmdCutscenePrevious);
  if (p1 == kNextButtonId) Navigate(kAppCmdCutsceneNext);
  return true;
}

// ---------------------------------------------------------------- the factory

CWidget* CreateCutsceneScreen(CGameApp& app, const CString& script, int number) {
  CCutsceneScreen* screen = nullptr;
  const CutsceneMakers& makers = Makers();
  switch (CutsceneClassOf(number)) {
    case kCutsceneClassPlain:
      screen = new (std::nothrow) CCutsceneScreen(app, script);
      break;
    case kCutsceneClassWorldMap:
      screen = makers.worldMap != nullptr ? makers.worldMap(app, script) : new (std::nothrow) CCutsceneScreen(app, script);
      break;
    case kCutsceneClassWorldMapAnim:
      screen = makers.worldMapAnim != nullptr ? makers.worldMapAnim(app, script)
                                              : new (std::nothrow) CCutsceneScreen(app, script);
      break;
    default:
      return nullptr;
  }
  if (screen == nullptr) return nullptr;
  // Set before Init, so that a subclass's Init can already ask for its number.
  screen->SetNumber(number);
  if (!screen->Init()) {
    CWidget* widget = screen;
    DeleteScreen(widget);
    return nullptr;
  }
  screen->SetRect(0, 0, 0, 0);
  return screen;
}

// Until this has run, the hooks do not lead to the cut-scenes defined here.
void InstallCutscenes(ScreenHooks& hooks) {
  hooks.cutsceneForStage = CutsceneForStage;
  hooks.cutsceneFileName = CutsceneFileName;
  hooks.createCutscene = CreateCutsceneScreen;
}
