// The floors as programs of their own, so that a whole kivrel-dump process can be timed against
// a whole process of the plainest walk or printer, with the page cache cold as well as warm:
//   kivrel-floor walk FILE    the walk floor (FloorWalk.h); prints the number of chunks
//   kivrel-floor check FILE   the check floor (FloorCheck.h); prints the chunks and its counts
//   kivrel-floor text FILE    the output floor (FloorPrint.h), the text kivrel-dump prints
//   kivrel-floor json FILE    the same in JSON
//   kivrel-floor json-lines FILE    and in JSON Lines
#include "bench/FloorCheck.h"
#include "bench/FloorPrint.h"
#include "bench/FloorWalk.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "check") == 0) {
        const bench::FloorCheckCounts c = bench::FloorCheck(argv[2]);
        std::printf("%llu chunks: %llu non-finite, %llu past vertices, %llu degenerate, %llu group entries past, "
                    "%llu smoothing lists\n",
                    static_cast<unsigned long long>(c.chunks), static_cast<unsigned long long>(c.nonFinite),
                    static_cast<unsigned long long>(c.facePastVertices), static_cast<unsigned long long>(c.degenerateFaces),
                    static_cast<unsigned long long>(c.groupPastFaces), static_cast<unsigned long long>(c.smoothingLists));
        return 0;
    }
    if (argc != 3 || (std::strcmp(argv[1], "walk") != 0 && std::strcmp(argv[1], "text") != 0 &&
                      std::strcmp(argv[1], "json") != 0 && std::strcmp(argv[1], "json-lines") != 0)) {
        std::fprintf(stderr, "usage: kivrel-floor walk|check|text|json|json-lines FILE\n");
        return 2;
    }
    if (std::strcmp(argv[1], "walk") == 0) {
        std::printf("%llu\n", static_cast<unsigned long long>(bench::FloorWalk(argv[2])));
        return 0;
    }
    bool written = true;
    const auto out = [&written](std::string_view block) {
        for (size_t done = 0; written && done < block.size();) {
            const ssize_t n = write(1, block.data() + done, block.size() - done);
            written = n > 0;
            done += n > 0 ? static_cast<size_t>(n) : 0;
        }
    };
    const bench::PrintFormat format = std::strcmp(argv[1], "json") == 0         ? bench::PRINT_JSON
                                      : std::strcmp(argv[1], "json-lines") == 0 ? bench::PRINT_JSON_LINES
                                                                                : bench::PRINT_TEXT;
    bench::FloorPrint(argv[2], format, out);
    return written ? 0 : 2;
}
