/*
 * Turns what the two sides hold into the lines that say what changed between them. Chunk raises
 * one side's totals a chunk at a time, and FindMapFiles then counts which of the gathered map
 * names lie in a folder. CSceneSummary keeps references to both SceneCounts, so they must outlive
 * it; Add gathers the map names and geometry matches, and has to see the changes before Text or
 * Json is called. Both print the same table of kinds and the same Lines, one for the terminal and
 * one as JSON.
 */
#include "diff/SceneCounts.h"

#include "reader/ChunkVocabulary.h"
#include "text/Escape.h"

#include <algorithm>
#include <cctype>

#include <unordered_set>

#include <dirent.h>
#include <sys/stat.h>

namespace {

using namespace ChunkId;

// A line both ways: for the terminal (names shown as the terminal shows them) and as a JSON
// string's body (names as UTF-8).
struct Line {
    std::string text;
    std::string json;

    // The same bytes go into both strings with no escaping, so the text must hold no quote,
    // backslash or control character; stored names go through Ansi instead.
    Line& Plain(const std::string& ascii)
    {
        text += ascii;
        json += ascii;
        return *this;
    }
    // The terminal gets the arrow itself, the JSON body its six-character escape.
    Line& Arrow()
    {
        text += " \u2192 ";
        json += " \\u2192 ";
        return *this;
    }
    Line& Ansi(std::string_view ansi)
    {
        // The string is first made as large as DisplayRoom says, then cut to the end pointer the
        // writer returns; the JSON body below is made the same way.
        std::string shown(DisplayRoom(ansi.size()), '\0');
        shown.resize(static_cast<size_t>(WriteDisplayText(shown.data(), ansi) - shown.data()));
        text += shown;
        std::string body(JsonRoom(ansi.size()), '\0');
        body.resize(static_cast<size_t>(WriteJsonAnsiBody(body.data(), ansi) - body.data()));
        json += body;
        return *this;
    }
};

// One row of the table; the member pointer lets the same loop read a count from either side.
struct Kind {
    const char* text;
    const char* json;
    uint64_t SceneCounts::*count;
};

// The order here is the order of printing in Text and Json. The keyframers and smoothingLists
// counts have no row: they only choose the wording of a reason in Lines.
constexpr Kind g_kinds[] = {
    {"objects", "objects", &SceneCounts::objects},
    {"meshes", "meshes", &SceneCounts::meshes},
    {"vertices", "vertices", &SceneCounts::vertices},
    {"faces", "faces", &SceneCounts::faces},
    {"faces in smoothing groups", "faces_in_smoothing_groups", &SceneCounts::smoothedFaces},
    {"mapping coordinates", "mapping_coordinates", &SceneCounts::mappingCoordinates},
    {"materials", "materials", &SceneCounts::materials},
    {"maps", "maps", &SceneCounts::maps},
    {"map files found", "map_files_found", &SceneCounts::mapFilesFound},
    {"lights", "lights", &SceneCounts::lights},
    {"cameras", "cameras", &SceneCounts::cameras},
    {"nodes", "nodes", &SceneCounts::nodes},
    {"tracks", "tracks", &SceneCounts::tracks},
    {"keys", "keys", &SceneCounts::keys},
};

// A folder's files weighed at most.
constexpr size_t MAX_FOLDER_FILES = 100000;

// True for regular files only, so a subfolder, "." or ".." does not pass as a map file.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The material a path runs through: the name in quotes of its MAT_BLOCK part.
std::string MaterialOf(const std::vector<std::string>& path)
{
    // The prefix with its opening quote is 11 characters: MAT_BLOCK "Box" is 15 long, so 3 are
    // taken from position 11. A size of exactly 11 is refused, as its last quote would be the
    // opening one and size - 12 would wrap.
    for (const std::string& part : path)
        if (part.rfind("MAT_BLOCK \"", 0) == 0 && part.size() > 11 && part.back() == '"')
            return part.substr(11, part.size() - 12);
    return {};
}

// Writes the names kept, then how many more were counted: 3 names with a count of 5 end in " and 2
// more dropped".
void Named(Line& line, const std::vector<std::string>& names, uint64_t count, const char* what)
{
    for (size_t i = 0; i < names.size(); ++i) {
        line.Plain(i ? ", " : "");
        line.Ansi(names[i]);
    }
    if (count > names.size())
        line.Plain(" and " + std::to_string(count - names.size()) + " more");
    line.Plain(std::string(" ") + what);
}

} // namespace

// The id range alone is not enough: the vocabulary must also place the id inside a material.
bool IsMapChunk(uint16_t id)
{
    return id >= MAP_TEXTURE && id <= 0xA34F && GetChunkPlace(id) == IN_MATERIAL;
}

