#include "platform/render/gl/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "platform/base/Log.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture.h"
#include "platform/render/gl/GlApi.h"
#include "platform/render/gl/Shaders.h"
#include "platform/scene/Mesh.h"

namespace Quorvane::Engine {
namespace {

constexpr int kKeepUnused = 120;  // frames a mesh or texture stays on the GPU after its last use

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
    Vector2 uv;
};

// The next smaller mipmap level: each texel the average of the (up to) four beneath it.
std::vector<uint8_t> HalfSize(const uint8_t* rgba, int w, int h, int& outW, int& outH) {
    outW = std::max(1, w / 2);
    outH = std::max(1, h / 2);
    std::vector<uint8_t> out(static_cast<size_t>(outW) * static_cast<size_t>(outH) * 4);
    auto at = [&](int x, int y, int c) {
        return static_cast<unsigned>(rgba[(static_cast<size_t>(std::min(y, h - 1)) * static_cast<size_t>(w) +
                                           static_cast<size_t>(std::min(x, w - 1))) *
                                              4 +
                                          static_cast<size_t>(c)]);
    };
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x)
            for (int c = 0; c < 4; ++c)
                out[(static_cast<size_t>(y) * static_cast<size_t>(outW) + static_cast<size_t>(x)) * 4 +
                    static_cast<size_t>(c)] =
                    static_cast<uint8_t>((at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                                          at(2 * x + 1, 2 * y + 1, c) + 2) /
                                         4);
    return out;
}

// Clamped and trilinear by its own parameters; a mesh's material may bind a sampler that wraps.
unsigned MakeTexture(int w, int h, const uint8_t* rgba) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The mipmaps are made here rather than by glGenerateMipmap: the software driver draws those
    // with shaders of its own, and compiling them cost a fifth of a second at start-up.
    std::vector<uint8_t> level;
    for (int lw = w, lh = h, n = 1; lw > 1 || lh > 1; ++n) {
        level = HalfSize(n == 1 ? rgba : level.data(), lw, lh, lw, lh);
        glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, lw, lh, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

void ColorVertexLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColorVertex),
                          reinterpret_cast<void*>(offsetof(ColorVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ColorVertex),
                          reinterpret_cast<void*>(offsetof(ColorVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ColorVertex),
                          reinterpret_cast<void*>(offsetof(ColorVertex, color)));
}

void UiVertexLayout() {
    // Two position components: the shader's third is 0.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, color)));
}

void StreamBuffers(unsigned& vao, unsigned& vbo, unsigned& ibo, void (*layout)()) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    layout();
    glBindVertexArray(0);
}

// Uploads the vertices and indices into the stream buffers (left bound) and draws them unless told not to.
template <typename V>
void Stream(unsigned vao, unsigned vbo, unsigned ibo, const std::vector<V>& vertices,
            const std::vector<uint32_t>& indices, bool draw = true) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(V)), vertices.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STREAM_DRAW);
    if (draw) glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
}

// Two triangles covering the screen, in clip space (location 0, two components).
void ScreenQuad(unsigned& vao, unsigned& vbo) {
    const float corners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
}

