/*
 * Renders into a texture behind an invisible window and copies the pixels back to memory. The
 * constructor builds the chain of video, window, context, backend, framebuffer and renderer, and
 * stops at the first failure with the reason in why_. The other calls check valid() before they
 * touch GL. The renderer takes over the backend, and backend_ is a plain pointer kept for direct
 * access.
 */
#include "pb/backends/sdl/GlOffscreen.h"

#include <SDL.h>

#include "pb/backends/gl/GlBackend.h"
#include "pb/render/Renderer.h"
#include "platform/backends/gl/GlFunctions.h"
#include "platform/backends/sdl/SdlGlContext.h"

namespace pb {

GlOffscreen::GlOffscreen(int width, int height)
    : width_(std::max(0, width)), height_(std::max(0, height)) {
    if (width_ == 0 || height_ == 0) {
        why_ = "no size";
        return;
    }
    SdlGlContext::prepareVideo();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why_ = std::string("no display (") + SDL_GetError() + ")";
        return;
    }
    // Set only after success, so the destructor shuts down video just when this object started it.
    videoStarted_ = true;
    SdlGlContext::prepareWindow();
    // The window merely provides a context; the image size comes from the texture below.
    window_ = SDL_CreateWindow("offscreen", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) {
        why_ = std::string("no OpenGL window (") + SDL_GetError() + ")";
        return;
    }
    std::unique_ptr<SdlGlContext> context = SdlGlContext::create(window_, false, why_);
    if (!context) return;
    std::unique_ptr<GlBackend> backend = GlBackend::create(std::move(context), why_);
    if (!backend) return;
    const GlFunctions& gl = backend->gl();
    gl.GenTextures(1, &colour_);
    gl.BindTexture(GL_TEXTURE_2D, colour_);
    // The default minifying filter expects mipmaps, and this texture has a single level.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  nullptr);
    gl.GenFramebuffers(1, &framebuffer_);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        why_ = "the framebuffer is not complete";
        // Deleted here while the local backend is still alive. backend_ is still null, so the
        // destructor will not delete them again.
        gl.DeleteFramebuffers(1, &framebuffer_);
        gl.DeleteTextures(1, &colour_);
        framebuffer_ = colour_ = 0;
        return;
    }
    backend->setFramebuffer(framebuffer_);
    // Taken before the move, which leaves the local pointer empty.
    backend_ = backend.get();
    renderer_ = std::make_unique<Renderer>(std::move(backend), width_, height_);
}

// The order matters: GL objects need a current context to be deleted, the renderer goes next, and
// the window and video follow.
GlOffscreen::~GlOffscreen() {
    if (backend_) {
        backend_->makeCurrent();
        const GlFunctions& gl = backend_->gl();
        gl.DeleteFramebuffers(1, &framebuffer_);
        gl.DeleteTextures(1, &colour_);
    }
    renderer_.reset();
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool GlOffscreen::render() {
    return valid() && renderer_->draw();
}

bool GlOffscreen::draw(const DrawList& list) {
    return valid() && backend_->draw(list);
}

void GlOffscreen::finish() {
    if (!valid()) return;
    backend_->makeCurrent();
    backend_->gl().Finish();
}

PixelImage GlOffscreen::read() const {
    PixelImage out(width_, height_);
    if (!valid()) return out;
    backend_->makeCurrent();
    const GlFunctions& gl = backend_->gl();
    std::vector<uint8_t> rgba(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Rows of four-byte pixels are multiples of four, so no padding is added and the buffer size
    // matches exactly.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL's rows start at the bottom.
    for (int y = 0; y < height_; ++y) {
        // With a height of 4, output row 0 reads GL row 3. The stored alpha is dropped: bytes 255,
        // 128, 0 become 0xFFFF8000.
        const uint8_t* in = rgba.data() + static_cast<size_t>(height_ - 1 - y) * width_ * 4;
        uint32_t* row = out.row(y);
        for (int x = 0; x < width_; ++x, in += 4)
            row[x] = 0xFF000000u | (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
    }
    return out;
}

}  // namespace pb
