/*
 * Finds the file a stored texture name means and reads its first bytes to tell its format and
 * size. FindTexture goes through the folders in order, the given one before the search path, and
 * SearchFolder tries ever looser readings of the name in each. The folder therefore counts for
 * more than the closeness of the match: a loose match in an earlier folder wins over an exact one
 * in a later folder. The first file found ends the search, and SniffImage then examines it by
 * content, whatever its extension says.
 */
#include "scene/TextureSearch.h"

#include "platform/core/AnsiText.h"
#include "scene/FolderNames.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cstdint>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A path split into its parts, and whether it names a place of its own.
struct StoredPath {
    // Empty parts and "." are left out, but ".." is kept, so climbs has to be checked before the
    // parts are followed. A drive such as "C:" stays as a part too.
    std::vector<std::string> parts;
    bool absolute = false;  // "/x", "C:\x", "\\server\x"
    bool climbs = false;    // a ".." part: never followed
};

// With backslash set, "maps\.\Wood.tga" gives the parts "maps" and "Wood.tga". Without it a
// backslash is an ordinary character, as it is in a POSIX file name.
StoredPath Split(std::string_view name, bool backslash)
{
    StoredPath path;
    std::string text(name);
    if (backslash)
        std::replace(text.begin(), text.end(), '\\', '/');
    path.absolute = !text.empty() && text[0] == '/';
    // A letter and a colon are enough, so "C:wood.tga" counts as absolute even without a slash
    // after the drive.
    if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0])))
        path.absolute = true;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        // The end is set to the text's size because npos + 1 would wrap to 0 and start the loop
        // over. As it is, start passes the size after the last part and the loop ends.
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        if (part == "..")
            path.climbs = true;
        if (!part.empty() && part != ".")
            path.parts.push_back(std::move(part));
        start = end + 1;
    }
    return path;
}

