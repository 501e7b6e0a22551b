// Writes the inputs the commands' JSON is checked on against their schemas into the folder given
// as the only argument: every sample and the scene of every payload, whole and cut short, 500
// generated files, whole and damaged, and names holding every byte value. Together they give
// every kind of line the walk writes, every payload's values, whole and cut, and every escape of
// a name.
#include "tests/support/DamagedFiles.h"
#include "tests/support/Samples.h"
#include "tests/support/ValueScenes.h"

#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

using namespace fixture;

namespace {

// Generated files: enough for every kind of line to come up, most of them many times over; the
// validator's time grows with them.
constexpr unsigned kGeneratedFiles = 500;

std::string Numbered(const std::string& stem, size_t n)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05zu", n);
    return stem + "-" + digits + ".3ds";
}

// A material and an object whose names hold every byte from 1 to 255 (one of them unterminated),
// so that the output escapes controls, the code page's upper half and the bytes it leaves undefined.
Bytes EveryByteInNames()
{
    Bytes low, high;
    for (int byte = 1; byte < 128; ++byte)
        low += static_cast<char>(byte);
    for (int byte = 128; byte < 256; ++byte)
        high += static_cast<char>(byte);
    const Bytes material = Chunk(0xAFFF, Chunk(0xA000, Name(low)));
    const Bytes object = Chunk(0x4000, Name(high) + Chunk(0x4100));
    const Bytes unterminated = Chunk(0x4000, high.substr(0, 40));
    return Chunk(0x4D4D, Chunk(0x3D3D, material + object + unterminated));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kivrel-make-schema-inputs FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    try {
        // The samples are cut at every length; the scene of every payload, whose values take the
        // validator 30 ms a line, at every hundredth.
        std::vector<std::pair<Sample, size_t>> scenes;
        for (const Sample& sample : AllSamples())
            scenes.push_back({sample, 1});
        scenes.push_back({{"every-payload.3ds", SceneOfEveryPayload()}, 100});
        for (const auto& [scene, step] : scenes) {
            const std::string stem = folder + "/" + scene.name.substr(0, scene.name.rfind('.'));
            WriteFile(stem + ".3ds", scene.bytes);
            for (size_t length = 0; length < scene.bytes.size(); length += step)
                WriteFile(Numbered(stem + "-cut", length), scene.bytes.substr(0, length));
        }
        for (unsigned seed = 1; seed <= kGeneratedFiles; ++seed)
            WriteFile(Numbered(folder + "/generated", seed), CDamagedFiles(seed).File());
        WriteFile(folder + "/every-byte-in-names.3ds", EveryByteInNames());
        // Not 3DS files: an editor block on its own, and the start of an archive.
        WriteFile(folder + "/editor-alone.3ds", Chunk(0x3D3D, Chunk(0x0100, Floats({1}))));
        WriteFile(folder + "/archive-start.3ds", "PK\x03");
        WriteFile(folder + "/one-byte.3ds", "P");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kivrel-make-schema-inputs: %s\n", error.what());
        return 1;
    }
    return 0;
}
