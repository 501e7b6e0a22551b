/*
 * Turns the decoder's calls for each payload into scene values and hands them to the sink.
 * BeginPayload opens a frame on a small stack, Field and the name calls fill it, and EndPayload
 * sends the value that the layout's id asks for, then closes the frame. Arrays take another path:
 * BeginElements settles what the elements are, Element or ElementRun sends them on as they come,
 * and a track's keys are gathered between BeginElement and EndElement. A value's name is only a
 * view of its frame's text or the caller's, and frames are reused, so a sink that keeps a name
 * must copy it.
 */
#include "scene/SceneValues.h"

#include <algorithm>

namespace {

// A number is read as real or as whole according to its field's type, so the type is asked first.
// Both forms end as a float.
float Real(const FieldLayout& field, ValueNumber number)
{
    return field.type == FIELD_FLOAT ? number.real : static_cast<float>(number.whole);
}

const char* ChoiceName(const FieldLayout& field, int64_t value)
{
    // The table ends at the entry whose name is null. A field without a table, or a value not in
    // it, gives nullptr.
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
    // Reads the top frame, so a payload must be open. The callbacks that build a value return
    // early at depth -1 for this reason.
    value.chunk = m_frames[m_depth].layout->id;
    value.parent = Parent();
    return value;
}

const ValueNumber* CSceneValues::Get(const Frame& frame, FieldId id) const
{
    const PayloadLayout& layout = *frame.layout;
    // Field stores numbers at the field's index in the layout, so the same index finds them here.
    // The bound of 12 is the size of the frame's arrays.
    for (int i = 0; i < layout.fieldCount && i < 12; ++i)
        if (layout.fields[i].id == id)
            return frame.seen[i] ? frame.numbers[i] : nullptr;
    return nullptr;
}

const ValueNumber* CSceneValues::GetKey(const Frame& frame, FieldId id) const
{
    const PayloadLayout& layout = *frame.layout;
    for (int i = 0; i < layout.elementFieldCount && i < 8; ++i)
        if (layout.elementFields[i].id == id)
            return frame.keySeen[i] ? frame.key[i] : nullptr;
    return nullptr;
}

void CSceneValues::BeginPayload(const PayloadLayout& layout)
{
    if (m_depth + 1 >= MAX_FRAMES)
        return;
    Frame& frame = m_frames[++m_depth];
    // The assignment wipes the numbers, flags and name that an earlier payload left at this depth.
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
    // The same callback brings the payload's own fields and, between BeginElements and
    // EndElements, those of a single element. They are stored apart, so a key's numbers leave the
    // payload's fields as they were.
    if (frame.inElements) {
        const FieldLayout* first = frame.layout->elementFields;
        // The index is the distance from the start of the layout's array, so field has to be a
        // reference into that array, not to a copy of the entry.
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

// The name counts as seen from here on, even if no piece follows, so an empty name is still sent
// by EmitName.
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
    // The length counts all the bytes while the text stops at the limit. With a limit of 10 and
    // pieces of 6 and 8 bytes, name holds 6 + 4 = 10 bytes and nameLength is 14.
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
    // Holds until EndElements, so Element and ElementRun can choose the sink's call without the
    // layout.
    m_elements = layout.id == 0x4110   ? VERTICES
                 : layout.id == 0x4140 ? MAPPING
                 : layout.id == 0x4150 ? SMOOTHING
                 : layout.id == 0x4130 ? GROUP_FACES
                                       : OTHER;
    if (m_elements != OTHER) {
        // Prepared once for the whole array, before its first run; ElementRun relies on both for
        // each block.
        m_decoder = CElementDecoder(layout);
        m_elementSize = static_cast<size_t>(ElementSize(layout));
    }
    if (m_elements == VERTICES || m_elements == MAPPING) {
        // The count the payload states goes ahead of the elements, and ELEMENTS_END later tells
        // how many came. A missing count leaves 0.
        SceneValue value = Value(SceneValue::ELEMENTS_BEGIN);
        if (const ValueNumber* count = Get(frame, FIELD_ID_COUNT))
            value.whole[0] = count->whole;
        m_sink.OnValue(value);
    }
    if (layout.id == 0x4130) {
        // The group goes out before its faces, so the face numbers that follow belong to a group
        // already announced. Without a name EmitName sends nothing.
        SceneValue value = Value(SceneValue::GROUP);
        if (const ValueNumber* count = Get(frame, FIELD_ID_COUNT))
            value.whole[0] = count->whole;
        EmitName(SceneValue::GROUP, frame, value);
    } else if (layout.id >= 0xB020 && layout.id <= 0xB029) {
        // A track is announced before its keys: NodeValue takes a key only if its chunk is that of
        // the last track it was given.
        SceneValue value = Value(SceneValue::TRACK);
        if (const ValueNumber* count = Get(frame, FIELD_ID_KEY_COUNT))
            value.whole[0] = count->whole;
        m_sink.OnValue(value);
    }
}

void CSceneValues::Element(uint32_t, const ValueNumber* numbers)
{
    // An element that comes singly, already decoded, takes the same sink calls as a run, with a
    // count of 1.
    switch (m_elements) {
    case VERTICES: {
        const float xyz[3] = {numbers[0].real, numbers[1].real, numbers[2].real};
        m_sink.OnVertices(xyz, 1);
        break;
    }
    case MAPPING: {
        const float uv[2] = {numbers[0].real, numbers[1].real};
        m_sink.OnMappings(uv, 1);
        break;
    }
    case SMOOTHING: {
        const uint32_t groups = static_cast<uint32_t>(numbers[0].whole);
        m_sink.OnSmoothings(&groups, 1);
        break;
    }
    case GROUP_FACES: {
        const uint32_t face = static_cast<uint32_t>(numbers[0].whole);
        m_sink.OnGroupFaces(&face, 1);
        break;
    }
    case OTHER:
        break;
    }
}

void CSceneValues::ElementRun(uint32_t, const BYTE* bytes, uint32_t count)
{
    if (m_elements == OTHER)
        return;  // a face list's faces, which the scene counts from the walk
    // Vertices are decoded whatever the sink answers; the other kinds are dropped here before any
    // work is done on them.
    if (m_elements != VERTICES && !m_sink.WantsSurfaces())
        return;
    // The run's numbers in blocks of a few kilobytes, each handed on at once.
    constexpr uint32_t BLOCK = 512;
    // Sized for three floats a vertex; mapping pairs fill only the first 2 * n. A run of 1200
    // elements goes out in blocks of 512, 512 and 176.
    float reals[3 * BLOCK];
    uint32_t words[BLOCK];
    while (count > 0) {
        const uint32_t n = std::min(count, BLOCK);
        switch (m_elements) {
        case VERTICES:
            if (m_decoder.DecodeFloats(bytes, n, reals))
                m_sink.OnVertices(reals, n);
            break;
        case MAPPING:
            if (m_decoder.DecodeFloats(bytes, n, reals))
                m_sink.OnMappings(reals, n);
            break;
        case SMOOTHING:
            if (m_decoder.DecodeWords(bytes, n, words))
                m_sink.OnSmoothings(words, n);
            break;
        // Only GROUP_FACES is left for this case, since OTHER returned at the top.
        default:
            if (m_decoder.DecodeWords(bytes, n, words))
                m_sink.OnGroupFaces(words, n);
            break;
        }
        // The pointer moves on even when decoding failed, so a refused block is left out and the
        // next still starts at an element's first byte.
        bytes += n * m_elementSize;
        count -= n;
    }
}

void CSceneValues::BeginElement(uint32_t index)
{
    if (m_depth < 0)
        return;
    Frame& frame = Top();
    // Clearing the flags is enough, because GetKey asks them before it gives out numbers. The
    // name's flag goes too, which is why a group's name has to be sent from BeginElements.
    std::fill(std::begin(frame.keySeen), std::end(frame.keySeen), false);
    frame.nameSeen = false;
    m_element = index;
}

void CSceneValues::EndElement()
{
    if (m_depth < 0)
        return;
    const Frame& frame = Top();
    // Only the elements of a track are keys; those of other arrays have nothing to send here.
    if (frame.layout->id < 0xB020 || frame.layout->id > 0xB029)
        return;
    SceneValue value = Value(SceneValue::KEY);
    value.index = m_element;
    const ValueNumber* frameNumber = GetKey(frame, FIELD_ID_FRAME);
    // A key without a frame number has no place in time and is not sent.
    if (!frameNumber)
        return;
    value.whole[0] = frameNumber->whole;
    // An angle marks a rotation key. It goes in f[0] and the axis in f[1..3], where NodeValue
    // reads them; without an axis the key is dropped.
    if (const ValueNumber* angle = GetKey(frame, FIELD_ID_ANGLE)) {
        const ValueNumber* axis = GetKey(frame, FIELD_ID_AXIS);
        if (!axis)
            return;
        value.f[0] = angle->real;
        for (int i = 0; i < 3; ++i)
            value.f[1 + i] = axis[i].real;
        value.whole[1] = 4;
    } else if (const ValueNumber* number = GetKey(frame, FIELD_ID_VALUE)) {
        // The numbers alone do not tell how many there are, so the field's layout is looked up for
        // its count. Three numbers give whole[1] = 3, the only count at which NodeValue copies a
        // position or a scale.
        const FieldLayout* field = nullptr;
        for (int i = 0; i < frame.layout->elementFieldCount; ++i)
            if (frame.layout->elementFields[i].id == FIELD_ID_VALUE)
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
    // From here on Field stores into the payload's own fields again.
    frame.inElements = false;
    m_elements = OTHER;
    // Sent at the end of tracks and face lists as well, although ELEMENTS_BEGIN announces only
    // vertices and mapping.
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

// The value comes by copy, so its kind and name are filled in without touching the caller's. A
// payload that held no name sends nothing, whatever numbers it had.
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
    // Must come before the depth drops, since Value takes the chunk and its parent from the top
    // frame. A payload nested in this one has already sent its own value by now.
    Emit(Top());
    --m_depth;
}

// The payload's fields, once they are all there, as the scene's value of its kind.
void CSceneValues::Emit(const Frame& frame)
{
    const PayloadLayout& layout = *frame.layout;
    // This helper and the next return false when the payload lacks the field. Chained with &&,
    // they keep a value with a missing part from being sent at all.
    auto floats = [&](SceneValue& value, int at, FieldId id, int count) {
        const ValueNumber* numbers = Get(frame, id);
        if (!numbers)
            return false;
        for (int i = 0; i < count; ++i)
            value.f[at + i] = numbers[i].real;
        return true;
    };
    auto whole = [&](SceneValue& value, int at, FieldId id) {
        const ValueNumber* numbers = Get(frame, id);
        if (!numbers)
            return false;
        value.whole[at] = numbers[0].whole;
        return true;
    };
    // NOTE only fills the place: the cases that send this value set its kind first, directly or
    // through EmitName.
    SceneValue value = Value(SceneValue::NOTE);
    switch (layout.id) {
    case 0x0002:
    case 0x3D3E:
        value.kind = SceneValue::VERSION;
        if (whole(value, 0, FIELD_ID_VERSION))
            m_sink.OnValue(value);
        break;
    case 0x0010:
    case 0x0011:
    case 0x0012:
    case 0x0013: {
        const ValueNumber* rgb = Get(frame, FIELD_ID_RGB);
        if (!rgb)
            break;
        value.kind = SceneValue::COLOUR;
        // Colours come as bytes or as floats. A byte is divided by 255, so 51 becomes 0.2 and 255
        // becomes 1; a float goes on as it is.
        const bool bytes = layout.fields[0].type != FIELD_FLOAT;
        for (int i = 0; i < 3; ++i)
            value.f[i] = bytes ? static_cast<float>(rgb[i].whole) / 255.0f : rgb[i].real;
        value.word = layout.what;
        m_sink.OnValue(value);
        break;
    }
    case 0x0030:
    case 0x0031: {
        const ValueNumber* percent = Get(frame, FIELD_ID_PERCENT);
        if (!percent)
            break;
        value.kind = SceneValue::PERCENT;
        value.f[0] = Real(layout.fields[0], percent[0]);
        m_sink.OnValue(value);
        break;
    }
    case 0x0100:
        value.kind = SceneValue::MASTER_SCALE;
        if (floats(value, 0, FIELD_ID_SCALE, 1))
            m_sink.OnValue(value);
        break;
    case 0x4160:
        value.kind = SceneValue::LOCAL_AXES;
        if (floats(value, 0, FIELD_ID_X_AXIS, 3) && floats(value, 3, FIELD_ID_Y_AXIS, 3) && floats(value, 6, FIELD_ID_Z_AXIS, 3) &&
            floats(value, 9, FIELD_ID_ORIGIN, 3))
            m_sink.OnValue(value);
        break;
    case 0x4600:
        value.kind = SceneValue::LIGHT;
        if (floats(value, 0, FIELD_ID_POSITION, 3))
            m_sink.OnValue(value);
        break;
    case 0x4610:
        value.kind = SceneValue::SPOTLIGHT;
        if (floats(value, 0, FIELD_ID_TARGET, 3) && floats(value, 3, FIELD_ID_HOTSPOT, 1) && floats(value, 4, FIELD_ID_FALLOFF, 1))
            m_sink.OnValue(value);
        break;
    case 0x4620:
        // The chunk's presence is the whole message, so no field is asked for; 0xA081 below works
        // the same way.
        value.kind = SceneValue::LIGHT_OFF;
        m_sink.OnValue(value);
        break;
    case 0x4656:
        value.kind = SceneValue::SPOT_ROLL;
        if (floats(value, 0, FIELD_ID_ROLL, 1))
            m_sink.OnValue(value);
        break;
    case 0x4659:
    case 0x465A:
        value.kind = SceneValue::LIGHT_RANGE;
        if (floats(value, 0, FIELD_ID_RANGE, 1))
            m_sink.OnValue(value);
        break;
    case 0x465B:
        value.kind = SceneValue::LIGHT_MULTIPLIER;
        if (floats(value, 0, FIELD_ID_MULTIPLIER, 1))
            m_sink.OnValue(value);
        break;
    case 0x4700:
        value.kind = SceneValue::CAMERA;
        if (floats(value, 0, FIELD_ID_POSITION, 3) && floats(value, 3, FIELD_ID_TARGET, 3) && floats(value, 6, FIELD_ID_BANK, 1) &&
            floats(value, 7, FIELD_ID_LENS, 1))
            m_sink.OnValue(value);
        break;
    case 0x4720:
        value.kind = SceneValue::CAMERA_RANGES;
        if (floats(value, 0, FIELD_ID_NEAR, 1) && floats(value, 1, FIELD_ID_FAR, 1))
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
        if (whole(value, 0, FIELD_ID_SHADING)) {
            // A number the table does not name is still sent, with a null word.
            value.word = ChoiceName(layout.fields[0], value.whole[0]);
            m_sink.OnValue(value);
        }
        break;
    case 0xA300:
        EmitName(SceneValue::MAP_FILE_NAME, frame, value);
        break;
    case 0xA351:
        value.kind = SceneValue::MAP_TILING;
        if (whole(value, 0, FIELD_ID_FLAGS))
            m_sink.OnValue(value);
        break;
    case 0xA353:
    case 0xA354:
    case 0xA356:
    case 0xA358:
    case 0xA35A:
    case 0xA35C:
        value.kind = SceneValue::MAP_FLOAT;
        // The field is taken by its place, first in the layout, whatever its id; the value's chunk
        // tells these cases apart.
        if (floats(value, 0, layout.fields[0].id, 1))
            m_sink.OnValue(value);
        break;
    case 0xB00A:
        value.kind = SceneValue::KEYFRAMER_HEADER;
        if (whole(value, 0, FIELD_ID_REVISION)) {
            // The length may be missing, and whole[1] then stays 0. The revision and the name are
            // both required.
            whole(value, 1, FIELD_ID_LENGTH);
            EmitName(SceneValue::KEYFRAMER_HEADER, frame, value);
        }
        break;
    case 0xB008:
        value.kind = SceneValue::FRAMES;
        if (whole(value, 0, FIELD_ID_FIRST) && whole(value, 1, FIELD_ID_LAST))
            m_sink.OnValue(value);
        break;
    case 0xB009:
        value.kind = SceneValue::CURRENT_FRAME;
        if (whole(value, 0, FIELD_ID_FRAME))
            m_sink.OnValue(value);
        break;
    case 0xB010:
        // Without a parent field the -1 stays. NodeValue stores it as parentId, and PlaceNodes
        // looks for a parent only from 0 up.
        value.whole[0] = -1;
        whole(value, 0, FIELD_ID_PARENT);
        EmitName(SceneValue::NODE_HEADER, frame, value);
        break;
    case 0xB011:
        EmitName(SceneValue::INSTANCE_NAME, frame, value);
        break;
    case 0xB013:
        value.kind = SceneValue::PIVOT;
        if (floats(value, 0, FIELD_ID_PIVOT, 3))
            m_sink.OnValue(value);
        break;
    case 0xB030:
        value.kind = SceneValue::NODE_ID;
        if (whole(value, 0, FIELD_ID_ID))
            m_sink.OnValue(value);
        break;
    default:
        break;
    }
    // The same test as in BeginPayload, so a block that sent MAP also sends MAP_END, after the
    // values from inside it.
    if (layout.subChunks && layout.fieldCount == 0)
        m_sink.OnValue(Value(SceneValue::MAP_END));
}
