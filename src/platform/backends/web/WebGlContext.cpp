/*
 * Creates a WebGL 1 context on the canvas that `selector` names and destroys it with the object.
 * `create` does not make the context current; `makeCurrent` must run before GL calls.
 */
#include "platform/backends/web/WebGlContext.h"

#include <emscripten/html5.h>

namespace pb {

std::unique_ptr<WebGlContext> WebGlContext::create(const char* selector, std::string& why) {
    EmscriptenWebGLContextAttributes attributes;
    // Fills in the defaults first, so the attributes not set below hold defined values.
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = false;
    attributes.antialias = false;
    attributes.depth = false;
    attributes.stencil = false;
    attributes.premultipliedAlpha = true;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle =
        emscripten_webgl_create_context(selector, &attributes);
    // Emscripten returns errors as zero or negative numbers, so only a positive handle is kept.
    if (handle <= 0) {
        why = "the browser gives no WebGL context (" + std::to_string(handle) + ")";
        return nullptr;
    }
    std::unique_ptr<WebGlContext> context(new WebGlContext());
    context->context_ = static_cast<int>(handle);
    return context;
}

WebGlContext::~WebGlContext() {
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

void WebGlContext::makeCurrent() {
    emscripten_webgl_make_context_current(context_);
}

}  // namespace pb
