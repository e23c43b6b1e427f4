// The processor's backend: the list is rasterised band by band on the shared drawing threads
// into 32-bit pixels (Rasterizer). The target is either
//   - an SDL_Renderer (a window's renderer, or a software one): draw() fills a streaming
//     texture of the output size and copies it over the renderer's target; present() shows it;
//   - an SDL_Surface: draw() writes straight into its pixels (headless pictures, screenshots).
#pragma once

#include <cstdint>
#include <vector>

#include "pb/render/DrawBackend.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace pb {

struct RasterTarget;

class RasterBackend : public DrawBackend {
public:
    // The renderer is not owned.
    explicit RasterBackend(SDL_Renderer* target);
    // The surface is not owned; its size is the output's.
    explicit RasterBackend(SDL_Surface* target);
    ~RasterBackend() override;
    RasterBackend(const RasterBackend&) = delete;
    RasterBackend& operator=(const RasterBackend&) = delete;

    const char* name() const override { return "cpu"; }
    void setOutputSize(int, int) override {}
    bool draw(const DrawList& list) override;
    void present() override;

private:
    void rasterize(const DrawList& list, const RasterTarget& target);
    bool drawToRenderer(const DrawList& list);
    bool drawToSurface(const DrawList& list);

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    bool warned_ = false;
    std::vector<uint32_t> spare_;  // when the target's own pixels cannot be written directly
};

}  // namespace pb
