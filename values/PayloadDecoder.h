// The one decoder of payloads: reads a chunk's body as its row of the layout table says and
// hands each value to a sink as it is read. It reads only inside the body the walk bounded,
// whatever a count or a length inside it says; what does not fit becomes a note, never a fault
// of the structure. Memory stays the same for a body of any size.
#pragma once

#include "reader/BodyReader.h"
#include "values/PayloadLayouts.h"
#include "values/ValueSink.h"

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
