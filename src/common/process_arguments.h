// The process's own command line, read afresh on every call. This is the one place that knows
// how the operating system hands over the arguments: on Linux the kernel keeps them already
// split (NUL-separated in /proc/self/cmdline), so no quoting rules apply; on Windows the one
// wide command-line string is split by the system's own rules and converted to UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gridlark {

struct CommandLineArgument {
  // The argument as UTF-8; nullopt when it is not valid UTF-8 (on Windows: holds an unpaired
  // surrogate) and so cannot be answered as a JSON text.
  std::optional<std::string> text;
  // For messages about an argument left out: its bytes, with every byte of a sequence that is
  // not UTF-8 written as \xNN (on Windows: the system's conversion, U+FFFD for what it cannot
  // convert).
  std::string shown;
};

// Every argument, the program's own path first, in command-line order. Empty when the
// command line cannot be read.
std::vector<CommandLineArgument> process_arguments();

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` with each byte that is not part of a well-formed UTF-8 sequence written as \xNN.
std::string shown_bytes(std::string_view bytes);

}  // namespace gridlark
