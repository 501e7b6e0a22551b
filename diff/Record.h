// What a walk leaves in its spool: one record per item, in tree order (a chunk before its
// children), each a fixed head and its texts; a chunk's decoded values follow its head, its
// children follow those, and its head says where its subtree ends, so that a list of siblings
// is read by jumping from one head to the next, or back from the last one to the one before.
// A digest of each subtree, offsets and a container's length left out, says at once whether two
// subtrees hold the same.
#pragma once

#include "text/NameCut.h"

#include <cstdint>
#include <cstring>
#include <string_view>

enum RecordKind : uint8_t { RECORD_CHUNK, RECORD_DIAGNOSTIC };

struct RecordHead {
    uint64_t next;       // where the next sibling's record starts (after this subtree)
    uint64_t digest;     // of the subtree
    uint64_t key;        // hash of what identifies the item among its siblings
    int64_t offset;      // a chunk's header, a diagnostic's fault; -1 for none
    int64_t valuesLen;   // a chunk's values, in compact form (ValueSpool.h)
    uint64_t prev;       // the previous sibling's record, NONE for the first
    uint64_t lastChild;  // a chunk's last child's record, NONE for none
    int32_t size;        // a chunk's length field
    uint32_t depth;
    uint32_t textLen;    // a chunk's vocabulary name; a diagnostic's text
    uint32_t nameLen;    // a chunk's stored name; a diagnostic's reason
    uint32_t detailLen;  // a chunk's detail line
    uint32_t keyNameLen; // the whole length of the name shown in a path (stored, or a child's)
    uint16_t id;
    uint8_t kind;
    uint8_t flags;
    uint8_t cause;       // a diagnostic's DiagnosticCause
    uint8_t pad[3];
    char keyName[NAME_SHOWN];  // its first bytes, as many as a name shown holds

    static constexpr uint64_t NONE = UINT64_MAX;
    static constexpr uint8_t NAMED = 1;        // the chunk's body begins with a name
    static constexpr uint8_t CHILD_CHUNKS = 2; // it has chunks inside

    uint64_t TextsLen() const { return uint64_t(textLen) + nameLen + detailLen; }
    uint64_t ValuesAt(uint64_t at) const { return at + sizeof(RecordHead) + TextsLen(); }
    uint64_t ChildrenAt(uint64_t at) const { return ValuesAt(at) + static_cast<uint64_t>(valuesLen); }
    std::string_view KeyName() const { return std::string_view(keyName, keyNameLen < NAME_SHOWN ? keyNameLen : NAME_SHOWN); }
    // The name as a path shows it: cut as every name shown is.
    std::string ShownKeyName() const { return CutName(KeyName(), keyNameLen); }
};

// A 64-bit running hash, fed a few bytes at a time.
class CHasher {
public:
    // Eight bytes a step, the tail padded with its length: the values of a large array pass here.
    void Add(const void* bytes, size_t count)
    {
        const unsigned char* p = static_cast<const unsigned char*>(bytes);
        for (; count >= 8; p += 8, count -= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            Mix(word);
        }
        if (count) {
            uint64_t word = count;
            std::memcpy(&word, p, count);
            Mix(word ^ (uint64_t(count) << 59));
        }
    }
    void Add(std::string_view text)
    {
        AddWord(text.size());
        Add(text.data(), text.size());
    }
    void AddWord(uint64_t word)
    {
        m_state ^= word + 0x9e3779b97f4a7c15ULL + (m_state << 6) + (m_state >> 2);
        m_state *= 0xff51afd7ed558ccdULL;
        m_state ^= m_state >> 33;
    }
    uint64_t Value() const { return m_state; }

private:
    void Mix(uint64_t word)
    {
        m_state = (m_state ^ word) * 0x9fb21c651e98df25ULL;
        m_state ^= m_state >> 29;
    }

    uint64_t m_state = 0xcbf29ce484222325ULL;
};
