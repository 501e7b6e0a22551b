/*
 * Does the scene's geometry: boxes that grow point by point, matrices of three axis columns and an
 * origin, and quaternions stored as x, y, z, w. A turn about an axis becomes a quaternion,
 * QuaternionTimes chains such turns, and NodeMatrix joins the result with a position and a scale
 * into a matrix, which Times, Inverse and Near combine, undo and compare. Points are columns, so
 * in both products the right operand acts first. Nothing is remembered between calls.
 */
#include "scene/SceneMath.h"

#include <algorithm>
#include <cmath>

// The first point sets both corners, whatever they held before; empty is cleared after the loop so
// that this holds for all three axes.
void SceneBox::Add(const float p[3])
{
    for (int i = 0; i < 3; ++i) {
        if (empty || p[i] < min[i])
            min[i] = p[i];
        if (empty || p[i] > max[i])
            max[i] = p[i];
    }
    empty = false;
}

// The two corners suffice, as the sides lie along the axes. An empty box is skipped because its
// corners mean nothing and would stretch this one.
void SceneBox::Add(const SceneBox& box)
{
    if (box.empty)
        return;
    Add(box.min);
    Add(box.max);
}

// Coordinates of exactly 0 and 1 still fit one copy of the map; a range of 0 to 2.5 in either
// direction does not.
bool SceneMesh::UvTiles() const
{
    return !uv.empty && (uv.min[0] < 0 || uv.min[1] < 0 || uv.max[0] > 1 || uv.max[1] > 1);
}

// In degrees: a lens of 48 gives 50. The lower limit also keeps a zero or negative lens out of the
// division.
float SceneCamera::FieldOfView() const
{
    // Both common readers take 2400 / lens (a 35 mm frame's diagonal, near enough) in degrees,
    // and 45 degrees for a lens too short to mean one.
    return lens < 5.0f ? 45.0f : 2400.0f / lens;
}

// Negative when the axes are mirrored, as with a scale of -1 along one axis, and near zero when
// they are flattened, which is what Inverse tests for.
float SceneMatrix::Determinant() const
{
    const float (&a)[3][3] = axis;
    // The axes are the columns; the determinant is the same taken either way.
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[1][0] * (a[0][1] * a[2][2] - a[0][2] * a[2][1]) +
           a[2][0] * (a[0][1] * a[1][2] - a[0][2] * a[1][1]);
}

// p and out must be different arrays: out[0] is written before p[0] is read again for the next
// row.
void SceneMatrix::Apply(const float p[3], float out[3]) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = axis[0][i] * p[0] + axis[1][i] * p[1] + axis[2][i] * p[2] + origin[i];
}

SceneMatrix SceneMatrix::Times(const SceneMatrix& right) const
{
    SceneMatrix out;
    for (int column = 0; column < 3; ++column)
        for (int i = 0; i < 3; ++i)
            out.axis[column][i] = axis[0][i] * right.axis[column][0] + axis[1][i] * right.axis[column][1] +
                                  axis[2][i] * right.axis[column][2];
    // Carries the right origin through this whole matrix, its own origin included, so two pure
    // translations add up.
    Apply(right.origin, out.origin);
    return out;
}

// On failure out is left untouched. It must not be this matrix, since the origin is still being
// read while out.origin is written.
bool SceneMatrix::Inverse(SceneMatrix& out) const
{
    const double det = Determinant();
    // The limit is on volume: a uniform scale of 0.001 gives about 1e-9 and passes, while 0.00001
    // gives about 1e-15 and is refused.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return false;
    // m[row][column] of the 3 by 3 part: column c is axis[c].
    auto m = [&](int row, int column) { return static_cast<double>(axis[column][row]); };
    double inv[3][3];
    inv[0][0] = (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) / det;
    inv[0][1] = (m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2)) / det;
    inv[0][2] = (m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1)) / det;
    inv[1][0] = (m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2)) / det;
    inv[1][1] = (m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0)) / det;
    inv[1][2] = (m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2)) / det;
    inv[2][0] = (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0)) / det;
    inv[2][1] = (m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1)) / det;
    inv[2][2] = (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) / det;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            out.axis[column][row] = static_cast<float>(inv[row][column]);
        // Undoing a move after a turn means turning the origin back and negating it.
        out.origin[row] = static_cast<float>(-(inv[row][0] * origin[0] + inv[row][1] * origin[1] + inv[row][2] * origin[2]));
    }
    return true;
}

bool SceneMatrix::Near(const SceneMatrix& other, float tolerance) const
{
    // Origins are judged relative to their size, never below 1: with a tolerance of 0.001 and an
    // origin coordinate of 500, they may differ by 0.5. The axes are held to the plain tolerance.
    float scale = 1;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i)
            scale = std::max({scale, std::fabs(origin[i]), std::fabs(other.origin[i])});
    // Written as a negated "within" so that a NaN, which fails each comparison, counts as a
    // difference.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i)
            if (!(std::fabs(axis[c][i] - other.axis[c][i]) <= tolerance))
                return false;
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(origin[i] - other.origin[i]) <= tolerance * scale))
            return false;
    return true;
}

void QuaternionOfAxisAngle(float x, float y, float z, float angle, float q[4])
{
    const double length = std::sqrt(double{x} * x + double{y} * y + double{z} * z);
    // An axis without a direction gives the identity; the negated test catches NaN too.
    if (!(length > 1e-12) || !std::isfinite(length)) {
        q[0] = q[1] = q[2] = 0;
        q[3] = 1;
        return;
    }
    // The minus reverses the turn: in NodeMatrix a quarter turn about z takes the x axis to -y.
    const double half = -0.5 * angle;
    const double s = std::sin(half) / length;
    q[0] = static_cast<float>(s * x);
    q[1] = static_cast<float>(s * y);
    q[2] = static_cast<float>(s * z);
    q[3] = static_cast<float>(std::cos(half));
}

void QuaternionTimes(const float a[4], const float b[4], float out[4])
{
    // Worked out in locals first, so out may be a or b.
    const float x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    const float y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    const float z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    const float w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

SceneMatrix Translation(float x, float y, float z)
{
    SceneMatrix m;
    m.origin[0] = x;
    m.origin[1] = y;
    m.origin[2] = z;
    return m;
}

SceneMatrix NodeMatrix(const float position[3], const float rotation[4], const float scale[3])
{
    const double x = rotation[0], y = rotation[1], z = rotation[2], w = rotation[3];
    const double length = x * x + y * y + z * z + w * w;
    // Dividing by the squared length spares the caller normalising; an all-zero quaternion gives s
    // = 0 and so no rotation.
    const double s = length > 1e-12 ? 2.0 / length : 0.0;
    // The rotation's columns, each scaled by the scale of its axis.
    const double r[3][3] = {
        {1 - s * (y * y + z * z), s * (x * y + w * z), s * (x * z - w * y)},
        {s * (x * y - w * z), 1 - s * (x * x + z * z), s * (y * z + w * x)},
        {s * (x * z + w * y), s * (y * z - w * x), 1 - s * (x * x + y * y)},
    };
    SceneMatrix m;
    // Scaling whole columns stretches the object along its own axes before it is turned; the
    // position is added last, unscaled.
    for (int column = 0; column < 3; ++column)
        for (int i = 0; i < 3; ++i)
            m.axis[column][i] = static_cast<float>(r[column][i] * scale[column]);
    std::copy(position, position + 3, m.origin);
    return m;
}
