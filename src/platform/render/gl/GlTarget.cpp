/*
 * Makes, binds and frees the GL objects behind an offscreen picture. Resize has to succeed before
 * Bind, which with no framebuffer made would select the default one.
 */
#include "platform/render/gl/GlTarget.h"

#include <string>

#include "platform/base/Log.h"
#include "platform/render/gl/GlApi.h"

namespace Quorvane::Engine {

bool GlTarget::Resize(int width, int height) {
    // Release leaves mWidth and mHeight standing, so a matching size alone could mean a picture
    // already freed.
    if (ready() && width == mWidth && height == mHeight) return true;
    Release();
    mWidth = width;
    mHeight = height;
    glGenTextures(1, &mTexture);
    glBindTexture(GL_TEXTURE_2D, mTexture);
#ifndef __EMSCRIPTEN__
    // An unsized RGBA with blue-first data lets desktop GL pick blue-first storage.
    if (!mGles)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    else
#endif
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 exists, and GL's default minifying filter wants mipmaps: without this the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &mFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mTexture, 0);
    if (mDepth) {
        glGenRenderbuffers(1, &mDepthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, mDepthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepthBuffer);
    }
    // Asked before the unbinding below, or the answer would be about the default framebuffer.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("An offscreen picture of " + std::to_string(width) + "x" + std::to_string(height) +
                   " is not complete (status " + std::to_string(status) + ")");
        // Makes ready() false, so the next Resize tries again even at this size.
        Release();
        return false;
    }
    return true;
}

void GlTarget::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    // The viewport is context state and does not follow the framebuffer.
    glViewport(0, 0, mWidth, mHeight);
}

void GlTarget::Release() {
    if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
    if (mTexture) glDeleteTextures(1, &mTexture);
    if (mDepthBuffer) glDeleteRenderbuffers(1, &mDepthBuffer);
    // Zeroed names let Release run again, as the destructor does after a failed Resize.
    mFramebuffer = mTexture = mDepthBuffer = 0;
}

}  // namespace Quorvane::Engine
