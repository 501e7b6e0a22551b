// The payload decoder on bodies built here, byte by byte: each row of the layout table, and
// what a body that does not hold its values gives.
#include "values/PayloadDecoder.h"
#include "values/PayloadLayouts.h"

#include "platform/core/FileStream.h"
#include "reader/ChunkVocabulary.h"
#include "tests/support/ChunkWriter.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <string>

using namespace fixture;

namespace {

// The events of a decoding in one line: "what: field=value [index:numbers ...]count (note)
// <id sub-chunk values>".
class CRecorder final : public CValueSink {
public:
    // The line built so far. Decode returns it and the tests compare it whole, so a missing or
    // extra space, note or bracket fails a test just as a wrong value does.
    std::string text;

    // The title comes first in a decoding, and again inside a sub-chunk that has a layout of its
    // own, as in "<4656:10 spotlight roll: roll=5 >". The end of a payload leaves no mark, so
    // "light off:" is the full text of an empty body.
    void BeginPayload(const PayloadLayout& layout) override { Put(std::string(layout.what) + ":"); }
    void EndPayload() override {}
    // numbers holds field.count values. They come out joined by commas, so a field is one token
    // however many values it has: "rgb=60,20,255".
    void Field(const FieldLayout& field, const ValueNumber* numbers) override
    {
        Put(Key(field.name) + "=" + Numbers(field, numbers));
    }
    // A name comes in three steps: this opens the quote, NamePiece adds the bytes, EndName closes
    // it. The closing quote is written even where the name has no 0, and the note about that
    // follows it.
    void BeginName(const FieldLayout& field) override { Put(Key(field.name) + "=\""); }
    void NamePiece(std::string_view bytes) override
    {
        // Appended directly and not through Put, which would set a space between two pieces and so
        // change the name.
        text += bytes;
        // The count is the one trace of how a name was split, since the joined text looks the same
        // for one piece or for many.
        ++m_pieces;
    }
    void EndName() override { text += '"'; }
    void BeginElements(const PayloadLayout& layout) override
    {
        // Element gets just an index and bare numbers, so the layout is kept here to tell it how
        // many fields they make and of what types. The pointer is borrowed: the layout has to
        // outlive the elements, as a row of the static table does.
        m_layout = &layout;
        Put("[");
    }
    // Writes an element whose values arrive all at once. numbers is one flat run over all its
    // fields, split again here by the field counts. The same comma parts fields and the values
    // within a field, so a face reads "0:0,1,2,7" and the text does not show where one field ends.
    void Element(uint32_t index, const ValueNumber* numbers) override
    {
        std::string element = std::to_string(index) + ":";
        for (int i = 0; i < m_layout->elementFieldCount; ++i) {
            const FieldLayout& field = m_layout->elementFields[i];
            if (i)
                element += ',';
            element += Numbers(field, numbers);
            // The next field's numbers start right after this field's count of them. Without this
            // step each field would show the first field's values.
            numbers += field.count;
        }
        Put(element);
    }
    // The other form of an element, used for track keys, whose size can vary: its fields come one
    // by one through Field or the name calls between the braces, as in "0:{ frame=0 flags=0
    // value=1,2,3 }".
    void BeginElement(uint32_t index) override { Put(std::to_string(index) + ":{"); }
    void EndElement() override { text += " }"; }
    // The count after the bracket is how many elements were given, which can differ from what the
    // body claims: a faces body that says 40 and holds one ends in "]1".
    void EndElements(uint32_t count) override { Put("]" + std::to_string(count)); }
    void Note(std::string_view note) override { Put("(" + std::string(note) + ")"); }
    // Shows the id in hex and the length of the whole chunk with its 6-byte header, so a sub-chunk
    // with one float is "<4656:10". The offset and the layout are left out; a chunk with no layout
    // shows as an empty pair, "<a3ff:9 >".
    void BeginSubChunk(WORD id, LONGLONG, LONG length, const PayloadLayout*) override
    {
        // Room enough: four hex digits, a 32-bit length with its sign, the two marks and the
        // closing 0 come to 18 characters.
        char head[32];
        std::snprintf(head, sizeof head, "<%x:%d", id, length);
        Put(head);
    }
    void EndSubChunk() override { text += " >"; }

