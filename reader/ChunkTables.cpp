/*
 * Filters g_chunkIds at compile time into four lists and publishes each as a bare pointer, so a
 * reader walks entries until id 0 instead of carrying a length.
 */
#include "reader/ChunkTables.h"

#include <array>
#include <cstddef>

namespace {

// The rows that a test picks, and the list of them with its ending entry of id 0.
template <typename Test>
constexpr size_t CountRows(Test test)
{
    size_t count = 0;
    for (const ChunkIdFacts* row = g_chunkIds; row->id; ++row)
        count += test(*row) ? 1 : 0;
    return count;
}

// N must be CountRows of the same test: one too few and the last match takes the ending entry's
// slot, leaving the list without an end.
template <size_t N, typename Entry, typename Test, typename Make>
constexpr std::array<Entry, N + 1> Select(Test test, Make make)
{
    // Zeroed first, so the slot after the matches ends the list: three matches make four entries,
    // the last with id 0.
    std::array<Entry, N + 1> list{};
    size_t at = 0;
    for (const ChunkIdFacts* row = g_chunkIds; row->id; ++row)
        if (test(*row))
            list[at++] = make(*row);
    return list;
}

constexpr auto HasLabel = [](const ChunkIdFacts& row) { return row.label != nullptr; };
constexpr auto IsContainer = [](const ChunkIdFacts& row) { return (row.roles & ROLE_CONTAINER) != 0; };
constexpr auto IsNamed = [](const ChunkIdFacts& row) { return (row.roles & ROLE_NAMED) != 0; };
constexpr auto HasPayload = [](const ChunkIdFacts& row) { return row.payload != PAYLOAD_NONE; };
constexpr auto Id = [](const ChunkIdFacts& row) { return row.id; };

constexpr auto g_names = Select<CountRows(HasLabel), ChunkName>(
    HasLabel, [](const ChunkIdFacts& row) { return ChunkName{row.id, row.label}; });
constexpr auto g_containers = Select<CountRows(IsContainer), WORD>(IsContainer, Id);
constexpr auto g_named = Select<CountRows(IsNamed), WORD>(IsNamed, Id);
// Filled by position, so the order must follow ChunkPayloadKind's fields.
constexpr auto g_payloads = Select<CountRows(HasPayload), ChunkPayloadKind>(HasPayload, [](const ChunkIdFacts& row) {
    return ChunkPayloadKind{row.id, row.payload, row.word, row.size, row.element, row.elements};
});

} // namespace

const ChunkName* const g_chunkNames = g_names.data();
const WORD* const g_containerChunks = g_containers.data();
const WORD* const g_namedChunks = g_named.data();
const ChunkPayloadKind* const g_payloadChunks = g_payloads.data();
