// The outcome of one command: a JSON value for the page's promise, or a rejection text.
#pragma once

#include <string>
#include <utility>

#include "common/status.h"

namespace gridlark {

struct Answer {
  bool ok = false;
  // ok: the JSON text of the result ("null" when there is none).
  // !ok: the rejection text itself (the layer sends it to the page as a JSON string).
  std::string body;

  static Answer json(std::string json_text) { return {true, std::move(json_text)}; }
  static Answer null() { return {true, "null"}; }
  static Answer reject(std::string text) { return {false, std::move(text)}; }
  // null on success, the error text otherwise.
  static Answer from(const Status& status) {
    return status.is_ok() ? null() : reject(status.message());
  }
};

}  // namespace gridlark
