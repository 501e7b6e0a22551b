// The one decoder of payloads: reads a chunk's body as its row of the layout table says and
// hands each value to a sink as it is read. It reads only inside the body the walk bounded,
// whatever a count or a length inside it says; what does not fit becomes a note, never a fault
// of the structure. Memory stays the same for a body of any size.
#pragma once

#include "reader/BodyReader.h"
#include "reader/ChunkBytes.h"
#include "values/PayloadLayouts.h"
#include "values/ValueSink.h"

#include <cstring>

// The numbers of one element of an array whose fields are numbers alone (a vertex, a face), from
// its bytes: for a sink that takes the elements as runs of bytes (ElementRun) and prints them.
class CElementDecoder {
public:
    CElementDecoder() = default;
    explicit CElementDecoder(const PayloadLayout& layout);
    // Fills numbers with the element's components in order, as Element hands them.
    void Decode(const BYTE* p, ValueNumber* numbers) const
    {
        if (m_kind == FLOATS) {
            for (int k = 0; k < m_components; ++k) {
                const uint32_t bits = static_cast<uint32_t>(ReadLong(p + 4 * k));
                std::memcpy(&numbers[k].real, &bits, sizeof bits);
            }
        } else if (m_kind == WORDS) {
            for (int k = 0; k < m_components; ++k)
                numbers[k].whole = ReadWord(p + 2 * k);
        } else if (m_kind == DWORDS) {
            for (int k = 0; k < m_components; ++k)
                numbers[k].whole = static_cast<uint32_t>(ReadLong(p + 4 * k));
        } else {
            DecodeMixed(p, numbers);
        }
    }
    // The numbers of count elements whose components are all floats, one after another into
    // reals; of count elements of one unsigned component, into words. Each false, reading
    // nothing, for elements of other kinds.
    bool DecodeFloats(const BYTE* p, uint32_t count, float* reals) const;
    bool DecodeWords(const BYTE* p, uint32_t count, uint32_t* words) const;
    int Components() const { return m_components; }
    static constexpr int MAX_COMPONENTS = 16;

private:
    void DecodeMixed(const BYTE* p, ValueNumber* numbers) const;

    // All floats, all unsigned words or all unsigned double words (a smoothing list's) read as
    // they are, or anything else.
    enum Kind { FLOATS, WORDS, DWORDS, MIXED };
    FieldType m_types[MAX_COMPONENTS];
    int m_components = 0;
    Kind m_kind = MIXED;
};

class CPayloadDecoder {
public:
    // Sub-chunks inside a body nest no deeper than this; deeper ones are named, not decoded.
    static constexpr int MAX_NESTING = 8;

    // Decodes the body, from where it stands, into the sink: BeginPayload to EndPayload.
    static void Decode(const PayloadLayout& layout, CBodyReader& body, CValueSink& sink);
    // The same for a body of no bytes, which the walk hands no sink (a flag such as a light's
    // "off" is all its header).
    static void DecodeEmpty(const PayloadLayout& layout, CValueSink& sink);
};
