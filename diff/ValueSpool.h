// A payload's decoded values in compact form, as tokens appended to a spool: what the decoder
// hands on, in its order, with pointers into the layout table (the spool never leaves the
// process). The digest of the tokens tells two payloads apart without reading them back.
#pragma once

#include "diff/Record.h"
#include "diff/Spool.h"
#include "reader/BodyReader.h"
#include "values/PayloadDecoder.h"
#include "values/ValueSink.h"

#include <string>

enum ValueToken : uint8_t {
    TOKEN_PAYLOAD = 'P',       // PayloadLayout*
    TOKEN_PAYLOAD_END = 'p',
    TOKEN_FIELD = 'F',         // FieldLayout*, then count numbers of 4 bytes
    TOKEN_NAME = 'N',          // FieldLayout*, u32 length, the bytes (at most NAME_KEPT), u64 hash
    TOKEN_ELEMENTS = 'E',      // PayloadLayout*
    TOKEN_ELEMENT = 'e',       // the element fields' numbers, 4 bytes each
    TOKEN_BEGIN_ELEMENT = 'B', // u32 index; fields follow
    TOKEN_END_ELEMENT = 'b',
    TOKEN_ELEMENTS_END = 'X',  // u32 count
    TOKEN_NOTE = 'T',          // u32 length, the bytes
    TOKEN_SUB_CHUNK = 'S',     // u16 id, PayloadLayout* (or null)
    TOKEN_SUB_CHUNK_END = 's',
    TOKEN_BYTES = 'R',         // a body no layout decodes: u32 length, u32 kept, the first bytes, u64 hash
    TOKEN_SUMMARY = 'Z',       // a payload kept as its digest alone: a ValueSummary; nothing else follows
};

// A payload too large to keep token by token: where its body lies, to be decoded again when a
// comparison needs its values, and the digest its tokens gave, which they must give again.
struct ValueSummary {
    uint64_t digest;
    int64_t start;  // the body's first byte and its end, as the walk bounded it
    int64_t end;
    const PayloadLayout* layout;
};
constexpr uint64_t SUMMARY_SIZE = 1 + sizeof(ValueSummary);
void AppendSummary(CSpool& spool, const ValueSummary& summary);
// The summary that a payload's values are, when they are one.
bool ReadSummary(const CSpool& spool, uint64_t at, uint64_t length, ValueSummary& out);

class CValueSpooler final : public CValueSink {
public:
    // A name longer than this is kept as its first bytes, its length and a hash of it all.
    static constexpr uint32_t NAME_KEPT = 256;

    enum Mode {
        SKIP,    // only what the scene's counts need and a node header's name are caught
        DIGEST,  // the tokens make the digest and go no further
        KEEP,    // the tokens go to the spool as well
    };
    // keep: KEEP, otherwise SKIP.
    CValueSpooler(CSpool& spool, bool keep) : m_spool(spool), m_mode(keep ? KEEP : SKIP) {}
    void SetMode(Mode mode) { m_mode = mode; }

    // Before a body: the digest starts again, and what a node header names is forgotten.
    void Start();
    // After a body: what is staged is hashed and spooled; the digest is then whole.
    void Finish();
    uint64_t Digest() const { return m_hash.Value(); }
    // The bytes the body's tokens take, kept or not.
    uint64_t Length() const { return m_length; }
    // The name field of a node header (the node's name), when the body had one.
    const std::string& NodeName() const { return m_nodeName; }
    // Of the body's payload, for the scene's counts: how many elements came, how many of a
    // smoothing list's are in a group, and its first name (a map's file).
    uint32_t ElementCount() const { return m_elementCount; }
    uint32_t GroupedCount() const { return m_groupedCount; }
    const std::string& FirstName() const { return m_firstName; }

    void BeginPayload(const PayloadLayout& layout) override;
    void EndPayload() override;
    void Field(const FieldLayout& field, const ValueNumber* numbers) override;
    void BeginName(const FieldLayout& field) override;
    void NamePiece(std::string_view bytes) override;
    void EndName() override;
    void BeginElements(const PayloadLayout& layout) override;
    void Element(uint32_t index, const ValueNumber* numbers) override;
    // An array of numbers comes as runs of its bytes: the digest is of those bytes, as one stream
    // however the runs fall, and the kept tokens are those Element would put.
    bool WantsElementRuns() const override { return m_mode != SKIP; }
    void ElementRun(uint32_t first, const BYTE* bytes, uint32_t count) override;
    void BeginElement(uint32_t index) override;
    void EndElement() override;
    void EndElements(uint32_t count) override;
    void Note(std::string_view text) override;
    void BeginSubChunk(WORD id, LONGLONG offset, LONG length, const PayloadLayout* layout) override;
    void EndSubChunk() override;
    void Undecoded(CBodyReader& body, LONGLONG count) override;

    // Bytes that no value covers (a body that no layout decodes, what follows the values), up
    // to count: compared by a hash, the first few shown.
    void Bytes(CBodyReader& body, LONGLONG count);
    static constexpr uint32_t BYTES_KEPT = 16;

private:
    // Tokens are staged and hashed a block at a time, so that the hash's short tail comes once a
    // payload, not once a token; the blocks fall alike whether the tokens are kept or not.
    static constexpr size_t STAGE = 4096;
    void Flush();
    void Put(const void* bytes, size_t count);
    // An array's bytes, hashed a block at a time; the last block with the array's end.
    void HashRaw(const BYTE* bytes, size_t count);
    void FlushRaw();
    // TOKEN_ELEMENT and the element's numbers, into out; the bytes they take.
    size_t ElementToken(const ValueNumber* numbers, char* out) const;
    void PutToken(ValueToken token) { Put(&token, 1); }
    void PutPointer(const void* pointer) { Put(&pointer, sizeof pointer); }
    void PutNumbers(const ValueNumber* numbers, int count, const FieldLayout& field);

    CSpool& m_spool;
    Mode m_mode;
    CHasher m_hash;
    char m_stage[STAGE];
    size_t m_staged = 0;
    char m_raw[STAGE];
    size_t m_rawStaged = 0;
    CElementDecoder m_decoder;  // of the array whose runs come
    uint64_t m_length = 0;
    const PayloadLayout* m_elements = nullptr;
    int m_payloadDepth = 0;
    bool m_nodeHeader = false;  // the payload being decoded is a node header's
    bool m_inName = false;
    std::string m_name;          // the name being given, its first NAME_KEPT bytes
    uint32_t m_nameLength = 0;
    CHasher m_nameHash;
    std::string m_nodeName;
    bool m_smoothing = false;  // the payload is a smoothing list
    uint32_t m_elementCount = 0;
    uint32_t m_groupedCount = 0;
    bool m_hadName = false;
    std::string m_firstName;
};

// A number as spooled, 4 bytes, read back as its type gave it.
ValueNumber ReadSpooledNumber(FieldType type, uint32_t bits);

// The numbers of one element of a layout whose elements are numbers alone.
int ElementNumbers(const PayloadLayout& layout);
