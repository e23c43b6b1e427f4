/*
 * Makes and owns an OpenGL context for an SDL window, trying ES 2.0 first and desktop 2.1 after
 * it. The calls have an order: `prepareVideo` before SDL's video starts, `prepareWindow` before
 * the window is created, then `create` on that window. SDL's GL attributes are global state that
 * SDL reads when it creates a window or a context, so each step sets what the next one needs.
 */
#include "platform/backends/sdl/SdlGlContext.h"

#include <SDL.h>

namespace pb {

namespace {

void setContextAttributes(bool es) {
    // A profile mask of 0 names no profile and leaves the choice to SDL; the version asked for is
    // then 2.1 instead of 2.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 1);
}

}  // namespace

void SdlGlContext::prepareVideo() {
    // On X11, through EGL rather than GLX: a driver that cannot make a context then says so
    // instead of raising an X error that ends the process.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
}

void SdlGlContext::prepareWindow() {
    // Drops whatever attributes were set earlier, so only those below shape the window.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    setContextAttributes(true);
}

std::unique_ptr<SdlGlContext> SdlGlContext::create(SDL_Window* window, bool vsync,
                                                   std::string& why) {
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        why = "the window is not made for OpenGL";
        return nullptr;
    }
    std::unique_ptr<SdlGlContext> c(new SdlGlContext());
    c->window_ = window;
    setContextAttributes(true);
    c->es_ = true;
    c->context_ = SDL_GL_CreateContext(window);
    if (!c->context_) {
        // Copied before the second attempt, which may replace SDL's error text; `why` reports both
        // failures.
        std::string esError = SDL_GetError();
        setContextAttributes(false);
        c->es_ = false;
        c->context_ = SDL_GL_CreateContext(window);
        if (!c->context_) {
            why = "no OpenGL ES 2 context (" + esError + ") and no desktop one (" + SDL_GetError() +
                  ")";
            return nullptr;
        }
    }
    // The interval applies to the current context, which SDL_GL_CreateContext has just made this
    // one.
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    return c;
}

SdlGlContext::~SdlGlContext() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
}

void* SdlGlContext::procAddress(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

void SdlGlContext::makeCurrent() {
    if (context_ && SDL_GL_GetCurrentContext() != context_)
        SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

void SdlGlContext::swap() {
    SDL_GL_SwapWindow(window_);
}

void SdlGlContext::drawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

}  // namespace pb