// Clears the screen and covers it with one flat quad of the flat program, placed as it is.
void ClearAndFlatQuad(unsigned program, int model, int viewProjection, int color, unsigned quadVao, int width,
                      int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const Matrix4 identity(1.f);
    const Color grey{0.5f, 0.5f, 0.5f, 1.f};
    glUseProgram(program);
    glUniformMatrix4fv(model, 1, GL_FALSE, &identity[0][0]);
    glUniformMatrix4fv(viewProjection, 1, GL_FALSE, &identity[0][0]);
    glUniform4fv(color, 1, &grey[0]);
    glBindVertexArray(quadVao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
}

// Whether any of the batch's vertices' box reaches into `part` (screen pixels).
bool Touches(const UiBatch& b, const PixelRect& part) {
    Vector2 lo = b.vertices[0].position, hi = lo;
    for (const UiVertex& v : b.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    return hi.x >= static_cast<float>(part.x) && lo.x <= static_cast<float>(part.x + part.width) &&
           hi.y >= static_cast<float>(part.y) && lo.y <= static_cast<float>(part.y + part.height);
}

// The size of the scene's picture: the screen's at the frame's render scale.
std::pair<int, int> ScenePixels(const RenderFrame& frame) {
    const float scale = std::clamp(frame.renderScale, 0.1f, 1.f);
    auto side = [&](int pixels) {
        return std::max(1, static_cast<int>(std::lround(static_cast<float>(pixels) * scale)));
    };
    return {side(frame.width), side(frame.height)};
}

bool ValidIndices(const std::vector<uint32_t>& indices, size_t vertexCount) {
    return std::all_of(indices.begin(), indices.end(), [&](uint32_t i) { return i < vertexCount; });
}

}  // namespace

GlRenderer::Sampling GlRenderer::UiSampling(const UiBatch& b, int width, int height) {
    constexpr float kEps = 1e-3f;
    Sampling best = Sampling::Nearest;
    const Vector2 texels{static_cast<float>(width), static_cast<float>(height)};
    for (size_t i = 0; i + 2 < b.indices.size(); i += 3) {
        const UiVertex& v0 = b.vertices[b.indices[i]];
        const UiVertex& v1 = b.vertices[b.indices[i + 1]];
        const UiVertex& v2 = b.vertices[b.indices[i + 2]];
        const glm::mat2 screen(v1.position - v0.position, v2.position - v0.position);
        const float det = glm::determinant(screen);
        if (std::abs(det) < 1e-6f) continue;  // covers no pixel
        // Texels per pixel: the change of the texel position for a step of one pixel in x and in y.
        const glm::mat2 texel(texels * (v1.uv - v0.uv), texels * (v2.uv - v0.uv));
        const glm::mat2 perPixel = texel * glm::inverse(screen);
        if (std::max(glm::length(perPixel[0]), glm::length(perPixel[1])) > 1 + kEps) return Sampling::Mipmapped;
        if (best == Sampling::Linear) continue;
        // Nearest only where every pixel centre falls on a texel centre: a step of one pixel is one
        // texel or none along each axis, and the first pixel centre is a texel centre.
        const Vector2 centre = texels * v0.uv + perPixel * (glm::floor(v0.position) + 0.5f - v0.position);
        auto unitOrZero = [&](float f) { return std::abs(f) < kEps || std::abs(f - 1) < kEps; };
        const bool aligned = unitOrZero(perPixel[0][0]) && std::abs(perPixel[0][1]) < kEps &&
                             std::abs(perPixel[1][0]) < kEps && unitOrZero(perPixel[1][1]) &&
                             std::abs(glm::fract(centre.x) - 0.5f) < kEps &&
                             std::abs(glm::fract(centre.y) - 0.5f) < kEps;
        if (!aligned) best = Sampling::Linear;
    }
    return best;
}

int GlRenderer::Program::Uniform(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    int loc = glGetUniformLocation(id, name);
    uniforms.emplace(name, loc);
    return loc;
}

GlRenderer::GlRenderer(bool gles, bool screenKeepsPicture)
    : mGles(gles),
      mScreenKeepsPicture(screenKeepsPicture),
      mScene(gles, true),
      mPicture(gles, false),
      mSaved(gles, true),
      mFloorScene(gles, true) {
    using K = Shaders::Kind;
    mOk = Build(mLit, Shaders::Source(K::LitVertex, gles), Shaders::Source(K::LitFragment, gles), "mesh") &&
          Build(mMatte, Shaders::Source(K::MatteVertex, gles), Shaders::Source(K::MatteFragment, gles), "matte mesh") &&
          Build(mColor, Shaders::Source(K::ColorVertex, gles), Shaders::Source(K::ColorFragment, gles), "colour") &&
          Build(mBlobProgram, Shaders::Source(K::ColorVertex, gles), Shaders::Source(K::BlobFragment, gles),
                "blob shadow") &&
          Build(mCopy, Shaders::Source(K::CopyVertex, gles), Shaders::Source(K::CopyFragment, gles), "picture copy");

    const uint8_t white[4] = {255, 255, 255, 255};
    mWhite = MakeTexture(1, 1, white);
    // Untextured things read this; without filtering the software rasteriser's sampling is a
    // single load instead of a trilinear blend of one white texel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The blob: white, with alpha falling smoothly from the middle to nothing at the rim.
    constexpr int n = 64;
    std::vector<uint8_t> blob(n * n * 4, 255);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
            float r2 = std::min(1.f, dx * dx + dy * dy);
            blob[static_cast<size_t>((y * n + x) * 4 + 3)] =
                static_cast<uint8_t>(std::lround((1 - r2) * (1 - r2) * 255));
        }
    mBlob = MakeTexture(n, n, blob.data());

    auto sampler = [](GLint minFilter, GLint magFilter, GLint wrap) {
        GLuint id = 0;
        glGenSamplers(1, &id);
        glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER, minFilter);
        glSamplerParameteri(id, GL_TEXTURE_MAG_FILTER, magFilter);
        glSamplerParameteri(id, GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(id, GL_TEXTURE_WRAP_T, wrap);
        return id;
    };
    mNearest = sampler(GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE);
    mLinear = sampler(GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE);
    // On meshes the nearer mipmap is read, not a blend of two: a textured ground fills most of the
    // screen, and a software rasteriser pays for every texel it reads. The mipmaps are close enough
    // in size on a ground seen at a slant that the step between them does not show. The interface
    // shrinks a texture only while it animates, and keeps the blend (the texture's own filter).
    mMeshClamped = sampler(GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_CLAMP_TO_EDGE);
    mMeshTiled = sampler(GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_REPEAT);

    StreamBuffers(mStreamVao, mStreamVbo, mStreamIbo, ColorVertexLayout);
    StreamBuffers(mUiVao, mUiVbo, mUiIbo, UiVertexLayout);
    ScreenQuad(mQuadVao, mQuadVbo);
}

