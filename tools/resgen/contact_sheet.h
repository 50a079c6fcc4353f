// One picture showing every picture of a display kind, for reviewing the set at a glance.
#pragma once

#include <string>
#include <vector>

#include "tools/resgen/canvas.h"

struct CSheetItem {
  std::string name;
  CPixels pixels;
  int columns = 1;
  int rows = 1;
};

bool WriteContactSheet(const std::vector<CSheetItem>& items, const std::string& title, const std::string& path);
