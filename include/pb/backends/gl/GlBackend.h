// The graphics card's backend: a DrawList drawn with OpenGL ES 2.0 (the subset WebGL 1 also
// has; on a desktop context, within that subset).
//
// Every command becomes triangles of one vertex layout drawn by one shader program (GlShaders):
// gradients and fills as coloured quads, blits and textured triangles sampling the atlas
// (GlTextures; nearest or bilinear as the command says), capsules as their bounding quad with
// the distance to the segment in the shader, strips as a quad per piece with the across- and
// along-coordinates the rasteriser uses. Clip rectangles travel with the vertices; added light
// is the premultiplied over with no alpha, so one blend state serves both. Consecutive commands
// on one texture are one draw call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pb/render/DrawBackend.h"

namespace pb {

struct GlFunctions;
class GlTextures;

// The OpenGL context the backend draws in, made by the platform (on the desktop an SDL window's;
// in the browser the page's WebGL one).
class GlContext {
public:
    virtual ~GlContext() = default;
    // An OpenGL ES 2 context; else a desktop one, used within the ES 2 subset.
    virtual bool es() const = 0;
    // The driver's function of that name, or null.
    virtual void* procAddress(const char* name) = 0;
    virtual void makeCurrent() = 0;
    // Shows the back buffer.
    virtual void swap() = 0;
};

class GlBackend : public DrawBackend {
public:
    // Loads the functions and builds the shaders in `context`, and draws into its back buffer.
    // Null with `why` set when any of it fails.
    static std::unique_ptr<GlBackend> create(std::unique_ptr<GlContext> context, std::string& why);
    ~GlBackend() override;
    GlBackend(const GlBackend&) = delete;
    GlBackend& operator=(const GlBackend&) = delete;

    const char* name() const override { return "gl"; }
    void setOutputSize(int width, int height) override;
    bool draw(const DrawList& list) override;
    // Shows the frame (the context's back buffer; nothing when drawing into a framebuffer).
    void present() override;

    // Draws into this framebuffer instead of the window's (0).
    void setFramebuffer(unsigned framebuffer) { framebuffer_ = framebuffer; }
    const GlFunctions& gl() const { return *gl_; }
    // Makes the backend's context current (for a caller's own GL calls).
    void makeCurrent();
    bool es() const { return es_; }

    struct Counts {
        size_t drawCalls = 0;  // in the last frame
        size_t vertices = 0;   // in the last frame
        size_t uploads = 0;    // pictures uploaded so far
        size_t pages = 0;      // atlas pages made
    };
    Counts counts() const;

private:
    GlBackend() = default;
    bool start(std::string& why);
    void flush();
    // Puts `bytes` of `data` at the start of the buffer bound to `target`, whose storage holds
    // `capacity` bytes (grown when too small).
    void fill(unsigned target, size_t& capacity, const void* data, size_t bytes);
    void quad(float x0, float y0, float x1, float y1, const float color[4], float u0, float v0,
              float u1, float v1, const float clip[4], const float kind[4], const float extra[4]);
    // Adds a vertex to the batch; its index there.
    uint16_t vertex(float x, float y, const float color[4], float u, float v, const float clip[4],
                    const float kind[4], const float extra[4]);
    void triangle(uint16_t a, uint16_t b, uint16_t c);
    // Draws the batch first unless `count` more vertices fit in it.
    void room(size_t count);

    // Declared first: the backend's objects go while their context still is.
    std::unique_ptr<GlContext> context_;
    bool es_ = false;
    std::unique_ptr<GlFunctions> gl_;
    unsigned program_ = 0;
    unsigned buffer_ = 0;
    unsigned framebuffer_ = 0;
    int viewLocation_ = -1, texSizeLocation_ = -1, texLocation_ = -1;
    int width_ = 0, height_ = 0;
    std::unique_ptr<GlTextures> textures_;
    std::vector<float> vertices_;  // the batch being gathered
    std::vector<uint16_t> indices_;
    unsigned indexBuffer_ = 0;
    size_t vertexBytes_ = 0;  // the buffers' storage
    size_t indexBytes_ = 0;
    unsigned batchTexture_ = 0;
    float batchTexSize_[2] = {1, 1};
    size_t drawCalls_ = 0;
    size_t verticesDrawn_ = 0;
    bool warnedError_ = false;
};

}  // namespace pb
