// The one shader program every command of a DrawList is drawn with, in GLSL ES 1.00 (the
// subset WebGL 1 also has); on a desktop context the same text compiles as GLSL 1.20, with the
// precision qualifiers defined away.
//
// A vertex carries its position in output pixels (from the top-left), a premultiplied colour,
// texel coordinates, the clip rectangle its command may touch and what kind of fragment it is
// (a plain colour, a texel nearest or bilinear, the distance to a capsule's segment, a strip's
// across-coordinate); see GlBackend for how each command is laid out.
#pragma once

#include <string>

namespace pb {

struct GlFunctions;

class GlShaders {
public:
    // The attribute locations, bound before linking.
    enum Attribute : unsigned { kPos = 0, kColor = 1, kUv = 2, kClip = 3, kKind = 4, kExtra = 5 };

    // Compiles and links the program on the current context; 0 with `error` set when it fails.
    static unsigned build(const GlFunctions& gl, bool es, std::string& error);
};

}  // namespace pb
