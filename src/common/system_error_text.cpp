#include "common/system_error_text.h"

#include <cstring>

namespace gridlark {

namespace {

// strerror_r has two signatures: the GNU one answers the text (which may be a static string
// rather than the buffer), the POSIX one fills the buffer and answers 0.
[[maybe_unused]] const char* pick(const char* gnu_text, const char*) { return gnu_text; }
[[maybe_unused]] const char* pick(int posix_result, const char* buffer) {
  return posix_result == 0 ? buffer : nullptr;
}

}  // namespace

std::string system_error_text(int error) {
  char buffer[256] = {};
#ifdef _WIN32
  const char* text = ::strerror_s(buffer, sizeof buffer, error) == 0 ? buffer : nullptr;
#else
  const char* text = pick(::strerror_r(error, buffer, sizeof buffer), buffer);
#endif
  if (text == nullptr || *text == '\0') return "system error " + std::to_string(error);
  return text;
}

}  // namespace gridlark
