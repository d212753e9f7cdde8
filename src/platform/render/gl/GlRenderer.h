#pragma once
// The GL backend: GL 3.3 core or GL ES 3.0 through libepoxy, one set of shaders for both.
//
// The 3D scene is drawn into an offscreen picture at the frame's render scale: clear to the
// camera's colour; opaque meshes front to back; blob shadows; transparent meshes back to front;
// trails. That picture is then drawn onto the screen (scaled up when it is smaller), and the UI
// batches over it in their order. A frame whose scene is the one drawn before skips the scene and
// draws only the interface over the kept picture; when the interface changed in one part of the
// screen, only that part is drawn again, in a kept copy of the whole frame.
//
// While most of the scene stands still, the still part stays in the scene's picture from frame to
// frame and only the moving part is drawn again (StillLayer): the picture's pixels under the moving
// things are saved into a second picture before they are drawn and put back the next frame, and
// each moving thing is drawn within the scissor of its own rectangle, so nothing it draws is left
// behind when it moves on.
//
// Blob shadows gather in the scene picture's alpha channel (1 - darkness, with a min blend), then
// darken the colour once, so discs that overlap (the parts of one object, two objects side by
// side) look like one shadow instead of stacking up.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/render/StillLayer.h"
#include "platform/render/gl/GlTarget.h"

namespace Quorvane::Engine {

class Texture;

class GlRenderer : public Renderer {
public:
    // Needs a current context. `gles` picks the shaders' version line; `screenKeepsPicture` says
    // the window keeps what is drawn into it from one frame to the next (Window::keepsPicture).
    explicit GlRenderer(bool gles, bool screenKeepsPicture = false);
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
    // Whether the still part of a scene is kept from frame to frame (on unless told otherwise);
    // off, every frame draws its whole scene.
    // Frames so far drawn over the kept still part, not drawn whole.
    int keptFrames() const { return mKeptFrames; }
    void keepStill(bool keep) {
        mKeepStill = keep;
        mStill.Forget();
        mHeld.clear();
    }

    // What the benchmark holds a drawn frame against: the frame's meshes drawn as the frame
    // draws them but each in one colour (no light, texture, shadow, trail or interface), or a
    // clear and one flat quad over the screen. Leaves the screen showing the floor.
    enum class Floor { OneColour, ClearAndQuad };
    void DrawFloor(const RenderFrame& frame, Floor floor);
    // A clear and one flat quad over the screen with a program made for it: the least a first
    // frame can draw (the benchmark's start-up floor). Needs a current context.
    static void DrawFirstFrameFloor(bool gles, int width, int height);

    // How an interface batch may sample its texture of `width` x `height` and still give the
    // pixels trilinear filtering gives. Text lands texel for pixel, and a panel is never shrunk
    // unless it animates: bilinear or no filtering then costs the software rasteriser a fraction.
    enum class Sampling { Nearest, Linear, Mipmapped };
    static Sampling UiSampling(const UiBatch& batch, int width, int height);

private:
    // What a mesh program was last given of a material (glossiness, or 1 for unlit on the matte
    // program): meshes in a row with one material upload it once.
    struct MaterialUniforms {
        Color color, emission, rim;
        Vector2 uvScale;
        float extra;
        bool operator==(const MaterialUniforms& o) const {
            return color == o.color && emission == o.emission && rim == o.rim && uvScale == o.uvScale &&
                   extra == o.extra;
        }
    };
    struct Program {
        unsigned id = 0;
        std::unordered_map<std::string, int> uniforms;
        std::optional<MaterialUniforms> material;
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