    // Counts the pieces of all names this recorder has seen, so a test that asks about one name
    // needs a fresh recorder.
    int Pieces() const { return m_pieces; }

private:
    // Adds a token with one space before it, except at the very start, so the line has no leading
    // space. Text that belongs to the token before it, such as a name's bytes, bypasses this.
    void Put(const std::string& token)
    {
        if (!text.empty())
            text += ' ';
        text += token;
    }
    // Turns a field's name into a single word, so that spaces in the line part tokens alone: "x
    // axis" becomes "x_axis". Other signs stay, as in "ease-to".
    static std::string Key(LPCTSTR name)
    {
        std::string key = name;
        for (char& c : key)
            if (c == ' ')
                c = '_';
        return key;
    }
    // Reads the real member for float fields and the whole member for any other type, so the
    // decoder must have filled the one that the field's type calls for.
    static std::string Numbers(const FieldLayout& field, const ValueNumber* numbers)
    {
        std::string out;
        for (int i = 0; i < field.count; ++i) {
            if (i)
                out += ',';
            if (field.type == FIELD_FLOAT) {
                char digits[32];
                // to_chars writes the shortest digits that read back as the same value, whatever
                // the locale: 0.95f gives "0.95" and 3e38f gives "3e+38". Non-finite values come
                // out as "nan", "inf" and "-inf". It adds no closing 0, so the text is taken up to
                // the returned pointer.
                out.append(digits, std::to_chars(digits, digits + sizeof digits, numbers[i].real).ptr);
            } else {
                // The sign has been settled by the decoder before this point. The same kind of
                // word shows as -1 for a percentage of 0xFFFF and as 32768 for vertex flags of
                // 0x8000, and a smoothing group of 0x80000000 stays positive.
                out += std::to_string(numbers[i].whole);
            }
        }
        return out;
    }