void SceneCounts::Chunk(uint16_t id, int arrayCount)
{
    // A zero or negative arrayCount adds nothing; converted unchecked, -1 would become a huge
    // unsigned number.
    const uint64_t count = arrayCount > 0 ? static_cast<uint64_t>(arrayCount) : 0;
    switch (id) {
    case EDIT_OBJECT:
        ++objects;
        break;
    case OBJ_TRIMESH:
        ++meshes;
        break;
    case TRI_VERTEXLIST:
        vertices += count;
        break;
    case TRI_FACELIST:
        faces += count;
        break;
    case TRI_MAPPINGCOORS:
        mappingCoordinates += count;
        break;
    case MAT_BLOCK:
        ++materials;
        break;
    case LIGHT:
        ++lights;
        break;
    case CAMERA:
        ++cameras;
        break;
    case KEY_FRAMER:
        ++keyframers;
        break;
    default:
        // The first test that matches takes the chunk, so it is counted under one kind at most;
        // other ids are left uncounted.
        if (IsMapChunk(id))
            ++maps;
        else if (IsNodeChunk(id))
            ++nodes;
        else if (id >= POSITION_TRACK && id <= HIDE_TRACK)
            ++tracks;
        break;
    }
}

void SceneCounts::FindMapFiles(const std::string& dir)
{
    // Starting from zero keeps a second call from adding to the first. The looked flag is set even
    // when there are no names, so the summary shows 0 and not "-".
    mapFilesFound = 0;
    mapFilesLooked = true;
    if (mapFiles.empty())
        return;
    // The folder's files by their names in lower case: a writer on a system that ignores case
    // stores "IMAGE1.JPG" for "image1.jpg", and importers find it.
    auto lower = [](std::string name) {
        // The parameter is unsigned char because tolower is undefined for the negative values a
        // plain char may hold.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        return name;
    };
    std::unordered_set<std::string> present;
    // An empty dir means the current folder. Otherwise dir must end in a slash, since entry names
    // are appended to it directly. A folder that cannot be opened leaves the set empty and the
    // count at 0.
    if (DIR* folder = opendir(dir.empty() ? "." : dir.c_str())) {
        while (const dirent* entry = readdir(folder))
            if (present.size() < MAX_FOLDER_FILES && Exists(dir + entry->d_name))
                present.insert(lower(entry->d_name));
        closedir(folder);
    }
    // Each stored name counts by itself, so two maps using one file add 2. A name with a slash is
    // not looked up, as the set holds bare entry names.
    for (const std::string& name : mapFiles)
        if (!name.empty() && name.find('/') == std::string::npos && present.count(lower(name)))
            ++mapFilesFound;
}

void CSceneSummary::Add(const Change& change)
{
    // Done before the return below, so that changes which neither add nor remove an item still
    // have their geometry fields counted.
    for (const FieldChange& field : change.fields)
        m_sameGeometry += field.field == "geometry";
    // An added item exists only on the new side; for a removed one the old side is read.
    const ItemSide& side = change.kind == Change::ADDED ? change.now : change.old;
    if ((change.kind != Change::ADDED && change.kind != Change::REMOVED) || !side.chunk || !IsMapChunk(side.id))
        return;
    const std::string material = MaterialOf(change.path);
    std::string named = GetReportName(side.id);
    if (!material.empty())
        named += " of \"" + material + '"';
    std::vector<std::string>& list = change.kind == Change::REMOVED ? m_mapsDropped : m_mapsAdded;
    uint64_t& count = change.kind == Change::REMOVED ? m_mapsDroppedCount : m_mapsAddedCount;
    // The list stops at MAX_NAMED but the count goes on, and Named gets its "and N more" from the
    // difference.
    if (list.size() < MAX_NAMED)
        list.push_back(named);
    ++count;
}

