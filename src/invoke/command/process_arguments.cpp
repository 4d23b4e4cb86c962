#include "invoke/command/process_arguments.h"

#include <string_view>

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

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80U) {
      ++i;
      continue;
    }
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
      return false;
    }
    if (bytes.size() - i < length) return false;
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (!is_continuation(static_cast<unsigned char>(bytes[i + k]))) return false;
    }
    i += length;
  }
  return true;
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

struct LocalFreeDeleter {
  void operator()(wchar_t** argv) const { LocalFree(argv); }
};

}  // namespace

// Windows hands over one command-line string; the system's own splitting (blanks, double
// quotes, backslashes) gives the arguments, the program's path first.
std::vector<std::optional<std::string>> process_arguments() {
  int count = 0;
  std::unique_ptr<wchar_t*, LocalFreeDeleter> argv(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!argv) return {};
  std::vector<std::optional<std::string>> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(to_utf8(argv.get()[i]));
  return arguments;
}

#else

std::vector<std::optional<std::string>> process_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  if (!file) return {};
  std::string all;
  char chunk[4096];
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
    all.append(chunk, static_cast<std::size_t>(file.gcount()));
  }
  // Each argument is followed by one NUL, the last one too, so "a\0\0" is "a" and "".
  std::vector<std::optional<std::string>> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    std::string argument = all.substr(start, end - start);
    if (is_valid_utf8(argument)) {
      arguments.emplace_back(std::move(argument));
    } else {
      arguments.emplace_back(std::nullopt);
    }
    start = end + 1;
  }
  return arguments;
}

#endif  // _WIN32

}  // namespace gridlark
