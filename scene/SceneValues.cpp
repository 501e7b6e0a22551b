#include "scene/SceneValues.h"

#include <algorithm>
#include <cstring>

namespace {

float Real(const FieldLayout& field, ValueNumber number)
{
    return field.type == FIELD_FLOAT ? number.real : static_cast<float>(number.whole);
}

const char* ChoiceName(const FieldLayout& field, int64_t value)
{
    for (const ValueName* name = field.names; name && name->name; ++name)
        if (static_cast<int64_t>(name->value) == value)
            return name->name;
    return nullptr;
}

} // namespace

SceneValue CSceneValues::Value(SceneValue::Kind kind) const
{
    SceneValue value;
    value.kind = kind;
    value.chunk = m_frames[m_depth].layout->id;
    value.parent = Parent();
    return value;
}

const ValueNumber* CSceneValues::Get(const Frame& frame, const char* name) const
{
    const PayloadLayout& layout = *frame.layout;
    for (int i = 0; i < layout.fieldCount && i < 12; ++i)
        if (std::strcmp(layout.fields[i].name, name) == 0)
            return frame.seen[i] ? frame.numbers[i] : nullptr;
    return nullptr;
}

const ValueNumber* CSceneValues::GetKey(const Frame& frame, const char* name) const
{
    const PayloadLayout& layout = *frame.layout;
    for (int i = 0; i < layout.elementFieldCount && i < 8; ++i)
        if (std::strcmp(layout.elementFields[i].name, name) == 0)
            return frame.keySeen[i] ? frame.key[i] : nullptr;
    return nullptr;
}

void CSceneValues::BeginPayload(const PayloadLayout& layout)
{
    if (m_depth + 1 >= MAX_FRAMES)
        return;
    Frame& frame = m_frames[++m_depth];
    frame = Frame();
    frame.layout = &layout;
    // A block of sub-chunks and no fields of its own is a map.
    if (layout.subChunks && layout.fieldCount == 0)
        m_sink.OnValue(Value(SceneValue::MAP));
}

void CSceneValues::Field(const FieldLayout& field, const ValueNumber* numbers)
{
    if (m_depth < 0)
        return;
    Frame& frame = Top();
    if (frame.inElements) {
        const FieldLayout* first = frame.layout->elementFields;
        const long at = &field - first;
        if (at >= 0 && at < 8) {
            std::copy(numbers, numbers + std::min<int>(field.count, 4), frame.key[at]);
            frame.keySeen[at] = true;
        }
        return;
    }
    const long at = &field - frame.layout->fields;
    if (at >= 0 && at < 12) {
        std::copy(numbers, numbers + std::min<int>(field.count, 4), frame.numbers[at]);
        frame.seen[at] = true;
    }
}

void CSceneValues::BeginName(const FieldLayout&)
{
    if (m_depth < 0)
        return;
    Frame& frame = Top();
    frame.name.clear();
    frame.nameLength = 0;
    frame.nameSeen = true;
}

void CSceneValues::NamePiece(std::string_view bytes)
{
    if (m_depth < 0)
        return;
    Frame& frame = Top();
    frame.nameLength += bytes.size();
    if (frame.name.size() < m_nameLimit)
        frame.name.append(bytes.substr(0, m_nameLimit - frame.name.size()));
}

void CSceneValues::EndName()
{
}

void CSceneValues::BeginElements(const PayloadLayout& layout)
{
    if (m_depth < 0)
        return;
    Frame& frame = Top();
    frame.inElements = true;
    m_elements = layout.id == 0x4110   ? VERTICES
                 : layout.id == 0x4140 ? MAPPING
                 : layout.id == 0x4150 ? SMOOTHING
                 : layout.id == 0x4130 ? GROUP_FACES
                                       : OTHER;
    if (m_elements == VERTICES || m_elements == MAPPING) {
        SceneValue value = Value(SceneValue::ELEMENTS_BEGIN);
        if (const ValueNumber* count = Get(frame, "count"))
            value.whole[0] = count->whole;
        m_sink.OnValue(value);
    }
    if (layout.id == 0x4130) {
        SceneValue value = Value(SceneValue::GROUP);
        if (const ValueNumber* count = Get(frame, "count"))
            value.whole[0] = count->whole;
        EmitName(SceneValue::GROUP, frame, value);
    } else if (layout.id >= 0xB020 && layout.id <= 0xB029) {
        SceneValue value = Value(SceneValue::TRACK);
        if (const ValueNumber* count = Get(frame, "key count"))
            value.whole[0] = count->whole;
        m_sink.OnValue(value);
    }
}

