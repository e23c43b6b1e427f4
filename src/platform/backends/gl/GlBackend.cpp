/*
 * Turns a DrawList into batches of indexed triangles for one shader program. draw() sets the GL
 * state once, then walks the commands in order and appends vertices and indices to arrays in
 * memory; flush() uploads and draws them when the texture changes, when 16-bit indices would run
 * out, or at the end of the list. Blend mode, clip rectangle and fragment kind travel in the
 * vertices, so commands that differ in these still share a batch. create() must succeed first, a
 * positive output size must be set before draw() does anything, and present() then shows the
 * frame.
 */
#include "pb/backends/gl/GlBackend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "pb/core/CallTime.h"
#include "pb/core/Log.h"
#include "pb/render/DrawList.h"
#include "platform/backends/gl/GlFunctions.h"
#include "platform/backends/gl/GlShaders.h"
#include "platform/backends/gl/GlTextures.h"

namespace pb {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// pos 2, colour 4, uv 2, clip 4, kind 4, extra 4.
constexpr int kFloats = 20;

// Fragment kinds (the shader's vKind.x).
constexpr float kColour = 0, kNearest = 1, kBilinear = 2, kCapsule = 3, kSoftStrip = 4,
                kSolidStrip = 5;

// Reads the colour as 0xAARRGGBB and writes r, g, b, a: 0x80FF0000 becomes 1, 0, 0 and about
// 0.502.
void unpack(uint32_t c, float out[4]) {
    out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(c & 0xFF) / 255.0f;
    out[3] = static_cast<float>(c >> 24) / 255.0f;
}

// Where segment a-b crosses segment c-d, if it does.
bool crossing(const float a[2], const float b[2], const float c[2], const float d[2], float at[2]) {
    // Solves a + r*t = c + s*u with cross products. For (0,0)-(2,2) and (0,2)-(2,0), den is -8 and
    // t and u are both 0.5, so they meet at (1,1).
    const float rx = b[0] - a[0], ry = b[1] - a[1], sx = d[0] - c[0], sy = d[1] - c[1];
    const float den = rx * sy - ry * sx;
    // Parallel segments, or one of no length, have no single crossing and would divide by zero.
    if (std::fabs(den) < 1e-9f) return false;
    const float t = ((c[0] - a[0]) * sy - (c[1] - a[1]) * sx) / den;
    const float u = ((c[0] - a[0]) * ry - (c[1] - a[1]) * rx) / den;
    // The bounds are strict, so segments that merely touch at an end do not count; the negated
    // test also turns away NaN.
    if (!(t > 0 && t < 1 && u > 0 && u < 1)) return false;
    at[0] = a[0] + rx * t;
    at[1] = a[1] + ry * t;
    return true;
}

}  // namespace

// Takes over the context, makes it current and starts the backend on it. On failure it returns
// null with the reason in `why`, and the half-started object's destructor releases what start()
// had made.
std::unique_ptr<GlBackend> GlBackend::create(std::unique_ptr<GlContext> context, std::string& why) {
    if (!context) {
        why = "no context";
        return nullptr;
    }
    std::unique_ptr<GlBackend> b(new GlBackend());
    // Read before the move, which leaves `context` empty.
    b->es_ = context->es();
    b->context_ = std::move(context);
    b->context_->makeCurrent();
    if (!b->start(why)) return nullptr;
    return b;
}

