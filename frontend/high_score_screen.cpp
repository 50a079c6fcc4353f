/*
 * Shows the quest or action score table, switches between the two and can reset the one shown.
 * FillRows copies the chosen table into strings and x positions, and Draw works from those copies,
 * so each change of table or scores must be followed by another FillRows. While question_ is set
 * it takes the keys and replaces the rows and buttons; its answers come back through OnCommand.
 * The row of the latest run's rank pulses, driven by Tick, until the rank is reset.
 */
#include "frontend/high_score_screen.h"

#include <cstdio>
#include <new>

#include "engine/graphics/font.h"
#include "engine/graphics/surface.h"
#include "engine/ui/controls.h"
#include "frontend/game_menu_page.h"
#include "frontend/menu_tables.h"
#include "game/app/game_app.h"
#include "game/app/game_options.h"
#include "game/app/language_manager.h"

namespace {

constexpr char kBackground[] = "ui\\_pak_high_scores_bg";
constexpr char kScreenName[] = "high scores";
constexpr char kQuestName[] = "Quest";
constexpr char kActionName[] = "Action";
constexpr int kStringTitle = 7;
constexpr int kStringBack = 12;
constexpr int kStringReset = 35;
constexpr int kLayoutInset = 205;
constexpr int kLayoutTitleY = 206;
constexpr int kLayoutFirstRowY = 207;
constexpr int kLayoutRowStep = 208;
constexpr int kLayoutNameColumn = 209;
constexpr int kLayoutScoreColumn = 210;
constexpr int kWhite = 255;
constexpr int kOpaque = 255;

}  // namespace

CHighScoreScreen::CHighScoreScreen(CGameApp& application, int table)
    : CWidget(&application, &application), app_(application), table_(table > 0 ? kTableAction : kTableQuest) {}

CHighScoreScreen::~CHighScoreScreen() {
  // The rank is dropped with the screen, so a later visit does not pulse an old row.
  app_.ResetRunRank();
  DeleteSurface(background_);
  CloseQuestion();
  DetachAndDelete(toggle_);
  DetachAndDelete(reset_);
  DetachAndDelete(menu_);
  toggle_ = reset_ = menu_ = nullptr;
}

const char* CHighScoreScreen::TableName(int table) const { return table == kTableAction ? kActionName : kQuestName; }

// False when the background, the images, the language or a button is missing. The background is
// required here because Draw uses it without a null test.
bool CHighScoreScreen::Init() {
  background_ = LoadScreenPicture(app_, kBackground, kScreenName);
  if (background_ == nullptr) return false;
  // Two long buttons side by side do not fit the narrow screens (the small display's
  // and the 240-pixel square one): there the medium ones serve.
  CSurface** images = ButtonImages(app_, kSetLongButton);
  // Two buttons need three insets: one at each edge and one between. With an inset of 4 on a
  // screen 240 wide, buttons of 110 need 232 and stay, while buttons of 120 need 252 and give way
  // to the medium ones.
  if (images != nullptr && images[0] != nullptr && app_.backBuffer_ != nullptr &&
      2 * images[0]->Width() + 3 * app_.Layout().Int(kLayoutInset) > app_.backBuffer_->Width()) {
    images = ButtonImages(app_, kSetMediumButton);
  }
  CLanguageManager* language = app_.Language();
  // Tested after the choice, so that a missing medium set is caught as well as a missing long one.
  if (images == nullptr || language == nullptr) return false;
  CFont* font = app_.SmallFont();
  const int style = app_.UiTextStyle();
  reset_ = CreateButton(this, kResetId, language->GetStringPtr(kStringReset), images, font, kWhite, kWhite, kWhite,
                        style, kSoftKeyLeft);
  menu_ = CreateButton(this, kMenuId, language->GetStringPtr(kStringBack), images, font, kWhite, kWhite, kWhite,
                       style, kSoftKeyRight);
  // The toggle names the table it leads to.
  toggle_ = CreateButton(this, kToggleId, TableName(1 - table_), images, font, kWhite, kWhite, kWhite, style, 0);
  if (reset_ == nullptr || menu_ == nullptr || toggle_ == nullptr) {
    std::fprintf(stderr, "quorl: %s: a button could not be made\n", kScreenName);
    return false;
  }
  FillRows(table_);
  return true;
}

