#pragma once
// The GLSL of the GL backend, written once for GL 3.3 core and GL ES 3.0: the sources carry no
// #version line; Source() puts the context's in front.
#include <string>

namespace Quorvane::Engine {

class Shaders {
public:
    enum class Kind {
        LitVertex,      // meshes: position, normal, uv
        LitFragment,    // one directional light, wrapped diffuse, ambient, a little specular
        MatteVertex,    // meshes without a highlight: the light per vertex
        MatteFragment,  // texture times that light
        ColorVertex,    // trails, blob shadows and the UI: position, uv, colour
        ColorFragment,  // texture times vertex colour
        BlobFragment,   // blob shadows (with ColorVertex): darkness into alpha, then alpha back
        CopyVertex,     // two triangles over the screen, in clip space
        CopyFragment,   // a picture drawn offscreen, as it is
        FlatVertex,     // meshes placed, nothing else (the benchmark's floor)
        FlatFragment    // one colour
    };
    // The complete source for a context: "#version 330 core" or "#version 300 es" and default
    // precisions, then the shared text.
    static std::string Source(Kind kind, bool gles);
};

}  // namespace Quorvane::Engine
