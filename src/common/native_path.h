// The one seam between the UTF-8 texts that the interface sends as file paths and the paths of
// the operating system. On Linux a path is its bytes and the text is used as it is; on Windows
// the text must become a wide path, since a narrow one would be read in the ANSI code page and
// name another file (or none) for any character outside it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace gridlark {

// The operating system's path for the UTF-8 text `utf8`.
inline std::filesystem::path native_path(std::string_view utf8) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return std::filesystem::path(std::string(utf8));
#endif
}

// The UTF-8 text of a path, the inverse of native_path.
inline std::string utf8_path(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
#else
  return path.string();
#endif
}

}  // namespace gridlark
