#pragma once
// A line or block of text on the interface, in DejaVu Sans: size, colour, alignment, wrapping,
// bold, and an outline or shadow so it reads over the 3D scene. Tags are shown as typed.
#include "platform/ui/TextGraphic.h"

namespace Quorvane::Engine {

class Label : public TextGraphic {
public:
    bool rich() const override { return false; }
};

}  // namespace Quorvane::Engine
