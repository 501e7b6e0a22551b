/*
 * Sorts the typed text into one kind of query, then walks the records in a circle until one fits.
 * SetQuery must come first: it sets the mode and, for names, marks each id whose vocabulary name
 * holds the text, so that a record costs one bit test instead of a string search. Ids are read
 * back from the tree's labels, while offsets are compared with the records themselves.
 * RecordAtOrBefore turns a selected item into the index from which Next sets out.
 */
#include "viewer/ChunkSearch.h"

#include "reader/ChunkVocabulary.h"

#include <algorithm>
#include <cctype>

namespace {

char Lower(char c)
{
    // The cast keeps characters above 0x7F from reaching tolower as negative numbers, for which it
    // is undefined.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Lowers text alone as it compares; the second argument must be lowercase already, as m_lower is.
bool ContainsLower(std::string_view text, std::string_view lower)
{
    return std::search(text.begin(), text.end(), lower.begin(), lower.end(),
                       [](char a, char b) { return Lower(a) == b; }) != text.end();
}

// Hexadecimal digits alone, as many as fit in 64 bits.
bool ParseHex(std::string_view text, unsigned long long& value)
{
    // Sixteen digits fill 64 bits exactly, so the shifts below lose nothing.
    if (text.empty() || text.size() > 16)
        return false;
    value = 0;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        value = value << 4 | static_cast<unsigned long long>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                                       : Lower(c) - 'a' + 10);
    }
    return true;
}

// A chunk's label starts with its id: "[4120]:190 - TRI_FACELIST".
bool LabelId(std::string_view label, WORD& id)
{
    if (label.size() < 3 || label[0] != '[')
        return false;
    unsigned value = 0;
    size_t i = 1;
    for (; i < label.size() && i <= 5 && std::isxdigit(static_cast<unsigned char>(label[i])); ++i)
        value = value << 4 | static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(label[i]))
                                                       ? label[i] - '0' : Lower(label[i]) - 'a' + 10);
    // Refuses a label with no digits (i is still 1) or with anything but ']' right after them.
    if (i == 1 || i >= label.size() || label[i] != ']')
        return false;
    id = static_cast<WORD>(value);
    return true;
}

} // namespace

CChunkSearch::CChunkSearch() : m_names(std::make_unique<std::bitset<65536>>())
{
}

// Tries the narrowest form first: '#' and digits, then 0x and digits, then anything else as a
// name. Text that fails one form falls through to the next, so "#box" is looked for as a name.
BOOL CChunkSearch::SetQuery(const CString& text)
{
    std::string_view query = text.View();
    while (!query.empty() && std::isspace(static_cast<unsigned char>(query.front())))
        query.remove_prefix(1);
    while (!query.empty() && std::isspace(static_cast<unsigned char>(query.back())))
        query.remove_suffix(1);
    m_mode = NONE;
    if (query.empty())
        return FALSE;
    unsigned long long value = 0;
    // m_offset is signed, so a value above INT64_MAX is not taken as an offset.
    if (query[0] == '#' && ParseHex(query.substr(1), value) && value <= static_cast<unsigned long long>(INT64_MAX)) {
        m_mode = OFFSET;
        m_offset = static_cast<LONGLONG>(value);
        return TRUE;
    }
    // Six characters leave at most four digits after 0x, which fit the 16-bit id.
    if (query.size() > 2 && query[0] == '0' && Lower(query[1]) == 'x' && query.size() <= 6 &&
        ParseHex(query.substr(2), value)) {
        m_mode = ID;
        m_id = static_cast<WORD>(value);
        return TRUE;
    }
    // Up to four hexadecimal digits can be an id or part of a word: "face" finds both chunk 0xFACE
    // and names that hold "face", while "faces" is a name alone.
    m_mode = query.size() <= 4 && ParseHex(query, value) ? ID_OR_NAME : NAME;
    m_id = static_cast<WORD>(value);
    m_lower.assign(query);
    std::transform(m_lower.begin(), m_lower.end(), m_lower.begin(), Lower);
    // The vocabulary's names, once per search rather than once per chunk.
    m_names->reset();
    // Goes through all 65536 ids here, so the cost falls on a new query and not on each step of
    // Next.
    for (unsigned id = 0; id < 0x10000; ++id)
        if (ContainsLower(GetChunkName(static_cast<WORD>(id)), m_lower))
            m_names->set(id);
    return TRUE;
}

bool CChunkSearch::NameMatches(std::string_view label, WORD id) const
{
    if (m_names->test(id))
        return true;
    // The name the file stores stands after " - \"" in a named chunk's label.
    if (!IsNamedChunk(id))
        return false;
    // The search starts after the four characters of the separator, so the id and vocabulary name
    // before it cannot match here.
    const size_t quote = label.find(" - \"");
    return quote != std::string_view::npos && ContainsLower(label.substr(quote + 4), m_lower);
}

bool CChunkSearch::Matches(const CItemTree& tree, const ChunkRecord& record, bool containing) const
{
    if (m_mode == OFFSET) {
        if (!containing)
            return record.offset == m_offset;
        // The end is exclusive: a chunk at 100 with size 26 holds bytes 100 to 125. A parent's
        // range takes in its children's, so nested chunks can all match.
        return record.offset <= m_offset && m_offset < record.offset + static_cast<uint32_t>(record.size);
    }
    const std::string_view label = tree.GetItemTextView(record.item);
    WORD id = 0;
    if (!LabelId(label, id))
        return false;
    switch (m_mode) {
    case ID:
        return id == m_id;
    case ID_OR_NAME:
        return id == m_id || NameMatches(label, id);
    case NAME:
        return NameMatches(label, id);
    default:
        return false;
    }
}

// Does up to two passes: exact matches first, then, for offsets alone, the chunks that contain the
// byte.
INT_PTR CChunkSearch::Next(const CItemTree& tree, const ChunkRecordArray& records, INT_PTR from, bool forward) const
{
    const INT_PTR count = records.GetSize();
    if (m_mode == NONE || count == 0)
        return -1;
    // An offset that no chunk starts at finds the chunks that hold it.
    for (const bool containing : {false, true}) {
        if (containing && m_mode != OFFSET)
            break;
        // Starts one place outside the list when from is -1, so the first step lands on the first
        // record, or backwards on the last.
        INT_PTR at = from < 0 ? (forward ? -1 : count) : from;
        // Taking count steps visits each record once and from itself last: with 5 records and from
        // 3, forward goes 4, 0, 1, 2, 3. A lone match is thus found again.
        for (INT_PTR step = 0; step < count; ++step) {
            at = forward ? (at + 1 == count ? 0 : at + 1) : (at <= 0 ? count - 1 : at - 1);
            if (Matches(tree, records[at], containing))
                return at;
        }
    }
    return -1;
}

// A binary search that needs the records' items in ascending index order. For records at items 2,
// 5 and 9 and wanted 7, low ends at 2 and the result is 1; wanted 1 leaves low at 0 and gives -1.
INT_PTR CChunkSearch::RecordAtOrBefore(const ChunkRecordArray& records, HTREEITEM item)
{
    if (!item)
        return -1;
    const UINT wanted = CItemTree::Index(item);
    INT_PTR low = 0, high = records.GetSize();  // the first record after wanted
    while (low < high) {
        const INT_PTR middle = low + (high - low) / 2;
        if (CItemTree::Index(records[middle].item) <= wanted)
            low = middle + 1;
        else
            high = middle;
    }
    return low - 1;
}