GlRenderer::~GlRenderer() {
    auto freeMesh = [](GpuMesh& m) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
    };
    for (auto& [id, m] : mMeshes) freeMesh(m);
    freeMesh(mScratch);
    for (auto& [id, t] : mTextures) glDeleteTextures(1, &t.id);
    glDeleteTextures(1, &mWhite);
    glDeleteTextures(1, &mBlob);
    glDeleteSamplers(1, &mNearest);
    glDeleteSamplers(1, &mLinear);
    glDeleteSamplers(1, &mMeshClamped);
    glDeleteSamplers(1, &mMeshTiled);
    GpuMesh stream{mStreamVao, mStreamVbo, mStreamIbo}, ui{mUiVao, mUiVbo, mUiIbo}, quad{mQuadVao, mQuadVbo, 0};
    freeMesh(stream);
    freeMesh(ui);
    freeMesh(quad);
    if (mLit.id) glDeleteProgram(mLit.id);
    if (mMatte.id) glDeleteProgram(mMatte.id);
    if (mColor.id) glDeleteProgram(mColor.id);
    if (mBlobProgram.id) glDeleteProgram(mBlobProgram.id);
    if (mFlat.id) glDeleteProgram(mFlat.id);
    if (mCopy.id) glDeleteProgram(mCopy.id);
}

std::string GlRenderer::description() const {
    auto str = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return str(GL_VERSION) + " (" + str(GL_RENDERER) + ")";
}

bool GlRenderer::Build(Program& p, const std::string& vertex, const std::string& fragment, const char* what) {
    auto compile = [&](GLenum type, const std::string& src) -> GLuint {
        GLuint s = glCreateShader(type);
        const char* text = src.c_str();
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            Log::Error(std::string("The ") + what + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                       " shader did not compile: " + log);
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glLinkProgram(p.id);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        Log::Error(std::string("The ") + what + " shaders did not link: " + log);
        return false;
    }
    glUseProgram(p.id);
    glUniform1i(p.Uniform("uTexture"), 0);
    return true;
}

GlRenderer::GpuMesh* GlRenderer::Upload(const Mesh& mesh) {
    GpuMesh* g;
    if (mesh.id != 0) {
        auto [it, fresh] = mMeshes.try_emplace(mesh.id);
        g = &it->second;
        g->lastUsed = mFrame;
        if (!fresh) return g;
    } else {
        g = &mScratch;
    }
    const size_t n = mesh.positions.size();
    if (!ValidIndices(mesh.indices, n)) {
        Log::Error("A mesh has indices past its " + std::to_string(n) + " vertices; not drawn");
        g->count = 0;
        return g;
    }
    std::vector<MeshVertex> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = {mesh.positions[i], i < mesh.normals.size() ? mesh.normals[i] : Vector3(0, 1, 0),
                i < mesh.uvs.size() ? mesh.uvs[i] : Vector2(0, 0)};
    if (!g->vao) {
        glGenVertexArrays(1, &g->vao);
        glGenBuffers(1, &g->vbo);
        glGenBuffers(1, &g->ibo);
    }
    glBindVertexArray(g->vao);
    glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(MeshVertex)), v.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    g->count = static_cast<int>(mesh.indices.size());
    return g;
}

unsigned GlRenderer::TextureFor(const Texture* texture) {
    const size_t expected =
        texture ? static_cast<size_t>(texture->width()) * static_cast<size_t>(texture->height()) * 4 : 0;
    if (!texture || texture->width() <= 0 || texture->height() <= 0 || texture->pixels().size() < expected)
        return mWhite;
    auto [it, fresh] = mTextures.try_emplace(texture->id());
    GpuTexture& t = it->second;
    t.lastUsed = mFrame;
    if (fresh || t.version != texture->version()) {
        if (t.id) glDeleteTextures(1, &t.id);
        t.id = MakeTexture(texture->width(), texture->height(), texture->pixels().data());
        t.version = texture->version();
    }
    return t.id;
}

