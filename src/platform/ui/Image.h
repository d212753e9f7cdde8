#pragma once
// A picture on the interface: a sprite from resources/Images tinted by a colour, or, with no
// sprite, a plain or rounded rectangle of that colour (the look of buttons and panels), with an
// optional soft drop shadow. A fill amount shows part of it: horizontally, vertically or
// radially (a clock hand sweeping from the origin), as progress bars and timers do.
#include <memory>
#include <string>

#include "platform/render/Texture.h"
#include "platform/ui/Graphic.h"

namespace Quorvane::Engine {

class Image : public Graphic {
public:
    enum class FillMethod { None, Horizontal, Vertical, Radial };

    // Fill origin: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top; Radial 0 bottom, 1 right, 2 top, 3 left.
    FillMethod fillMethod = FillMethod::None;
    int fillOrigin = 0;
    bool fillClockwise = true;      // radial fills
    bool preserveAspect = false;    // fit the sprite inside the rectangle without stretching
    float cornerRadius = 0;         // canvas units; rounds the rectangle drawn when there is no sprite
    Color shadowColor{0, 0, 0, 0};  // a soft shadow of the rounded rectangle; transparent: none
    Vector2 shadowOffset{0, -10};   // canvas units
    float shadowSoftness = 24;      // canvas units of blur

    float fillAmount() const { return mFillAmount; }
    void fillAmount(float amount);  // 0..1

    const std::shared_ptr<Sprite>& sprite() const { return mSprite; }
    void sprite(std::shared_ptr<Sprite> s);
    // Loads "Images/<name>" (or a path under the resources); false and a warning when missing.
    bool SetSprite(const std::string& path);
    const std::string& spritePath() const { return mSpritePath; }

    void Serialize(Archive& a) override;
    // Besides colour and alpha, animation drives "fillAmount".
    bool SetAnimatedValue(const std::string& property, const Vector4& value) override;
    bool GetAnimatedValue(const std::string& property, Vector4& value) const override;
    void Populate(UiMesh& mesh, const Rect& rect, float alpha, float pixelsPerUnit) override;

private:
    void RoundedRect(UiMesh& mesh, const Rect& r, float radius, float feather, float ppu, const Color& color) const;

    float mFillAmount = 1;
    std::shared_ptr<Sprite> mSprite;
    std::string mSpritePath;
};

}  // namespace Quorvane::Engine
