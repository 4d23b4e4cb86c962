// The answer to one call from a page: a JSON text, or an error text that rejects the page's
// promise.
#pragma once

#include <string>
#include <utility>

namespace webview {

struct Reply {
  bool ok = false;
  // ok: the JSON text of the answer ("null" for none); !ok: the error text itself.
  std::string body;

  static Reply json(std::string json_text) { return {true, std::move(json_text)}; }
  static Reply null() { return {true, "null"}; }
  static Reply error(std::string text) { return {false, std::move(text)}; }
};

}  // namespace webview
