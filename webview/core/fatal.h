// A broken invariant of the layer (a second managed value of one type, a configuration
// without its windows) ends the process at once: thread, source location and message go to
// standard error in one write, and the process aborts without unwinding.
#pragma once

#include <source_location>
#include <string_view>

namespace webview {

[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

}  // namespace webview
