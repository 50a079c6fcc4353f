// The program's entry after the host's start-up, as on the device.
#pragma once

#include "host/host.h"

// Runs the whole program: start-up, message loop, shut-down. Answers the exit code.
int WinMain(host::Handle instance, host::Handle previousInstance, const char16_t* commandLine,
            int showCommand);
