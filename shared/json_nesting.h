// How deep the brackets of a JSON text nest, looked at before the text is parsed. Copying,
// printing and comparing a parsed JSON value recurse once per level, so a request nested a
// hundred thousand deep would overflow the stack; both the program's command driver and the
// web-view layer's channel refuse such a text first. It lives here, in neither of them, because
// the layer must not use the program's code and the driver has no reason to use the layer's.
#pragma once

#include <cstddef>
#include <string_view>

namespace shared {

// Whether the brackets of `text` open no more than `limit` levels at once. Brackets inside
// strings do not count; whether the text is JSON at all is left to the parser.
constexpr bool json_nesting_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

}  // namespace shared