// Rebuilds all rows for the given table but does not change table_. Without options the rows
// become empty strings, which Draw skips.
void CHighScoreScreen::FillRows(int table) {
  CGameOptions* options = app_.GameOptions();
  CFont* font = app_.SmallFont();
  const LayoutMetrics& layout = app_.Layout();
  for (int i = 0; i < kRows; ++i) {
    if (options == nullptr) {
      names_[i] = CString();
      scores_[i] = CString();
      continue;
    }
    const HighScoreEntry& entry = table == kTableAction ? options->actionScores_[i] : options->questScores_[i];
    // The stored name may fill its field without a terminating zero.
    char name[HighScoreEntry::kNameSize + 1] = {};
    // Stops at a zero or at the full field size. The buffer is one longer and starts zeroed, so
    // the copy is terminated either way.
    for (int c = 0; c < HighScoreEntry::kNameSize && entry.name[c] != '\0'; ++c) name[c] = entry.name[c];
    names_[i] = CString(name);
    scores_[i] = CGameApp::FormatInt(entry.score);
    const int nameWidth = font != nullptr ? font->TextWidth(names_[i].Text()) : 0;
    const int scoreWidth = font != nullptr ? font->TextWidth(scores_[i].Text()) : 0;
    // The layout gives the middle of the column: with a middle of 80, a name 50 wide starts at 55.
    nameX_[i] = layout.Int(kLayoutNameColumn) - nameWidth / 2;
    scoreX_[i] = layout.Int(kLayoutScoreColumn) - scoreWidth / 2;
  }
}

// An open question is closed first, so there is at most one. False leaves question_ null and the
// screen usable as before.
bool CHighScoreScreen::OpenResetConfirm() {
  CloseQuestion();
  question_ = CGameMenuPage::Create(this, ScoreResetPageTable);
  if (question_ == nullptr) return false;
  // The buttons below are not drawn while the question is open: no tap may reach them.
  question_->SetModal(true);
  return true;
}

// The pointer is cleared because OnKey, Tick and Draw take a non-null question_ to mean an open
// question.
void CHighScoreScreen::CloseQuestion() {
  if (question_ == nullptr) return;
  DetachAndDelete(question_);
  question_ = nullptr;
}

// Ignores its arguments and covers the back buffer. Reset and menu share the bottom row, and the
// toggle sits one row above reset.
void CHighScoreScreen::SetRect(int, int, int, int) {
  CSurface* back = app_.backBuffer_;
  const int width = back != nullptr ? back->Width() : 0;
  const int height = back != nullptr ? back->Height() : 0;
  CWidget::SetRect(0, 0, width, height);
  const int inset = app_.Layout().Int(kLayoutInset);
  if (reset_ != nullptr) {
    const WidgetSize size = reset_->GetSize();
    reset_->SetRect(inset, height - size.height - inset, size.width, size.height);
  }
  if (menu_ != nullptr) {
    const WidgetSize size = menu_->GetSize();
    menu_->SetRect(width - size.width - inset, height - size.height - inset, size.width, size.height);
  }
  if (toggle_ != nullptr) {
    const WidgetSize size = toggle_->GetSize();
    // With a height of 320, an inset of 4 and buttons 20 high, the toggle's top is at 272 and its
    // bottom at 292, one inset above the reset button at 296.
    toggle_->SetRect(inset, height - 2 * (inset + size.height), size.width, size.height);
  }
}

bool CHighScoreScreen::OnCommand(CWidget*, int command, int p1, int) {
  // A screen that is coming or going takes no input.
  if (command != kCmdButtonClicked || !fade_.Steady()) return true;
  switch (p1) {
    case kResetId:
      OpenResetConfirm();
      break;
    case kMenuId:
      // The command is left pending and goes out when the fade has finished, as Tick sees by
      // kSent.
      SetPendingCommand(nullptr, kAppCmdMainMenu, 0, 0);
      fade_.Leave();
      break;
    case kToggleId:
      table_ = 1 - table_;
      FillRows(table_);
      // The rank is a bare row number without a table, so keeping it would pulse the same row in
      // the other table.
      app_.ResetRunRank();
      if (toggle_ != nullptr) toggle_->SetCaption(TableName(1 - table_));
      break;
    case kYesId:
      // The question's button is inside the page deleted here; it touches nothing after.
      CloseQuestion();
      // The flag picks the table on show. Without options nothing is reset, but the question still
      // closes.
      if (CGameOptions* options = app_.GameOptions()) options->ResetHighScores(table_ == kTableAction);
      // The rows are copies and would go on showing the old scores.
      FillRows(table_);
      app_.ResetRunRank();
      // The focus was with the question just deleted, so it needs a new place among the screen's
      // own buttons.
      SetFocus(menu_);
      break;
    case kNoId:
      CloseQuestion();
      SetFocus(menu_);
      break;
    default:
      break;
  }
  return true;
}

