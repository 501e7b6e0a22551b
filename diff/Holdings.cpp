/*
 * Boils a spooled item down to a sorted list of 64-bit features, plus the geometry of its mesh if
 * it has one, and scores two such results by what they share. ReadHoldings walks the item's child
 * records: a material's colours, percentages and maps are normalised first, while other children
 * count by their digests. HoldingsScore no longer needs the spool, but relies on the sorted order
 * ReadHoldings leaves.
 */
#include "diff/Holdings.h"

#include "diff/Record.h"
#include "diff/SceneCounts.h"
#include "diff/SpoolItems.h"
#include "diff/ValueSpool.h"
#include "reader/ChunkVocabulary.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace {

using namespace ChunkId;

// Hashes the two words in order, which keeps a mesh part's feature apart from the bare digest of a
// direct child.
uint64_t Feature(uint64_t a, uint64_t b)
{
    CHasher hash;
    hash.AddWord(a);
    hash.AddWord(b);
    return hash.Value();
}

// The first number field of a chunk's values, as reals.
bool FirstNumbers(const CSpool& spool, const SpooledChild& chunk, double* numbers, int& count)
{
    count = 0;
    WalkTokens(spool, chunk.head.ValuesAt(chunk.at), static_cast<uint64_t>(chunk.head.valuesLen),
               {[&](const FieldLayout& field, const uint32_t* bits) {
                    // Once a field has given numbers the later ones are passed over, so count
                    // doubles as the "found" flag.
                    if (count)
                        return;
                    for (int i = 0; i < field.count && i < 3; ++i) {
                        const ValueNumber number = ReadSpooledNumber(field.type, bits[i]);
                        numbers[count++] = field.type == FIELD_FLOAT ? number.real : static_cast<double>(number.whole);
                    }
                    // This brings encodings together: a float colour part of 0.5 becomes 127.5,
                    // and a float percentage of 0.35 becomes 35 like a whole-number 35.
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
std::string FirstName(const CSpool& spool, const SpooledChild& chunk)
{
    std::string found;
    bool have = false;
    WalkTokens(spool, chunk.head.ValuesAt(chunk.at), static_cast<uint64_t>(chunk.head.valuesLen),
               {{}, [&](const std::string& name) {
                    // A flag of its own, not found.empty(), so that an empty first name still
                    // counts as the first.
                    if (!have)
                        found = name;
                    have = true;
                },
                {}});
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 would be as plain char.
    std::transform(found.begin(), found.end(), found.begin(), [](unsigned char c) { return std::tolower(c); });
    return found;
}

// A value block's feature: its id and its value, rounded to the 24-bit step or a whole percent.
void ValueBlockFeature(const CSpool& spool, const SpooledChild& block, std::vector<uint64_t>& features)
{
    std::vector<SpooledChild> values;
    if (!ReadChildren(spool, block.at, block.head, values))
        return;
    // The first child that is a value chunk with numbers decides, and the rest are ignored.
    for (const SpooledChild& value : values) {
        double numbers[3];
        int count;
        if (value.head.kind != RECORD_CHUNK || !IsValueChunk(value.head.id) || !FirstNumbers(spool, value, numbers, count))
            continue;
        // The block's id goes in first, so one colour in two kinds of block makes two different
        // features.
        CHasher hash;
        hash.AddWord(block.head.id);
        for (int i = 0; i < count; ++i)
            hash.AddWord(static_cast<uint64_t>(std::llround(numbers[i])));
        features.push_back(hash.Value());
        return;
    }
    // No value could be read, so the block matches only another with the same digest.
    features.push_back(block.head.digest);
}

// Only the map's id and its file name count, so two maps that differ in other settings still
// match. The name comes from a MAP_FILENAME child, the last if there are several, or from the
// map's own values when it has no child chunks. With no name found the feature rests on the id
// alone.
void MapFeature(const CSpool& spool, const SpooledChild& map, std::vector<uint64_t>& features)
{
    std::string file;
    if (map.head.flags & RecordHead::CHILD_CHUNKS) {
        std::vector<SpooledChild> inside;
        if (ReadChildren(spool, map.at, map.head, inside))
            for (const SpooledChild& child : inside)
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

void MaterialFeatures(const CSpool& spool, const std::vector<SpooledChild>& children, std::vector<uint64_t>& features)
{
    for (const SpooledChild& child : children) {
        // The name is left out because this comparison is meant to see past a rename.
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

} // namespace

bool PairsByHoldings(uint16_t id)
{
    return id == EDIT_OBJECT || id == MAT_BLOCK || IsNodeChunk(id);
}

bool ReadHoldings(const CSpool& spool, uint64_t at, Holdings& out)
{
    // Cleared first, so that a reused Holdings keeps nothing from an earlier item, even on
    // failure.
    out = Holdings();
    RecordHead head;
    if (!spool.Read(at, &head, sizeof head) || head.kind != RECORD_CHUNK)
        return false;
    out.id = head.id;
    std::vector<SpooledChild> children;
    if (!ReadChildren(spool, at, head, children))
        return false;
    if (head.id == MAT_BLOCK) {
        MaterialFeatures(spool, children, out.features);
    } else {
        for (const SpooledChild& child : children) {
            // A node's header holds its name; an object's mesh is weighed by its parts too.
            if (child.head.kind != RECORD_CHUNK || child.head.id == OBJ_PARAM)
                continue;
            out.features.push_back(child.head.digest);
            // The mesh counts whole and again by its parts: if one part of three changed, its own
            // digest no longer matches, but the two other parts still give 4 points each.
            if (child.head.id == OBJ_TRIMESH) {
                std::vector<SpooledChild> parts;
                if (ReadChildren(spool, child.at, child.head, parts))
                    for (const SpooledChild& part : parts)
                        out.features.push_back(Feature(child.head.id, part.head.digest));
                // The first mesh found present is kept; a later one adds features but does not
                // replace it.
                if (!out.mesh.present)
                    ReadMeshGeometry(spool, child.at, out.mesh);
            }
        }
    }
    // HoldingsScore merges the two lists in step, which works only on sorted ones.
    std::sort(out.features.begin(), out.features.end());
    return true;
}

uint64_t HoldingsScore(const Holdings& a, const Holdings& b)
{
    if (a.id != b.id)
        return 0;
    uint64_t common = 0;
    // Equal features are paired one to one, so repeats count as often as both sides have them: {5,
    // 5, 9} and {5, 9, 9} share 2.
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
    // Matching geometry is made to outweigh a few shared features. A mesh split at its seams, with
    // no feature in common but the same extents and face count, scores 1000 + 8 + 2 = 1010.
    if (a.mesh.present && b.mesh.present) {
        if (SameGeometryReindexed(a.mesh, b.mesh))
            score += 1000;
        score += 8 * std::equal(a.mesh.extents, a.mesh.extents + 6, b.mesh.extents);
        score += 2 * (a.mesh.vertices == b.mesh.vertices) + 2 * (a.mesh.faces == b.mesh.faces);
    }
    return score;
}
