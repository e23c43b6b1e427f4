#include "platform/backends/gl/GlFunctions.h"

#include <SDL.h>

namespace pb {

const char* GlFunctions::load() {
#define PB_GL_LOAD(type, name)                                        \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
    if (!name) return "gl" #name;
    PB_GL_FUNCTIONS(PB_GL_LOAD)
#undef PB_GL_LOAD
    return nullptr;
}

}  // namespace pb
