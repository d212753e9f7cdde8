#pragma once
// The GL functions: through libepoxy on the desktop (GL 3.3 core or GL ES 3.0), from the browser's
// WebGL 2 (GL ES 3.0) on the web. Only the GL backend includes this.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
