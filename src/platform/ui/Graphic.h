#pragma once
// Base of every interface element that draws: a colour, whether it catches pointer hits, and the
// triangles it adds for its rectangle. Labels, rich labels and images are graphics.
#include <string>

#include "platform/base/Log.h"
#include "platform/base/Math.h"
#include "platform/scene/Animatable.h"
#include "platform/scene/Archive.h"
#include "platform/scene/Component.h"
#include "platform/ui/Gui.h"

namespace Quorvane::Engine {

class UiMesh;

class Graphic : public Behaviour, public IAnimatable {
public:
    const Color& color() const { return mColor; }
    void color(const Color& c) { mColor = c; }
    bool raycastTarget = true;  // whether the event system finds it under a pointer

    void Serialize(Archive& a) override;
    // Animation drives "color" (four numbers) and "alpha" (one; the object's canvas group's, if it has one).
    bool SetAnimatedValue(const std::string& property, const Vector4& value) override;
    bool GetAnimatedValue(const std::string& property, Vector4& value) const override;

    // Adds this graphic's triangles. `rect` is the element's rectangle in its own space (canvas
    // units), `alpha` what the canvas groups above leave of it, `pixelsPerUnit` the canvas scale.
    virtual void Populate(UiMesh& mesh, const Rect& rect, float alpha, float pixelsPerUnit) = 0;

protected:
    Color mColor{1, 1, 1, 1};
};

// An enumeration field written by name in scene data ("MiddleCenter"); an index works too. An
// unknown name is logged and the value kept.
template <typename E, size_t N>
void EnumField(Archive& a, const char* name, E& value, const char* const (&names)[N], const Component& owner) {
    const auto index = static_cast<size_t>(value);
    std::string text = index < N ? names[index] : names[0];
    a.Field(name, text);
    if (!a.IsReading() || !a.Has(name)) return;
    for (size_t i = 0; i < N; ++i)
        if (text == names[i]) {
            value = static_cast<E>(i);
            return;
        }
    if (!text.empty() && text.size() <= 3 && text.find_first_not_of("0123456789") == std::string::npos &&
        std::stoul(text) < N) {
        value = static_cast<E>(std::stoul(text));
        return;
    }
    std::string options;
    for (size_t i = 0; i < N; ++i) options += std::string(i ? ", " : "") + names[i];
    Log::Warning("Field \"" + std::string(name) + "\" of \"" + owner.gameObject().name() + "\" should be one of " +
                 options + ", not \"" + text + "\"; kept " + (index < N ? names[index] : names[0]));
}

}  // namespace Quorvane::Engine
