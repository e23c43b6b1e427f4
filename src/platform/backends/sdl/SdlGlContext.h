// An OpenGL context on an SDL window, for the graphics card's backend: ES 2 where the driver
// offers it, else a desktop one used within the ES 2 subset. On X11 it goes through EGL.
#pragma once

#include <memory>
#include <string>

#include "pb/backends/gl/GlBackend.h"

struct SDL_Window;

namespace pb {

class SdlGlContext final : public GlContext {
public:
    // The hints SDL's video needs for OpenGL windows; call before the video starts.
    static void prepareVideo();
    // The attributes an OpenGL window needs; call before creating it (with SDL_WINDOW_OPENGL).
    static void prepareWindow();
    // Makes the context on `window`, which must outlive it. Null with `why` set when it fails.
    static std::unique_ptr<SdlGlContext> create(SDL_Window* window, bool vsync, std::string& why);
    ~SdlGlContext() override;
    SdlGlContext(const SdlGlContext&) = delete;
    SdlGlContext& operator=(const SdlGlContext&) = delete;

    bool es() const override { return es_; }
    void* procAddress(const char* name) override;
    void makeCurrent() override;
    void swap() override;

    // The window's drawable size in pixels.
    void drawableSize(int& width, int& height) const;

private:
    SdlGlContext() = default;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    bool es_ = false;
};

}  // namespace pb
