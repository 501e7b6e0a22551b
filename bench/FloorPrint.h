// The floor kivrel-dump's printing is measured against: the plainest streaming walk of a file
// that prints the same bytes as kivrel-dump, as text, JSON or JSON Lines. It walks the mapped file as
// FloorWalk does and writes each line straight into one output buffer, handed on in 64 KiB
// blocks: blanks 32 bytes at a time, then the columns' numbers written back from their ends,
// other numbers counted from their bit width and written two digits at a time, names copied
// with the lengths of a table made once; it keeps nothing but the ends of the open containers
// (and in JSON Lines their items' indices, each line's parent).
//
// It knows only what the benchmark files hold: chunks that fit their parents and names of
// plain ASCII. The benchmark compares its bytes with kivrel-dump's on each of those files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace bench {

enum PrintFormat { PRINT_TEXT, PRINT_JSON, PRINT_JSON_LINES };

// Prints the file's tree as kivrel-dump prints it for one FILE argument (the JSON object names
// the file as path), each full block to out; returns the number of lines (items). With values,
// as kivrel-dump --values=all prints it (FloorValues.h: the benchmark scene's payloads alone),
// in text and JSON only.
uint64_t FloorPrint(const std::string& path, PrintFormat format,
                    const std::function<void(std::string_view)>& out, bool values = false);

} // namespace bench
