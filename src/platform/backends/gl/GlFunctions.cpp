/*
 * Fills the function table from the shared name list, taking linked functions in the browser and
 * addresses looked up by name elsewhere.
 */
#include "platform/backends/gl/GlFunctions.h"

#include "pb/backends/gl/GlBackend.h"

namespace pb {

#ifdef __EMSCRIPTEN__
// The browser's functions are linked in: every one is there.
const char* GlFunctions::load(GlContext&) {
#define PB_GL_TAKE(type, name) name = &::gl##name;
    PB_GL_FUNCTIONS(PB_GL_TAKE)
#undef PB_GL_TAKE
    return nullptr;
}
#else
const char* GlFunctions::load(GlContext& context) {
// The return leaves load() itself, so entries after the missing one are not looked up.
#define PB_GL_LOAD(type, name)                                      \
    name = reinterpret_cast<type>(context.procAddress("gl" #name)); \
    if (!name) return "gl" #name;
    PB_GL_FUNCTIONS(PB_GL_LOAD)
#undef PB_GL_LOAD
    return nullptr;
}
#endif

}  // namespace pb
