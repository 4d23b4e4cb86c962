// Windows hands over one wide command-line string; the system's own rules split it.
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/process_arguments.h"

namespace gridlark {

namespace {

// The UTF-8 form of one wide argument; nullopt when it holds an unpaired surrogate, which no
// UTF-8 text can carry.
std::optional<std::string> to_utf8(const wchar_t* wide) {
  const int length =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, out.data(), length, nullptr,
                      nullptr);
  out.pop_back();  // the terminating NUL that the length counted
  return out;
}

// The system's conversion of a wide argument that to_utf8 refused, for messages only.
std::string lossy_utf8(const wchar_t* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), length, nullptr, nullptr);
  out.pop_back();
  return out;
}

struct LocalFreeDeleter {
  void operator()(wchar_t** argv) const { LocalFree(argv); }
};

}  // namespace

// Windows hands over one command-line string; the system's own splitting (blanks, double
// quotes, backslashes) gives the arguments, the program's path first.
std::vector<CommandLineArgument> process_arguments() {
  int count = 0;
  std::unique_ptr<wchar_t*, LocalFreeDeleter> argv(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!argv) return {};
  std::vector<CommandLineArgument> arguments;
  for (int i = 0; i < count; ++i) {
    CommandLineArgument argument{to_utf8(argv.get()[i]), {}};
    argument.shown = argument.text ? *argument.text : lossy_utf8(argv.get()[i]);
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace gridlark
