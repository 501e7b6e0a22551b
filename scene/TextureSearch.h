// Where a map's file is found on disk, as importers search for one: beside the 3DS file as
// stored, in another letter case, with '\' read as a folder separator, by its base name alone,
// with another extension, and then in the folders the user names, in order. A stored name is
// input from outside: it is only ever looked up below the folders searched, each file opened
// read-only and never run or handed to a shell; a name that climbs out ("..") or names a place of
// its own (an absolute path, a drive) is searched for by its base name alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a found file holds, from its first bytes.
enum TextureFormat { FORMAT_NONE, FORMAT_TGA, FORMAT_PNG, FORMAT_JPEG, FORMAT_BMP, FORMAT_GIF, FORMAT_DDS, FORMAT_NOT_IMAGE };

struct TextureFound {
    enum How {
        NOT_SEARCHED,   // no name, or one cut short
        NOT_FOUND,
        EXACT,          // as stored
        LETTER_CASE,    // in another letter case
        BACKSLASH,      // with '\' read as a folder separator (and perhaps another letter case)
        BASE_NAME,      // by its base name alone
        EXTENSION,      // with another extension
    };
    How how = NOT_SEARCHED;
    bool inTexturePath = false;  // in a folder the user named, not beside the 3DS file
    std::string path;            // the file found, as it was opened
    TextureFormat format = FORMAT_NONE;
    int width = -1, height = -1;  // -1 where the header does not say
    std::string why;              // NOT_SEARCHED, NOT_FOUND: in a few words
};

// How it was found, in the user's words: "beside the file", "in another letter case", ...
const char* TextureHowText(TextureFound::How how);
// The key of the same in JSON: "exact", "letter_case", ...
const char* TextureHowKey(TextureFound::How how);
// "TGA", "PNG", "JPEG", "BMP", "GIF", "DDS", "not an image"; nullptr for none.
const char* TextureFormatText(TextureFormat format);

// The folder a 3DS file lies in ("." for a bare name), for the search beside it.
std::string FolderOf(std::string_view file);

// Looks for stored, a map's file name as the 3DS file holds it (Windows-1252 bytes), in folder
// (the 3DS file's own; empty for none, as for standard input) and then in each of searchPath; a
// name with letters past ASCII also as UTF-8.
TextureFound FindTexture(std::string_view stored, const std::string& folder, const std::vector<std::string>& searchPath);

// The format of a file's first bytes and its size in pixels where the header gives it; size is
// the file's size in bytes (a TGA's footer lies at its end).
TextureFormat SniffImage(int fd, long long size, int& width, int& height);
