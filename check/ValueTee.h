// One decoding of a body for two sinks: the checks' payload watch and the scene's values take the
// same body, and the decoder reads it once. Both take an array's elements as runs.
#pragma once

#include "values/ValueSink.h"

class CValueTee final : public CValueSink {
public:
    CValueTee(CValueSink& first, CValueSink& second) : m_first(first), m_second(second) {}

    void BeginPayload(const PayloadLayout& layout) override
    {
        m_first.BeginPayload(layout);
        m_second.BeginPayload(layout);
    }
    void EndPayload() override
    {
        m_first.EndPayload();
        m_second.EndPayload();
    }
    void Field(const FieldLayout& field, const ValueNumber* numbers) override
    {
        m_first.Field(field, numbers);
        m_second.Field(field, numbers);
    }
    void BeginName(const FieldLayout& field) override
    {
        m_first.BeginName(field);
        m_second.BeginName(field);
    }
    void NamePiece(std::string_view bytes) override
    {
        m_first.NamePiece(bytes);
        m_second.NamePiece(bytes);
    }
    void EndName() override
    {
        m_first.EndName();
        m_second.EndName();
    }
    void BeginElements(const PayloadLayout& layout) override
    {
        m_first.BeginElements(layout);
        m_second.BeginElements(layout);
    }
    // Both sinks take runs (the tee is made only for such), so no element comes alone.
    void Element(uint32_t, const ValueNumber*) override {}
    bool WantsElementRuns() const override { return true; }
    void ElementRun(uint32_t first, const BYTE* bytes, uint32_t count) override
    {
        m_first.ElementRun(first, bytes, count);
        m_second.ElementRun(first, bytes, count);
    }
    void BeginElement(uint32_t index) override
    {
        m_first.BeginElement(index);
        m_second.BeginElement(index);
    }
    void EndElement() override
    {
        m_first.EndElement();
        m_second.EndElement();
    }
    void EndElements(uint32_t count) override
    {
        m_first.EndElements(count);
        m_second.EndElements(count);
    }
    void Note(std::string_view text) override
    {
        m_first.Note(text);
        m_second.Note(text);
    }
    void BeginSubChunk(WORD id, LONGLONG offset, LONG length, const PayloadLayout* layout) override
    {
        m_first.BeginSubChunk(id, offset, length, layout);
        m_second.BeginSubChunk(id, offset, length, layout);
    }
    void EndSubChunk() override
    {
        m_first.EndSubChunk();
        m_second.EndSubChunk();
    }

private:
    CValueSink& m_first;
    CValueSink& m_second;
};