unsigned GlRenderer::Bind(const Texture* texture) {
    const unsigned id = TextureFor(texture);
    glBindTexture(GL_TEXTURE_2D, id);
    return id;
}

const Mesh& GlRenderer::Detail(const Mesh& mesh, const Matrix4& model) const {
    if (mesh.coarser.empty()) return mesh;
    const float scale =
        std::max({glm::length(Vector3(model[0])), glm::length(Vector3(model[1])), glm::length(Vector3(model[2]))});
    const Vector4 centre = mViewProjection * (model * Vector4(mesh.bounds.center, 1.f));
    // Pixels per world unit at the point of the mesh nearest the eye (w is the distance along the
    // view; 1 throughout for an orthographic camera).
    const float nearest = centre.w - glm::length(mesh.bounds.extents) * scale;
    if (nearest <= 1e-3f) return mesh;
    const float pixels =
        std::max(std::abs(mViewProjection[0][0]) * mHalfViewport.x, std::abs(mViewProjection[1][1]) * mHalfViewport.y) *
        scale / nearest;
    return mesh.Level(pixels);
}

void GlRenderer::UseMeshProgram(Program& p, const MeshPass& pass) {
    if (mCurrent == &p) return;
    mCurrent = &p;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.Uniform("uViewProjection"), 1, GL_FALSE, &mViewProjection[0][0]);
    glUniform3fv(p.Uniform("uToLight"), 1, &pass.toLight[0]);
    glUniform3fv(p.Uniform("uLightColor"), 1, &pass.frame->lightColor[0]);
    glUniform3fv(p.Uniform("uAmbient"), 1, &pass.frame->ambientColor[0]);
    glUniform3fv(p.Uniform("uCameraPosition"), 1, &pass.frame->cameraPosition[0]);
    glUniform1f(p.Uniform("uOpaque"), pass.opaque ? 1.f : 0.f);
}

void GlRenderer::DrawMeshes(const std::vector<DrawItem>& items, const MeshPass& pass,
                            const std::vector<PixelRect>* scissors) {
    mCurrent = nullptr;
    unsigned bound = 0, boundSampler = ~0u;
    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (!item.mesh || !item.material) continue;
        if (scissors) {
            const PixelRect& r = (*scissors)[i];
            if (r.width <= 0 || r.height <= 0) continue;  // off the picture
            glScissor(r.x, r.y, r.width, r.height);
        }
        const glm::mat3 linear(item.model);
        const float det = glm::determinant(linear);
        if (std::abs(det) < 1e-12f) continue;  // scaled to nothing
        GpuMesh* g = Upload(Detail(*item.mesh, item.model));
        if (!g->count) continue;
        const Material& m = *item.material;
        const bool matte = m.unlit || m.glossiness <= 0;
        Program& p = matte ? mMatte : mLit;
        UseMeshProgram(p, pass);
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
        glUniformMatrix4fv(p.Uniform("uModel"), 1, GL_FALSE, &item.model[0][0]);
        glUniformMatrix3fv(p.Uniform("uNormalMatrix"), 1, GL_FALSE, &normalMatrix[0][0]);
        const MaterialUniforms given{m.color, m.emission, m.rim, m.textureScale,
                                     matte ? (m.unlit ? 1.f : 0.f) : m.glossiness};
        if (p.material != given) {
            glUniform4fv(p.Uniform("uColor"), 1, &given.color[0]);
            glUniform3fv(p.Uniform("uEmission"), 1, &given.emission[0]);
            glUniform3fv(p.Uniform("uRim"), 1, &given.rim[0]);
            glUniform2fv(p.Uniform("uUvScale"), 1, &given.uvScale[0]);
            glUniform1f(p.Uniform(matte ? "uUnlit" : "uGlossiness"), given.extra);
            p.material = given;
        }
        // The wrap mode is the material's: another material (or another scene) may draw the same
        // texture clamped. The white texture keeps its own unfiltered sampling. Meshes in a row
        // with the same texture and wrap bind neither again.
        const unsigned texture = TextureFor(m.mainTexture.get());
        const unsigned sampler = texture == mWhite ? 0 : m.repeat ? mMeshTiled : mMeshClamped;
        if (texture != bound) glBindTexture(GL_TEXTURE_2D, texture);
        if (sampler != boundSampler) glBindSampler(0, sampler);
        bound = texture;
        boundSampler = sampler;
        // A mirrored object (negative scale) turns its triangles round.
        glFrontFace(det < 0 ? GL_CW : GL_CCW);
        glBindVertexArray(g->vao);
        glDrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr);
    }
    glBindSampler(0, 0);
    glFrontFace(GL_CCW);
}

