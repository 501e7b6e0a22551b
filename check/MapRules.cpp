// Where a map's file lies, found as the scene finds it (scene/TextureSearch.h): beside the 3DS
// file as stored, or in a folder of --texture-path, is where readers look. Found only in another
// letter case, it is map-case; found only by another way of reading its name (a backslash as a
// folder separator, its base name alone, another extension), or not at all, map-missing, which
// says where the search looked and where the file it found lies.
#include "check/CheckSink.h"

#include "check/CheckText.h"
#include "scene/TextureSearch.h"
#include "text/Escape.h"

namespace {

// The place of a found file as the user reads it: beside the 3DS file by its name there, in a
// folder of the texture path by its whole path.
std::string Place(const TextureFound& found, const std::string& folder)
{
    const std::string prefix = folder.empty() || folder == "." ? std::string("./") : folder + "/";
    if (!found.inTexturePath && found.path.compare(0, prefix.size(), prefix) == 0)
        return found.path.substr(prefix.size());
    return found.path;
}

} // namespace

void CCheckSink::CheckMapFile(std::string_view name, LONGLONG offset, WORD chunkId, LONGLONG chunkOffset)
{
    const TextureFound found = FindTexture(name, m_folder, m_texturePath);
    if (found.how == TextureFound::EXACT || found.how == TextureFound::NOT_SEARCHED)
        return;
    const std::string of = m_material.empty() ? std::string() : " of material " + Quote(m_material);
    const Finding::Subject subject = m_material.empty() ? Finding::NONE : Finding::MATERIAL;
    const char* where = found.inTexturePath ? "the texture path" : "the file's folder";
    const std::string place = Quote(Place(found, m_folder));
    if (found.how == TextureFound::LETTER_CASE) {
        Report(CHECK_MAP_CASE, offset, chunkId, chunkOffset,
               Format("map file %s%s is in %s only as %s", Quote(name).c_str(), of.c_str(), where, place.c_str()),
               subject, m_material);
        return;
    }
    std::string message = Format("map file %s%s is %s the file's folder", Quote(name).c_str(), of.c_str(),
                                 m_texturePath.empty() ? "not in" : "neither in");
    if (!m_texturePath.empty()) {
        message += " nor in the texture path (";
        for (size_t i = 0; i < m_texturePath.size(); ++i)
            AppendPrintableName(message += i ? ", " : "", m_texturePath[i]);
        message += ")";
    }
    if (found.how != TextureFound::NOT_FOUND)
        message += Format(" as stored; %s it lies at %s%s", TextureHowText(found.how), place.c_str(),
                          found.inTexturePath ? " in the texture path" : "");
    Report(CHECK_MAP_MISSING, offset, chunkId, chunkOffset, std::move(message), subject, m_material);
}
