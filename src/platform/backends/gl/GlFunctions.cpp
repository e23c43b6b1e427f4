#include "platform/backends/gl/GlFunctions.h"

#include "pb/backends/gl/GlBackend.h"

namespace pb {

const char* GlFunctions::load(GlContext& context) {
#define PB_GL_LOAD(type, name)                                      \
    name = reinterpret_cast<type>(context.procAddress("gl" #name)); \
    if (!name) return "gl" #name;
    PB_GL_FUNCTIONS(PB_GL_LOAD)
#undef PB_GL_LOAD
    return nullptr;
}

}  // namespace pb
