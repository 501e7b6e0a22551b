// The checks that read a payload's values: the decoder hands each value of a body here, and the
// watch keeps counts in the file's check sink and reports what does not fit. Per chunk, each
// check reports its first fault and how many there are, not a line per element.
#pragma once

#include "check/CheckSink.h"
#include "check/FaceArea.h"
#include "reader/BodyReader.h"
#include "values/ValueSink.h"

#include <string>

class CPayloadWatch : public CValueSink {
public:
    CPayloadWatch(CCheckSink& checks, const ChunkFacts& chunk, CBodyReader& body);

    // Whether a chunk's payload holds anything the checks read; fixesOnly: anything the rules
    // whose fix the repair applies read.
    static bool Watches(WORD id, bool fixesOnly = false);

    void BeginPayload(const PayloadLayout& layout) override;
    void EndPayload() override;
    void Field(const FieldLayout& field, const ValueNumber* numbers) override;
    void BeginName(const FieldLayout& field) override;
    void NamePiece(std::string_view bytes) override;
    void EndName() override;
    void BeginElements(const PayloadLayout& layout) override;
    // The arrays come in runs (ElementRun), never an element at a time.
    void Element(uint32_t, const ValueNumber*) override {}
    bool WantsElementRuns() const override { return true; }
    void ElementRun(uint32_t first, const BYTE* bytes, uint32_t count) override;
    void BeginElement(uint32_t index) override;
    void EndElement() override;
    void EndElements(uint32_t count) override;
    void Note(std::string_view) override;
    void BeginSubChunk(WORD id, LONGLONG offset, LONG length, const PayloadLayout* layout) override;
    void EndSubChunk() override;

private:
    // The first of a chunk's faults of one kind, and how many there are.
    struct Fault {
        uint32_t count = 0;
        uint32_t element = 0;
        int64_t value = 0;
        LONGLONG offset = 0;
        float real = 0;
        LPCTSTR field = nullptr;

        void Add(uint32_t at, int64_t number, LONGLONG where)
        {
            if (count++ == 0) {
                element = at;
                value = number;
                offset = where;
            }
        }
    };

    WORD Id() const;  // the payload being decoded: the chunk's own or a chunk's inside it
    LONGLONG Offset() const;
    bool ChecksFloats() const;
    bool InJudgedList() const;
    void NonFinite(LPCTSTR field, float value, LONGLONG offset);
    void Faces(uint32_t first, const BYTE* bytes, uint32_t count, LONGLONG offset);
    void GroupFaces(uint32_t first, const BYTE* bytes, uint32_t count, LONGLONG offset);
    void NonFiniteRun(uint32_t first, const BYTE* bytes, uint32_t count, int floats, LONGLONG offset);
    std::string More(uint32_t count, LPCTSTR what) const;
    void ReportFaults();

    CCheckSink& m_checks;
    const ChunkFacts& m_chunk;
    CBodyReader& m_body;
    int m_level = 0;  // payloads open: 1 for the chunk's own, more inside its sub-chunks
    WORD m_subId = 0;
    LONGLONG m_subOffset = 0;

    std::string m_name;  // kept up to NAME_KEPT bytes (check/CheckText.h); m_nameLength counts it all
    size_t m_nameLength = 0;
    LPCTSTR m_nameField = nullptr;
    bool m_nameDone = false;
    int64_t m_count = -1;  // a group's count field
    uint32_t m_element = 0;
    int m_elementSize = 0;
    bool m_elementsDone = false;
    float m_axes[9] = {};
    int m_axesSeen = 0;
    float m_range[2] = {};
    int m_rangesSeen = 0;
    int64_t m_first = 0;  // the keyframer segment's first frame

    Fault m_faceVertex;
    Fault m_degenerate;
    Fault m_groupFace;
    Fault m_nonFinite;
    ZeroAreaFaces m_zeroArea;
    uint32_t m_faces = 0;  // of a face list: how many came
};