// Needs the context current. The functions are loaded first because each later step calls through
// them; a false return leaves the remaining members unset, which the destructor allows for.
bool GlBackend::start(std::string& why) {
    gl_ = std::make_unique<GlFunctions>();
    if (const char* missing = gl_->load(*context_)) {
        why = std::string("the driver has no ") + missing;
        return false;
    }
    program_ = GlShaders::build(*gl_, es_, why);
    if (!program_) return false;
    viewLocation_ = gl_->GetUniformLocation(program_, "uView");
    texSizeLocation_ = gl_->GetUniformLocation(program_, "uTexSize");
    texLocation_ = gl_->GetUniformLocation(program_, "uTex");
    gl_->GenBuffers(1, &buffer_);
    gl_->GenBuffers(1, &indexBuffer_);
    textures_ = std::make_unique<GlTextures>(*gl_);
    // Hands over the address of the counter inside times_; draw() clears times_ by assignment, so
    // that address stays good.
    textures_->countDriverTime(&times_.driver);
    const char* version = reinterpret_cast<const char*>(gl_->GetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(gl_->GetString(GL_RENDERER));
    log::info(std::string("gl: ") + (version ? version : "?") + " on " +
              (renderer ? renderer : "?"));
    return true;
}

// GL objects are deleted while the context is still alive and current, and textures_ goes first
// because it was built on *gl_. The pointer tests cover a start() that stopped part-way, when the
// delete functions themselves may be null.
GlBackend::~GlBackend() {
    if (context_) {
        makeCurrent();
        textures_.reset();
        if (gl_ && gl_->DeleteBuffers && buffer_) gl_->DeleteBuffers(1, &buffer_);
        if (gl_ && gl_->DeleteBuffers && indexBuffer_) gl_->DeleteBuffers(1, &indexBuffer_);
        if (gl_ && gl_->DeleteProgram && program_) gl_->DeleteProgram(program_);
    }
}

void GlBackend::makeCurrent() {
    if (context_) context_->makeCurrent();
}

// A negative size becomes 0, for which draw() returns false.
void GlBackend::setOutputSize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
}

GlBackend::Counts GlBackend::counts() const {
    return {drawCalls_, verticesDrawn_, textures_ ? textures_->uploads() : 0,
            textures_ ? textures_->pages() : 0};
}

// Appends one vertex and returns its index in the current batch. The caller must have reserved
// space with room() beforehand; the index means nothing after a flush, which empties the array.
uint16_t GlBackend::vertex(float x, float y, const float color[4], float u, float v,
                           const float clip[4], const float kind[4], const float extra[4]) {
    const auto at = static_cast<uint16_t>(vertices_.size() / kFloats);
    const float v20[kFloats] = {x,       y,       color[0], color[1], color[2], color[3], u,
                                v,       clip[0], clip[1],  clip[2],  clip[3],  kind[0],  kind[1],
                                kind[2], kind[3], extra[0], extra[1], extra[2], extra[3]};
    vertices_.insert(vertices_.end(), v20, v20 + kFloats);
    return at;
}

// Call it before the first vertex of a primitive and with all its vertices counted: a flush
// half-way would leave indices to vertices already cleared. With 65,532 waiting, a quad's 4 more
// make 65,536 and flush first, so the highest index is 65,534.
void GlBackend::room(size_t count) {
    // 16-bit indices (all WebGL 1 has without an extension) reach 65,536 vertices.
    if (vertices_.size() / kFloats + count > 65535) flush();
}

void GlBackend::triangle(uint16_t a, uint16_t b, uint16_t c) {
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
}

// Four vertices and six indices: both triangles share the diagonal from (x0, y0) to (x1, y1).
void GlBackend::quad(float x0, float y0, float x1, float y1, const float color[4], float u0,
                     float v0, float u1, float v1, const float clip[4], const float kind[4],
                     const float extra[4]) {
    room(4);
    const uint16_t a = vertex(x0, y0, color, u0, v0, clip, kind, extra);
    const uint16_t b = vertex(x1, y0, color, u1, v0, clip, kind, extra);
    const uint16_t d = vertex(x1, y1, color, u1, v1, clip, kind, extra);
    const uint16_t e = vertex(x0, y1, color, u0, v1, clip, kind, extra);
    triangle(a, b, d);
    triangle(a, d, e);
}

