// The import's file reader: opens the file that invoke_open names (made from a template when
// nothing is there), reads it in chunks and hands them to the line framer, whose lines go to
// the line parser.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/status.h"
#include "invoke/import/parser.h"

namespace gridlark {

// One read asks for this much: large enough that reading costs little per byte, small enough
// that a chunk and its copy behind the tail stay a few MiB however large the file.
inline constexpr std::size_t kImportReadSize = 1024 * 1024;

// What a path that does not exist becomes before it is read: four lines of five empty fields,
// without a final line break (19 bytes).
inline constexpr std::string_view kMissingFileTemplate = ",,,,\n,,,,\n,,,,\n,,,,";

// Reads the file at `path` (created from kMissingFileTemplate when nothing exists there) and
// hands every line to parse_import_line, the tail last; primes the state's encoding decision
// from the first chunk. Fails on a path that cannot be created, opened or read, on one that is
// not a regular file (a FIFO, a device or a folder, refused without waiting for it), a line
// longer than kMaxImportLineBytes, memory that runs out, and with the parser's first failure.
Status read_import_file(const std::string& path, ImportParseState& state);

}  // namespace gridlark
