#pragma once
// A kind of target that stands on a holder: its model, the points it is worth and its weight in
// the random choice. Target::Random() is a weighted pick.
#include <string>

#include "data/Record.h"

namespace Quorvane {

class Target : public Record<Target> {
public:
    static constexpr const char* kJson = "targets";
    std::string Json() const override { return kJson; }

    std::string TemplateName() const;  // "prefab"; empty when missing
    TemplatePtr Template() const;      // the template at "Prefabs/" + TemplateName
    int Rate() const;                  // "rate": points for knocking it down, default 1
    int Probability() const;           // "probability": weight of the random choice, default 100

    using Record<Target>::RandKey;
    // Each target with a chance of Probability / total, in file order; the last target when every
    // weight is 0; the empty text for an empty dataset.
    std::string RandKey() override;
};

}  // namespace Quorvane