bool IsRegular(const std::string& path)
{
    struct stat info;
    // stat follows symbolic links, so a link to a regular file counts as one. A path that cannot
    // be examined counts as not there.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Join(const std::string& folder, const std::string& name)
{
    // An empty folder leaves the name as it is and "." gives "./name". A folder that already ends
    // in a slash, such as "/", gets no second one.
    if (folder.empty() || folder == ".")
        return folder.empty() ? name : "./" + name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The entries of a folder, kept from one look to the next (scene/FolderNames.h).
const std::vector<std::string>& Entries(const std::string& folder)
{
    return FolderNames(folder);
}

// The parts below folder, each as it is or (caseless) in any letter case; the last a file, the
// others folders. changed says a part was found in another case.
bool Lookup(const std::string& folder, const std::vector<std::string>& parts, bool caseless, std::string& found,
            bool& changed)
{
    std::string at = folder;
    changed = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        std::string next = Join(at, parts[i]);
        // The exact spelling is tried first at each level, so the folder's listing is gone through
        // only for a part that is not there as written.
        const bool there = last ? IsRegular(next) : IsFolder(next);
        if (!there) {
            if (!caseless)
                return false;
            bool matched = false;
            for (const std::string& entry : Entries(at)) {
                if (strcasecmp(entry.c_str(), parts[i].c_str()) != 0)
                    continue;
                std::string candidate = Join(at, entry);
                // The kind is checked along with the name: a folder called "Wood.tga" is passed
                // over, and the search goes on to the next entry that matches.
                if (last ? IsRegular(candidate) : IsFolder(candidate)) {
                    next = candidate;
                    matched = true;
                    break;
                }
            }
            if (!matched)
                return false;
            changed = true;
        }
        at = next;
    }
    found = at;
    // A name such as "." leaves no parts; found is then the folder itself, and the result is
    // false.
    return !parts.empty();
}

// Cuts at the last dot, so "wood.v2.tga" has the stem "wood.v2". A name whose only dot comes
// first, such as ".tga", is all stem and has no extension; Extension keeps to the same rule.
std::string Stem(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string Extension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

// The image kinds, in the order a file with another extension is preferred.
const char* const g_imageExtensions[] = {"png", "tga", "jpg", "jpeg", "bmp", "gif", "dds", "tif", "tiff"};

// The place in the list, from 0 for png to 8 for tiff. An unknown extension gets 9, behind all of
// these.
int ExtensionRank(const std::string& extension)
{
    for (size_t i = 0; i < std::size(g_imageExtensions); ++i)
        if (strcasecmp(extension.c_str(), g_imageExtensions[i]) == 0)
            return static_cast<int>(i);
    return static_cast<int>(std::size(g_imageExtensions));
}

// A file in folder of the same stem as name, in any letter case, with another extension.
bool OtherExtension(const std::string& folder, const std::string& name, std::string& found)
{
    const std::string stem = Stem(name);
    const std::string extension = Extension(name);
    int best = -1;
    for (const std::string& entry : Entries(folder)) {
        // The stem first, without a copy: a folder of many files is gone through for each name.
        if (entry.size() <= stem.size() || entry[stem.size()] != '.' || strncasecmp(entry.c_str(), stem.c_str(), stem.size()) != 0 ||
            Stem(entry).size() != stem.size())
            continue;
        // The same extension in any letter case was already covered by the ways SearchFolder tries
        // before this one.
        if (strcasecmp(Extension(entry).c_str(), extension.c_str()) == 0)
            continue;
        const std::string candidate = Join(folder, entry);
        const int rank = ExtensionRank(Extension(entry));
        // Only a strictly better rank replaces the choice, so of two equal ones the first listed
        // stays. The rank is compared before IsRegular, which spares a stat for entries that could
        // not win. An unknown extension can still be chosen when nothing better is there.
        if ((best < 0 || rank < best) && IsRegular(candidate)) {
            best = rank;
            found = candidate;
        }
    }
    return best >= 0;
}

// Every way, in one folder; true with found filled when one finds the file.
bool SearchFolder(std::string_view stored, const std::string& folder, TextureFound& found)
{
    std::string path;
    bool changed = false;
    const bool backslash = stored.find('\\') != std::string_view::npos;
    // A name with a backslash skips the two plain readings and starts with the one that takes it
    // as a separator. An absolute or climbing name is not followed from here either.
    if (!backslash) {
        const StoredPath plain = Split(stored, false);
        if (!plain.absolute && !plain.climbs) {
            if (Lookup(folder, plain.parts, false, path, changed)) {
                found.how = TextureFound::EXACT;
                found.path = path;
                return true;
            }
            if (Lookup(folder, plain.parts, true, path, changed)) {
                found.how = TextureFound::LETTER_CASE;
                found.path = path;
                return true;
            }
        }
    }
    const StoredPath split = Split(stored, true);
    if (split.parts.empty())
        return false;
    const bool relative = !split.absolute && !split.climbs;
    // Letter case is ignored here as well, so a file found this way is reported as BACKSLASH even
    // if its case differs too.
    if (backslash && relative && Lookup(folder, split.parts, true, path, changed)) {
        found.how = TextureFound::BACKSLASH;
        found.path = path;
        return true;
    }
    const std::string& base = split.parts.back();
    // For a relative name of one part this would repeat a lookup that has just failed. For
    // "C:\maps\wood.tga" it is the first lookup, and only "wood.tga" is looked for.
    if ((split.parts.size() > 1 || !relative) && Lookup(folder, {base}, true, path, changed)) {
        found.how = TextureFound::BASE_NAME;
        found.path = path;
        return true;
    }
    // Another extension: in the folder the stored path names, where it is there, then here.
    std::vector<std::string> folders;
    // For "maps/wood.tga" the folder "maps" is searched before this one, provided that it exists
    // in exactly that letter case. An absolute or climbing name adds no folder of its own.
    if (relative && split.parts.size() > 1) {
        std::vector<std::string> above(split.parts.begin(), split.parts.end() - 1);
        std::string at = folder;
        bool all = true;
        for (const std::string& part : above) {
            std::string next = Join(at, part);
            if (!IsFolder(next)) {
                all = false;
                break;
            }
            at = next;
        }
        if (all)
            folders.push_back(at);
    }
    folders.push_back(folder);
    for (const std::string& where : folders) {
        if (OtherExtension(where, base, path)) {
            found.how = TextureFound::EXTENSION;
            found.path = path;
            return true;
        }
    }
    return false;
}

// Low byte first: 0x34, 0x12 gives 0x1234. The bytes are put together one by one, so neither the
// machine's byte order nor the pointer's alignment matters.
uint32_t Le16(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}

uint32_t Le32(const unsigned char* p)
{
    // Le16 returns an unsigned value, so the upper half is shifted without running into a sign
    // bit.
    return Le16(p) | Le16(p + 2) << 16;
}

uint32_t Be16(const unsigned char* p)
{
    // High byte first: 0x12, 0x34 gives 0x1234.
    return static_cast<uint32_t>(p[0] << 8 | p[1]);
}

uint32_t Be32(const unsigned char* p)
{
    return Be16(p) << 16 | Be16(p + 2);
}

// A JPEG's size is in its frame header, after the segments before it: each one's length is
// read and passed over, within the first MiB.
void JpegSize(int fd, long long size, int& width, int& height)
{
    // Starts after the two bytes of the start marker. Where the walk ends without a frame header,
    // width and height keep the -1 that SniffImage gave them.
    long long at = 2;
    const long long end = std::min<long long>(size, 1 << 20);
    for (int segments = 0; segments < 1000 && at + 9 <= end; ++segments) {
        unsigned char head[9];
        if (pread(fd, head, sizeof head, at) != static_cast<ssize_t>(sizeof head) || head[0] != 0xFF)
            return;
        const unsigned marker = head[1];
        // These have no length field: a 0xFF is a fill byte and moves on by one, the others are
        // bare markers of two bytes.
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        // A frame header. C4, C8 and CC lie in the same range but are not frames. After the marker
        // come two bytes of length and one of precision, then the height at 5 and the width at 7.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            height = static_cast<int>(Be16(head + 5));
            width = static_cast<int>(Be16(head + 7));
            return;
        }
        // The end of the image or the start of its scan data: no further segments can be walked
        // from here.
        if (marker == 0xD9 || marker == 0xDA)
            return;
        // The length counts its own two bytes but not the marker. A segment at 2 with length 16
        // puts the next at 2 + 2 + 16 = 20. Even a length of 0 moves on by two.
        at += 2 + Be16(head + 2);
    }
}

bool LooksLikeTga(const unsigned char* h, size_t got, int fd, long long size)
{
    // TGA has no signature at its start, but a newer file ends in a 26-byte footer whose last 18
    // bytes hold this text. With the 18-byte header that makes 44 bytes at least.
    if (size >= 44) {
        unsigned char footer[18];
        if (pread(fd, footer, sizeof footer, size - 18) == 18 && std::memcmp(footer, "TRUEVISION-XFILE.", 17) == 0)
            return true;
    }
    if (got < 18)
        return false;
    // Without the footer the header has to be plausible in each of its parts: colour map type,
    // image type, depth, a size that is not zero and two unused descriptor bits. One odd value is
    // enough to refuse it.
    const unsigned mapType = h[1], type = h[2], depth = h[16];
    const bool types = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool depths = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    return mapType <= 1 && types && depths && Le16(h + 12) > 0 && Le16(h + 14) > 0 && (h[17] & 0xC0) == 0;
}

} // namespace

