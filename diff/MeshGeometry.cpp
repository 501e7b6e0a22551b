/*
 * Reduces a spooled mesh to counts, extents and hashes that do not depend on the order of its
 * vertices or faces, and compares two meshes through them. ReadMeshGeometry snaps positions to a
 * grid sized by the mesh's own extents, then hashes the triangles and the used positions as sets.
 * SameGeometryReindexed needs just those results. FindMeshTransform, which looks for a turn,
 * mirroring, scale or shift between two meshes, also needs the corner lists that ReadMeshGeometry
 * fills on request.
 */
#include "diff/MeshGeometry.h"

#include "diff/Record.h"
#include "diff/SpoolItems.h"
#include "diff/ValueSpool.h"
#include "reader/ChunkIds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

using namespace ChunkId;

// Corners closer than this part of the mesh's extent are one position.
constexpr double CORNER_STEP = 1e-6;

// Whole grid steps instead of floats, so that equality is exact and the ordering is strict, as
// sort and unique require.
struct Corner {
    int64_t x, y, z;
    bool operator<(const Corner& o) const { return x != o.x ? x < o.x : y != o.y ? y < o.y : z < o.z; }
    bool operator==(const Corner& o) const { return x == o.x && y == o.y && z == o.z; }
};

// The step corners are snapped to: a millionth of the mesh's largest extent.
double CornerStep(const float* extents)
{
    double size = 0;
    // An axis whose extent is not finite is passed over, so one infinite coordinate does not spoil
    // the step for the others.
    for (int k = 0; k < 3; ++k)
        if (std::isfinite(extents[k + 3] - extents[k]))
            size = std::max(size, static_cast<double>(extents[k + 3]) - extents[k]);
    // A mesh of size 200 gets a step of 0.0002. One with no size gets the bare constant, since
    // Snap divides by the step.
    return size > 0 ? size * CORNER_STEP : CORNER_STEP;
}

// Values that are not finite or would not fit all become INT64_MAX, as converting them to int64_t
// would be undefined. With a step of 0.0002, 1.5 becomes 7500.
int64_t Snap(double value, double step)
{
    const double scaled = std::round(value / step);
    return std::isfinite(scaled) && std::fabs(scaled) < 9e18 ? static_cast<int64_t>(scaled) : INT64_MAX;
}

// The set's hash: its corners sorted, each once.
uint64_t HashCorners(std::vector<Corner>& corners, uint32_t& distinct)
{
    std::sort(corners.begin(), corners.end());
    // unique drops only neighbours that are equal, hence the sort before it. The vector stays
    // reduced for the caller, which builds cornersOut from it.
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    CHasher hash;
    for (const Corner& corner : corners) {
        hash.AddWord(static_cast<uint64_t>(corner.x));
        hash.AddWord(static_cast<uint64_t>(corner.y));
        hash.AddWord(static_cast<uint64_t>(corner.z));
    }
    distinct = static_cast<uint32_t>(corners.size());
    return hash.Value();
}

} // namespace

