#include "diff/Holdings.h"

#include "diff/Record.h"
#include "diff/SceneCounts.h"
#include "diff/ValueSpool.h"
#include "reader/ChunkVocabulary.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace ChunkId;

// Children of one item weighed at most: a material or an object holds a few dozen.
constexpr size_t MAX_CHILDREN = 256;

// A payload's tokens read back in order, each value handed on: a number field's bits, a name's
// kept bytes, an element's bits. Tokens it does not know end the walk.
struct TokenVisitor {
    std::function<void(const FieldLayout&, const uint32_t*)> field;
    std::function<void(const std::string&)> name;
    std::function<void(const PayloadLayout&, const uint32_t*)> element;
};

bool WalkTokens(const CSpool& spool, uint64_t at, uint64_t length, const TokenVisitor& visit)
{
    auto cursor = std::make_unique<CSpoolCursor>(spool, at);
    const uint64_t end = at + length;
    const PayloadLayout* elements = nullptr;
    uint32_t bits[256];
    while (cursor->Tell() < end) {
        uint8_t token;
        if (!cursor->Get(token))
            return false;
        switch (token) {
        case TOKEN_PAYLOAD:
        case TOKEN_ELEMENTS: {
            const PayloadLayout* layout;
            if (!cursor->Get(layout))
                return false;
            if (token == TOKEN_ELEMENTS)
                elements = layout;
            break;
        }
        case TOKEN_FIELD: {
            const FieldLayout* field;
            if (!cursor->Get(field) || !cursor->Read(bits, sizeof bits[0] * field->count))
                return false;
            if (visit.field)
                visit.field(*field, bits);
            break;
        }
        case TOKEN_NAME:
        case TOKEN_BYTES: {
            const FieldLayout* field = nullptr;
            uint32_t total, kept;
            if ((token == TOKEN_NAME && !cursor->Get(field)) || !cursor->Get(total) || !cursor->Get(kept))
                return false;
            std::string text(kept, '\0');
            uint64_t hash;
            if (!cursor->Read(text.data(), kept) || !cursor->Get(hash))
                return false;
            if (token == TOKEN_NAME && visit.name)
                visit.name(text);
            break;
        }
        case TOKEN_ELEMENT: {
            if (!elements)
                return false;
            const int count = ElementNumbers(*elements);
            if (count > 256 || !cursor->Read(bits, sizeof bits[0] * static_cast<size_t>(count)))
                return false;
            if (visit.element)
                visit.element(*elements, bits);
            break;
        }
        case TOKEN_BEGIN_ELEMENT:
        case TOKEN_ELEMENTS_END: {
            uint32_t word;
            if (!cursor->Get(word))
                return false;
            break;
        }
        case TOKEN_NOTE: {
            uint32_t count;
            if (!cursor->Get(count) || !cursor->Skip(count))
                return false;
            break;
        }
        case TOKEN_SUB_CHUNK: {
            WORD id;
            const PayloadLayout* layout;
            if (!cursor->Get(id) || !cursor->Get(layout))
                return false;
            break;
        }
        case TOKEN_PAYLOAD_END:
        case TOKEN_END_ELEMENT:
        case TOKEN_SUB_CHUNK_END:
            break;
        default:
            return false;
        }
    }
    return true;
}

struct Child {
    uint64_t at;
    RecordHead head;
};

bool ReadChildren(const CSpool& spool, uint64_t at, const RecordHead& head, std::vector<Child>& out)
{
    out.clear();
    for (uint64_t child = head.ChildrenAt(at); child < head.next && out.size() < MAX_CHILDREN;) {
        Child item{child, {}};
        if (!spool.Read(child, &item.head, sizeof item.head) || item.head.next <= child)
            return false;
        out.push_back(item);
        child = item.head.next;
    }
    return true;
}

uint64_t Feature(uint64_t a, uint64_t b)
{
    CHasher hash;
    hash.AddWord(a);
    hash.AddWord(b);
    return hash.Value();
}

