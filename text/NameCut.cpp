#include "text/NameCut.h"

#include <cstring>

char* WriteCutName(char* out, std::string_view name, uint64_t length)
{
    const bool cut = IsNameCut(length);
    if (name.size() > NAME_SHOWN)
        name = name.substr(0, NAME_SHOWN);
    // An empty view may hold no pointer at all, which memcpy must not be given.
    if (!name.empty())
        std::memcpy(out, name.data(), name.size());
    out += name.size();
    if (cut) {
        std::memcpy(out, NAME_CUT_MARK.data(), NAME_CUT_MARK.size());
        out += NAME_CUT_MARK.size();
    }
    return out;
}

std::string CutName(std::string_view name, uint64_t length)
{
    char text[CUT_NAME_ROOM];
    return std::string(text, WriteCutName(text, name, length));
}
