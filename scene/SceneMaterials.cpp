// The scene's materials and their maps, from the values of a material block.
#include "scene/SceneBuilder.h"

#include <algorithm>

namespace {

// The maps a material may hold, by their chunk id.
struct MapKind {
    // The id also decides control: MaterialValue opens a map, closes one or takes a percent as a
    // map's amount just for ids listed here, so a new kind of map needs a row and nothing more in
    // this function.
    WORD id;
    // A text literal, so the pointer that MapKindOf hands out stays good for the whole run.
    const char* kind;
};
const MapKind g_mapKinds[] = {
    {0xA200, "texture"}, {0xA33A, "second texture"}, {0xA210, "opacity"}, {0xA230, "bump"},
    {0xA204, "specular"}, {0xA33C, "shininess"}, {0xA33D, "self-illumination"}, {0xA220, "reflection"},
    {0xA33E, "texture mask"}, {0xA340, "second texture mask"}, {0xA342, "opacity mask"}, {0xA344, "bump mask"},
    {0xA348, "specular mask"}, {0xA346, "shininess mask"}, {0xA34A, "self-illumination mask"},
    {0xA34C, "reflection mask"},
};

// Keeps at most two forms of one colour, in the order they come; a third is dropped, so the index
// never passes 1. The numbers and the word naming their encoding share a slot: the first colour
// fills slot 0 of both arrays and leaves encodings at 1.
void AddColour(SceneColour& colour, const SceneValue& value)
{
    if (colour.encodings >= 2)
        return;
    std::copy(value.f, value.f + 3, colour.rgb[colour.encodings]);
    colour.encoding[colour.encodings] = value.word;
    ++colour.encodings;
}

// The flag tells a stored 0 from a percent that never came. A repeated percent replaces the
// earlier one.
void SetPercent(ScenePercent& percent, float value)
{
    percent.present = true;
    percent.percent = value;
}

} // namespace

const char* MapKindOf(WORD id)
{
    for (const MapKind& kind : g_mapKinds)
        if (kind.id == id)
            return kind.kind;
    return nullptr;
}

// Files one decoded value under the open material. The caller must have a material open, since
// Material() is dereferenced unchecked. Two ids steer the work: value.chunk is the chunk the value
// belongs to, while the holder is the chunk around it, which tells an ambient colour from a
// diffuse one.
void CSceneBuilder::MaterialValue(const SceneValue& value)
{
    SceneMaterial& material = *Material();
    const WORD holder = Holder(value);
    switch (value.kind) {
    case SceneValue::MATERIAL_NAME:
        material.name.Set(value.name, value.nameLength, value.nameEnded);
        break;
    case SceneValue::COLOUR:
        if (holder == 0xA010)
            AddColour(material.ambient, value);
        else if (holder == 0xA020)
            AddColour(material.diffuse, value);
        else if (holder == 0xA030)
            AddColour(material.specular, value);
        break;
    case SceneValue::PERCENT:
        // The same kind of value serves maps and materials, so the holder decides: under 0xA210 a
        // percent is the opacity map's amount, under 0xA050 the material's transparency. With no
        // map to take it, a map's amount is dropped and never reaches the material's own fields.
        if (MapKindOf(holder)) {
            if (SceneMap* map = Map()) {
                map->hasAmount = true;
                map->amount = value.f[0];
            }
            break;
        }
        switch (holder) {
        case 0xA040:
            SetPercent(material.shininess, value.f[0]);
            break;
        case 0xA041:
            SetPercent(material.shininessStrength, value.f[0]);
            break;
        case 0xA050:
            SetPercent(material.transparency, value.f[0]);
            break;
        case 0xA052:
            SetPercent(material.transparencyFalloff, value.f[0]);
            break;
        case 0xA053:
            SetPercent(material.reflectionBlur, value.f[0]);
            break;
        case 0xA084:
            SetPercent(material.selfIllumination, value.f[0]);
            break;
        default:
            break;
        }
        break;
    case SceneValue::SHADING:
        material.hasShading = true;
        material.shading = static_cast<int>(value.whole[0]);
        material.shadingName = value.word;
        break;
    // The value's coming is itself the setting; it carries no number that is read.
    case SceneValue::TWO_SIDED:
        material.twoSided = true;
        break;
    // Each map chunk adds an entry, even when its kind repeats. The values that follow carry no
    // map id that is read here, so they find their entry through Map() and are dropped when it
    // gives none.
    case SceneValue::MAP:
        if (const char* kind = MapKindOf(value.chunk)) {
            SceneMap map;
            map.id = value.chunk;
            map.kind = kind;
            material.maps.push_back(std::move(map));
            m_mapOpen = true;
        }
        break;
    // The same test as for the start: a chunk of no known kind opened nothing, so its end must not
    // close the map that is open.
    case SceneValue::MAP_END:
        if (MapKindOf(value.chunk))
            m_mapOpen = false;
        break;
    case SceneValue::MAP_FILE_NAME:
        if (SceneMap* map = Map())
            map->fileName.Set(value.name, value.nameLength, value.nameEnded);
        break;
    case SceneValue::MAP_TILING:
        if (SceneMap* map = Map()) {
            map->hasTiling = true;
            map->tiling = static_cast<unsigned>(value.whole[0]);
        }
        break;
    // One kind of value carries each of a map's plain numbers, told apart by chunk id. Scale and
    // offset come as two separate chunks each, so a map may set one half of a pair and leave the
    // other as it was.
    case SceneValue::MAP_FLOAT:
        if (SceneMap* map = Map()) {
            switch (value.chunk) {
            case 0xA353:
                map->blur = value.f[0];
                break;
            case 0xA354:
                map->scale[0] = value.f[0];
                break;
            case 0xA356:
                map->scale[1] = value.f[0];
                break;
            case 0xA358:
                map->offset[0] = value.f[0];
                break;
            case 0xA35A:
                map->offset[1] = value.f[0];
                break;
            case 0xA35C:
                map->rotation = value.f[0];
                break;
            default:
                break;
            }
        }
        break;
    default:
        break;
    }
}

