// The program's entry: the host reads the command line and sets up the emulated
// device, then the engine runs as it would on the handheld.
#include <cstdio>

#include "engine/platform/win_main.h"
#include "host/config.h"

int main(int argc, char** argv) {
  host::HostConfig config;
  const int parsed = host::ParseCommandLine(argc, argv, &config);
  if (parsed == 2) return 0;  // --help, --version
  if (parsed != 0) return 2;
  config.resources = ProgramResourceSection();
  if (!host::Startup(config)) {
    std::fprintf(stderr, "quorl: the host could not start\n");
    return 1;
  }
  const int code = WinMain(host::ProgramInstance(), 0, u"", host::kShowNormal);
  host::Shutdown();
  return code;
}