// While the question is open the keys go to it alone, so they cannot move the focus among the
// hidden buttons.
bool CHighScoreScreen::OnKey(int action, int down) {
  if (question_ != nullptr) return question_->OnKey(action, down);
  return NavigateKey(action, down);
}

void CHighScoreScreen::Tick() {
  // Once the command has been sent the screen is finished, so nothing more is updated.
  if (fade_.Tick(*this) == CWhiteFade::kSent) return;
  if (question_ != nullptr) question_->Tick();
  // Runs up and down between 0 and 255. At either end the value is held at the limit and the step
  // turned round: with a step of 10, 250 becomes 260, is cut to 255 and next falls to 245.
  pulseAlpha_ += pulseStep_;
  if (pulseAlpha_ > 0 && pulseAlpha_ < kOpaque) return;
  if (pulseAlpha_ >= kOpaque) {
    pulseAlpha_ = kOpaque;
    pulseStep_ = -kPulseStep;
  } else {
    pulseAlpha_ = 0;
    pulseStep_ = kPulseStep;
  }
}

// Ranks count from 1 and rows from 0, so rank 1 pulses row 0 and a rank of 0 matches no row.
int CHighScoreScreen::RowAlpha(int row) const { return row + 1 == app_.Run().rank ? pulseAlpha_ : kOpaque; }

// With a first row at 60 and a step of 18, row 3 is at 114.
int CHighScoreScreen::RowY(int row) const {
  const LayoutMetrics& layout = app_.Layout();
  return layout.Int(kLayoutFirstRowY) + row * layout.Int(kLayoutRowStep);
}

void CHighScoreScreen::Draw() {
  CSurface* back = app_.backBuffer_;
  if (back == nullptr) return;
  DrawCentred(app_, background_);
  const int style = app_.UiTextStyle();
  // The small display's question writes its text on the title's line instead.
  const bool titleFree = question_ == nullptr || app_.GetDisplayKind() != kDisplayKindSmall;
  // The title needs the big font and the language; the rows below are drawn without either.
  if (CFont* big = app_.BigFont(); big != nullptr && app_.Language() != nullptr && titleFree) {
    CString title;
    CString::Concat(title, app_.Language()->GetString(kStringTitle),
                    CString(table_ == kTableAction ? ": Action" : ": Quest"));
    big->DrawString(back, CentredX(app_, big->TextWidth(title.Text())), app_.Layout().Int(kLayoutTitleY), title.Text(),
                    kWhite, kWhite, kWhite, style, kOpaque);
  }
  if (question_ != nullptr) {
    // The question stands alone: neither the rows nor the buttons show behind it.
    question_->Draw();
  } else {
    if (CFont* small = app_.SmallFont()) {
      for (int i = 0; i < kRows; ++i) {
        const int y = RowY(i);
        const int alpha = RowAlpha(i);
        if (names_[i].Length() > 0) {
          small->DrawString(back, nameX_[i], y, names_[i].Text(), kWhite, kWhite, kWhite, style, alpha);
        }
        if (scores_[i].Length() > 0) {
          small->DrawString(back, scoreX_[i], y, scores_[i].Text(), kWhite, kWhite, kWhite, style, alpha);
        }
      }
    }
    CWidget::Draw();
  }
  // Drawn last, so that the fade covers the question as well as the table.
  fade_.Draw(app_);
}

// Passes on the table asked for. The result is null when memory runs out, and Init has not yet run
// on it.
CWidget* CreateHighScoreScreen(CGameApp& application, const ScreenArgs& args) {
  return new (std::nothrow) CHighScoreScreen(application, args.table);
}
