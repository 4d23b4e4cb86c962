// Fatal errors: a broken internal invariant ends the process at once, without unwinding,
// after writing the thread, the source location and the message to standard error.
#pragma once

#include <source_location>
#include <string_view>

namespace gridlark {

// Never returns. Safe to call from any thread; the output is written with one write call so
// that lines of two threads failing together do not interleave.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

// Checks an invariant that must hold; a false condition is fatal with the message.
inline void require(bool condition, std::string_view message,
                    std::source_location where = std::source_location::current()) {
  if (!condition) fatal(message, where);
}

}  // namespace gridlark
