#include "webview/core/fatal.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

namespace webview {

void fatal(std::string_view message, std::source_location where) {
  std::ostringstream out;
  out << "fatal: thread " << std::this_thread::get_id() << " at " << where.file_name() << ':'
      << where.line() << " (" << where.function_name() << "): " << message << '\n';
  const std::string text = out.str();
  // Nothing else could report a failed write; the process ends either way.
  [[maybe_unused]] auto written = ::write(STDERR_FILENO, text.data(), text.size());
  std::abort();
}

}  // namespace webview
