// The renderer's constructors onto SDL's targets, through the processor's rasteriser: the
// desktop's alone (the web build draws through GlBackend).
#include <SDL.h>

#include <memory>

#include "pb/render/Renderer.h"
#include "platform/backends/raster/RasterBackend.h"

namespace pb {

Renderer::Renderer(SDL_Renderer* target, int outputWidth, int outputHeight)
    : Renderer(std::make_unique<RasterBackend>(target), outputWidth, outputHeight) {}

Renderer::Renderer(SDL_Surface* target)
    : Renderer(std::make_unique<RasterBackend>(target), target ? target->w : 0,
               target ? target->h : 0) {
    fixedSize_ = true;
}

}  // namespace pb
