#pragma once
// The GL backend: GL 3.3 core or GL ES 3.0 through libepoxy, one set of shaders for both.
//
// Order within a frame: clear to the camera's colour; opaque meshes front to back; blob shadows;
// transparent meshes back to front; trails; then the UI batches in their order, over everything.
//
// Blob shadows gather in the framebuffer's alpha channel (1 - darkness, with a min blend), then
// darken the colour once, so discs that overlap (the parts of one object, two objects side by
// side) look like one shadow instead of stacking up. Without destination alpha they are simply
// blended.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/Renderer.h"

namespace Quorvane::Engine {

class Texture;

class GlRenderer : public Renderer {
public:
    // Needs a current context. `gles` picks the shaders' version line; `destinationAlpha` says
    // whether the framebuffer keeps alpha.
    GlRenderer(bool gles, bool destinationAlpha);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // False when the shaders did not build (the log says why); nothing is drawn then.
    bool ok() const { return mOk; }
    std::string description() const override;
    void Draw(const RenderFrame& frame) override;
    bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba) override;
    // Waits until the GPU has finished the frame (offscreen runs, measurements).
    void Finish();

    // How an interface batch may sample its texture of `width` x `height` and still give the
    // pixels trilinear filtering gives. Text lands texel for pixel, and a panel is never shrunk
    // unless it animates: bilinear or no filtering then costs the software rasteriser a fraction.
    enum class Sampling { Nearest, Linear, Mipmapped };
    static Sampling UiSampling(const UiBatch& batch, int width, int height);

private:
    struct Program {
        unsigned id = 0;
        std::unordered_map<std::string, int> uniforms;
        int Uniform(const char* name);
    };
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int count = 0;
        int lastUsed = 0;
    };
    struct GpuTexture {
        unsigned id = 0;
        uint64_t version = 0;
        int lastUsed = 0;
    };

    bool Build(Program& p, const std::string& vertex, const std::string& fragment, const char* what);
    GpuMesh* Upload(const Mesh& mesh);
    unsigned Bind(const Texture* texture);
    // The level of `mesh` to draw with this frame's camera (Mesh::Level).
    const Mesh& Detail(const Mesh& mesh, const Matrix4& model) const;
    struct MeshPass {
        const RenderFrame* frame;
        Vector3 toLight;
        bool opaque;
    };
    // Switches to a mesh program (if it is not the one in use) and gives it the frame's uniforms.
    void UseMeshProgram(Program& p, const MeshPass& pass);
    void DrawMeshes(const std::vector<DrawItem>& items, const MeshPass& pass);
    void DrawBlobs(const RenderFrame& frame, const Matrix4& viewProjection);
    void DrawColored(const std::vector<ColorVertex>& vertices, const std::vector<uint32_t>& indices);
    void DrawUi(const std::vector<UiBatch>& batches, int width, int height);
    void Collect();

    bool mGles;
    bool mDestinationAlpha;
    bool mOk = false;
    int mFrame = 0;
    Matrix4 mViewProjection{1.f};
    Vector2 mHalfViewport{1, 1};  // pixels
    // Lit: per-pixel light with a highlight; matte: light per vertex (no highlight, or unlit).
    Program mLit, mMatte, mColor, mBlobProgram;
    Program* mCurrent = nullptr;
    unsigned mWhite = 0, mBlob = 0;
    unsigned mNearest = 0, mLinear = 0;                       // samplers for interface textures drawn unshrunk
    unsigned mMeshClamped = 0, mMeshTiled = 0;                // trilinear samplers for mesh textures, by wrap mode
    unsigned mStreamVao = 0, mStreamVbo = 0, mStreamIbo = 0;  // ColorVertex
    unsigned mUiVao = 0, mUiVbo = 0, mUiIbo = 0;              // UiVertex
    std::unordered_map<uint64_t, GpuMesh> mMeshes;
    std::unordered_map<uint64_t, GpuTexture> mTextures;
    GpuMesh mScratch;  // meshes never finished (no id) are uploaded each time they are drawn
    std::vector<ColorVertex> mBlobVertices;
    std::vector<uint32_t> mBlobIndices;
};

}  // namespace Quorvane::Engine