void CSceneValues::Element(uint32_t, const ValueNumber* numbers)
{
    switch (m_elements) {
    case VERTICES:
        m_sink.OnVertex(numbers[0].real, numbers[1].real, numbers[2].real);
        break;
    case MAPPING:
        m_sink.OnMapping(numbers[0].real, numbers[1].real);
        break;
    case SMOOTHING:
        m_sink.OnSmoothing(static_cast<uint32_t>(numbers[0].whole));
        break;
    case GROUP_FACES:
        m_sink.OnGroupFace(static_cast<uint32_t>(numbers[0].whole));
        break;
    case OTHER:
        break;
    }
}

void CSceneValues::BeginElement(uint32_t index)
{
    if (m_depth < 0)
        return;
    Frame& frame = Top();
    std::fill(std::begin(frame.keySeen), std::end(frame.keySeen), false);
    frame.nameSeen = false;
    m_element = index;
}

void CSceneValues::EndElement()
{
    if (m_depth < 0)
        return;
    const Frame& frame = Top();
    if (frame.layout->id < 0xB020 || frame.layout->id > 0xB029)
        return;
    SceneValue value = Value(SceneValue::KEY);
    value.index = m_element;
    const ValueNumber* frameNumber = GetKey(frame, "frame");
    if (!frameNumber)
        return;
    value.whole[0] = frameNumber->whole;
    if (const ValueNumber* angle = GetKey(frame, "angle")) {
        const ValueNumber* axis = GetKey(frame, "axis");
        if (!axis)
            return;
        value.f[0] = angle->real;
        for (int i = 0; i < 3; ++i)
            value.f[1 + i] = axis[i].real;
        value.whole[1] = 4;
    } else if (const ValueNumber* number = GetKey(frame, "value")) {
        const FieldLayout* field = nullptr;
        for (int i = 0; i < frame.layout->elementFieldCount; ++i)
            if (std::strcmp(frame.layout->elementFields[i].name, "value") == 0)
                field = &frame.layout->elementFields[i];
        const int count = field ? std::min<int>(field->count, 4) : 1;
        for (int i = 0; i < count; ++i)
            value.f[i] = number[i].real;
        value.whole[1] = count;
    } else {
        value.whole[1] = 0;  // a key with no value of numbers (a morph's, a hide key)
    }
    m_sink.OnValue(value);
}

void CSceneValues::EndElements(uint32_t count)
{
    if (m_depth < 0)
        return;
    Frame& frame = Top();
    frame.inElements = false;
    m_elements = OTHER;
    SceneValue value = Value(SceneValue::ELEMENTS_END);
    value.whole[0] = count;
    m_sink.OnValue(value);
}

void CSceneValues::Note(std::string_view text)
{
    if (m_depth < 0)
        return;
    SceneValue value = Value(SceneValue::NOTE);
    value.name = text;
    value.nameLength = text.size();
    m_sink.OnValue(value);
}

void CSceneValues::BeginSubChunk(WORD, LONGLONG, LONG, const PayloadLayout*)
{
}

void CSceneValues::EmitName(SceneValue::Kind kind, const Frame& frame, SceneValue value)
{
    value.kind = kind;
    value.name = frame.name;
    value.nameLength = frame.nameLength;
    value.nameEnded = frame.nameEnded;
    if (frame.nameSeen)
        m_sink.OnValue(value);
}

void CSceneValues::EndPayload()
{
    if (m_depth < 0)
        return;
    Emit(Top());
    --m_depth;
}

