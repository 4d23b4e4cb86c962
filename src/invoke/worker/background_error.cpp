#include "invoke/worker/background_error.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace gridlark {

void report_background_error(EventSink& window, const std::optional<std::string>& table,
                             const std::optional<std::string>& file, const std::string& message) {
  nlohmann::json payload = nlohmann::json::object();
  payload["table"] = table ? nlohmann::json(*table) : nlohmann::json(nullptr);
  payload["file"] = file ? nlohmann::json(*file) : nlohmann::json(nullptr);
  payload["message"] = message;
  // Texts from files and the database may hold bytes that are not UTF-8.
  const auto text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::fprintf(stderr, "gridlark: background work failed: %s\n", text.c_str());
  window.emit("emit-error", text);
}

}  // namespace gridlark
