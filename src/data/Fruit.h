#pragma once
// A kind of throwable fruit: its model, weight class, where it waits before a throw, its throw
// sound and the colours a round with it takes (ground and holders).
#include <string>

#include "data/Record.h"
#include "data/Sound.h"
#include "platform/base/Math.h"

namespace Quorvane {

class Fruit : public Record<Fruit> {
public:
    static constexpr const char* kJson = "fruits";
    std::string Json() const override { return kJson; }

    std::string TemplateName() const;   // "prefab"; empty when missing
    TemplatePtr Template() const;       // the template at "Prefabs/" + TemplateName; loaded at each read
    std::string Mass() const;           // "mass": "heavy", "light" or anything else
    int Rate() const;                   // "rate", default 10
    Engine::Vector3 Position() const;   // "position", default (0, 0, 0)
    Sound ThrowSound() const;           // "throwSound", or a random sound of type "throw"
    Engine::Color BgColor() const;      // "bgcolor", default (0.3, 0.4, 0.6)
    Engine::Color HolderColor() const;  // "holdercolor", default (0.5, 0.5, 0.5)
};

}  // namespace Quorvane