    // Null until BeginElements, and Element uses it unchecked, so a sink call for an element has
    // to come after the one that opens the list.
    const PayloadLayout* m_layout = nullptr;
    int m_pieces = 0;
};

// Decodes a body of the given id as the walk would hand it: the file holds the chunk, cut to
// fileSize bytes when that is given, and the body reaches as far as the chunk's length says.
std::string Decode(WORD id, const Bytes& body, size_t fileSize = std::string::npos, CRecorder* recorder = nullptr)
{
    // Failures in the set-up come back as text that matches no expected line, so the comparison in
    // the calling test fails and shows the reason.
    const PayloadLayout* layout = FindPayloadLayout(id);
    if (!layout)
        return "no layout";
    Bytes file = Chunk(id, body);
    // Taken before the file is cut, so the body's end stays where the chunk's length puts it. With
    // a shorter fileSize the decoder then meets the end of the file first, which is what parts the
    // "the file ends" notes from the "the body ends" notes.
    const LONGLONG end = static_cast<LONGLONG>(file.size());
    if (fileSize != std::string::npos)
        file.resize(fileSize);
    // Declared before the stream, so the stream is destroyed first and the temporary file after
    // it.
    TempFile temp(file);
    CFileStream stream;
    // The decoder starts at the body, so the 6-byte chunk header is skipped here.
    if (!stream.Open(temp.Path().c_str()) || !stream.Seek(6))
        return "cannot open";
    // Both bounds are offsets in the file, not in the body. This is also why a note on a bad first
    // sub-chunk of a bump map says "at #6".
    CBodyReader reader(stream, 6, end);
    CRecorder own;
    // A caller passes its own recorder when it wants more than the text, such as the number of
    // pieces. Its text is appended to, so it should come in empty.
    CRecorder& sink = recorder ? *recorder : own;
    CPayloadDecoder::Decode(*layout, reader, sink);
    // Checked on each call, so any test that decodes through this function also fails if the
    // decoder runs on past its chunk, even where the values came out right.
    if (stream.Tell() > end)
        return "read past the body's end";
    return sink.text;
}

// One body and the full line it must give. Both lists of cases, Rows and Faults, run through the
// same test.
struct ValueCase {
    const char* name;
    WORD id;
    // The body without its chunk header, which Decode adds. A plain literal ends at its first 0
    // byte, so a body that holds one is built with the helpers or with a stated length, as
    // Bytes("\x07\x00", 2) is.
    Bytes body;
    const char* expected;
};

// The lists are instantiated without a name function, so the tests are numbered. This puts the
// case's name in the output, where GoogleTest would otherwise dump the struct's raw bytes.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class Values : public testing::TestWithParam<ValueCase> {};

TEST_P(Values, BytesInValuesOut)
{
    EXPECT_EQ(Decode(GetParam().id, GetParam().body), GetParam().expected);
}

// Builds a track body: a 14-byte head, then the keys. keys is what the head claims and is not
// checked against keyBytes, which lets MoreKeysThanTheBody claim 4 keys and supply one.
Bytes Track(uint16_t flags, uint32_t keys, const Bytes& keyBytes)
{
    // The two zero words between the flags and the count do not appear in the expected lines,
    // which go straight from "flags=0" to "key_count=2".
    return U16(flags) + I32(0) + I32(0) + I32(static_cast<int32_t>(keys)) + keyBytes;
}

// Builds one key: 6 bytes, then rest. The low five bits of flags announce floats that stand before
// the value, in the order tension, continuity, bias, ease-to, ease-from, and rest must hold them.
// With 0x05 these are tension and bias; with 0 the value follows at once.
Bytes Key(int32_t frame, uint16_t flags, const Bytes& rest)
{
    return I32(frame) + U16(flags) + rest;
}

// One well-formed body for each row of the table.
INSTANTIATE_TEST_SUITE_P(Rows, Values, testing::Values(
    ValueCase{"FileVersion", 0x0002, I32(3), "file version: version=3"},
    ValueCase{"MeshVersion", 0x3D3E, I32(-2), "mesh version: version=-2"},
    ValueCase{"ColourFloat", 0x0010, Floats({1, 0.95f, 0.8f}), "colour (float): rgb=1,0.95,0.8"},
    ValueCase{"Colour24", 0x0011, "\x3c\x14\xff", "colour (24-bit): rgb=60,20,255"},
    ValueCase{"GammaColour24", 0x0012, "\x01\x02\x03", "gamma-corrected colour (24-bit): rgb=1,2,3"},
    ValueCase{"GammaColourFloat", 0x0013, Floats({0.5f, 0.25f, 0}), "gamma-corrected colour (float): rgb=0.5,0.25,0"},
    ValueCase{"PercentageWord", 0x0030, U16(0xFFFF), "percentage (integer): percent=-1"},
    ValueCase{"PercentageFloat", 0x0031, F32(37.5f), "percentage (float): percent=37.5"},
    ValueCase{"MasterScale", 0x0100, F32(0.1f), "master scale: scale=0.1"},
    ValueCase{"Vertices", 0x4110, U16(2) + Floats({1, 2, 3, -4.5f, 1e-7f, 3e38f}),
              "vertices: count=2 [ 0:1,2,3 1:-4.5,1e-07,3e+38 ]2"},
    ValueCase{"VertexFlags", 0x4111, U16(2) + U16(0x8000) + U16(1), "vertex flags: count=2 [ 0:32768 1:1 ]2"},
    ValueCase{"Faces", 0x4120, U16(2) + U16(0) + U16(1) + U16(2) + U16(7) + U16(65535) + U16(3) + U16(4) + U16(0),
              "faces: count=2 [ 0:0,1,2,7 1:65535,3,4,0 ]2"},
    ValueCase{"MaterialGroup", 0x4130, Name("Brick") + U16(3) + U16(0) + U16(5) + U16(11),
              "material group: material=\"Brick\" count=3 [ 0:0 1:5 2:11 ]3"},
    ValueCase{"MappingCoordinates", 0x4140, U16(1) + Floats({0.25f, 1}), "mapping coordinates: count=1 [ 0:0.25,1 ]1"},
    ValueCase{"SmoothingGroups", 0x4150, I32(0) + I32(5) + I32(static_cast<int32_t>(0x80000000u)),
              "smoothing groups: [ 0:0 1:5 2:2147483648 ]3"},
    ValueCase{"LocalAxes", 0x4160, Floats({1, 0, 0, 0, 1, 0, 0, 0, -1, 10, 20, 30}),
              "local axes: x_axis=1,0,0 y_axis=0,1,0 z_axis=0,0,-1 origin=10,20,30"},
    ValueCase{"MeshColour", 0x4165, "\x07", "mesh colour: colour=7"},
    ValueCase{"MappingParameters", 0x4170,
              U16(1) + Floats({2, 3, 1, 2, 3, 0.5f, 1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 5, 6, 7, 8, 9}),
              "mapping parameters: type=1 tiling=2,3 icon_position=1,2,3 icon_scale=0.5 x_axis=1,0,0 y_axis=0,1,0 "
              "z_axis=0,0,1 origin=4,5,6 planar_size=7,8 cylinder_height=9"},
    ValueCase{"Light", 0x4600, Floats({10, -10, 20}), "light: position=10,-10,20"},
    ValueCase{"Spotlight", 0x4610, Floats({0, 0, 0, 30, 45}) + Chunk(0x4656, F32(5)) + Chunk(0x4652),
              "spotlight: target=0,0,0 hotspot=30 falloff=45 <4656:10 spotlight roll: roll=5 > <4652:6 >"},
    ValueCase{"LightOff", 0x4620, "", "light off:"},
    ValueCase{"SpotlightRoll", 0x4656, F32(-90), "spotlight roll: roll=-90"},
    ValueCase{"LightInnerRange", 0x4659, F32(10), "light inner range: range=10"},
    ValueCase{"LightOuterRange", 0x465A, F32(100), "light outer range: range=100"},
    ValueCase{"LightMultiplier", 0x465B, F32(2), "light multiplier: multiplier=2"},
    ValueCase{"Camera", 0x4700,
              Floats({0, -50, 20, 0, 0, 0, 15, 35}) + Chunk(0x4710) + Chunk(0x4720, Floats({1, 1000})),
              "camera: position=0,-50,20 target=0,0,0 bank=15 lens=35 <4710:6 camera cone shown: > "
              "<4720:14 camera ranges: near=1 far=1000 >"},
    ValueCase{"CameraConeShown", 0x4710, "", "camera cone shown:"},
    ValueCase{"CameraRanges", 0x4720, Floats({0.5f, 500}), "camera ranges: near=0.5 far=500"},
    ValueCase{"MaterialName", 0xA000, Name("Brick"), "material name: name=\"Brick\""},
    ValueCase{"TwoSided", 0xA081, "", "two-sided:"},
    ValueCase{"WireSize", 0xA087, F32(1), "wire size: size=1"},
    ValueCase{"Shading", 0xA100, U16(3), "shading: shading=3"},
    ValueCase{"BumpMap", 0xA230,
              Chunk(0x0030, U16(60)) + Chunk(0xA300, Name("bump.png")) + Chunk(0xA351, U16(0x11)) +
                  Chunk(0xA353, F32(0.07f)) + Chunk(0xA354, F32(2)) + Chunk(0xA356, F32(3)) + Chunk(0xA358, F32(0.5f)) +
                  Chunk(0xA35A, F32(-0.5f)) + Chunk(0xA35C, F32(90)),
              "bump map: <30:8 percentage (integer): percent=60 > <a300:15 map file name: file_name=\"bump.png\" > "
              "<a351:8 map tiling: flags=17 > <a353:10 map blur: blur=0.07 > <a354:10 map u scale: scale=2 > "
              "<a356:10 map v scale: scale=3 > <a358:10 map u offset: offset=0.5 > "
              "<a35a:10 map v offset: offset=-0.5 > <a35c:10 map angle: angle=90 >"},
    ValueCase{"ReflectionMapWithAnUnknownChunk", 0xA220, Chunk(0xA3FF, "xyz") + Chunk(0xA300, Name("sky.png")),
              "reflection map: <a3ff:9 > <a300:14 map file name: file_name=\"sky.png\" >"},
    ValueCase{"MapFileName", 0xA300, Name("brick.png"), "map file name: file_name=\"brick.png\""},
    ValueCase{"KeyframerHeader", 0xB00A, U16(5) + Name("MAXSCENE") + I32(100),
              "keyframer header: revision=5 file_name=\"MAXSCENE\" length=100"},
    ValueCase{"Frames", 0xB008, I32(0) + I32(100), "frames: first=0 last=100"},
    ValueCase{"CurrentFrame", 0xB009, I32(42), "current frame: frame=42"},
    ValueCase{"NodeHeader", 0xB010, Name("Box") + U16(0x4800) + U16(3) + U16(0xFFFF),
              "node header: name=\"Box\" flags_1=18432 flags_2=3 parent=-1"},
    ValueCase{"NodeHeaderWithAParent", 0xB010, Name("Lid") + U16(0) + U16(0) + U16(7),
              "node header: name=\"Lid\" flags_1=0 flags_2=0 parent=7"},
    ValueCase{"InstanceName", 0xB011, Name("Box.1"), "instance name: name=\"Box.1\""},
    ValueCase{"Pivot", 0xB013, Floats({1, 2, 3}), "pivot: pivot=1,2,3"},
    ValueCase{"BoundingBox", 0xB014, Floats({-1, -2, -3, 1, 2, 3}), "bounding box: min=-1,-2,-3 max=1,2,3"},
    ValueCase{"MorphSmoothing", 0xB015, F32(30), "morph smoothing: angle=30"},
    ValueCase{"PositionTrack", 0xB020, Track(0, 2, Key(0, 0, Floats({1, 2, 3})) + Key(10, 0, Floats({4, 5, 6}))),
              "position track: flags=0 key_count=2 [ 0:{ frame=0 flags=0 value=1,2,3 } "
              "1:{ frame=10 flags=0 value=4,5,6 } ]2"},
    ValueCase{"RotationTrack", 0xB021, Track(3, 1, Key(5, 0, Floats({1.5f, 0, 0, 1}))),
              "rotation track: flags=3 key_count=1 [ 0:{ frame=5 flags=0 angle=1.5 axis=0,0,1 } ]1"},
    ValueCase{"ScaleTrack", 0xB022, Track(0, 1, Key(0, 0, Floats({1, 1, 1}))),
              "scale track: flags=0 key_count=1 [ 0:{ frame=0 flags=0 value=1,1,1 } ]1"},
    ValueCase{"FieldOfViewTrack", 0xB023, Track(0, 1, Key(0, 0, F32(45))),
              "field of view track: flags=0 key_count=1 [ 0:{ frame=0 flags=0 value=45 } ]1"},
    ValueCase{"RollTrack", 0xB024, Track(0, 1, Key(0, 0, F32(-1))),
              "roll track: flags=0 key_count=1 [ 0:{ frame=0 flags=0 value=-1 } ]1"},
    ValueCase{"ColourTrack", 0xB025, Track(0, 1, Key(0, 0, Floats({1, 0.5f, 0}))),
              "colour track: flags=0 key_count=1 [ 0:{ frame=0 flags=0 value=1,0.5,0 } ]1"},
    ValueCase{"MorphTrack", 0xB026, Track(0, 2, Key(0, 0, Name("Box")) + Key(20, 0, Name("Box2"))),
              "morph track: flags=0 key_count=2 [ 0:{ frame=0 flags=0 object=\"Box\" } "
              "1:{ frame=20 flags=0 object=\"Box2\" } ]2"},
    ValueCase{"HotspotTrack", 0xB027, Track(0, 1, Key(0, 0, F32(30))),
              "hotspot track: flags=0 key_count=1 [ 0:{ frame=0 flags=0 value=30 } ]1"},
    ValueCase{"FalloffTrack", 0xB028, Track(0, 1, Key(0, 0, F32(45))),
              "falloff track: flags=0 key_count=1 [ 0:{ frame=0 flags=0 value=45 } ]1"},
    ValueCase{"HideTrack", 0xB029, Track(0, 2, Key(0, 0, "") + Key(50, 0, "")),
              "hide track: flags=0 key_count=2 [ 0:{ frame=0 flags=0 } 1:{ frame=50 flags=0 } ]2"},
    ValueCase{"NodeId", 0xB030, U16(12), "node id: id=12"}));

// What the issue asks of every body that does not hold what its layout says, and of values
// that a reader must not take for granted.
INSTANTIATE_TEST_SUITE_P(Faults, Values, testing::Values(
    ValueCase{"CountLargerThanTheBody", 0x4120, U16(40) + U16(0) + U16(1) + U16(2) + U16(7),
              "faces: count=40 (the count says 40 faces, the body holds 1) [ 0:0,1,2,7 ]1"},
    ValueCase{"CountLargerThanAPartialElement", 0x4110, U16(3) + Floats({1, 2, 3, 4}),
              "vertices: count=3 (the count says 3 vertices, the body holds 1) [ 0:1,2,3 ]1"},
    ValueCase{"CountOfZero", 0x4110, U16(0), "vertices: count=0 [ ]0"},
    ValueCase{"CountOfZeroWithBytesAfter", 0x4140, U16(0) + "ab", "mapping coordinates: count=0 [ ]0 (2 bytes follow the mapping coordinates)"},
    ValueCase{"NoKeysAtAll", 0xB020, Track(0, 0, ""), "position track: flags=0 key_count=0 [ ]0"},
    ValueCase{"MoreKeysThanTheBody", 0xB020, Track(0, 4, Key(0, 0, Floats({1, 2, 3}))),
              "position track: flags=0 key_count=4 [ 0:{ frame=0 flags=0 value=1,2,3 } "
              "(the count says 4 keys, the body holds 1) ]1"},
    ValueCase{"AKeyCutInItsValue", 0xB023, Track(0, 2, Key(0, 0, "\x01\x02")),
              "field of view track: flags=0 key_count=2 [ 0:{ frame=0 flags=0 "
              "(the body ends inside key [0] of 2: 2 of the 4 bytes of its value are there) }"
              " ]1"},
    ValueCase{"AKeyWithEverySplineTerm", 0xB020,
              Track(0, 1, Key(7, 0x1F, Floats({0.5f, -0.25f, 1, 0.125f, 0.75f, 1, 2, 3}))),
              "position track: flags=0 key_count=1 [ 0:{ frame=7 flags=31 tension=0.5 continuity=-0.25 bias=1 "
              "ease-to=0.125 ease-from=0.75 value=1,2,3 } ]1"},
    ValueCase{"ASplineTermCut", 0xB024, Track(0, 1, Key(7, 0x05, F32(0.5f) + "\x01")),
              "roll track: flags=0 key_count=1 [ 0:{ frame=7 flags=5 tension=0.5 "
              "(the body ends inside key [0] of 1: 1 of the 4 bytes of its bias is there) } ]1"},
    ValueCase{"AFaceFlagWordWithEveryBit", 0x4120, U16(1) + U16(1) + U16(2) + U16(3) + U16(0xFFFF),
              "faces: count=1 [ 0:1,2,3,65535 ]1"},
    ValueCase{"NonFiniteFloats", 0x4110,
              U16(1) + F32(std::numeric_limits<float>::quiet_NaN()) + F32(std::numeric_limits<float>::infinity()) +
                  F32(-std::numeric_limits<float>::infinity()),
              "vertices: count=1 [ 0:nan,inf,-inf ]1"},
    ValueCase{"ANameWithoutItsZero", 0xA000, "Bri",
              "material name: name=\"Bri\" (the name has no 0 before the end of the body)"},
    ValueCase{"AGroupNameWithoutItsZero", 0x4130, "Brick",
              "material group: material=\"Brick\" (the material has no 0 before the end of the body)"},
    ValueCase{"BytesAfterTheFields", 0x4165, Bytes("\x07\x00", 2), "mesh colour: colour=7 (1 byte follows the colour)"},
    ValueCase{"BytesWhereNoneAreExpected", 0x4620, "abcd",
              "light off: (the body holds 4 bytes, where this payload has none)"},
    ValueCase{"SmoothingOfAPartialWord", 0x4150, I32(1) + "xy", "smoothing groups: [ 0:1 ]1 (2 bytes follow the faces)"},
    ValueCase{"AMapBlockWithASubChunkTooLong", 0xA230,
              Chunk(0xA300, Name("a.png")) + ChunkWithLength(0xA351, 40, U16(0)) + Chunk(0xA353, F32(1)),
              "bump map: <a300:12 map file name: file_name=\"a.png\" > "
              "([a351] at #12: length 40 exceeds the 18 bytes left in its parent)"},
    ValueCase{"AMapBlockWithASubChunkTooShort", 0xA230, ChunkWithLength(0xA351, 3, U16(0)) + Chunk(0xA353, F32(1)),
              "bump map: ([a351] at #6: length 3 is shorter than the 6-byte header)"},
    ValueCase{"AMapBlockEndingInAHeader", 0xA230, Chunk(0xA353, F32(1)) + "\x51\xA3\x08",
              "bump map: <a353:10 map blur: blur=1 > (3 bytes follow, fewer than a chunk's 6-byte header)"},
    ValueCase{"ASubChunkTooShortForItsValue", 0xA230, Chunk(0xA353, "\x01\x02") + Chunk(0xA300, Name("b.png")),
              "bump map: <a353:8 map blur: (2 of the 4 bytes of the blur are there) > "
              "<a300:12 map file name: file_name=\"b.png\" >"},
    ValueCase{"ACameraWithBrokenRanges", 0x4700, Floats({0, 0, 0, 1, 1, 1, 0, 50}) + ChunkWithLength(0x4720, 99, ""),
              "camera: position=0,0,0 target=1,1,1 bank=0 lens=50 "
              "([4720] at #26: length 99 exceeds the 6 bytes left in its parent)"},
    // A length of 2^31 or more is that many bytes, as the walk reads it, not a negative number.
    ValueCase{"ACameraWithASubChunkOfTwoToThe31Bytes", 0x4700,
              Floats({0, 0, 0, 1, 1, 1, 0, 50}) + U16(0x4720) + I32(INT32_MIN) + Floats({1, 2}) + U16(0),
              "camera: position=0,0,0 target=1,1,1 bank=0 lens=50 "
              "([4720] at #26: length 2147483648 exceeds the 16 bytes left in its parent)"}));

// Each field of each row, its body cut one byte short of the field's end: the fields before
// come whole, the cut one is a note that says how much of it is there, and nothing follows.
TEST(ValuesTable, ABodyOneByteShortOfEachField)
{
    // Counts the fields tried, so that the test cannot pass by looping over nothing.
    int cuts = 0;
    // The table ends at a row whose id is 0.
    for (const PayloadLayout* layout = g_payloadLayouts; layout->id; ++layout) {
        // Grows by one whole field per turn, so each cut comes after fields that are complete. For
        // the camera the bodies are 11, 23, 27 and 31 bytes long, cut in position, target, bank
        // and lens.
        Bytes body;
        for (int i = 0; i < layout->fieldCount; ++i) {
            const FieldLayout& field = layout->fields[i];
            // The field's size in the body. The test's name is one letter and its 0; a reserved
            // field's count is already in bytes; other types take their size times the count, so
            // three floats make 12.
            const size_t size = field.type == FIELD_NAME ? 2 : field.type == FIELD_RESERVED
                                                                   ? field.count
                                                                   : static_cast<size_t>(FieldTypeSize(field.type) * field.count);
            // The name has to end in a 0 for the fields after it to be found. Numbers are filled
            // with 1 bytes.
            const Bytes whole = field.type == FIELD_NAME ? Bytes("n\0", 2) : Bytes(size, '\x01');
            // For a name the missing byte is its 0, so the letter is still shown and the note is
            // about the 0, not about a number of bytes.
            const std::string result = Decode(layout->id, body + whole.substr(0, size - 1));
            SCOPED_TRACE(std::string(layout->what) + ", " + field.name + ": " + result);
            // The wording follows the count of bytes present: a 2-byte field gives "1 of the 2
            // bytes ... is there", a 1-byte field "0 of the 1 bytes ... are there".
            const std::string note = field.type == FIELD_NAME
                                         ? "(the " + std::string(field.name) + " has no 0 before the end of the body)"
                                         : "(" + std::to_string(size - 1) + " of the " + std::to_string(size) +
                                               " bytes of the " + field.name + (size - 1 == 1 ? " is" : " are") +
                                               " there)";
            // Tested as an ending, so a field, element or second note after the cut would fail it.
            EXPECT_TRUE(result.ends_with(note));
            // A bracket would mean that a list of elements was begun, or that a sub-chunk was
            // reported, although the fields before them were not complete.
            EXPECT_EQ(result.find('['), std::string::npos);
            body += whole;
            ++cuts;
        }
    }
    // A loose lower bound, which leaves room for the table to change by a few fields.
    EXPECT_GT(cuts, 60);
}

// A body that the file's end cuts: what is there is decoded, and the note says the file ends.
TEST(ValuesTable, TheFileEndsInsideTheBody)
{
    const Bytes vertices = U16(3) + Floats({1, 2, 3, 4, 5, 6, 7, 8, 9});
    // The file keeps the header, the count, one vertex of 12 bytes and 5 bytes of the second. The
    // body still claims all three, so the note speaks of the file, and the partial vertex is not
    // shown.
    EXPECT_EQ(Decode(0x4110, vertices, 6 + 2 + 12 + 5),
              "vertices: count=3 [ 0:1,2,3 (the file ends after 1 of the 3 vertices) ]1");
    // Of the 14 body bytes left, 12 are the position and 2 belong to the target.
    EXPECT_EQ(Decode(0x4700, Floats({1, 2, 3, 4, 5, 6, 7, 8}), 6 + 14),
              "camera: position=1,2,3 (the file ends: 2 of the 12 bytes of the target are there)");
    // Four letters are left and no 0. The letters are shown all the same, and the note names the
    // file's end as the cause.
    EXPECT_EQ(Decode(0xA300, Name("brick.png"), 6 + 4), "map file name: file_name=\"bric\" (the file ends, inside the file name)");
}

// A name as long as its body goes to the sink in pieces, not in one copy.
TEST(ValuesTable, ALongNameComesInPieces)
{
    const Bytes name(100000, 'n');
    CRecorder recorder;
    // The recorder is passed in so that its count of pieces can be read after the decoding.
    const std::string result = Decode(0xA300, name + '\0', std::string::npos, &recorder);
    EXPECT_EQ(result, "map file name: file_name=\"" + name + "\"");
    // The division gives 24, so the pieces may average at most 4166 bytes. A name handed over in
    // one copy would count as 1.
    EXPECT_GE(recorder.Pieces(), 100000 / 4096);
}

// Every row has an id of its own, a name for what it is, and fields the decoder can read.
TEST(ValuesTable, RowsAreWellFormed)
{
    std::set<WORD> ids;
    int rows = 0;
    for (const PayloadLayout* layout = g_payloadLayouts; layout->id; ++layout, ++rows) {
        SCOPED_TRACE(layout->what);
        // insert reports false for an id that is already in the set, so two rows with one id fail
        // here.
        EXPECT_TRUE(ids.insert(layout->id).second);
        // Compares addresses: the lookup must give this very row, not one that merely looks like
        // it.
        EXPECT_EQ(FindPayloadLayout(layout->id), layout);
        EXPECT_TRUE(layout->what && *layout->what);
        // A row has a way to count elements exactly when it has element fields; one without the
        // other fails.
        EXPECT_EQ(layout->count == COUNT_NONE, layout->elementFieldCount == 0);
        if (layout->count == COUNT_LAST_FIELD) {
            // Here the number of elements is the value of the last field before them, so that
            // field must exist and be of a type with a size.
            EXPECT_TRUE(layout->fieldCount > 0 && FieldTypeSize(layout->fields[layout->fieldCount - 1].type) > 0);
        }
        for (int i = 0; i < layout->fieldCount; ++i)
            EXPECT_NE(layout->fields[i].type, FIELD_TERMS);
        // A field is known by its id, and shown by its id's name.
        for (const auto& [fields, count] : {std::pair{layout->fields, layout->fieldCount},
                                            std::pair{layout->elementFields, layout->elementFieldCount}})
            for (int i = 0; i < count; ++i) {
                // The id is used as an index on the next line, so an id out of range has to stop
                // the test before the name is looked up.
                ASSERT_LT(fields[i].id, FIELD_IDS) << fields[i].name;
                EXPECT_STREQ(g_fieldNames[fields[i].id], fields[i].name);
            }
        // The walk's array and the decoder's elements are one: the same element, of one size.
        if (const ChunkPayloadKind* walk = FindPayloadKind(layout->id); walk && walk->payload == PAYLOAD_ARRAY) {
            // Rows that the walk does not know, or knows as something other than an array, are
            // passed over. For those compared, a different size would make the two count different
            // numbers of elements in one body.
            EXPECT_EQ(walk->size, ElementSize(*layout));
            // The singular and plural words, such as those in "the count says 40 faces", must
            // agree as text; the pointers may differ.
            EXPECT_STREQ(walk->one, layout->element);
            EXPECT_STREQ(walk->many, layout->elements);
        }
    }
    EXPECT_EQ(FindPayloadLayout(0x4000), nullptr);
    // 0 is the id that ends the table, so the lookup must not hand out the end row as a layout.
    EXPECT_EQ(FindPayloadLayout(0), nullptr);
    // Guards against a table that ends early, for example through a row with id 0 in its middle:
    // the loop would stop there and the checks above would still pass.
    EXPECT_GE(rows, 70);
}

} // namespace
