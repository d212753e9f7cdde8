#pragma once
// A label whose text may carry style tags: <b>bold</b>, <i>italic</i>, <color=#ffcc00>colour</color>
// (also #rrggbbaa) and <size=80>size in canvas units</size>. Tags nest; anything that is not a
// well-formed tag is shown as text. A separate kind from Label: code that asks an object for its
// Label does not get a rich label.
#include "platform/ui/TextGraphic.h"

namespace Quorvane::Engine {

class RichLabel : public TextGraphic {
public:
    bool rich() const override { return true; }
};

}  // namespace Quorvane::Engine
