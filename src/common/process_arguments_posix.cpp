// Linux keeps the arguments already split, NUL-separated in /proc/self/cmdline.
#include <fstream>
#include <string>
#include <utility>

#include "common/process_arguments.h"

namespace gridlark {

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

}  // namespace gridlark