void GlBackend::fill(unsigned target, size_t& capacity, const void* data, size_t bytes) {
    // The buffer's storage is kept from batch to batch and from frame to frame, and grows to
    // the next power of two when a batch needs more: storage given anew with every batch had
    // the driver allocate (and the system zero) fresh memory of a batch's size each time.
    if (bytes > capacity) {
        // Doubles from at least 64 KiB: a first batch of 100,000 bytes gets 131,072.
        size_t grown = std::max<size_t>(capacity, 64 * 1024);
        while (grown < bytes) grown *= 2;
        // Null data reserves storage without filling it; the copy below writes the batch at offset
        // 0. Both calls act on whatever buffer is bound to `target`, and draw() binds it.
        gl_->BufferData(target, static_cast<GLsizeiptr>(grown), nullptr, GL_STREAM_DRAW);
        capacity = grown;
    }
    gl_->BufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

// Uploads and draws the waiting batch, then empties it; with nothing waiting it does nothing, so
// extra calls cost no draw call. It relies on the program, buffers and attributes that draw() has
// set.
void GlBackend::flush() {
    if (vertices_.empty()) return;
    const auto start = Clock::now();
    const GlFunctions& gl = *gl_;
    CallTime::Scope inDriver(times_.driver);
    // Still 0 when the batch holds no textured command.
    gl.BindTexture(GL_TEXTURE_2D, batchTexture_);
    gl.Uniform2f(texSizeLocation_, batchTexSize_[0], batchTexSize_[1]);
    fill(GL_ARRAY_BUFFER, vertexBytes_, vertices_.data(), vertices_.size() * sizeof(float));
    fill(GL_ELEMENT_ARRAY_BUFFER, indexBytes_, indices_.data(), indices_.size() * sizeof(uint16_t));
    gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_SHORT,
                    nullptr);
    verticesDrawn_ += vertices_.size() / kFloats;
    vertices_.clear();
    indices_.clear();
    ++drawCalls_;
    // Summed over the frame's batches; draw() takes the sum out of its own time.
    times_.copyMs += msSince(start);
}

