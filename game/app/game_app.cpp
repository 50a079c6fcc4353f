#include "game/app/game_app.h"

#include <new>

#include "engine/io/options.h"

namespace {
constexpr char kRegistryKey[] = "SOFTWARE\\Apps\\Quindolve Quorl";
constexpr char kSaveDirValue[] = "SaveDir";
}  // namespace

// Until the game core lands this is a bare application on the engine: it opens the
// window and the common archive and shows an empty picture.
CGameApp::CGameApp() {
  orientationChoiceAllowed_ = true;
  forceLandscape_ = true;
  keyRepeat_ = true;
  repeatDelay_ = 10;
  volumeStep_ = 10;
}

CGameApp::~CGameApp() { SaveOptions(); }

void CGameApp::OnPause() {}
int CGameApp::MapKey(int) { return -1; }
bool CGameApp::AcceptScreen(int, int) { return true; }

bool CGameApp::CreateOptions() {
  options_ = new (std::nothrow) COptions();
  return options_ != nullptr;
}

bool CGameApp::LoadResources() { return true; }
void CGameApp::GetGraphicsFolder(CString& out) { out = CString("Graphics\\"); }
void CGameApp::GetSoundFolder(CString& out) { out = CString("Sounds\\"); }
void CGameApp::GetSaveFolder(CString& out) { GetDataFolder(out, kRegistryKey, kSaveDirValue); }
void CGameApp::GetMainPakName(CString& out) { out = CString("_game_common.pak"); }
void CGameApp::GetDisplayPakName(CString& out) { out = CString("empty.pak"); }

CApplication* CreateGameApp() { return new (std::nothrow) CGameApp(); }
