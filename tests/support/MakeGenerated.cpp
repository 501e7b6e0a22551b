// Writes generated chunk files, whole and damaged (tests/support/DamagedFiles.h), into a folder,
// for the comparisons with other readers: kivrel-make-generated FOLDER FIRST COUNT writes the
// files of the seeds FIRST to FIRST + COUNT - 1, each named by its seed, and the scene of every
// payload (every-payload.3ds); with --scenes after them, also each seed's scene with wrong mesh
// contents, scene-SEED.3ds, as the repair's property test makes it.
#include "tests/support/DamagedFiles.h"
#include "tests/support/ValueScenes.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    const bool scenes = argc == 5 && std::string(argv[4]) == "--scenes";
    if (argc != 4 && !scenes) {
        std::fprintf(stderr, "usage: kivrel-make-generated FOLDER FIRST COUNT [--scenes]\n");
        return 2;
    }
    try {
        const unsigned first = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
        const unsigned count = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
        for (unsigned seed = first; seed < first + count; ++seed) {
            fixture::CDamagedFiles generator(seed);
            fixture::WriteFile(std::string(argv[1]) + "/" + std::to_string(seed) + ".3ds", generator.File());
            if (scenes)
                fixture::WriteFile(std::string(argv[1]) + "/scene-" + std::to_string(seed) + ".3ds", generator.SceneFile());
        }
        fixture::WriteFile(std::string(argv[1]) + "/every-payload.3ds", fixture::SceneOfEveryPayload());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kivrel-make-generated: %s\n", error.what());
        return 1;
    }
    return 0;
}
