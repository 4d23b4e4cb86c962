#include "invoke/command/process_arguments.h"

#include <string_view>
#include <utility>

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <memory>
#else
#include <fstream>
#endif

namespace gridlark {
namespace {

// A byte that continues a multi-byte sequence has the form 10xxxxxx.
bool is_continuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0 when there is
// none there.
std::size_t sequence_length(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80U) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80U;   // the allowed range of the second byte rules out overlong
  unsigned char high = 0xBFU;  // forms, surrogates and values past U+10FFFF
  if (lead >= 0xC2U && lead <= 0xDFU) {
    length = 2;
  } else if (lead >= 0xE0U && lead <= 0xEFU) {
    length = 3;
    if (lead == 0xE0U) low = 0xA0U;
    if (lead == 0xEDU) high = 0x9FU;
  } else if (lead >= 0xF0U && lead <= 0xF4U) {
    length = 4;
    if (lead == 0xF0U) low = 0x90U;
    if (lead == 0xF4U) high = 0x8FU;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  const auto second = static_cast<unsigned char>(bytes[1]);
  if (second < low || second > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!is_continuation(static_cast<unsigned char>(bytes[k]))) return 0;
  }
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = sequence_length(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string shown_bytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  while (!bytes.empty()) {
    const std::size_t length = sequence_length(bytes);
    if (length > 0) {
      out.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
      continue;
    }
    const auto byte = static_cast<unsigned char>(bytes[0]);
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0FU];
    bytes.remove_prefix(1);
  }
  return out;
}

#ifdef _WIN32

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

#else

std::vector<CommandLineArgument> process_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  if (!file) return {};
  std::string all;
  char chunk[4096];
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
    all.append(chunk, static_cast<std::size_t>(file.gcount()));
  }
  // Each argument is followed by one NUL, the last one too, so "a\0\0" is "a" and "".
  std::vector<CommandLineArgument> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    std::string argument = all.substr(start, end - start);
    if (is_valid_utf8(argument)) {
      arguments.push_back({argument, argument});
    } else {
      arguments.push_back({std::nullopt, shown_bytes(argument)});
    }
    start = end + 1;
  }
  return arguments;
}

#endif  // _WIN32

}  // namespace gridlark