// Draws the whole list into framebuffer_. False means that there was no context or no output area
// and nothing was drawn; a GL error is logged but still returns true.
bool GlBackend::draw(const DrawList& list) {
    // Cleared ahead of the early return, so a skipped frame does not report the previous frame's
    // times.
    times_ = {};
    if (!context_ || width_ <= 0 || height_ <= 0) return false;
    auto start = Clock::now();
    const GlFunctions& gl = *gl_;
    // Optional, so that the timing can stop after the state setup and start again around the error
    // check, while flush() times itself in between.
    std::optional<CallTime::Scope> inDriver;
    inDriver.emplace(times_.driver);
    makeCurrent();
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl.Viewport(0, 0, width_, height_);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.Enable(GL_BLEND);
    // Source colour is added as it is and the destination is scaled by 1 - alpha: alpha 1
    // replaces, alpha 0 purely adds. One blend state can thus serve both blend modes.
    gl.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.UseProgram(program_);
    gl.Uniform2f(viewLocation_, static_cast<float>(list.width()),
                 static_cast<float>(list.height()));
    gl.Uniform1i(texLocation_, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer_);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    const GLsizei stride = kFloats * sizeof(float);
    // Offsets are counted in floats and turned into bytes: colour, at float 2, starts at byte 8 of
    // an 80-byte vertex. VertexAttribPointer records the array buffer bound at the time, so
    // buffer_ must be bound before this; giving that buffer new storage later keeps the link.
    auto attribute = [&](GLuint index, GLint size, int offset) {
        gl.EnableVertexAttribArray(index);
        gl.VertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<const void*>(offset * sizeof(float)));
    };
    attribute(GlShaders::kPos, 2, 0);
    attribute(GlShaders::kColor, 4, 2);
    attribute(GlShaders::kUv, 2, 6);
    attribute(GlShaders::kClip, 4, 8);
    attribute(GlShaders::kKind, 4, 12);
    attribute(GlShaders::kExtra, 4, 16);
    inDriver.reset();

    // Counted afresh for each draw, so counts() describes the latest one.
    drawCalls_ = 0;
    verticesDrawn_ = 0;
    vertices_.clear();
    indices_.clear();
    batchTexture_ = 0;
    bool batchTextured = false;
    auto flushBatch = [this] { flush(); };
    // The texture a textured command samples: a change of texture ends the batch.
    auto useTexture = [&](const std::shared_ptr<const PixelImage>& image,
                          GlTextures::Place& where) {
        where = textures_->place(image, flushBatch);
        // Without a texture the caller skips its command.
        if (!where.texture) return false;
        // Must come before batchTexture_ changes, because flush() binds that member for the
        // vertices already waiting.
        if (batchTextured && where.texture != batchTexture_) flush();
        // The first textured command gives its texture to any untextured vertices before it,
        // without a flush. Fill, image A, fill, image B in separate textures therefore take two
        // draw calls: the first three together, then B.
        if (!batchTextured || where.texture != batchTexture_) {
            batchTexture_ = where.texture;
            batchTexSize_[0] = where.width;
            batchTexSize_[1] = where.height;
        }
        batchTextured = true;
        return true;
    };
    const float none[4] = {0, 0, 0, 0};
    for (const DrawCommand& c : list.commands()) {
        const IRect& b = c.bounds;
        const float clip[4] = {static_cast<float>(b.x0), static_cast<float>(b.y0),
                               static_cast<float>(b.x1), static_cast<float>(b.y1)};
        const float add = c.blend == Blend::Additive ? 1.0f : 0.0f;
        float color[4];
        unpack(c.color, color);
        switch (c.kind) {
            case DrawCommand::Kind::Gradient: {
                float top[4], bottom[4];
                float h = c.y1 - c.y0;
                // Colours are worked out at the clip's top and bottom, not at the gradient's, so
                // clipping does not squeeze the ramp: y 0 to 100 clipped to 25 to 75 uses
                // fractions 0.25 and 0.75. A gradient of no height takes the first colour.
                auto at = [&](float y, float out[4]) {
                    float f = h > 0 ? std::clamp((y - c.y0) / h, 0.0f, 1.0f) : 0.0f;
                    float a[4], z[4];
                    unpack(c.color, a);
                    unpack(c.color2, z);
                    for (int i = 0; i < 3; ++i) out[i] = a[i] + (z[i] - a[i]) * f;
                    // Gradients are opaque, whatever alpha their two colours hold.
                    out[3] = 1;
                };
                at(clip[1], top);
                at(clip[3], bottom);
                const float kind[4] = {kColour, 0, 0, 0};
                room(4);
                const uint16_t a = vertex(clip[0], clip[1], top, 0, 0, clip, kind, none);
                const uint16_t b = vertex(clip[2], clip[1], top, 0, 0, clip, kind, none);
                const uint16_t d = vertex(clip[2], clip[3], bottom, 0, 0, clip, kind, none);
                const uint16_t e = vertex(clip[0], clip[3], bottom, 0, 0, clip, kind, none);
                triangle(a, b, d);
                triangle(a, d, e);
                break;
            }
            case DrawCommand::Kind::Fill: {
                const float kind[4] = {kColour, add, 0, 0};
                quad(clip[0], clip[1], clip[2], clip[3], color, 0, 0, 0, 0, clip, kind, none);
                break;
            }
            case DrawCommand::Kind::Blit: {
                const PixelImage& img = *c.image;
                GlTextures::Place at;
                if (!useTexture(c.image, at)) break;
                if (!c.smooth) {
                    // Texels one to one from a whole-pixel corner; none from outside the image.
                    float ox = std::round(c.x0), oy = std::round(c.y0);
                    float su = std::round(c.u0), sv = std::round(c.v0);
                    // ox - su is where the image's column 0 lands. With ox 10, su 4 and a width of
                    // 16, the image covers 6 to 22, and a clip of 10 to 30 leaves 10 to 22.
                    float x0 = std::max(clip[0], ox - su),
                          x1 = std::min(clip[2], ox - su + static_cast<float>(img.width));
                    float y0 = std::max(clip[1], oy - sv),
                          y1 = std::min(clip[3], oy - sv + static_cast<float>(img.height));
                    if (x0 >= x1 || y0 >= y1) break;
                    const float kind[4] = {kNearest, add, 0, 0};
                    const float rect[4] = {at.x, at.y, at.x + static_cast<float>(img.width),
                                           at.y + static_cast<float>(img.height)};
                    // Offset from screen to page texels: with at.x 100, su 4 and ox 10 it is 94,
                    // so screen x 10 reads from 104.
                    float du = at.x + su - ox, dv = at.y + sv - oy;
                    quad(x0, y0, x1, y1, color, x0 + du, y0 + dv, x1 + du, y1 + dv, clip, kind,
                         rect);
                    break;
                }
                // The source rectangle's texels, clamped at its edges.
                float minX = std::clamp(std::floor(c.u0), 0.0f, static_cast<float>(img.width - 1));
                float minY = std::clamp(std::floor(c.v0), 0.0f, static_cast<float>(img.height - 1));
                // The last texel the source touches, inclusive: u from 2.5 to 6 touches 2 to 5,
                // and the + 1 below makes the rectangle 2 to 6 before the page offset. The lower
                // bound minX keeps at least one texel.
                float maxX =
                    std::clamp(std::ceil(c.u1) - 1, minX, static_cast<float>(img.width - 1));
                float maxY =
                    std::clamp(std::ceil(c.v1) - 1, minY, static_cast<float>(img.height - 1));
                const float rect[4] = {at.x + minX, at.y + minY, at.x + maxX + 1, at.y + maxY + 1};
                float sx = (c.u1 - c.u0) / (c.x1 - c.x0), sy = (c.v1 - c.v0) / (c.y1 - c.y0);
                // Maps from the unclipped destination, so a clip crops the image instead of
                // rescaling it: 32 texels over x 100 to 164 give sx 0.5, and a clip edge at 120
                // reads texel 10.
                auto u = [&](float x) { return at.x + c.u0 + (x - c.x0) * sx; };
                auto v = [&](float y) { return at.y + c.v0 + (y - c.y0) * sy; };
                const float kind[4] = {kBilinear, add, 0, 0};
                quad(clip[0], clip[1], clip[2], clip[3], color, u(clip[0]), v(clip[1]), u(clip[2]),
                     v(clip[3]), clip, kind, rect);
                break;
            }
            case DrawCommand::Kind::Triangles: {
                GlTextures::Place at;
                float rect[4] = {0, 0, 0, 0};
                float kind[4] = {kColour, add, 0, 0};
                if (c.image) {
                    if (!useTexture(c.image, at)) break;
                    rect[0] = at.x;
                    rect[1] = at.y;
                    rect[2] = at.x + static_cast<float>(c.image->width);
                    rect[3] = at.y + static_cast<float>(c.image->height);
                    kind[0] = c.smooth ? kBilinear : kNearest;
                }
                const DrawVertex* v = list.vertices().data() + c.first;
                // A trailing incomplete triangle is dropped: 7 vertices draw two triangles.
                for (uint32_t i = 0; i + 2 < c.count; i += 3) {
                    // Reserved per triangle, so a mesh too large for one batch splits between
                    // triangles.
                    room(3);
                    uint16_t corners[3];
                    for (int k = 0; k < 3; ++k) {
                        const DrawVertex& d = v[i + static_cast<uint32_t>(k)];
                        const float vc[4] = {d.r / 255.0f, d.g / 255.0f, d.b / 255.0f,
                                             d.a / 255.0f};
                        corners[k] = vertex(d.x, d.y, vc, d.u + at.x, d.v + at.y, clip, kind, rect);
                    }
                    triangle(corners[0], corners[1], corners[2]);
                }
                break;
            }
            // The geometry is just the bounds rectangle; the segment's ends and the radius go
            // along in the vertices for the fragment stage to shape.
            case DrawCommand::Kind::Capsule: {
                const float kind[4] = {kCapsule, add, c.radius, 0};
                const float ends[4] = {c.x0, c.y0, c.x1, c.y1};
                quad(clip[0], clip[1], clip[2], clip[3], color, 0, 0, 0, 0, clip, kind, ends);
                break;
            }
            case DrawCommand::Kind::Strip: {
                const StripPoint* p = list.stripPoints().data() + c.first;
                const uint32_t n = c.count;
                auto normalAt = [&](uint32_t i) { return stripNormalAt(p, n, i); };
                const bool soft = c.style == StripStyle::Soft;
                // Solid strips are widened by half a pixel on each side, so a half width of 2 is
                // drawn to 2.5, while `extra` below keeps the unpadded width.
                const float edgePad = soft ? 0.0f : 0.5f;
                auto [n0x, n0y] = normalAt(0);
                // Each step joins two neighbouring points, and the normal at their shared point is
                // carried over, so adjoining pieces meet in the same corners. A single point draws
                // nothing.
                for (uint32_t i = 0; i + 1 < n; ++i) {
                    auto [n1x, n1y] = normalAt(i + 1);
                    const StripPoint &a = p[i], &z = p[i + 1];
                    const float ea = a.halfWidth + edgePad, ez = z.halfWidth + edgePad;
                    const float q[4][2] = {{a.x + n0x * ea, a.y + n0y * ea},
                                           {z.x + n1x * ez, z.y + n1y * ez},
                                           {z.x - n1x * ez, z.y - n1y * ez},
                                           {a.x - n0x * ea, a.y - n0y * ea}};
                    // Carried over before the skips below; otherwise the piece after a skipped one
                    // would start with the wrong normal.
                    n0x = n1x;
                    n0y = n1y;
                    if (a.alpha <= 0 && z.alpha <= 0) continue;
                    float dx = z.x - a.x, dy = z.y - a.y;
                    float len = std::sqrt(dx * dx + dy * dy);
                    // Coinciding points have no direction, and the divisions by len need one.
                    if (len < 1e-4f) continue;
                    float ux = dx / len, uy = dy / len, invLen = 1.0f / len;
                    const float invA = 1.0f / std::max(0.5f, a.halfWidth);
                    // Pairs of a value at `a` and its change towards `z`, the same at all corners:
                    // half widths 2 and 4 give 0.5, -0.25, 2, 2. The 0.5 floor limits the inverse
                    // to 2 for very thin strips.
                    const float extra[4] = {invA, 1.0f / std::max(0.5f, z.halfWidth) - invA,
                                            a.halfWidth, z.halfWidth - a.halfWidth};
                    // For strips c.radius scales the alpha: 0.5 to 1 with radius 0.8 gives 0.4 and
                    // a change of 0.4. The pair travels in the texture coordinates, which strips
                    // do not otherwise need.
                    const float alA = a.alpha * c.radius, dal = (z.alpha - a.alpha) * c.radius;
                    auto corner = [&](const float at[2]) {
                        float rx = at[0] - a.x, ry = at[1] - a.y;
                        // The last two are the corner's place in the segment's own frame: the
                        // fraction along it and the signed distance across. For a segment
                        // (0,0)-(10,0), corner (5,2) gives 0.5 and 2.
                        const float kind[4] = {soft ? kSoftStrip : kSolidStrip, add,
                                               (rx * ux + ry * uy) * invLen, rx * -uy + ry * ux};
                        return vertex(at[0], at[1], color, alA, dal, clip, kind, extra);
                    };
                    // The rasteriser fills each row of a piece between the edges it crosses; a
                    // piece twisted by a sharp turn is the two lobes that meet where its edges
                    // cross.
                    float cross[2];
                    const float* x = cross;
                    // Six is the most a piece needs: two lobes that share no vertices.
                    room(6);
                    // The two end edges, across `z` and across `a`, cross each other.
                    if (crossing(q[1], q[2], q[3], q[0], cross)) {
                        // The order in which these calls append their vertices is unspecified, but
                        // each returns its own index, so the triangle is right in any order.
                        triangle(corner(q[0]), corner(q[1]), corner(x));
                        triangle(corner(x), corner(q[2]), corner(q[3]));
                    } else if (crossing(q[0], q[1], q[2], q[3], cross)) {
                        // Here the two long sides cross, so each lobe keeps one whole end edge.
                        triangle(corner(q[1]), corner(q[2]), corner(x));
                        triangle(corner(x), corner(q[3]), corner(q[0]));
                    } else {
                        const uint16_t i0 = corner(q[0]), i1 = corner(q[1]), i2 = corner(q[2]),
                                       i3 = corner(q[3]);
                        triangle(i0, i1, i2);
                        triangle(i0, i2, i3);
                    }
                }
                break;
            }
        }
    }
    // The last batch is still waiting here, and it must be drawn before the textures' frame is
    // ended.
    flush();
    textures_->endFrame();
    // The batches' building; the driver's share (copying them, vertex work) is copyMs.
    times_.drawMs = msSince(start) - times_.copyMs;
    inDriver.emplace(times_.driver);
    const GLenum error = gl.GetError();
    inDriver.reset();
    if (error != GL_NO_ERROR) {
        // Logged once per backend, or a lasting error would fill the log at every frame.
        if (!warnedError_) {
            warnedError_ = true;
            log::warn("gl: the driver reports error " + std::to_string(error) + " while drawing");
        }
    }
    return true;
}

// Swaps when drawing goes to the default framebuffer; with another one bound as the target there
// is nothing to show.
void GlBackend::present() {
    if (context_ && framebuffer_ == 0) context_->swap();
}

}  // namespace pb
