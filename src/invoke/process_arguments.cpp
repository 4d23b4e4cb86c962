#include "invoke/process_arguments.h"

#include <fstream>
#include <string_view>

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

}  // namespace gridlark
