/*
 * Joins the GLSL text below with a prelude for the context at hand and makes a linked GL program
 * of it. build() sends the vertex and the fragment text through compile(), ties the attribute
 * names to fixed locations, links, and returns the program's name, which the caller then owns. The
 * vertex stage maps pixels to clip space and passes the rest on; the fragment stage does the
 * clipping and chooses how to colour by kind. A failed compile or link deletes the objects made so
 * far, fills the error text and gives 0. A GL context must be current throughout.
 */
#include "platform/backends/gl/GlShaders.h"

#include <vector>

#include "platform/backends/gl/GlFunctions.h"

namespace pb {

namespace {

// GLSL ES 1.00 wants the version line and default precisions; GLSL 1.20 has neither.
const char* const kPreludeEs =
    "#version 100\n"
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
    "precision highp float;\n"
    "#else\n"
    "precision mediump float;\n"
    "#endif\n";
const char* const kPreludeDesktop =
    "#version 120\n"
    "#define highp\n"
    "#define mediump\n"
    "#define lowp\n";

// The y axis is flipped, since output pixels count down from the top while clip space counts up:
// with uView 800 x 600, pixel (0, 0) becomes (-1, 1) and (800, 600) becomes (1, -1).
const char* const kVertex = R"(
attribute vec2 aPos;
attribute vec4 aColor;
attribute vec2 aUv;
attribute vec4 aClip;
attribute vec4 aKind;
attribute vec4 aExtra;
uniform vec2 uView;
varying vec2 vPos;
varying vec4 vColor;
varying vec2 vUv;
varying vec4 vClip;
varying vec4 vKind;
varying vec4 vExtra;
void main() {
    vPos = aPos;
    vColor = aColor;
    vUv = aUv;
    vClip = aClip;
    vKind = aKind;
    vExtra = aExtra;
    gl_Position = vec4(aPos.x / uView.x * 2.0 - 1.0, 1.0 - aPos.y / uView.y * 2.0, 0.0, 1.0);
}
)";

// vKind.x: 0 a colour, 1 a texel (nearest), 2 a texel (bilinear), 3 a capsule, 4 a soft strip,
// 5 a solid strip; vKind.y: 1 for added light. Texel coordinates are in texels of the
// texture (uTexSize), vExtra the texel rectangle sampling stays in.
const char* const kFragment = R"(
uniform sampler2D uTex;
uniform vec2 uTexSize;
varying vec2 vPos;
varying vec4 vColor;
varying vec2 vUv;
varying vec4 vClip;
varying vec4 vKind;
varying vec4 vExtra;
void main() {
    if (vPos.x < vClip.x || vPos.y < vClip.y || vPos.x >= vClip.z || vPos.y >= vClip.w) discard;
    float kind = vKind.x;
    vec4 c = vColor;
    if (kind > 0.5 && kind < 2.5) {
        vec2 uv = kind < 1.5 ? floor(vUv) + 0.5 : vUv;
        uv = clamp(uv, vExtra.xy + 0.5, vExtra.zw - 0.5);
        c = texture2D(uTex, uv / uTexSize) * vColor;
    } else if (kind > 2.5 && kind < 3.5) {
        vec2 p = vPos - vExtra.xy;
        vec2 d = vExtra.zw - vExtra.xy;
        float len2 = dot(d, d);
        float k = len2 > 0.0 ? clamp(dot(p, d) / len2, 0.0, 1.0) : 0.0;
        float cover = clamp(vKind.z + 0.5 - length(p - d * k), 0.0, 1.0);
        c = vColor * cover;
    } else if (kind > 3.5) {
        float k = clamp(vKind.z, 0.0, 1.0);
        float across = abs(vKind.w);
        float v = kind < 4.5 ? (1.0 - across * (vExtra.x + vExtra.y * k)) * 1.6
                             : vExtra.z + vExtra.w * k - across + 0.5;
        c = vColor * (clamp(v, 0.0, 1.0) * (vUv.x + vUv.y * k));
    }
    // Premultiplied: over is (1, 1 - alpha); added light is the same with no alpha.
    if (vKind.y > 0.5) c.a = 0.0;
    gl_FragColor = c;
}
)";

// The info log of a shader or a program, read through its pair of query functions.
template <typename GetIv, typename GetLog>
std::string infoLog(GLuint id, GetIv getIv, GetLog getLog) {
    GLint length = 0;
    getIv(id, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the closing zero, so 0 or 1 means an empty log. The buffer
    // still gets one zero byte then, which keeps text.data() a valid C string.
    std::vector<char> text(static_cast<size_t>(length > 1 ? length : 1), '\0');
    getLog(id, static_cast<GLsizei>(text.size()), nullptr, text.data());
    return text.data();
}

unsigned compile(const GlFunctions& gl, GLenum type, bool es, const char* body,
                 std::string& error) {
    GLuint s = gl.CreateShader(type);
    // GL reads the two strings as one source. The prelude has to come first because #version must
    // precede everything but comments and white space.
    const char* parts[2] = {es ? kPreludeEs : kPreludeDesktop, body};
    gl.ShaderSource(s, 2, parts, nullptr);
    gl.CompileShader(s);
    GLint ok = 0;
    gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The log belongs to the shader, so it is read before the shader is deleted.
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                " shader does not compile: " + infoLog(s, gl.GetShaderiv, gl.GetShaderInfoLog);
        gl.DeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

unsigned GlShaders::build(const GlFunctions& gl, bool es, std::string& error) {
    GLuint vs = compile(gl, GL_VERTEX_SHADER, es, kVertex, error);
    if (!vs) return 0;
    GLuint fs = compile(gl, GL_FRAGMENT_SHADER, es, kFragment, error);
    if (!fs) {
        gl.DeleteShader(vs);
        return 0;
    }
    GLuint p = gl.CreateProgram();
    gl.AttachShader(p, vs);
    gl.AttachShader(p, fs);
    // A binding takes effect only at the next link, so these calls must stay ahead of LinkProgram;
    // vertex layouts can then use the enum without asking for locations.
    gl.BindAttribLocation(p, kPos, "aPos");
    gl.BindAttribLocation(p, kColor, "aColor");
    gl.BindAttribLocation(p, kUv, "aUv");
    gl.BindAttribLocation(p, kClip, "aClip");
    gl.BindAttribLocation(p, kKind, "aKind");
    gl.BindAttribLocation(p, kExtra, "aExtra");
    gl.LinkProgram(p);
    // A shader still attached is only marked for deletion and goes away with the program, so this
    // serves both the linked and the failed case.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "the shaders do not link: " + infoLog(p, gl.GetProgramiv, gl.GetProgramInfoLog);
        gl.DeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace pb
