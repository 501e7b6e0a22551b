// Writes the sample files into the folder given as the only argument.
#include "tests/support/Samples.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kivrel-make-samples FOLDER\n");
        return 2;
    }
    try {
        for (const fixture::Sample& sample : fixture::AllSamples())
            fixture::WriteFile(std::string(argv[1]) + "/" + sample.name, sample.bytes);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kivrel-make-samples: %s\n", error.what());
        return 1;
    }
    return 0;
}
