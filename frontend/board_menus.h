// The board screens' in-game menu pages (the pause page and the audio page), made from
// the game's menu tables, and the setters the application's option handlers use to
// caption and range the front end's controls.
#pragma once

class CGameApp;
class CWidget;
struct BoardScreenHooks;
struct OptionControlHooks;

// A laid-out page of the board's table (BoardMenuTable) as the board's child; null when
// it cannot be made. The board fills in the sound settings.
CWidget* CreateBoardMenuPage(CGameApp& app, CWidget& board, int table);
// The menu-page hook of the boards and the option handlers' two setters.
void InstallBoardMenus(BoardScreenHooks& boards, OptionControlHooks& options);