// The payload's fields, once they are all there, as the scene's value of its kind.
void CSceneValues::Emit(const Frame& frame)
{
    const PayloadLayout& layout = *frame.layout;
    auto floats = [&](SceneValue& value, int at, const char* name, int count) {
        const ValueNumber* numbers = Get(frame, name);
        if (!numbers)
            return false;
        for (int i = 0; i < count; ++i)
            value.f[at + i] = numbers[i].real;
        return true;
    };
    auto whole = [&](SceneValue& value, int at, const char* name) {
        const ValueNumber* numbers = Get(frame, name);
        if (!numbers)
            return false;
        value.whole[at] = numbers[0].whole;
        return true;
    };
    SceneValue value = Value(SceneValue::NOTE);
    switch (layout.id) {
    case 0x0002:
    case 0x3D3E:
        value.kind = SceneValue::VERSION;
        if (whole(value, 0, "version"))
            m_sink.OnValue(value);
        break;
    case 0x0010:
    case 0x0011:
    case 0x0012:
    case 0x0013: {
        const ValueNumber* rgb = Get(frame, "rgb");
        if (!rgb)
            break;
        value.kind = SceneValue::COLOUR;
        const bool bytes = layout.fields[0].type != FIELD_FLOAT;
        for (int i = 0; i < 3; ++i)
            value.f[i] = bytes ? static_cast<float>(rgb[i].whole) / 255.0f : rgb[i].real;
        value.word = layout.what;
        m_sink.OnValue(value);
        break;
    }
    case 0x0030:
    case 0x0031: {
        const ValueNumber* percent = Get(frame, "percent");
        if (!percent)
            break;
        value.kind = SceneValue::PERCENT;
        value.f[0] = Real(layout.fields[0], percent[0]);
        m_sink.OnValue(value);
        break;
    }
    case 0x0100:
        value.kind = SceneValue::MASTER_SCALE;
        if (floats(value, 0, "scale", 1))
            m_sink.OnValue(value);
        break;
    case 0x4160:
        value.kind = SceneValue::LOCAL_AXES;
        if (floats(value, 0, "x axis", 3) && floats(value, 3, "y axis", 3) && floats(value, 6, "z axis", 3) &&
            floats(value, 9, "origin", 3))
            m_sink.OnValue(value);
        break;
    case 0x4600:
        value.kind = SceneValue::LIGHT;
        if (floats(value, 0, "position", 3))
            m_sink.OnValue(value);
        break;
    case 0x4610:
        value.kind = SceneValue::SPOTLIGHT;
        if (floats(value, 0, "target", 3) && floats(value, 3, "hotspot", 1) && floats(value, 4, "falloff", 1))
            m_sink.OnValue(value);
        break;
    case 0x4620:
        value.kind = SceneValue::LIGHT_OFF;
        m_sink.OnValue(value);
        break;
    case 0x4656:
        value.kind = SceneValue::SPOT_ROLL;
        if (floats(value, 0, "roll", 1))
            m_sink.OnValue(value);
        break;
    case 0x4659:
    case 0x465A:
        value.kind = SceneValue::LIGHT_RANGE;
        if (floats(value, 0, "range", 1))
            m_sink.OnValue(value);
        break;
    case 0x465B:
        value.kind = SceneValue::LIGHT_MULTIPLIER;
        if (floats(value, 0, "multiplier", 1))
            m_sink.OnValue(value);
        break;
    case 0x4700:
        value.kind = SceneValue::CAMERA;
        if (floats(value, 0, "position", 3) && floats(value, 3, "target", 3) && floats(value, 6, "bank", 1) &&
            floats(value, 7, "lens", 1))
            m_sink.OnValue(value);
        break;
    case 0x4720:
        value.kind = SceneValue::CAMERA_RANGES;
        if (floats(value, 0, "near", 1) && floats(value, 1, "far", 1))
            m_sink.OnValue(value);
        break;
    case 0xA000:
        EmitName(SceneValue::MATERIAL_NAME, frame, value);
        break;
    case 0xA081:
        value.kind = SceneValue::TWO_SIDED;
        m_sink.OnValue(value);
        break;
    case 0xA100:
        value.kind = SceneValue::SHADING;
        if (whole(value, 0, "shading")) {
            value.word = ChoiceName(layout.fields[0], value.whole[0]);
            m_sink.OnValue(value);
        }
        break;
    case 0xA300:
        EmitName(SceneValue::MAP_FILE_NAME, frame, value);
        break;
    case 0xA351:
        value.kind = SceneValue::MAP_TILING;
        if (whole(value, 0, "flags"))
            m_sink.OnValue(value);
        break;
    case 0xA353:
    case 0xA354:
    case 0xA356:
    case 0xA358:
    case 0xA35A:
    case 0xA35C:
        value.kind = SceneValue::MAP_FLOAT;
        if (floats(value, 0, layout.fields[0].name, 1))
            m_sink.OnValue(value);
        break;
    case 0xB00A:
        value.kind = SceneValue::KEYFRAMER_HEADER;
        if (whole(value, 0, "revision")) {
            whole(value, 1, "length");
            EmitName(SceneValue::KEYFRAMER_HEADER, frame, value);
        }
        break;
    case 0xB008:
        value.kind = SceneValue::FRAMES;
        if (whole(value, 0, "first") && whole(value, 1, "last"))
            m_sink.OnValue(value);
        break;
    case 0xB009:
        value.kind = SceneValue::CURRENT_FRAME;
        if (whole(value, 0, "frame"))
            m_sink.OnValue(value);
        break;
    case 0xB010:
        value.whole[0] = -1;
        whole(value, 0, "parent");
        EmitName(SceneValue::NODE_HEADER, frame, value);
        break;
    case 0xB011:
        EmitName(SceneValue::INSTANCE_NAME, frame, value);
        break;
    case 0xB013:
        value.kind = SceneValue::PIVOT;
        if (floats(value, 0, "pivot", 3))
            m_sink.OnValue(value);
        break;
    case 0xB030:
        value.kind = SceneValue::NODE_ID;
        if (whole(value, 0, "id"))
            m_sink.OnValue(value);
        break;
    default:
        break;
    }
    if (layout.subChunks && layout.fieldCount == 0)
        m_sink.OnValue(Value(SceneValue::MAP_END));
}
