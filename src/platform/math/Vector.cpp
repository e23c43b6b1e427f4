/*
 * Builds the rotation that points z along forward with y as near to up as possible, by way of an
 * orthonormal frame turned into a quaternion.
 */
#include "pb/math/Vector.h"

namespace pb {

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.sqrLength() == 0) return identity();
    Vec3 r = cross(up, f).normalized();
    if (r.sqrLength() == 0) {
        // forward is parallel to up: pick any right axis perpendicular to forward
        r = cross(std::fabs(f.x) < 0.9f ? Vec3::right() : Vec3::up(), f).normalized();
        r = cross(f, r).normalized();  // keep a right-handed frame
        r = cross(r, f).normalized();
    }
    Vec3 u = cross(f, r);
    // Rotation matrix columns r, u, f -> quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch first finds one component as s / 4 and divides by s for the others. Choosing by
    // the trace or the largest diagonal entry keeps s away from zero. For the identity the trace
    // is 3, so s is 4 and w is 1; a half turn about z has trace -1 and takes the last branch, with
    // z = 1.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

}  // namespace pb
