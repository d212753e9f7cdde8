/*
 * Ties each property of a fruit to a named field of its data, with some fallbacks, such as a rate
 * of 10, given here.
 */
#include "data/Fruit.h"

namespace Quorvane {

std::string Fruit::TemplateName() const { return ReadText("prefab"); }
Fruit::TemplatePtr Fruit::Template() const { return ReadTemplate("prefab"); }
std::string Fruit::Mass() const { return ReadText("mass"); }
int Fruit::Rate() const { return ReadInt("rate", 10); }
Engine::Vector3 Fruit::Position() const { return ReadVector("position", {0, 0, 0}); }

// Without a named sound the pick is made anew on each call, so a caller that needs the same one
// twice must keep it.
Sound Fruit::ThrowSound() const {
    std::string key = ReadText("throwSound");
    return key.empty() ? Sound::Random("throw") : Sound::Get(key);
}

Engine::Color Fruit::BgColor() const { return ReadColor("bgcolor", {0.3f, 0.4f, 0.6f, 1.f}); }
Engine::Color Fruit::HolderColor() const { return ReadColor("holdercolor", {0.5f, 0.5f, 0.5f, 1.f}); }

}  // namespace Quorvane
