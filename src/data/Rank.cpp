#include "data/Rank.h"

#include "services/RemoteConfig.h"
#include "services/Storage.h"

namespace Quorvane {

Rank Rank::My() {
    int score = Storage::Instance().Score();
    Rank result = Rank::First();
    // The walk does not stop early: the last qualifying rank in file order wins.
    for (const auto& key : result.Keys({})) {
        Rank r = Rank::Get(key);
        if (r.Points() <= score) result = r;
    }
    return result;
}

int Rank::GetThrowsLimit(int targets) const { return RemoteConfig::GetThrowsLimit(targets, ThrowsDecrease()); }

std::string Rank::Name() const { return ReadText("name"); }
int Rank::Points() const { return ReadInt("points", 0); }
int Rank::ThrowsDecrease() const { return ReadInt("throwsDecrease", 0); }

std::shared_ptr<Engine::Texture> Rank::Watermark() const {
    std::string name = ReadText("watermark");
    return name.empty() ? nullptr : Engine::Texture::Load("Images/" + name);
}

Rank::TemplatePtr Rank::HolderTemplate() const { return ReadTemplate("holderPrefab"); }

std::shared_ptr<Engine::Sprite> Rank::HolderImage() const {
    if (Member("holderImage") == nullptr) return nullptr;
    return Engine::Sprite::Load("Images/" + ReadText("holderImage"));
}

}  // namespace Quorvane
