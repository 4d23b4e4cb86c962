// Errors as values across the layer: success, or a text for the caller (a page's rejection,
// a start-up failure). The layer keeps its own small type so that it depends on no program.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace webview {

class [[nodiscard]] Status {
 public:
  static Status ok() { return Status{}; }
  static Status error(std::string message) { return Status{std::move(message)}; }

  bool is_ok() const { return !message_.has_value(); }
  explicit operator bool() const { return is_ok(); }
  // Only meaningful when !is_ok().
  const std::string& message() const { return *message_; }

 private:
  Status() = default;
  explicit Status(std::string message) : message_(std::move(message)) {}
  std::optional<std::string> message_;
};

}  // namespace webview
