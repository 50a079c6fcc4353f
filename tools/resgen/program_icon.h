// The program's icon (resource 101): the window's icon on a desktop.
#pragma once

#include <string>

#include "tools/resgen/canvas.h"

CPixels DrawProgramIcon(int side);
bool WriteProgramIcon(const std::string& path, int side);
