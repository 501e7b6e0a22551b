/*
 * Turns what the payload decoder hands on into a stream of tokens, which is hashed and, in KEEP
 * mode, appended to the spool. Tokens pass through Put and its staging block, but numeric arrays
 * that come as runs bypass it: their raw bytes are hashed and their tokens go straight to the
 * spool. Start comes before each body and Finish after it, because bytes still staged reach the
 * digest and the spool only then. SKIP mode writes nothing yet still gathers names and counts.
 */
#include "diff/ValueSpool.h"

#include "reader/ChunkVocabulary.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr WORD NODE_HEADER = ChunkId::OBJ_PARAM;
}

int ElementNumbers(const PayloadLayout& layout)
{
    int count = 0;
    for (int i = 0; i < layout.elementFieldCount; ++i)
        count += layout.elementFields[i].count;
    return count;
}

void AppendSummary(CSpool& spool, const ValueSummary& summary)
{
    const uint8_t token = TOKEN_SUMMARY;
    spool.Append(&token, 1);
    spool.Append(&summary, sizeof summary);
}

bool ReadSummary(const CSpool& spool, uint64_t at, uint64_t length, ValueSummary& out)
{
    uint8_t token;
    return length == SUMMARY_SIZE && spool.Read(at, &token, 1) && token == TOKEN_SUMMARY &&
           spool.Read(at + 1, &out, sizeof out);
}

void CValueSpooler::Start()
{
    m_hash = CHasher();
    m_staged = 0;
    m_rawStaged = 0;
    m_length = 0;
    m_nodeName.clear();
    m_payloadDepth = 0;
    m_smoothing = false;
    m_elementCount = 0;
    m_groupedCount = 0;
    m_hadName = false;
    m_firstName.clear();
}

// The hash gets the block in DIGEST mode too, so a payload has the same digest whether or not its
// tokens are kept.
void CValueSpooler::Flush()
{
    m_hash.Add(m_stage, m_staged);
    if (m_mode == KEEP)
        m_spool.Append(m_stage, m_staged);
    m_staged = 0;
}

void CValueSpooler::Finish()
{
    if (m_staged)
        Flush();
}

void CValueSpooler::Put(const void* bytes, size_t count)
{
    if (m_mode == SKIP)
        return;
    m_length += count;
    // Flushing before the block would overflow makes its boundaries depend on the token sizes
    // alone: with 4090 bytes staged, a piece of 8 first sends out the 4090 and then starts a new
    // block. A piece larger than the whole stage follows that flush directly, which keeps the
    // order.
    if (m_staged + count > STAGE)
        Flush();
    if (count > STAGE) {
        m_hash.Add(bytes, count);
        if (m_mode == KEEP)
            m_spool.Append(bytes, count);
        return;
    }
    std::memcpy(m_stage + m_staged, bytes, count);
    m_staged += count;
}

// Every number type is 32 bits at most: 4 bytes each, a float's bits or the whole number's low
// 32 bits, which its type reads back (ReadSpooledNumber).
void CValueSpooler::PutNumbers(const ValueNumber* numbers, int count, const FieldLayout& field)
{
    // Room for 256 numbers, which is the most a field's count may be here.
    uint32_t bits[256];
    for (int i = 0; i < count; ++i) {
        if (field.type == FIELD_FLOAT)
            std::memcpy(&bits[i], &numbers[i].real, sizeof bits[i]);
        else
            bits[i] = static_cast<uint32_t>(numbers[i].whole);
    }
    Put(bits, sizeof bits[0] * static_cast<size_t>(count));
}

ValueNumber ReadSpooledNumber(FieldType type, uint32_t bits)
{
    ValueNumber number;
    number.whole = 0;
    switch (type) {
    case FIELD_FLOAT:
        std::memcpy(&number.real, &bits, sizeof bits);
        break;
    // The signed types go through int32_t to get their sign back: a short of -1 is spooled as
    // 0xFFFFFFFF and returns as -1, where the default case would give 4294967295.
    case FIELD_SHORT:
    case FIELD_LONG:
    case FIELD_NODE:
        number.whole = static_cast<int32_t>(bits);
        break;
    default:
        number.whole = bits;
        break;
    }
    return number;
}

void CValueSpooler::BeginPayload(const PayloadLayout& layout)
{
    // Only the outermost payload sets these flags; one nested inside it raises the depth and
    // leaves them alone.
    if (m_payloadDepth++ == 0) {
        m_nodeHeader = layout.id == NODE_HEADER;
        m_smoothing = layout.id == ChunkId::TRI_SMOOTH;
    }
    PutToken(TOKEN_PAYLOAD);
    PutPointer(&layout);
}

