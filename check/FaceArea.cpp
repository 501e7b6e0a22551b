#include "check/FaceArea.h"

#include "reader/ChunkBytes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Faces are judged in blocks: their edges gathered first, then one plain loop over the block
// that the compiler keeps in vector registers; only a block where that loop finds a face near
// enough to no area is gone through again, face by face, in double precision.
constexpr uint32_t BLOCK = 64;

// Whether the corners at p, q and r have no area, in double precision: the products of floats are
// exact there, and a length past a float's range is none.
bool NoArea(const float* p, const float* q, const float* r, bool& point)
{
    point = p[0] == q[0] && p[1] == q[1] && p[2] == q[2] && p[0] == r[0] && p[1] == r[1] && p[2] == r[2];
    if (point)
        return true;
    double u[3], v[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = double(q[i]) - p[i];
        v[i] = double(r[i]) - p[i];
    }
    const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double cross = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    const double edges = (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return cross <= ZERO_AREA_SINE * ZERO_AREA_SINE * edges;
}

uint32_t Corner(const BYTE* p)
{
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    }
    return ReadWord(p);
}

} // namespace

void FindZeroAreaFaces(const BYTE* faces, uint32_t count, uint32_t first, std::span<const float> points,
                       ZeroAreaFaces& found)
{
    const size_t vertices = points.size() / 3;
    if (vertices == 0)
        return;
    const size_t last = vertices - 1;
    const float* at = points.data();
    // A float's bound a little looser than the double's, so that the float loop misses no face
    // the double test takes; a face the float loop cannot judge (a NaN, an overflow) goes to it.
    const float bound = static_cast<float>(ZERO_AREA_SINE * ZERO_AREA_SINE * 1.5);
    float ux[BLOCK], uy[BLOCK], uz[BLOCK], vx[BLOCK], vy[BLOCK], vz[BLOCK];
    for (uint32_t start = 0; start < count; start += BLOCK) {
        const uint32_t n = std::min(BLOCK, count - start);
        const BYTE* block = faces + 8 * size_t{start};
        // A corner past the points is taken as the last point here, to read nothing past them, and
        // a face naming a corner twice has edges of no length: the test in double passes over
        // both, which are other rules' findings.
        for (uint32_t i = 0; i < n; ++i) {
            const size_t a = std::min<size_t>(Corner(block + 8 * i), last);
            const size_t b = std::min<size_t>(Corner(block + 8 * i + 2), last);
            const size_t c = std::min<size_t>(Corner(block + 8 * i + 4), last);
            const float *p = at + 3 * a, *q = at + 3 * b, *r = at + 3 * c;
            ux[i] = q[0] - p[0], uy[i] = q[1] - p[1], uz[i] = q[2] - p[2];
            vx[i] = r[0] - p[0], vy[i] = r[1] - p[1], vz[i] = r[2] - p[2];
        }
        // Whole blocks of BLOCK, the last one's unused lanes the dummy's, so that the loop has
        // one length the compiler can lay out in vectors.
        for (uint32_t i = n; i < BLOCK; ++i)
            ux[i] = 1, uy[i] = 0, uz[i] = 0, vx[i] = 0, vy[i] = 1, vz[i] = 0;
        int near = 0;
        for (uint32_t i = 0; i < BLOCK; ++i) {
            const float cx = uy[i] * vz[i] - uz[i] * vy[i];
            const float cy = uz[i] * vx[i] - ux[i] * vz[i];
            const float cz = ux[i] * vy[i] - uy[i] * vx[i];
            const float cross = cx * cx + cy * cy + cz * cz;
            const float edges = (ux[i] * ux[i] + uy[i] * uy[i] + uz[i] * uz[i]) * (vx[i] * vx[i] + vy[i] * vy[i] + vz[i] * vz[i]);
            // A face the floats cannot judge (a NaN, an overflow) is taken as a candidate: the
            // test in double decides.
            const bool judged = (cross > bound * edges) & (edges < 1e30f);
            near |= !judged;
        }
        if (!near)
            continue;
        for (uint32_t i = 0; i < n; ++i) {
            const size_t a = ReadWord(block + 8 * i), b = ReadWord(block + 8 * i + 2), c = ReadWord(block + 8 * i + 4);
            if (a >= vertices || b >= vertices || c >= vertices || a == b || b == c || a == c)
                continue;
            bool point = false;
            if (!NoArea(at + 3 * a, at + 3 * b, at + 3 * c, point))
                continue;
            if (found.count++ == 0) {
                found.first = first + start + i;
                found.firstIsPoint = point;
            }
        }
    }
}