// The first number field of a chunk's values, as reals.
bool FirstNumbers(const CSpool& spool, const Child& chunk, double* numbers, int& count)
{
    count = 0;
    WalkTokens(spool, chunk.head.ValuesAt(chunk.at), static_cast<uint64_t>(chunk.head.valuesLen),
               {[&](const FieldLayout& field, const uint32_t* bits) {
                    if (count)
                        return;
                    for (int i = 0; i < field.count && i < 3; ++i) {
                        const ValueNumber number = ReadSpooledNumber(field.type, bits[i]);
                        numbers[count++] = field.type == FIELD_FLOAT ? number.real : static_cast<double>(number.whole);
                    }
                    if (field.type == FIELD_FLOAT && chunk.head.id != FLOAT_PERCENTAGE)
                        for (int i = 0; i < count; ++i)
                            numbers[i] *= 255.0;  // a float colour on the 24-bit scale
                    // A float percentage some writers keep as a fraction of 1.
                    if (chunk.head.id == FLOAT_PERCENTAGE && std::fabs(numbers[0]) <= 1.0)
                        numbers[0] *= 100.0;
                },
                {}, {}});
    return count > 0;
}

// The first name a chunk's values hold (a map's file name), folded to lower case as readers
// that look for the file on disk fold it.
std::string FirstName(const CSpool& spool, const Child& chunk)
{
    std::string found;
    bool have = false;
    WalkTokens(spool, chunk.head.ValuesAt(chunk.at), static_cast<uint64_t>(chunk.head.valuesLen),
               {{}, [&](const std::string& name) {
                    if (!have)
                        found = name;
                    have = true;
                },
                {}});
    std::transform(found.begin(), found.end(), found.begin(), [](unsigned char c) { return std::tolower(c); });
    return found;
}

// A value block's feature: its id and its value, rounded to the 24-bit step or a whole percent.
void ValueBlockFeature(const CSpool& spool, const Child& block, std::vector<uint64_t>& features)
{
    std::vector<Child> values;
    if (!ReadChildren(spool, block.at, block.head, values))
        return;
    for (const Child& value : values) {
        double numbers[3];
        int count;
        if (value.head.kind != RECORD_CHUNK || !IsValueChunk(value.head.id) || !FirstNumbers(spool, value, numbers, count))
            continue;
        CHasher hash;
        hash.AddWord(block.head.id);
        for (int i = 0; i < count; ++i)
            hash.AddWord(static_cast<uint64_t>(std::llround(numbers[i])));
        features.push_back(hash.Value());
        return;
    }
    features.push_back(block.head.digest);
}

void MapFeature(const CSpool& spool, const Child& map, std::vector<uint64_t>& features)
{
    std::string file;
    if (map.head.flags & RecordHead::CHILD_CHUNKS) {
        std::vector<Child> inside;
        if (ReadChildren(spool, map.at, map.head, inside))
            for (const Child& child : inside)
                if (child.head.kind == RECORD_CHUNK && child.head.id == MAP_FILENAME)
                    file = FirstName(spool, child);
    } else {
        file = FirstName(spool, map);
    }
    CHasher hash;
    hash.AddWord(map.head.id);
    hash.Add(file);
    features.push_back(hash.Value());
}

void MaterialFeatures(const CSpool& spool, const std::vector<Child>& children, std::vector<uint64_t>& features)
{
    for (const Child& child : children) {
        if (child.head.kind != RECORD_CHUNK || child.head.id == MAT_NAME)
            continue;
        if (IsValueBlockChunk(child.head.id))
            ValueBlockFeature(spool, child, features);
        else if (IsMapChunk(child.head.id))
            MapFeature(spool, child, features);
        else
            features.push_back(child.head.digest);
    }
}

// Corners closer than this part of the mesh's extent are one position.
constexpr double CORNER_STEP = 1e-6;

} // namespace

bool PairsByHoldings(uint16_t id)
{
    return id == EDIT_OBJECT || id == MAT_BLOCK || IsNodeChunk(id);
}