const char* TextureHowText(TextureFound::How how)
{
    switch (how) {
    case TextureFound::NOT_SEARCHED:
        return "not looked for";
    case TextureFound::NOT_FOUND:
        return "not found";
    case TextureFound::EXACT:
        return "as stored";
    case TextureFound::LETTER_CASE:
        return "in another letter case";
    case TextureFound::BACKSLASH:
        return "with \\ read as a folder separator";
    case TextureFound::BASE_NAME:
        return "by its base name alone";
    case TextureFound::EXTENSION:
        return "with another extension";
    }
    // Reached only by a value outside the enumeration; the switch has no default. TextureHowKey
    // ends the same way.
    return "";
}

// The same cases as TextureHowText, as fixed words in lower case with underscores instead of
// phrases.
const char* TextureHowKey(TextureFound::How how)
{
    switch (how) {
    case TextureFound::NOT_SEARCHED:
        return "not_searched";
    case TextureFound::NOT_FOUND:
        return "not_found";
    case TextureFound::EXACT:
        return "exact";
    case TextureFound::LETTER_CASE:
        return "letter_case";
    case TextureFound::BACKSLASH:
        return "backslash";
    case TextureFound::BASE_NAME:
        return "base_name";
    case TextureFound::EXTENSION:
        return "extension";
    }
    return "";
}

// FORMAT_NONE gives nullptr, not an empty string, so the caller has to check before using the
// text.
const char* TextureFormatText(TextureFormat format)
{
    switch (format) {
    case FORMAT_NONE:
        return nullptr;
    case FORMAT_TGA:
        return "TGA";
    case FORMAT_PNG:
        return "PNG";
    case FORMAT_JPEG:
        return "JPEG";
    case FORMAT_BMP:
        return "BMP";
    case FORMAT_GIF:
        return "GIF";
    case FORMAT_DDS:
        return "DDS";
    case FORMAT_NOT_IMAGE:
        return "not an image";
    }
    return nullptr;
}

// "maps/a.3ds" gives "maps", "a.3ds" gives "." and "/a.3ds" gives "/", which would otherwise come
// out empty.
std::string FolderOf(std::string_view file)
{
    const size_t slash = file.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    return slash == 0 ? std::string("/") : std::string(file.substr(0, slash));
}

