#pragma once
// Draws a mesh with a material. Each renderer gets its own material instance the first time
// game code changes it, so colouring one object leaves the others alone.
#include <memory>
#include <string>

#include "platform/render/Texture.h"
#include "platform/scene/Animatable.h"
#include "platform/scene/Component.h"
#include "platform/scene/Mesh.h"
#include "platform/scene/MeshSource.h"

namespace Quorvane::Engine {

struct Material {
    Color color{1, 1, 1, 1};
    std::shared_ptr<Texture> mainTexture;
    Vector2 textureScale{1, 1};
    // The texture tiles (wraps round) instead of stretching its edge. The material's own setting,
    // not the texture's: materials that share an image may wrap it differently.
    bool repeat = false;
    float glossiness = 0.3f;
    Color emission{0, 0, 0, 1};  // added light, for glowing things
    Color rim{0, 0, 0, 1};       // added light where the surface turns away from the eye: a bright outline
    bool unlit = false;
    bool transparent = false;  // alpha blended, drawn after the opaque objects
};

class MeshRenderer : public Behaviour, public IAnimatable, public IMeshSource {
public:
    // Scene fields: "mesh" (a primitive name: box, sphere, cylinder, capsule, cone, torus, plane),
    // "size" (box size, or sphere/cylinder/cone radius in x and height in y), "color", "texture",
    // "textureScale", "repeat", "glossiness", "emission", "rim", "unlit", "transparent", "castShadow".
    void Serialize(Archive& a) override;

    const std::shared_ptr<const Mesh>& mesh() const { return mMesh; }
    std::shared_ptr<const Mesh> sourceMesh() const override { return mMesh; }
    void mesh(std::shared_ptr<const Mesh> m) { mMesh = std::move(m); }

    // The material for changes: this renderer's own instance, made on first use.
    Material& material();
    const Material& sharedMaterial() const { return mMaterial ? *mMaterial : mShared; }
    void sharedMaterial(const Material& m) {
        mShared = m;
        mMaterial.reset();
    }
    bool hasOwnMaterial() const { return mMaterial != nullptr; }

    // World-space box around the mesh under this object's transform.
    Bounds bounds() const;

    bool castShadow = true;

    // "color", "emission", "rim" and "alpha" of the material; setting one gives this renderer its own.
    bool SetAnimatedValue(const std::string& property, const Vector4& value) override;
    bool GetAnimatedValue(const std::string& property, Vector4& value) const override;

private:
    std::shared_ptr<const Mesh> mMesh;
    std::string mMeshName;
    Vector3 mSize{0, 0, 0};
    Material mShared;
    std::unique_ptr<Material> mMaterial;
};

}  // namespace Quorvane::Engine