    static bool Build(Program& p, const std::string& vertex, const std::string& fragment, const char* what);
    GpuMesh* Upload(const Mesh& mesh);
    // The GL texture of `texture` (uploaded when new or changed); the white texture when there is
    // none. May leave another texture bound.
    unsigned TextureFor(const Texture* texture);
    // The same for the interface, bound.
    unsigned Bind(const Texture* texture);
    // The level of `mesh` to draw with this frame's camera (Mesh::Level).
    const Mesh& Detail(const Mesh& mesh, const Matrix4& model) const;
    struct MeshPass {
        const RenderFrame* frame;
        Vector3 toLight;
        bool opaque;
    };
    // The 3D scene into mScene at the frame's render scale; false when that picture cannot be made.
    bool DrawScene(const RenderFrame& frame);
    // Binds mScene (or `target`) of `width` x `height`, clears it (unless `keep`) and sets up the
    // frame's camera and depth test.
    void StartScene(const RenderFrame& frame, int width, int height, const Color& clear, bool keep = false,
                    const GlTarget* target = nullptr);
    struct Held {
        PixelRect rect;
        int x, y;  // where it lies in mSaved
    };
    // Where `rects` go in mSaved, whole or cut into strips a tile high, and the size it must have
    // (at least its present height when `grow`); false when over its budget.
    bool PackUnder(const std::vector<PixelRect>& rects, std::vector<Held>& layout, int& w, int& h, bool grow,
                   bool strips) const;
    // The scene picture's pixels into mSaved as laid out (false when it cannot be made), and back
    // from there; the scene picture is bound after either.
    bool SaveUnder(const std::vector<Held>& layout, int w, int h);
    void RestoreUnder();
    void CopyHeld(bool back);  // mHeld's pixels from mScene into mSaved, or back
    // The frame as it shows into the bound framebuffer: the scene picture (or the clear colour
    // when there is no camera), then the interface; only within `part` when there is one (the
    // caller has the scissor set to it).
    void Compose(const RenderFrame& frame, const PixelRect* part);
    // The frame's changed parts of the interface composed again, each within its scissor.
    void ComposeParts(const RenderFrame& frame);
    // A picture over the whole bound framebuffer, sampled with or without filtering.
    void CopyPicture(unsigned texture, bool filtered);
    // Switches to a mesh program (if it is not the one in use) and gives it the frame's uniforms.
    void UseMeshProgram(Program& p, const MeshPass& pass);
    // Each item within its own scissor rectangle when `scissors` is given (none drawn for an
    // empty one).
    void DrawMeshes(const std::vector<DrawItem>& items, const MeshPass& pass,
                    const std::vector<PixelRect>* scissors = nullptr);
    void DrawBlobs(const std::vector<BlobShadow>& blobs, const Matrix4& viewProjection,
                   const std::vector<PixelRect>* scissors = nullptr);
    void DrawColored(const std::vector<ColorVertex>& vertices, const std::vector<uint32_t>& indices);
    void DrawUi(const std::vector<UiBatch>& batches, int width, int height, const PixelRect* part = nullptr);
    void Collect();

    bool mGles;
    bool mScreenKeepsPicture;
    bool mScreenShowsLast = false;  // the screen shows the frame drawn last (no floor drawn since)
    bool mOk = false;
    int mFrame = 0;
    Matrix4 mViewProjection{1.f};
    Vector2 mHalfViewport{1, 1};  // pixels
    // Lit: per-pixel light with a highlight; matte: light per vertex (no highlight, or unlit).
    Program mLit, mMatte, mColor, mBlobProgram;
    Program mCopy;
    Program mFlat;         // the benchmark's floor, made on first use
    GlTarget mScene;       // the 3D scene at the render scale
    GlTarget mPicture;     // the whole frame, kept while only the interface changes
    GlTarget mSaved;       // the scene picture's pixels under the moving things
    GlTarget mFloorScene;  // the benchmark's floor, made on first use
    StillLayer mStill;
    bool mKeepStill = true;
    int mKeptFrames = 0;
    std::vector<Held> mHeld;  // what mSaved holds, to put back before the next frame's moving things
    int mSavedUsed = 0;
    bool mSceneKept = false;    // mScene holds the scene of the frame drawn last
    bool mPictureKept = false;  // mPicture holds the frame drawn last
    int mPictureUsed = 0;       // the frame mPicture was last drawn in
    bool mSceneFailed = false;  // reported once
    Program* mCurrent = nullptr;
    unsigned mWhite = 0, mBlob = 0;
    unsigned mNearest = 0, mLinear = 0;                       // samplers for interface textures drawn unshrunk
    unsigned mMeshClamped = 0, mMeshTiled = 0;                // mesh textures' samplers, by wrap mode
    unsigned mStreamVao = 0, mStreamVbo = 0, mStreamIbo = 0;  // ColorVertex
    unsigned mUiVao = 0, mUiVbo = 0, mUiIbo = 0;              // UiVertex
    unsigned mQuadVao = 0, mQuadVbo = 0;                      // two triangles over the screen
    std::unordered_map<uint64_t, GpuMesh> mMeshes;
    std::unordered_map<uint64_t, GpuTexture> mTextures;
    GpuMesh mScratch;  // meshes never finished (no id) are uploaded each time they are drawn
    std::vector<ColorVertex> mBlobVertices;
    std::vector<uint32_t> mBlobIndices;
};

}  // namespace Quorvane::Engine
