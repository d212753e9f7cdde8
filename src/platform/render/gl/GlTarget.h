#pragma once
// An offscreen picture to draw into and read from: a colour texture, with a depth buffer when the
// 3D scene is drawn into it. The scene goes into one at its render scale and is then drawn onto
// the screen, under the interface; a picture kept this way can be shown again without drawing the
// scene anew.
//
// On desktop GL the colour is stored blue-first (GL_BGRA), as the software rasteriser keeps its
// own framebuffers: copying such a picture onto the screen then takes its fast path for textured
// rectangles, a fraction of a general textured draw. GL ES keeps RGBA.
namespace Quorvane::Engine {

class GlTarget {
public:
    GlTarget(bool gles, bool depth) : mGles(gles), mDepth(depth) {}
    ~GlTarget() { Release(); }
    GlTarget(const GlTarget&) = delete;
    GlTarget& operator=(const GlTarget&) = delete;

    // Makes the picture `width` x `height` (anew when its size changes; the contents are then
    // undefined); false when the driver does not take the framebuffer.
    bool Resize(int width, int height);
    // Draws into it from now on, over the whole of it.
    void Bind() const;
    // Frees the GL objects; the next Resize makes them again.
    void Release();

    bool ready() const { return mFramebuffer != 0; }
    unsigned texture() const { return mTexture; }
    unsigned framebuffer() const { return mFramebuffer; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }

private:
    bool mGles, mDepth;
    unsigned mFramebuffer = 0, mTexture = 0, mDepthBuffer = 0;
    int mWidth = 0, mHeight = 0;
};

}  // namespace Quorvane::Engine