// False means that the spool could not be read. A mesh without vertices and faces still gives
// true, with present false.
bool ReadMeshGeometry(const CSpool& spool, uint64_t at, MeshGeometry& out, std::vector<MeshPoint>* cornersOut)
{
    out = MeshGeometry();
    RecordHead head;
    if (!spool.Read(at, &head, sizeof head))
        return false;
    std::vector<SpooledChild> children;
    if (!ReadChildren(spool, at, head, children))
        return false;
    std::vector<float> positions;
    std::vector<uint32_t> faces;  // three corners a face
    for (const SpooledChild& child : children) {
        if (child.head.kind != RECORD_CHUNK)
            continue;
        const uint64_t valuesAt = child.head.ValuesAt(child.at), length = static_cast<uint64_t>(child.head.valuesLen);
        // The test for empty makes the first list with elements the one that counts; a second
        // would otherwise be appended and shift the meaning of the indices.
        if (child.head.id == TRI_VERTEXLIST && positions.empty())
            WalkTokens(spool, valuesAt, length, {{}, {}, [&](const PayloadLayout&, const uint32_t* bits) {
                                                     for (int i = 0; i < 3; ++i)
                                                         positions.push_back(ReadSpooledNumber(FIELD_FLOAT, bits[i]).real);
                                                 }});
        else if (child.head.id == TRI_FACELIST && faces.empty())
            WalkTokens(spool, valuesAt, length, {{}, {}, [&](const PayloadLayout&, const uint32_t* bits) {
                                                     // Takes the first three words of each element, the
                                                     // corner indices.
                                                     faces.insert(faces.end(), bits, bits + 3);
                                                 }});
    }
    // Unlike the set hashes below, this one depends on the exact bytes and their order. The length
    // between the two arrays fixes where one ends and the other begins.
    CHasher arrays;
    arrays.Add(positions.data(), positions.size() * sizeof positions[0]);
    arrays.AddWord(positions.size());
    arrays.Add(faces.data(), faces.size() * sizeof faces[0]);
    out.arrays = arrays.Value();
    out.vertices = static_cast<uint32_t>(positions.size() / 3);
    out.faces = static_cast<uint32_t>(faces.size() / 3);
    out.present = out.vertices || out.faces;
    // Infinities let the first position set both ends. Without vertices the extents stay 0, so
    // they compare equal and CornerStep falls back to its constant.
    for (int k = 0; k < 3; ++k) {
        out.extents[k] = out.vertices ? INFINITY : 0;
        out.extents[k + 3] = out.vertices ? -INFINITY : 0;
    }
    for (size_t v = 0; v < positions.size(); ++v) {
        // positions is flat, so v % 3 is the axis: entry 4 is the y of the second vertex. The
        // extent must stay the first argument, because min and max then keep it when the position
        // is NaN.
        out.extents[v % 3] = std::min(out.extents[v % 3], positions[v]);
        out.extents[v % 3 + 3] = std::max(out.extents[v % 3 + 3], positions[v]);
    }
    // Only valid once the extents are complete; the snapping below depends on it.
    const double step = CornerStep(out.extents);
    auto snapped = [&](uint32_t index) {
        return Corner{Snap(positions[3 * index], step), Snap(positions[3 * index + 1], step),
                      Snap(positions[3 * index + 2], step)};
    };
    // The triangles as a set, each as its corners in order, hashed one by one and summed, so
    // that their order does not count and nothing is kept of them; a face dropped whose corners
    // others share still shows, and a face naming a vertex past the mesh is one apart.
    std::vector<bool> used(out.vertices, false);
    // Unsigned, so overflow just wraps. A sum rather than an exclusive or, under which two equal
    // triangles would cancel out.
    uint64_t sum = 0;
    for (size_t first = 0; first + 2 < faces.size(); first += 3) {
        std::array<Corner, 3> triangle;
        for (size_t k = 0; k < 3; ++k) {
            const uint32_t index = faces[first + k];
            if (index < out.vertices)
                used[index] = true;
            // Snap does not return INT64_MIN, so this marker cannot meet a real corner, and
            // keeping the index tells different out-of-range indices apart.
            triangle[k] = index < out.vertices ? snapped(index) : Corner{INT64_MIN, INT64_MIN, static_cast<int64_t>(index)};
        }
        // Sorting makes the starting corner irrelevant, and the winding too: (0, 1, 2) and (2, 1,
        // 0) hash alike.
        std::sort(triangle.begin(), triangle.end());
        CHasher one;
        for (const Corner& c : triangle) {
            one.AddWord(static_cast<uint64_t>(c.x));
            one.AddWord(static_cast<uint64_t>(c.y));
            one.AddWord(static_cast<uint64_t>(c.z));
        }
        sum += one.Value();
    }
    CHasher triangles;
    triangles.AddWord(sum);
    triangles.AddWord(out.faces);
    out.triangleSet = triangles.Value();
    // The positions the faces use, each once; a vertex no face uses is counted apart, since a
    // change of it is not seen in the triangles.
    std::vector<Corner> corners;
    for (uint32_t v = 0; v < out.vertices; ++v) {
        if (used[v])
            corners.push_back(snapped(v));
        else
            ++out.unused;
    }
    // Swapping with an empty vector gives the memory back before the corners are sorted, which
    // clear() need not do.
    std::vector<bool>().swap(used);
    out.cornerSet = HashCorners(corners, out.corners);
    if (cornersOut) {
        // The distinct corners as stored, for a transform to be tried on them.
        cornersOut->clear();
        // Rebuilt from grid steps, so a corner may lie about half a step from its stored position.
        // For a mesh with some size that is far below the 1e-4 of its extent which
        // FindMeshTransform allows.
        cornersOut->reserve(corners.size());
        for (const Corner& corner : corners)
            cornersOut->push_back({static_cast<float>(static_cast<double>(corner.x) * step),
                                   static_cast<float>(static_cast<double>(corner.y) * step),
                                   static_cast<float>(static_cast<double>(corner.z) * step)});
    }
    return true;
}

