#include "webview/core/navigation.h"

#include <cctype>

namespace webview {

namespace {

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Only the text is lowercased, so the prefix must be given in lower case.
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool navigation_allowed(std::string_view uri) noexcept {
  if (starts_with_nocase(uri, "app://")) return true;
  return uri == "about:blank";
}

}  // namespace webview
