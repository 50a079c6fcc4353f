// The level selector's bottom picture with the menu button drawn into it: the game
// shows only the button's pressed look over the picture.
#include <string>

#include "tools/resgen/painter.h"

namespace {

struct MenuButtonSize {
  DisplayKind kind;
  int width;
  int height;
};
// The sizes of the selector's menu button strip, one frame, per kind.
constexpr MenuButtonSize kMenuButtonSizes[] = {
    {kDisplayKindPalm, 54, 26}, {kDisplayKindQvga, 48, 20}, {kDisplayKindVga, 96, 40},
    {kDisplayKindSquare, 44, 19}, {kDisplayKindSmall, 36, 16},
};

void PaintSelectorBottomWithMenu(CCanvas& canvas, const CPaintJob& job) {
  const CPainter plain = FindScreenPainter("selector_bottom");
  if (plain != nullptr) plain(canvas, job);
  for (const MenuButtonSize& size : kMenuButtonSizes) {
    if (size.kind != job.kind) continue;
    const double x = job.frame.width - size.width;
    const double y = job.frame.height - size.height;
    DrawPlate(canvas, x, y, size.width, size.height, Rgb(60, 90, 190), 0);
    // The smallest panel writes the word itself in its small font.
    if (job.kind != kDisplayKindSmall) {
      canvas.Title("Menu", x + size.width / 2.0, y + size.height / 2.0, size.height * 0.55, size.width * 0.85,
                   Rgb(255, 255, 255), Rgb(200, 220, 255));
    }
  }
}

}  // namespace

CPainter FindSelectorPainter(const std::string& name) {
  if (name == "selector_bottom_menu") return PaintSelectorBottomWithMenu;
  return nullptr;
}