// Returns words such as "all 8 vertices rotated by 90° about Z", or an empty string when no
// transform fits. The old mesh is the one being turned.
std::string FindMeshTransform(const MeshGeometry& oldMesh, const std::vector<MeshPoint>& oldCorners,
                              const MeshGeometry& newMesh, const std::vector<MeshPoint>& newCorners)
{
    // Unused vertices rule a mesh out because they count in the extents, from which scale and
    // shift are taken, but are missing from the corners that are checked.
    if (!oldMesh.present || !newMesh.present || oldCorners.empty() || oldCorners.size() != newCorners.size() ||
        oldMesh.faces != newMesh.faces || oldMesh.unused || newMesh.unused)
        return {};
    double newSize = 0;
    for (int k = 0; k < 3; ++k)
        newSize = std::max(newSize, static_cast<double>(newMesh.extents[k + 3]) - newMesh.extents[k]);
    // An infinite size would make the tolerance infinite as well.
    if (!std::isfinite(newSize))
        return {};
    // Two positions closer than this are one: a writer that turns a mesh computes in floats.
    const double near = std::max(newSize, 1e-30) * 1e-4;
    // The new corners sorted by x, for each turned old corner to be looked for in a window.
    std::vector<MeshPoint> sorted = newCorners;
    std::sort(sorted.begin(), sorted.end(), [](const MeshPoint& a, const MeshPoint& b) { return a.x < b.x; });
    // Each new axis is an old one, perhaps negated: the 48 signed permutations, those that turn
    // (determinant 1) before those that mirror; one scale for all axes and a shift, taken from
    // the extents.
    static constexpr int permutations[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
    // The first candidate that fits is returned, so the order matters: for a symmetric mesh that
    // was merely shifted, the unturned axes come first and it is reported as moved, not as
    // rotated.
    for (const bool turning : {true, false})
        for (int p = 0; p < 6; ++p)
            for (int signs = 0; signs < 8; ++signs) {
                const int* axis = permutations[p];
                const int sign[3] = {signs & 1 ? -1 : 1, signs & 2 ? -1 : 1, signs & 4 ? -1 : 1};
                // The first three permutations in the table are cyclic (determinant 1) and the
                // last three swap two axes (-1), so p < 3 depends on the table's order. Each
                // negated axis flips the sign once more.
                if (((p < 3 ? 1 : -1) * sign[0] * sign[1] * sign[2] == 1) != turning)
                    continue;
                // 0 means not known yet; the first axis with some length sets the scale and the
                // others must agree within 1e-4 of it. Old extents 2, 4, 6 and new ones 4, 2, 6
                // fail unpermuted (2 against 0.5) but fit at scale 1 with x and y swapped.
                double scale = 0;
                bool fits = true;
                for (int k = 0; k < 3 && fits; ++k) {
                    const double from = static_cast<double>(oldMesh.extents[axis[k] + 3]) - oldMesh.extents[axis[k]];
                    const double to = static_cast<double>(newMesh.extents[k + 3]) - newMesh.extents[k];
                    if (from <= near * 1e-3 || to <= near) {
                        fits = from <= near * 1e-3 && to <= near;  // flat along this axis on both sides
                        continue;
                    }
                    const double s = to / from;
                    fits = scale == 0 || std::fabs(s - scale) <= 1e-4 * scale;
                    if (scale == 0)
                        scale = s;
                }
                // A scale still 0 means that no axis had any length, so there is nothing to derive
                // a transform from.
                if (!fits || scale == 0)
                    continue;
                double shift[3];
                for (int k = 0; k < 3; ++k) {
                    // Negating an axis turns its high end into the low one. Old 1 to 3 negated is
                    // -3 to -1; if the new axis starts at 5 at scale 1, the shift is 8, which
                    // sends 1 to 7 and 3 to 5.
                    const double low = sign[k] > 0 ? oldMesh.extents[axis[k]] : -static_cast<double>(oldMesh.extents[axis[k] + 3]);
                    shift[k] = newMesh.extents[k] - scale * low;
                }
                const bool identity = p == 0 && signs == 0 && std::fabs(scale - 1) <= 1e-6 &&
                                      std::fabs(shift[0]) <= near && std::fabs(shift[1]) <= near && std::fabs(shift[2]) <= near;
                if (identity)
                    continue;  // nothing turned: not the same geometry
                bool all = true;
                // Matching extents only suggest a candidate; here every old corner must land on a
                // new one, and the first that does not ends the check.
                for (size_t i = 0; i < oldCorners.size() && all; ++i) {
                    const double q[3] = {oldCorners[i].x, oldCorners[i].y, oldCorners[i].z};
                    const double x = sign[0] * q[axis[0]] * scale + shift[0], y = sign[1] * q[axis[1]] * scale + shift[1],
                                 z = sign[2] * q[axis[2]] * scale + shift[2];
                    // The binary search jumps to the first corner with x no less than x - near, so
                    // y and z are compared only inside a narrow band.
                    auto first = std::lower_bound(sorted.begin(), sorted.end(), x - near,
                                                  [](const MeshPoint& a, double v) { return a.x < v; });
                    bool found = false;
                    for (auto it = first; it != sorted.end() && it->x <= x + near && !found; ++it)
                        found = std::fabs(it->y - y) <= near && std::fabs(it->z - z) <= near;
                    all = found;
                }
                if (!all)
                    continue;
                std::string words;
                static const char* const names = "XYZ";
                // Looks for a plain turn about one axis, the one that maps to itself unnegated; u
                // and v are the next two in cyclic order. For Z they are x and y, and new x = -y
                // with new y = x reads as +90°.
                for (int about = 0; about < 3 && words.empty() && p + signs != 0; ++about) {
                    const int u = (about + 1) % 3, v = (about + 2) % 3;
                    if (axis[about] != about || sign[about] != 1)
                        continue;
                    // A quarter turn of +90° sends (u, v) to (-v, u).
                    if (axis[u] == v && axis[v] == u && sign[u] == -1 && sign[v] == 1)
                        words = std::string("rotated by 90° about ") + names[about];
                    else if (axis[u] == v && axis[v] == u && sign[u] == 1 && sign[v] == -1)
                        words = std::string("rotated by -90° about ") + names[about];
                    else if (axis[u] == u && axis[v] == v && sign[u] == -1 && sign[v] == -1)
                        words = std::string("rotated by 180° about ") + names[about];
                }
                // Mirrorings and turns that no single axis describes are given as a mapping: the
                // permutation {1, 2, 0} without negation reads "(y, z, x)".
                if (words.empty() && p + signs != 0) {
                    words = "with their axes mapped to (";
                    for (int k = 0; k < 3; ++k)
                        words += std::string(k ? ", " : "") + (sign[k] < 0 ? "-" : "") + static_cast<char>('x' + axis[k]);
                    words += ')';
                }
                auto also = [&words](const std::string& more) { words += (words.empty() ? "" : " and ") + more; };
                char text[96];
                if (std::fabs(scale - 1) > 1e-4) {
                    std::snprintf(text, sizeof text, "scaled by %.4g", scale);
                    also(text);
                }
                // The shift comes after turning and scaling about the origin, so a mesh turned in
                // place can show one too: half a turn about Z around x = 5, y = 0 gives (10, 0,
                // 0).
                if (std::fabs(shift[0]) > near || std::fabs(shift[1]) > near || std::fabs(shift[2]) > near) {
                    std::snprintf(text, sizeof text, "moved by (%.4g, %.4g, %.4g)", shift[0], shift[1], shift[2]);
                    also(text);
                }
                return "all " + std::to_string(newMesh.vertices) + " vertices " + words;
            }
    return {};
}

// Vertex counts are left out on purpose of the set comparison, since splitting at seams changes
// them. The extents are needed because the grid scales with the mesh: cubes from -1 to 1 and from
// -2 to 2 both snap to plus and minus 500000 and hash alike. Meshes without faces do not match
// here.
bool SameGeometryReindexed(const MeshGeometry& a, const MeshGeometry& b)
{
    return a.present && b.present && a.faces && a.faces == b.faces && a.triangleSet == b.triangleSet &&
           a.cornerSet == b.cornerSet && a.corners == b.corners && a.unused == 0 && b.unused == 0 &&
           std::equal(a.extents, a.extents + 6, b.extents);
}