void CValueSpooler::EndPayload()
{
    --m_payloadDepth;
    PutToken(TOKEN_PAYLOAD_END);
}

void CValueSpooler::Field(const FieldLayout& field, const ValueNumber* numbers)
{
    PutToken(TOKEN_FIELD);
    PutPointer(&field);
    PutNumbers(numbers, field.count, field);
}

void CValueSpooler::BeginName(const FieldLayout& field)
{
    m_inName = true;
    m_name.clear();
    m_nameLength = 0;
    m_nameHash = CHasher();
    PutToken(TOKEN_NAME);
    PutPointer(&field);
}

void CValueSpooler::NamePiece(std::string_view bytes)
{
    // A name may come in several pieces. One of 300 bytes keeps its first 256, while the length
    // and the hash cover all 300, so two long names that differ only in their tails still compare
    // as different.
    if (m_name.size() < NAME_KEPT)
        m_name.append(bytes.substr(0, NAME_KEPT - m_name.size()));
    m_nameLength += static_cast<uint32_t>(bytes.size());
    m_nameHash.Add(bytes.data(), bytes.size());
}

void CValueSpooler::EndName()
{
    m_inName = false;
    const uint32_t kept = static_cast<uint32_t>(m_name.size());
    Put(&m_nameLength, sizeof m_nameLength);
    Put(&kept, sizeof kept);
    Put(m_name.data(), m_name.size());
    const uint64_t hash = m_nameHash.Value();
    Put(&hash, sizeof hash);
    // The node's name is the first non-empty one at the outer level of a node header. The first
    // name below goes by a flag instead, so an empty first name still counts as the first.
    if (m_nodeHeader && m_payloadDepth == 1 && m_nodeName.empty())
        m_nodeName = m_name;
    if (!m_hadName)
        m_firstName = m_name;
    m_hadName = true;
}

void CValueSpooler::BeginElements(const PayloadLayout& layout)
{
    m_elements = &layout;
    PutToken(TOKEN_ELEMENTS);
    PutPointer(&layout);
    if (WantsElementRuns()) {
        // What is staged goes first, so that the array's bytes follow it in the digest.
        Flush();
        m_decoder = CElementDecoder(layout);
    }
}

size_t CValueSpooler::ElementToken(const ValueNumber* numbers, char* out) const
{
    char* p = out;
    *p++ = TOKEN_ELEMENT;
    // The decoder hands on at most MAX_COMPONENTS numbers an element; the element layouts hold fewer.
    int left = CElementDecoder::MAX_COMPONENTS;
    for (int i = 0; i < m_elements->elementFieldCount; ++i) {
        const FieldLayout& field = m_elements->elementFields[i];
        for (int k = 0; k < field.count && left > 0; ++k, ++numbers, --left) {
            uint32_t bits;
            if (field.type == FIELD_FLOAT)
                std::memcpy(&bits, &numbers->real, sizeof bits);
            else
                bits = static_cast<uint32_t>(numbers->whole);
            std::memcpy(p, &bits, sizeof bits);
            p += sizeof bits;
        }
    }
    return static_cast<size_t>(p - out);
}

// Takes elements one by one, as in SKIP mode, where runs are not wanted; the grouped count is
// therefore made before Put discards the token.
void CValueSpooler::Element(uint32_t, const ValueNumber* numbers)
{
    if (m_smoothing)
        m_groupedCount += numbers[0].whole != 0;
    char token[1 + 4 * CElementDecoder::MAX_COMPONENTS];
    Put(token, ElementToken(numbers, token));
}

void CValueSpooler::HashRaw(const BYTE* bytes, size_t count)
{
    // Blocks fill across calls, so runs of 3000 and 2000 bytes hash as one block of 4096 and a
    // remainder of 904, just as a single run of 5000 would.
    while (count) {
        const size_t n = std::min(count, STAGE - m_rawStaged);
        std::memcpy(m_raw + m_rawStaged, bytes, n);
        m_rawStaged += n;
        bytes += n;
        count -= n;
        if (m_rawStaged == STAGE)
            FlushRaw();
    }
}

void CValueSpooler::FlushRaw()
{
    m_hash.Add(m_raw, m_rawStaged);
    m_rawStaged = 0;
}

