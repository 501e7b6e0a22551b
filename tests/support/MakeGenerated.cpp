// Writes generated chunk files, whole and damaged (tests/support/DamagedFiles.h), into a folder,
// for the comparisons with other readers: kivrel-make-generated FOLDER FIRST COUNT writes the
// files of the seeds FIRST to FIRST + COUNT - 1, each named by its seed, and the scene of every
// payload (every-payload.3ds).
#include "tests/support/DamagedFiles.h"
#include "tests/support/ValueScenes.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: kivrel-make-generated FOLDER FIRST COUNT\n");
        return 2;
    }
    try {
        const unsigned first = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
        const unsigned count = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
        for (unsigned seed = first; seed < first + count; ++seed)
            fixture::WriteFile(std::string(argv[1]) + "/" + std::to_string(seed) + ".3ds",
                               fixture::CDamagedFiles(seed).File());
        fixture::WriteFile(std::string(argv[1]) + "/every-payload.3ds", fixture::SceneOfEveryPayload());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kivrel-make-generated: %s\n", error.what());
        return 1;
    }
    return 0;
}
