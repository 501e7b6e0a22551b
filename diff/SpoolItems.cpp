/*
 * Reads back what a spool holds of one item. WalkTokens goes through a payload's values token by
 * token, hands fields, names and elements to the visitor and steps over the rest. ReadChildren
 * hops from head to head by the end offset each one carries. Both return false on data they cannot
 * follow; what was delivered before that point stays delivered.
 */
#include "diff/SpoolItems.h"

#include "diff/ValueOrigin.h"
#include "diff/ValueSpool.h"

#include <memory>

bool WalkTokens(const CSpool& spool, uint64_t at, uint64_t length, const TokenVisitor& visit)
{
    ValueSpan full;
    // A span may hold only a summary, so from here on the walk uses the spool, start and length
    // that come back, which need not be those passed in.
    if (!FullValues({&spool, at, length}, full))
        return false;
    auto cursor = std::make_unique<CSpoolCursor>(*full.spool, full.at);
    const uint64_t end = full.at + full.length;
    const PayloadLayout* elements = nullptr;
    uint32_t bits[256];
    while (cursor->Tell() < end) {
        uint8_t token;
        if (!cursor->Get(token))
            return false;
        switch (token) {
        case TOKEN_PAYLOAD:
        case TOKEN_ELEMENTS: {
            const PayloadLayout* layout;
            if (!cursor->Get(layout))
                return false;
            // TOKEN_ELEMENT carries no layout of its own, so the last one announced is kept for
            // it.
            if (token == TOKEN_ELEMENTS)
                elements = layout;
            break;
        }
        case TOKEN_FIELD: {
            const FieldLayout* field;
            if (!cursor->Get(field) || !cursor->Read(bits, sizeof bits[0] * field->count))
                return false;
            if (visit.field)
                visit.field(*field, bits);
            break;
        }
        case TOKEN_NAME:
        case TOKEN_BYTES: {
            const FieldLayout* field = nullptr;
            uint32_t total, kept;
            if ((token == TOKEN_NAME && !cursor->Get(field)) || !cursor->Get(total) || !cursor->Get(kept))
                return false;
            std::string text(kept, '\0');
            uint64_t hash;
            // The hash is not used but has to be read, or the next token would be taken from the
            // wrong place.
            if (!cursor->Read(text.data(), kept) || !cursor->Get(hash))
                return false;
            if (token == TOKEN_NAME && visit.name)
                visit.name(text);
            break;
        }
        case TOKEN_ELEMENT: {
            if (!elements)
                return false;
            const int count = ElementNumbers(*elements);
            if (count > 256 || !cursor->Read(bits, sizeof bits[0] * static_cast<size_t>(count)))
                return false;
            if (visit.element)
                visit.element(*elements, bits);
            break;
        }
        case TOKEN_BEGIN_ELEMENT:
        case TOKEN_ELEMENTS_END: {
            uint32_t word;
            if (!cursor->Get(word))
                return false;
            break;
        }
        case TOKEN_NOTE: {
            uint32_t count;
            if (!cursor->Get(count) || !cursor->Skip(count))
                return false;
            break;
        }
        case TOKEN_SUB_CHUNK: {
            WORD id;
            const PayloadLayout* layout;
            if (!cursor->Get(id) || !cursor->Get(layout))
                return false;
            break;
        }
        case TOKEN_PAYLOAD_END:
        case TOKEN_END_ELEMENT:
        case TOKEN_SUB_CHUNK_END:
            break;
        default:
            // The length of an unknown token is unknown too, so nothing after it could be read in
            // step.
            return false;
        }
    }
    return true;
}



bool ReadChildren(const CSpool& spool, uint64_t at, const RecordHead& head, std::vector<SpooledChild>& out)
{
    out.clear();
    // Stopping at the cap still counts as success: an item with 300 children gives the first 256
    // and true.
    for (uint64_t child = head.ChildrenAt(at); child < head.next && out.size() < MAX_ITEM_CHILDREN;) {
        SpooledChild item{child, {}};
        // next must lie beyond the child itself, or the loop would not move on.
        if (!spool.Read(child, &item.head, sizeof item.head) || item.head.next <= child)
            return false;
        out.push_back(item);
        child = item.head.next;
    }
    return true;
}
