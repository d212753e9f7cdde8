#pragma once
// A named tier of the player's progress: the total score from which it applies, the discount it
// gives on a round's throws, its holder model, its ground watermark and its picture.
#include <memory>
#include <string>
#include <vector>

#include "data/Record.h"
#include "platform/render/Texture.h"

namespace Quorvane {

class Rank : public Record<Rank> {
public:
    static constexpr const char* kJson = "ranks";
    std::string Json() const override { return kJson; }

    // The player's rank: the highest rank whose Points do not exceed the stored total score, or
    // the lowest rank when none does.
    static Rank My();
    // targets * (AverageThrowToHit - ThrowsDecrease), one throw a target at least (RemoteConfig).
    int GetThrowsLimit(int targets) const;

    // The ranks by their points, lowest first, whatever the file's order; of two with the same
    // points only the first in the file counts. A file out of order or with such twins is
    // reported once, naming them.
    std::vector<std::string> Keys(const std::string& arg) override;
    std::string FirstKey() override;

    std::string Name() const;                             // "name"
    int Points() const;                                   // "points", default 0
    int ThrowsDecrease() const;                           // "throwsDecrease", default 0
    std::shared_ptr<Engine::Texture> Watermark() const;   // "watermark" under "Images/"; none when missing or empty
    TemplatePtr HolderTemplate() const;                   // "holderPrefab" under "Prefabs/"
    std::shared_ptr<Engine::Sprite> HolderImage() const;  // "holderImage" under "Images/"
};

}  // namespace Quorvane