namespace {

struct Corner {
    int64_t x, y, z;
    bool operator<(const Corner& o) const { return x != o.x ? x < o.x : y != o.y ? y < o.y : z < o.z; }
    bool operator==(const Corner& o) const { return x == o.x && y == o.y && z == o.z; }
};

// The step corners are snapped to: a millionth of the mesh's largest extent.
double CornerStep(const float* extents)
{
    double size = 0;
    for (int k = 0; k < 3; ++k)
        if (std::isfinite(extents[k + 3] - extents[k]))
            size = std::max(size, static_cast<double>(extents[k + 3]) - extents[k]);
    return size > 0 ? size * CORNER_STEP : CORNER_STEP;
}

int64_t Snap(double value, double step)
{
    const double scaled = std::round(value / step);
    return std::isfinite(scaled) && std::fabs(scaled) < 9e18 ? static_cast<int64_t>(scaled) : INT64_MAX;
}

// The set's hash: its corners sorted, each once.
uint64_t HashCorners(std::vector<Corner>& corners, uint32_t& distinct)
{
    std::sort(corners.begin(), corners.end());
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

bool ReadMeshGeometry(const CSpool& spool, uint64_t at, MeshGeometry& out, std::vector<MeshPoint>* cornersOut)
{
    out = MeshGeometry();
    RecordHead head;
    if (!spool.Read(at, &head, sizeof head))
        return false;
    std::vector<Child> children;
    if (!ReadChildren(spool, at, head, children))
        return false;
    std::vector<float> positions;
    std::vector<uint32_t> faces;  // three corners a face
    for (const Child& child : children) {
        if (child.head.kind != RECORD_CHUNK)
            continue;
        const uint64_t valuesAt = child.head.ValuesAt(child.at), length = static_cast<uint64_t>(child.head.valuesLen);
        if (child.head.id == TRI_VERTEXLIST && positions.empty())
            WalkTokens(spool, valuesAt, length, {{}, {}, [&](const PayloadLayout&, const uint32_t* bits) {
                                                     for (int i = 0; i < 3; ++i)
                                                         positions.push_back(ReadSpooledNumber(FIELD_FLOAT, bits[i]).real);
                                                 }});
        else if (child.head.id == TRI_FACELIST && faces.empty())
            WalkTokens(spool, valuesAt, length, {{}, {}, [&](const PayloadLayout&, const uint32_t* bits) {
                                                     faces.insert(faces.end(), bits, bits + 3);
                                                 }});
    }
    CHasher arrays;
    arrays.Add(positions.data(), positions.size() * sizeof positions[0]);
    arrays.AddWord(positions.size());
    arrays.Add(faces.data(), faces.size() * sizeof faces[0]);
    out.arrays = arrays.Value();
    out.vertices = static_cast<uint32_t>(positions.size() / 3);
    out.faces = static_cast<uint32_t>(faces.size() / 3);
    out.present = out.vertices || out.faces;
    for (int k = 0; k < 3; ++k) {
        out.extents[k] = out.vertices ? INFINITY : 0;
        out.extents[k + 3] = out.vertices ? -INFINITY : 0;
    }
    for (size_t v = 0; v < positions.size(); ++v) {
        out.extents[v % 3] = std::min(out.extents[v % 3], positions[v]);
        out.extents[v % 3 + 3] = std::max(out.extents[v % 3 + 3], positions[v]);
    }
    const double step = CornerStep(out.extents);
    auto snapped = [&](uint32_t index) {
        return Corner{Snap(positions[3 * index], step), Snap(positions[3 * index + 1], step),
                      Snap(positions[3 * index + 2], step)};
    };
    // The triangles as a set, each as its corners in order, hashed one by one and summed, so
    // that their order does not count and nothing is kept of them; a face dropped whose corners
    // others share still shows, and a face naming a vertex past the mesh is one apart.
    std::vector<bool> used(out.vertices, false);
    uint64_t sum = 0;
    for (size_t first = 0; first + 2 < faces.size(); first += 3) {
        std::array<Corner, 3> triangle;
        for (size_t k = 0; k < 3; ++k) {
            const uint32_t index = faces[first + k];
            if (index < out.vertices)
                used[index] = true;
            triangle[k] = index < out.vertices ? snapped(index) : Corner{INT64_MIN, INT64_MIN, static_cast<int64_t>(index)};
        }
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
    std::vector<bool>().swap(used);
    out.cornerSet = HashCorners(corners, out.corners);
    if (cornersOut) {
        // The distinct corners as stored, for a transform to be tried on them.
        cornersOut->clear();
        cornersOut->reserve(corners.size());
        for (const Corner& corner : corners)
            cornersOut->push_back({static_cast<float>(static_cast<double>(corner.x) * step),
                                   static_cast<float>(static_cast<double>(corner.y) * step),
                                   static_cast<float>(static_cast<double>(corner.z) * step)});
    }
    return true;
}

std::string FindMeshTransform(const MeshGeometry& oldMesh, const std::vector<MeshPoint>& oldCorners,
                              const MeshGeometry& newMesh, const std::vector<MeshPoint>& newCorners)
{
    if (!oldMesh.present || !newMesh.present || oldCorners.empty() || oldCorners.size() != newCorners.size() ||
        oldMesh.faces != newMesh.faces || oldMesh.unused || newMesh.unused)
        return {};
    double newSize = 0;
    for (int k = 0; k < 3; ++k)
        newSize = std::max(newSize, static_cast<double>(newMesh.extents[k + 3]) - newMesh.extents[k]);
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
    for (const bool turning : {true, false})
        for (int p = 0; p < 6; ++p)
            for (int signs = 0; signs < 8; ++signs) {
                const int* axis = permutations[p];
                const int sign[3] = {signs & 1 ? -1 : 1, signs & 2 ? -1 : 1, signs & 4 ? -1 : 1};
                if (((p < 3 ? 1 : -1) * sign[0] * sign[1] * sign[2] == 1) != turning)
                    continue;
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
                if (!fits || scale == 0)
                    continue;
                double shift[3];
                for (int k = 0; k < 3; ++k) {
                    const double low = sign[k] > 0 ? oldMesh.extents[axis[k]] : -static_cast<double>(oldMesh.extents[axis[k] + 3]);
                    shift[k] = newMesh.extents[k] - scale * low;
                }
                const bool identity = p == 0 && signs == 0 && std::fabs(scale - 1) <= 1e-6 &&
                                      std::fabs(shift[0]) <= near && std::fabs(shift[1]) <= near && std::fabs(shift[2]) <= near;
                if (identity)
                    continue;  // nothing turned: not the same geometry
                bool all = true;
                for (size_t i = 0; i < oldCorners.size() && all; ++i) {
                    const double q[3] = {oldCorners[i].x, oldCorners[i].y, oldCorners[i].z};
                    const double x = sign[0] * q[axis[0]] * scale + shift[0], y = sign[1] * q[axis[1]] * scale + shift[1],
                                 z = sign[2] * q[axis[2]] * scale + shift[2];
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
                if (std::fabs(shift[0]) > near || std::fabs(shift[1]) > near || std::fabs(shift[2]) > near) {
                    std::snprintf(text, sizeof text, "moved by (%.4g, %.4g, %.4g)", shift[0], shift[1], shift[2]);
                    also(text);
                }
                return "all " + std::to_string(newMesh.vertices) + " vertices " + words;
            }
    return {};
}

bool ReadHoldings(const CSpool& spool, uint64_t at, Holdings& out)
{
    out = Holdings();
    RecordHead head;
    if (!spool.Read(at, &head, sizeof head) || head.kind != RECORD_CHUNK)
        return false;
    out.id = head.id;
    std::vector<Child> children;
    if (!ReadChildren(spool, at, head, children))
        return false;
    if (head.id == MAT_BLOCK) {
        MaterialFeatures(spool, children, out.features);
    } else {
        for (const Child& child : children) {
            // A node's header holds its name; an object's mesh is weighed by its parts too.
            if (child.head.kind != RECORD_CHUNK || child.head.id == OBJ_PARAM)
                continue;
            out.features.push_back(child.head.digest);
            if (child.head.id == OBJ_TRIMESH) {
                std::vector<Child> parts;
                if (ReadChildren(spool, child.at, child.head, parts))
                    for (const Child& part : parts)
                        out.features.push_back(Feature(child.head.id, part.head.digest));
                if (!out.mesh.present)
                    ReadMeshGeometry(spool, child.at, out.mesh);
            }
        }
    }
    std::sort(out.features.begin(), out.features.end());
    return true;
}

bool SameGeometryReindexed(const MeshGeometry& a, const MeshGeometry& b)
{
    return a.present && b.present && a.faces && a.faces == b.faces && a.triangleSet == b.triangleSet &&
           a.cornerSet == b.cornerSet && a.corners == b.corners && a.unused == 0 && b.unused == 0 &&
           std::equal(a.extents, a.extents + 6, b.extents);
}

uint64_t HoldingsScore(const Holdings& a, const Holdings& b)
{
    if (a.id != b.id)
        return 0;
    uint64_t common = 0;
    for (size_t i = 0, j = 0; i < a.features.size() && j < b.features.size();) {
        if (a.features[i] < b.features[j])
            ++i;
        else if (b.features[j] < a.features[i])
            ++j;
        else {
            ++common;
            ++i;
            ++j;
        }
    }
    uint64_t score = 4 * common;
    if (a.mesh.present && b.mesh.present) {
        if (SameGeometryReindexed(a.mesh, b.mesh))
            score += 1000;
        score += 8 * std::equal(a.mesh.extents, a.mesh.extents + 6, b.mesh.extents);
        score += 2 * (a.mesh.vertices == b.mesh.vertices) + 2 * (a.mesh.faces == b.mesh.faces);
    }
    return score;
}
