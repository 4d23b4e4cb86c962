// Reading a command's arguments by key, with the rejection texts that the page's call receives
// when a key is missing or holds a value of the wrong kind. Each command reads its keys one
// after another through one ArgReader; the first key that fails decides the rejection and every
// later read is skipped, so a request is never half-extracted into a body.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "invoke/command_args.h"

namespace gridlark {

// How a found JSON value is named inside a reason: `integer `5``, `string "x"`, `null`,
// `floating point `5.0``, `boolean `true``, `sequence`, `map`.
std::string describe_json_value(const nlohmann::json& value);

class ArgReader {
 public:
  // `args` is the request's arguments, or nullptr when the call carried raw bytes instead of
  // JSON (then the first key read fails). Both must outlive the reader.
  ArgReader(std::string_view command, const nlohmann::json* args);

  // Each read answers true and fills `out` when the key holds a value of its kind; otherwise
  // it answers false, leaves `out` alone and keeps the rejection text. After a failure every
  // read answers false at once, whatever its key.
  bool text(std::string_view key, std::string& out);
  bool texts(std::string_view key, std::vector<std::string>& out);
  bool u64(std::string_view key, std::uint64_t& out);
  bool u32(std::string_view key, std::uint32_t& out);
  // Optional keys: a missing member, a null value or arguments that are not an object leave
  // `out` as nullopt and succeed.
  bool optional_text(std::string_view key, std::optional<std::string>& out);
  bool optional_boolean(std::string_view key, std::optional<bool>& out);
  // A list of signed 64-bit integers (row ids).
  bool optional_ids(std::string_view key, std::optional<std::vector<std::int64_t>>& out);
  // A list of conditions, each an object {column, operator, value} or a three-string array.
  bool filters(std::string_view key, std::vector<Filter>& out);
  // A map from column name to direction; both are passed on unchecked.
  bool order(std::string_view key, OrderBy& out);

  bool failed() const { return error_.has_value(); }
  // The rejection text of the key that failed: "invalid args `<key>` for command
  // `<command>`: <reason>". Only meaningful when failed().
  const std::string& error() const { return *error_; }

 private:
  // The member's value for a required key, or nullptr after recording the failure.
  const nlohmann::json* required(std::string_view key);
  // The member's value for an optional key; nullptr when absent (or after a failure, which
  // `ok` tells apart).
  const nlohmann::json* optional(std::string_view key, bool& ok);
  bool fail(std::string_view key, const std::string& reason);

  std::string command_;
  const nlohmann::json* args_;
  std::optional<std::string> error_;
};

}  // namespace gridlark
