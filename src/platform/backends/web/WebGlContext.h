// The page canvas's WebGL 1 context, for the graphics card's backend. The browser shows the
// drawing buffer after each animation frame, so swap() has nothing to do.
#pragma once

#include <memory>
#include <string>

#include "pb/backends/gl/GlBackend.h"

namespace pb {

class WebGlContext final : public GlContext {
public:
    // A context on the canvas that `selector` names (alpha and antialiasing off). Null with
    // `why` set when the browser gives none.
    static std::unique_ptr<WebGlContext> create(const char* selector, std::string& why);
    ~WebGlContext() override;
    WebGlContext(const WebGlContext&) = delete;
    WebGlContext& operator=(const WebGlContext&) = delete;

    bool es() const override { return true; }
    // The functions come from <GLES2/gl2.h> (GlFunctions), not from here.
    void* procAddress(const char*) override { return nullptr; }
    void makeCurrent() override;
    void swap() override {}

private:
    WebGlContext() = default;

    int context_ = 0;  // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
};

}  // namespace pb