// Returns pairs: the terminal form at each even index, its JSON form right after it. Text and Json
// step through by two and rely on this.
std::vector<std::string> CSceneSummary::Lines() const
{
    std::vector<Line> lines;
    auto counts = [](Line& line, const char* what, uint64_t a, uint64_t b) {
        line.Plain(std::string(what) + ": " + std::to_string(a)).Arrow().Plain(std::to_string(b));
    };
    // Written only when smoothing went entirely; 12 faces falling to 3 give no line. Whether the
    // new side still has a smoothing list decides which reason follows.
    if (m_old.smoothedFaces && !m_new.smoothedFaces) {
        Line line;
        line.Plain("smoothing: " + std::to_string(m_old.smoothedFaces) + (m_old.smoothedFaces == 1 ? " face" : " faces") +
                   " in groups")
            .Arrow()
            .Plain("0");
        line.Plain(m_new.smoothingLists ? " (no face left in a group)" : " (the list was not written)");
        lines.push_back(line);
    }
    // Tested on the changes seen, not the totals: one map dropped and another added still give a
    // line, though it may read "maps: 1 → 1".
    if (m_mapsDroppedCount || m_mapsAddedCount) {
        Line line;
        counts(line, "maps", m_old.maps, m_new.maps);
        line.Plain(" (");
        if (m_mapsDroppedCount)
            Named(line, m_mapsDropped, m_mapsDroppedCount, "dropped");
        if (m_mapsAddedCount) {
            line.Plain(m_mapsDroppedCount ? "; " : "");
            Named(line, m_mapsAdded, m_mapsAddedCount, "added");
        }
        line.Plain(")");
        lines.push_back(line);
    }
    // Both folders must have been looked in; otherwise the 0 of a side read from standard input
    // would pass for a loss.
    if (m_old.mapFilesLooked && m_new.mapFilesLooked && m_old.mapFilesFound > m_new.mapFilesFound) {
        Line line;
        counts(line, "map files found", m_old.mapFilesFound, m_new.mapFilesFound);
        lines.push_back(line);
    }
    // The new count is known to be zero here, so only the reason varies: a keyframer without
    // nodes, or no keyframer at all.
    if (m_old.nodes && !m_new.nodes) {
        Line line;
        counts(line, "nodes", m_old.nodes, 0);
        line.Plain(m_new.keyframers ? " (the keyframer holds none)" : " (the keyframer was not written)");
        lines.push_back(line);
    }
    // Explains a differing vertex total by the meshes Add found to have the same geometry; without
    // such a mesh no line is written.
    if (m_sameGeometry && m_old.vertices != m_new.vertices) {
        Line line;
        counts(line, "vertices", m_old.vertices, m_new.vertices);
        line.Plain(" (" + std::to_string(m_sameGeometry) + (m_sameGeometry == 1 ? " mesh holds" : " meshes hold") +
                   " the same geometry, reindexed or turned)");
        lines.push_back(line);
    }
    if (m_old.tracks && !m_new.tracks) {
        Line line;
        counts(line, "tracks", m_old.tracks, 0);
        line.Plain(" (the animation was not written: " + std::to_string(m_old.keys) + " keys)");
        lines.push_back(line);
    }
    // These names must equal a text in g_kinds, or the inner loop finds nothing. The greater-than
    // test also keeps the unsigned subtraction for "lost" from wrapping.
    for (const char* what : {"objects", "meshes", "materials", "lights", "cameras"}) {
        for (const Kind& kind : g_kinds)
            if (std::string(kind.text) == what && m_old.*kind.count > m_new.*kind.count) {
                Line line;
                counts(line, what, m_old.*kind.count, m_new.*kind.count);
                line.Plain(" (" + std::to_string(m_old.*kind.count - m_new.*kind.count) + " lost)");
                lines.push_back(line);
            }
    }
    std::vector<std::string> out;
    for (const Line& line : lines) {
        out.push_back(line.text);
        out.push_back(line.json);
    }
    return out;
}

std::string CSceneSummary::Text() const
{
    std::string text;
    // Standard input is beside no folder: its map files are not looked for.
    auto shown = [](const SceneCounts& counts, const Kind& kind) {
        // The kind is recognised by its member pointer, so only the map files row can become "-".
        return kind.count == &SceneCounts::mapFilesFound && !counts.mapFilesLooked ? std::string("-")
                                                                                   : std::to_string(counts.*kind.count);
    };
    for (const Kind& kind : g_kinds)
        text += std::string(kind.text) + ": " + shown(m_old, kind) + " \u2192 " + shown(m_new, kind) + '\n';
    const std::vector<std::string> lines = Lines();
    for (size_t i = 0; i < lines.size(); i += 2)
        text += lines[i] + '\n';
    return text;
}

std::string CSceneSummary::Json() const
{
    auto side = [](const SceneCounts& counts) {
        std::string json = "{";
        // The string holds just the brace before the first kind, so a size above 1 means a comma
        // is due. Map files not looked for become null, apart from a true 0.
        for (const Kind& kind : g_kinds)
            json += std::string(json.size() > 1 ? "," : "") + '"' + kind.json + "\":" +
                    (kind.count == &SceneCounts::mapFilesFound && !counts.mapFilesLooked ? std::string("null")
                                                                                       : std::to_string(counts.*kind.count));
        return json + '}';
    };
    std::string json = "{\"old\":" + side(m_old) + ",\"new\":" + side(m_new) + ",\"lines\":[";
    const std::vector<std::string> lines = Lines();
    // Odd entries are finished JSON string bodies, so they only need quotes around them; escaping
    // them again would spoil the arrows.
    for (size_t i = 1; i < lines.size(); i += 2)
        json += std::string(i > 1 ? "," : "") + '"' + lines[i] + '"';
    return json + "]}";
}
