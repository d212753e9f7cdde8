/*
 * Collects the overlay's text labels in call order in one process-wide list, readable until
 * BeginFrame empties it for the next frame.
 */
#include "platform/ui/Gui.h"

namespace Quorvane::Engine {
namespace {
std::vector<GuiLabel>& List() {
    static std::vector<GuiLabel> list;
    return list;
}
}  // namespace

void Gui::Label(const Rect& rect, const std::string& text, const GuiStyle& style) {
    List().push_back({rect, text, style});
}
const std::vector<GuiLabel>& Gui::Labels() { return List(); }
void Gui::BeginFrame() { List().clear(); }

}  // namespace Quorvane::Engine