void GlRenderer::DrawColored(const std::vector<ColorVertex>& vertices, const std::vector<uint32_t>& indices) {
    if (indices.empty() || !ValidIndices(indices, vertices.size())) return;
    Stream(mStreamVao, mStreamVbo, mStreamIbo, vertices, indices);
}

void GlRenderer::DrawBlobs(const std::vector<BlobShadow>& blobs, const Matrix4& viewProjection,
                           const std::vector<PixelRect>* scissors) {
    if (blobs.empty()) return;
    mBlobVertices.clear();
    mBlobIndices.clear();
    for (const BlobShadow& b : blobs) {
        const uint32_t base = static_cast<uint32_t>(mBlobVertices.size());
        const float r = b.radius;
        const Vector3 corners[4] = {b.center + Vector3(-r, 0, -r), b.center + Vector3(r, 0, -r),
                                    b.center + Vector3(r, 0, r), b.center + Vector3(-r, 0, r)};
        const Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i)
            mBlobVertices.push_back({corners[i], uvs[i], {0, 0, 0, std::clamp(b.strength, 0.f, 1.f)}});
        mBlobIndices.insert(mBlobIndices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mBlob);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.f, -4.f);
    glEnable(GL_BLEND);
    glUseProgram(mBlobProgram.id);
    glUniformMatrix4fv(mBlobProgram.Uniform("uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
    // Alpha is 1 everywhere after the opaque pass (opaque meshes write 1; the scene's picture
    // always has an alpha channel).
    // 1. Into alpha: 1 - darkness, the darkest wins.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glBlendEquation(GL_MIN);
    glUniform1f(mBlobProgram.Uniform("uRestore"), 0.f);
    Stream(mStreamVao, mStreamVbo, mStreamIbo, mBlobVertices, mBlobIndices, false);
    // One disc at a time within its scissor, or all in one draw.
    const auto draw = [&] {
        if (!scissors) {
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mBlobIndices.size()), GL_UNSIGNED_INT, nullptr);
            return;
        }
        for (size_t i = 0; i < blobs.size(); ++i) {
            const PixelRect& r = (*scissors)[i];
            if (r.width <= 0 || r.height <= 0) continue;
            glScissor(r.x, r.y, r.width, r.height);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, reinterpret_cast<void*>(i * 6 * sizeof(uint32_t)));
        }
    };
    draw();
    glBlendEquation(GL_FUNC_ADD);
    // 2. Colour times that alpha, and alpha back to 1, over the same discs: where they overlap the
    // first has put alpha back already, so nothing darkens twice. (A pass over the discs' box on
    // screen cost a blended read of a third of the screen.)
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlendFuncSeparate(GL_ZERO, GL_DST_ALPHA, GL_ONE, GL_ZERO);
    glUniform1f(mBlobProgram.Uniform("uRestore"), 1.f);
    draw();  // the discs are still bound
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void GlRenderer::DrawUi(const std::vector<UiBatch>& batches, int width, int height, const PixelRect* part) {
    if (batches.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(mColor.id);
    const Matrix4 ortho = glm::ortho(0.f, static_cast<float>(width), 0.f, static_cast<float>(height), -1.f, 1.f);
    glUniformMatrix4fv(mColor.Uniform("uViewProjection"), 1, GL_FALSE, &ortho[0][0]);
    glActiveTexture(GL_TEXTURE0);
    for (const UiBatch& b : batches) {
        if (b.indices.empty() || !ValidIndices(b.indices, b.vertices.size())) continue;
        if (part && !Touches(b, *part)) continue;
        const Texture* t = b.texture.get();
        if (Bind(t) != mWhite) {
            switch (UiSampling(b, t->width(), t->height())) {
                case Sampling::Nearest:
                    glBindSampler(0, mNearest);
                    break;
                case Sampling::Linear:
                    glBindSampler(0, mLinear);
                    break;
                case Sampling::Mipmapped:
                    glBindSampler(0, 0);
                    break;
            }
        } else {
            glBindSampler(0, 0);
        }
        Stream(mUiVao, mUiVbo, mUiIbo, b.vertices, b.indices);
    }
    glBindSampler(0, 0);
}

void GlRenderer::Draw(const RenderFrame& frame) {
    ++mFrame;
    if (!mOk) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, frame.width, frame.height);
        glClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const bool sceneKept = frame.sceneUnchanged && mSceneKept;
    if (!sceneKept) mSceneKept = DrawScene(frame);
    if (sceneKept && mScreenKeepsPicture && mScreenShowsLast) {
        // Only the interface changed, and the screen still shows the frame before: draw the parts
        // that changed, straight onto it.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, frame.width, frame.height);
        ComposeParts(frame);
    } else if (sceneKept && mPicture.Resize(frame.width, frame.height)) {
        // Only the interface changed: draw it again over the kept scene in the kept frame, where
        // it changed if the kept frame is the one drawn last, then show the frame.
        mPicture.Bind();
        if (mPictureKept)
            ComposeParts(frame);
        else
            Compose(frame, nullptr);
        mPictureKept = true;
        mPictureUsed = mFrame;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, frame.width, frame.height);
        CopyPicture(mPicture.texture(), false);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, frame.width, frame.height);
        Compose(frame, nullptr);
        mPictureKept = false;
    }
    mScreenShowsLast = true;
    glBindVertexArray(0);
    Collect();
}

