/*
 * Reads string arguments from a command's JSON args without throwing, filling `error` on failure
 * and leaving it untouched on success. string_arg requires the key, optional_string_arg turns an
 * absent or null key into an empty string, and both reject any other non-string value.
 */
#include "webview/core/plugin.h"

namespace webview {

std::optional<std::string> string_arg(const nlohmann::json& args, std::string_view key,
                                      std::string& error) {
  const auto it = args.find(key);
  if (it == args.end() || it->is_null()) {
    error = "missing required key " + std::string(key);
    return std::nullopt;
  }
  if (!it->is_string()) {
    error = "invalid args `" + std::string(key) + "`: expected a string";
    return std::nullopt;
  }
  return it->get<std::string>();
}

std::optional<std::string> optional_string_arg(const nlohmann::json& args, std::string_view key,
                                               std::string& error) {
  const auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::string();
  if (!it->is_string()) {
    error = "invalid args `" + std::string(key) + "`: expected a string";
    return std::nullopt;
  }
  return it->get<std::string>();
}

}  // namespace webview
