// Where a decoded payload goes: its fields, its elements and its notes, in the order of the
// body, as the decoder reads them. Nothing is handed on twice and nothing needs keeping: a
// name comes in pieces and an array one element at a time, so a sink that prints each at once
// needs no memory for an array of any size; one that judges an array may take it in runs.
#pragma once

#include "platform/core/WinTypes.h"
#include "values/PayloadLayouts.h"

#include <cstdint>

class CBodyReader;
#include <string_view>

// One decoded number: real for a FIELD_FLOAT, whole for every other number type.
union ValueNumber {
    float real;
    int64_t whole;
};

class CValueSink {
public:
    virtual ~CValueSink() = default;

    // A payload's values, up to EndPayload.
    virtual void BeginPayload(const PayloadLayout& layout) = 0;
    virtual void EndPayload() = 0;

    // A number field: field.count numbers.
    virtual void Field(const FieldLayout& field, const ValueNumber* numbers) = 0;
    // A name field, a piece at a time; what the body holds of it comes also when it has no end.
    virtual void BeginName(const FieldLayout& field) = 0;
    virtual void NamePiece(std::string_view bytes) = 0;
    virtual void EndName() = 0;

    // The payload's elements, up to EndElements with how many came.
    virtual void BeginElements(const PayloadLayout& layout) = 0;
    // An element of numbers alone (a vertex, a face): each element field's numbers in turn.
    virtual void Element(uint32_t index, const ValueNumber* numbers) = 0;
    // A sink that judges arrays rather than prints them may take an array of numbers alone a
    // run of whole elements at a time, in place of Element for each: their bytes as the body
    // holds them, count elements of the layout's size, the first numbered first, the body
    // standing past the run. The runs of an array come in order, between BeginElements and
    // EndElements, and cover the same elements as Element would.
    virtual bool WantsElementRuns() const { return false; }
    virtual void ElementRun(uint32_t /*first*/, const BYTE* /*bytes*/, uint32_t /*count*/) {}
    // An element whose fields vary (a key with its spline terms): its fields come as Field and
    // names in between.
    virtual void BeginElement(uint32_t index) = 0;
    virtual void EndElement() = 0;
    virtual void EndElements(uint32_t count) = 0;

    // A value that does not fit, or bytes that hold none, said in a short sentence.
    virtual void Note(std::string_view text) = 0;

    // A chunk inside the body, with its header as read; layout is nullptr when its payload is
    // not decoded. Its values, when it has them, come between as a payload of their own.
    virtual void BeginSubChunk(WORD id, LONGLONG offset, LONG length, const PayloadLayout* layout) = 0;
    virtual void EndSubChunk() = 0;

    // Bytes of the body that no value covers (what follows the values, the body of a sub-chunk
    // that is not decoded), before the decoder passes over them: at most count from where the
    // body stands. A sink that compares bodies reads them; the decoder passes over what is left.
    virtual void Undecoded(CBodyReader& /*body*/, LONGLONG /*count*/) {}
};