// The length grows by the array's raw bytes and not by its tokens, so it is the same in DIGEST and
// KEEP. Decoding is needed only to keep tokens or to count grouped elements. Tokens may go
// straight to the spool because BeginElements has already flushed what was staged before them.
void CValueSpooler::ElementRun(uint32_t, const BYTE* bytes, uint32_t count)
{
    const size_t size = static_cast<size_t>(ElementSize(*m_elements));
    HashRaw(bytes, size * count);
    m_length += size * count;
    if (m_mode != KEEP && !m_smoothing)
        return;
    // The tokens go straight to the spool, past the hash: the digest has the bytes already.
    ValueNumber numbers[CElementDecoder::MAX_COMPONENTS];
    char tokens[STAGE];
    size_t used = 0;
    for (uint32_t i = 0; i < count; ++i, bytes += size) {
        m_decoder.Decode(bytes, numbers);
        if (m_smoothing)
            m_groupedCount += numbers[0].whole != 0;
        if (m_mode != KEEP)
            continue;
        // Tests for the largest possible element, so ElementToken never writes past the buffer.
        if (used + 1 + 4 * CElementDecoder::MAX_COMPONENTS > sizeof tokens) {
            m_spool.Append(tokens, used);
            used = 0;
        }
        used += ElementToken(numbers, tokens + used);
    }
    if (used)
        m_spool.Append(tokens, used);
}

void CValueSpooler::BeginElement(uint32_t index)
{
    PutToken(TOKEN_BEGIN_ELEMENT);
    Put(&index, sizeof index);
}

void CValueSpooler::EndElement()
{
    PutToken(TOKEN_END_ELEMENT);
}

void CValueSpooler::EndElements(uint32_t count)
{
    // The array's last partial block must enter the hash before the end token does, or the digest
    // would depend on when the stage was flushed.
    if (m_rawStaged)
        FlushRaw();
    // Arrays inside nested payloads leave the count alone; at the outer level the latest array
    // sets it.
    if (m_payloadDepth == 1)
        m_elementCount = count;
    PutToken(TOKEN_ELEMENTS_END);
    Put(&count, sizeof count);
}

void CValueSpooler::Note(std::string_view text)
{
    PutToken(TOKEN_NOTE);
    const uint32_t length = static_cast<uint32_t>(text.size());
    Put(&length, sizeof length);
    Put(text.data(), text.size());
}

void CValueSpooler::BeginSubChunk(WORD id, LONGLONG, LONG, const PayloadLayout* layout)
{
    PutToken(TOKEN_SUB_CHUNK);
    Put(&id, sizeof id);
    // A null layout is written as well, so the token has one size whether or not the sub-chunk can
    // be decoded.
    PutPointer(layout);
}

void CValueSpooler::EndSubChunk()
{
    PutToken(TOKEN_SUB_CHUNK_END);
}

void CValueSpooler::Undecoded(CBodyReader& body, LONGLONG count)
{
    if (m_mode != SKIP)
        Bytes(body, count);
}

// The body is read to its end before any token is put, since the length comes ahead of the bytes.
// For 40 bytes the token holds a length of 40, a kept length of 16, the first 16 bytes and a hash
// of all 40.
void CValueSpooler::Bytes(CBodyReader& body, LONGLONG count)
{
    char block[16 * 1024];
    char kept[BYTES_KEPT];
    uint32_t length = 0, keptLength = 0;
    CHasher hash;
    while (count > 0) {
        const size_t want = static_cast<size_t>(std::min<LONGLONG>(count, sizeof block));
        const size_t n = body.Read(block, want);
        if (n == 0)
            break;
        if (keptLength < BYTES_KEPT) {
            const uint32_t more = static_cast<uint32_t>(std::min<size_t>(n, BYTES_KEPT - keptLength));
            std::memcpy(kept + keptLength, block, more);
            keptLength += more;
        }
        hash.Add(block, n);
        length += static_cast<uint32_t>(n);
        count -= static_cast<LONGLONG>(n);
        // A short read ends the loop, and the length then tells what was really read, not what was
        // asked for.
        if (n < want)
            break;
    }
    // Nothing read leaves no token, so an empty remainder does not alter the digest.
    if (length == 0)
        return;
    const uint64_t value = hash.Value();
    PutToken(TOKEN_BYTES);
    Put(&length, sizeof length);
    Put(&keptLength, sizeof keptLength);
    Put(kept, keptLength);
    Put(&value, sizeof value);
}