namespace {
// Pixels (colour and depth) the picture saved under moving things may have: 2.5 MB.
constexpr long long kMostSaved = 320 * 1024;
constexpr int kSavedWidth = 512;

template <typename T>
std::vector<T> Pick(const std::vector<T>& list, const std::vector<int>& which) {
    std::vector<T> out;
    out.reserve(which.size());
    for (int i : which) out.push_back(list[static_cast<size_t>(i)]);
    return out;
}
}  // namespace

bool GlRenderer::DrawScene(const RenderFrame& frame) {
    if (!frame.hasCamera) {  // the clear colour alone; nothing to keep
        mStill.Forget();
        return true;
    }
    const auto [width, height] = ScenePixels(frame);
    const bool sameSize = mScene.ready() && mScene.width() == width && mScene.height() == height;
    if (!mScene.Resize(width, height)) {
        if (!mSceneFailed) Log::Error("The 3D scene is not drawn: its offscreen picture could not be made");
        mSceneFailed = true;
        return false;
    }
    if (!sameSize) mStill.Forget();
    const Matrix4 viewProjection = frame.projection * frame.view;
    StillLayer::Plan plan = mKeepStill ? mStill.Next(frame, viewProjection, width, height) : StillLayer::Plan{};
    std::vector<Held> layout;
    int savedWidth = 0, savedHeight = 0;
    // Packed whole into the saved picture as it is, or one made anew; else cut into strips.
    bool packed = !plan.keep;
    for (int attempt = 0; attempt < 4 && !packed; ++attempt)
        packed = PackUnder(plan.saved, layout, savedWidth, savedHeight, attempt % 2 == 0, attempt >= 2);
    if (!packed) {
        mStill.Forget();
        plan = StillLayer::Plan{};
    }
    MeshPass pass{&frame, -glm::normalize(frame.lightDirection), true};
    if (plan.keep && !plan.redraw) {
        ++mKeptFrames;
        StartScene(frame, width, height, frame.clearColor, true);
        RestoreUnder();
    } else {
        StartScene(frame, width, height, frame.clearColor);
    }
    glActiveTexture(GL_TEXTURE0);
    if (plan.keep) {
        if (plan.redraw) {
            DrawMeshes(Pick(frame.opaque, plan.stillOpaque), pass);
            DrawBlobs(Pick(frame.blobs, plan.stillBlobs), viewProjection);
            StartScene(frame, width, height, frame.clearColor, true);  // the opaque pass's state again
        }
        if (!SaveUnder(layout, savedWidth, savedHeight)) {
            // Nothing can be kept this frame: the whole scene as usual.
            mStill.Forget();
            mHeld.clear();
            StartScene(frame, width, height, frame.clearColor);
            plan = StillLayer::Plan{};
        }
    } else {
        mHeld.clear();
    }
    const bool scissored = plan.keep;
    if (scissored) {
        glEnable(GL_SCISSOR_TEST);
        DrawMeshes(Pick(frame.opaque, plan.movingOpaque), pass, &plan.opaqueRects);
        DrawBlobs(Pick(frame.blobs, plan.movingBlobs), viewProjection, &plan.blobRects);
    } else {
        DrawMeshes(frame.opaque, pass);
        DrawBlobs(frame.blobs, viewProjection);
    }

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    if (!frame.transparent.empty()) {
        glEnable(GL_CULL_FACE);
        pass.opaque = false;
        DrawMeshes(frame.transparent, pass, scissored ? &plan.transparentRects : nullptr);
    }
    const PixelRect& t = plan.trailRect;
    if (!frame.trailIndices.empty() && (!scissored || (t.width > 0 && t.height > 0))) {
        if (scissored) glScissor(t.x, t.y, t.width, t.height);
        glDisable(GL_CULL_FACE);
        glUseProgram(mColor.id);
        glUniformMatrix4fv(mColor.Uniform("uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
        glBindTexture(GL_TEXTURE_2D, mWhite);
        DrawColored(frame.trailVertices, frame.trailIndices);
    }
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    return true;
}

bool GlRenderer::PackUnder(const std::vector<PixelRect>& rects, std::vector<Held>& layout, int& w, int& h, bool grow,
                           bool strips) const {
    layout.clear();
    w = kSavedWidth;
    h = 0;
    if (rects.empty()) return true;
    constexpr int tile = StillLayer::kTile;
    int x = 0, top = 0, shelf = 0;  // shelf: the height of the line being filled
    if (!strips) {
        // Whole rectangles, tallest first, in shelves: one copy each.
        std::vector<size_t> order(rects.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return rects[a].height > rects[b].height; });
        for (size_t i : order) {
            const PixelRect& r = rects[i];
            if (r.width > kSavedWidth) return false;
            if (x + r.width > kSavedWidth) {
                top += shelf;
                x = shelf = 0;
            }
            layout.push_back({r, x, top});
            x += r.width;
            shelf = std::max(shelf, r.height);
        }
    } else {
        // Row by row of tiles, end to end along lines a tile high, a strip that reaches past a
        // line's end going on at the start of the next: nothing is wasted but the end of the last
        // line, for a copy per strip.
        for (const PixelRect& r : rects)
            for (int y = r.y; y < r.y + r.height; y += tile) {
                const int rows = std::min(tile, r.y + r.height - y);
                for (int done = 0; done < r.width;) {
                    const int take = std::min(r.width - done, kSavedWidth - x);
                    layout.push_back({{r.x + done, y, take, rows}, x, top});
                    done += take;
                    x += take;
                    shelf = tile;
                    if (x == kSavedWidth) {
                        x = 0;
                        top += tile;
                        shelf = 0;
                    }
                }
            }
    }
    // Its height grows in steps, so one more tile does not make it anew.
    h = std::max((top + shelf + 63) / 64 * 64, grow && mSaved.ready() ? mSaved.height() : 0);
    // Past a budget the frame is drawn whole instead: the memory is a phone's.
    return static_cast<long long>(w) * h <= kMostSaved;
}

bool GlRenderer::SaveUnder(const std::vector<Held>& layout, int w, int h) {
    mHeld.clear();
    if (layout.empty()) return true;
    if (!mSaved.Resize(w, h)) return false;
    mHeld = layout;
    mSavedUsed = mFrame;
    CopyHeld(false);
    return true;
}

void GlRenderer::RestoreUnder() {
    if (mHeld.empty() || !mSaved.ready()) return;
    CopyHeld(true);
    mHeld.clear();
}

void GlRenderer::CopyHeld(bool back) {
    glDisable(GL_SCISSOR_TEST);  // a blit is clipped by it
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (back ? mSaved : mScene).framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (back ? mScene : mSaved).framebuffer());
    for (const Held& held : mHeld) {
        const PixelRect& r = held.rect;
        const PixelRect saved{held.x, held.y, r.width, r.height};
        const PixelRect& from = back ? saved : r;
        const PixelRect& to = back ? r : saved;
        glBlitFramebuffer(from.x, from.y, from.x + from.width, from.y + from.height, to.x, to.y, to.x + to.width,
                          to.y + to.height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
    mScene.Bind();
}

void GlRenderer::StartScene(const RenderFrame& frame, int width, int height, const Color& clear, bool keep,
                            const GlTarget* target) {
    (target ? *target : mScene).Bind();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    if (!keep) {
        glClearColor(clear.r, clear.g, clear.b, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    mViewProjection = frame.projection * frame.view;
    // The level of detail follows the pixels the scene is drawn into.
    mHalfViewport = {static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f};
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
}

void GlRenderer::ComposeParts(const RenderFrame& frame) {
    glEnable(GL_SCISSOR_TEST);
    for (const PixelRect& part : frame.uiChanged) {
        glScissor(part.x, part.y, part.width, part.height);
        Compose(frame, &part);
    }
    glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::Compose(const RenderFrame& frame, const PixelRect* part) {
    if (frame.hasCamera && mSceneKept && mScene.ready()) {
        // Scaled up, the picture is filtered; at full size each texel is its pixel.
        CopyPicture(mScene.texture(), mScene.width() != frame.width || mScene.height() != frame.height);
    } else {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (frame.ui) DrawUi(*frame.ui, frame.width, frame.height, part);
}

void GlRenderer::CopyPicture(unsigned texture, bool filtered) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(mCopy.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindSampler(0, filtered ? mLinear : mNearest);
    glBindVertexArray(mQuadVao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindSampler(0, 0);
}

void GlRenderer::Collect() {
    if (mFrame % 60 != 0) return;
    // The kept frame serves screens whose scene stands still; while it moves, the memory goes.
    if (mPicture.ready() && mFrame - mPictureUsed > kKeepUnused) {
        mPicture.Release();
        mPictureKept = false;
    }
    // Likewise the pixels saved under moving things, once nothing has moved over a still scene.
    if (mSaved.ready() && mFrame - mSavedUsed > kKeepUnused) {
        mSaved.Release();
        if (!mHeld.empty()) mStill.Forget();  // what was drawn over the saved pixels stays in the picture
        mHeld.clear();
    }
    for (auto it = mMeshes.begin(); it != mMeshes.end();) {
        if (mFrame - it->second.lastUsed > kKeepUnused) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = mMeshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = mTextures.begin(); it != mTextures.end();) {
        if (mFrame - it->second.lastUsed > kKeepUnused) {
            glDeleteTextures(1, &it->second.id);
            it = mTextures.erase(it);
        } else {
            ++it;
        }
    }
}

bool GlRenderer::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0) return false;
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {}  // errors of earlier calls are not the read's
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return glGetError() == GL_NO_ERROR;
}

void GlRenderer::Finish() { glFinish(); }

void GlRenderer::DrawFloor(const RenderFrame& frame, Floor floor) {
    if (!mOk) return;
    if (!mFlat.id && !Build(mFlat, Shaders::Source(Shaders::Kind::FlatVertex, mGles),
                            Shaders::Source(Shaders::Kind::FlatFragment, mGles), "floor"))
        return;
    mScreenShowsLast = false;
    if (floor == Floor::ClearAndQuad || !frame.hasCamera) {
        ClearAndFlatQuad(mFlat.id, mFlat.Uniform("uModel"), mFlat.Uniform("uViewProjection"), mFlat.Uniform("uColor"),
                         mQuadVao, frame.width, frame.height);
        return;
    }
    // Into the scene's picture at the frame's render scale and from there onto the screen, as the
    // frame goes; the game's scene is no longer kept in it.
    const auto [width, height] = ScenePixels(frame);
    // A picture of its own: the game's scene picture, and what it keeps of the still scene, stay.
    if (!mFloorScene.Resize(width, height)) return;
    StartScene(frame, width, height, {0.5f, 0.5f, 0.5f, 1.f}, false, &mFloorScene);
    glUseProgram(mFlat.id);
    glUniformMatrix4fv(mFlat.Uniform("uViewProjection"), 1, GL_FALSE, &mViewProjection[0][0]);
    const Color white{1, 1, 1, 1};
    glUniform4fv(mFlat.Uniform("uColor"), 1, &white[0]);
    for (const auto* list : {&frame.opaque, &frame.transparent})
        for (const DrawItem& item : *list) {
            if (!item.mesh || !item.material) continue;
            const float det = glm::determinant(glm::mat3(item.model));
            if (std::abs(det) < 1e-12f) continue;
            GpuMesh* g = Upload(Detail(*item.mesh, item.model));
            if (!g->count) continue;
            glUniformMatrix4fv(mFlat.Uniform("uModel"), 1, GL_FALSE, &item.model[0][0]);
            glFrontFace(det < 0 ? GL_CW : GL_CCW);
            glBindVertexArray(g->vao);
            glDrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr);
        }
    glFrontFace(GL_CCW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, frame.width, frame.height);
    CopyPicture(mFloorScene.texture(), width != frame.width || height != frame.height);
    glBindVertexArray(0);
}

void GlRenderer::DrawFirstFrameFloor(bool gles, int width, int height) {
    Program flat;
    if (!Build(flat, Shaders::Source(Shaders::Kind::FlatVertex, gles),
               Shaders::Source(Shaders::Kind::FlatFragment, gles), "floor"))
        return;
    unsigned vao = 0, vbo = 0;
    ScreenQuad(vao, vbo);
    ClearAndFlatQuad(flat.id, flat.Uniform("uModel"), flat.Uniform("uViewProjection"), flat.Uniform("uColor"), vao,
                     width, height);
    glFinish();
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteProgram(flat.id);
}

}  // namespace Quorvane::Engine