TextureFormat SniffImage(int fd, long long size, int& width, int& height)
{
    // A size of -1 means that it is not known; the format can be told without it.
    width = height = -1;
    unsigned char h[32] = {};
    const ssize_t read = pread(fd, h, sizeof h, 0);
    // A failed read counts as 0 bytes. The tests below compare got with the bytes they use, so a
    // short file matches no signature by its zero filling.
    const size_t got = read > 0 ? static_cast<size_t>(read) : 0;
    if (got >= 24 && std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0) {
        if (std::memcmp(h + 12, "IHDR", 4) == 0) {
            // The fields are unsigned 32-bit numbers, held to INT32_MAX so that the conversion to
            // int cannot turn negative.
            width = static_cast<int>(std::min<uint32_t>(Be32(h + 16), INT32_MAX));
            height = static_cast<int>(std::min<uint32_t>(Be32(h + 20), INT32_MAX));
        }
        return FORMAT_PNG;
    }
    if (got >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) {
        JpegSize(fd, size, width, height);
        return FORMAT_JPEG;
    }
    if (got >= 10 && (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0)) {
        width = static_cast<int>(Le16(h + 6));
        height = static_cast<int>(Le16(h + 8));
        return FORMAT_GIF;
    }
    if (got >= 26 && h[0] == 'B' && h[1] == 'M') {
        // The info header's own size tells its form: 12 has 16-bit sizes, 40 and more has signed
        // 32-bit ones. For other sizes width and height stay -1.
        const uint32_t header = Le32(h + 14);
        if (header == 12) {
            width = static_cast<int>(Le16(h + 18));
            height = static_cast<int>(Le16(h + 20));
        } else if (header >= 40) {
            const int32_t w = static_cast<int32_t>(Le32(h + 18)), hh = static_cast<int32_t>(Le32(h + 22));
            width = w < 0 ? -1 : w;
            // A negative height means rows stored from the top, so -256 gives 256. INT32_MIN has
            // no positive counterpart in 32 bits and becomes -1.
            height = hh == INT32_MIN ? -1 : (hh < 0 ? -hh : hh);
        }
        return FORMAT_BMP;
    }
    if (got >= 20 && std::memcmp(h, "DDS ", 4) == 0 && Le32(h + 4) == 124) {
        // In a DDS header the height comes before the width.
        height = static_cast<int>(std::min<uint32_t>(Le32(h + 12), INT32_MAX));
        width = static_cast<int>(std::min<uint32_t>(Le32(h + 16), INT32_MAX));
        return FORMAT_DDS;
    }
    // Tried last, because its header test is far weaker than the signatures above.
    if (LooksLikeTga(h, got, fd, size)) {
        if (got >= 18) {
            width = static_cast<int>(Le16(h + 12));
            height = static_cast<int>(Le16(h + 14));
        }
        return FORMAT_TGA;
    }
    return FORMAT_NOT_IMAGE;
}

TextureFound FindTexture(std::string_view stored, const std::string& folder, const std::vector<std::string>& searchPath)
{
    TextureFound found;
    if (stored.empty()) {
        found.why = "the name is empty";
        return found;
    }
    std::vector<std::pair<std::string, bool>> folders;
    // The flag goes into inTexturePath: false for the given folder, true for those of the search
    // path.
    if (!folder.empty())
        folders.emplace_back(folder, false);
    for (const std::string& dir : searchPath)
        folders.emplace_back(dir, true);
    // The name is Windows-1252; a file system's names are most often UTF-8, so a name with
    // letters past ASCII is also looked for as UTF-8.
    std::string utf8;
    if (std::any_of(stored.begin(), stored.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        AppendUtf8Text(utf8, stored);
    for (const auto& [where, named] : folders) {
        // In each folder the name is tried in all ways as stored, and only then as UTF-8, before
        // the next folder's turn.
        if (!SearchFolder(stored, where, found) && (utf8.empty() || !SearchFolder(utf8, where, found)))
            continue;
        found.inTexturePath = named;
        // Opened read-only, without waiting: whatever the name turned out to be, a pipe or a
        // device is not read.
        const int fd = open(found.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat info;
        // fstat asks about the file that was opened, not about the path again. A file that cannot
        // be opened is still returned as found, with FORMAT_NOT_IMAGE.
        if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            found.format = SniffImage(fd, static_cast<long long>(info.st_size), found.width, found.height);
        } else {
            found.format = FORMAT_NOT_IMAGE;
        }
        if (fd >= 0)
            close(fd);
        return found;
    }
    found.how = TextureFound::NOT_FOUND;
    found.why = folders.empty() ? "no folder to look in" : searchPath.empty() ? "not beside the file" : "not beside the file nor in the texture path";
    return found;
}
