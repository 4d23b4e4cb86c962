// The reasons follow the wording that the page's JSON reader is known for ("invalid type: ...,
// expected ..."), so a rejection names both the value found and the kind wanted.
#include "invoke/command/arg_reader.h"

#include <array>
#include <limits>
#include <utility>

namespace gridlark {
namespace {

using json = nlohmann::json;

// A reason, or nullopt when the value converted.
using Reason = std::optional<std::string>;

// Used when the value is the wrong kind of JSON. For example, to_text given 5 yields "invalid
// type: integer `5`, expected a string".
std::string invalid_type(const json& value, std::string_view expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

// Used when the kind is right but the value is out of range. For example, a u32 read of 4294967296
// yields "invalid value: integer `4294967296`, expected u32".
std::string invalid_value(const json& value, std::string_view expected) {
  return "invalid value: " + describe_json_value(value) + ", expected " + std::string(expected);
}

// Only a JSON string passes. A number or boolean is refused, not turned into text.
Reason to_text(const json& value, std::string& out) {
  if (!value.is_string()) return invalid_type(value, "a string");
  out = value.get_ref<const std::string&>();
  return std::nullopt;
}

// Elements are gathered into a local list and moved into `out` only when all of them convert, so a
// failure leaves `out` as it was. The reason of the first bad element is returned without its
// index.
Reason to_texts(const json& value, std::vector<std::string>& out) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<std::string> list;
  list.reserve(value.size());
  for (const auto& element : value) {
    std::string item;
    if (auto reason = to_text(element, item)) return reason;
    list.push_back(std::move(item));
  }
  out = std::move(list);
  return std::nullopt;
}

// Integers only: a number written with a fraction or an exponent is read as floating point
// and refused, as is every negative number and every number above `max`.
Reason to_unsigned(const json& value, std::uint64_t max, std::string_view kind,
                   std::uint64_t& out) {
  // Example: a u32 read passes max 4294967295, so 4294967295 is kept and 4294967296 fails as an
  // invalid value.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > max) return invalid_value(value, kind);
    out = number;
    return std::nullopt;
  }
  if (value.is_number_integer()) {
    // The parser keeps non-negative integers unsigned; a signed one is negative or "-0".
    const auto number = value.get<std::int64_t>();
    if (number < 0) return invalid_value(value, kind);
    out = static_cast<std::uint64_t>(number);
    return std::nullopt;
  }
  // Floats, strings, booleans, null, arrays and objects all land here. For example, 5.0 gives
  // "invalid type: floating point `5.0`, expected u64".
  return invalid_type(value, kind);
}

Reason to_boolean(const json& value, bool& out) {
  if (!value.is_boolean()) return invalid_type(value, "a boolean");
  out = value.get<bool>();
  return std::nullopt;
}

// The expected kind named when a filter element is neither an object nor an array.
constexpr std::string_view kFilterKind = "struct Filter";
// The order must match filter_fields: index i pairs a JSON member name with the Filter field it
// fills ("operator" fills `op`).
constexpr std::array<std::string_view, 3> kFilterFields = {"column", "operator", "value"};

std::array<std::string*, 3> filter_fields(Filter& filter) {
  return {&filter.column, &filter.op, &filter.value};
}

// Object form: the members are visited first (a wrongly typed one fails at once), and only then
// are the missing ones named, in field order; other members are ignored.
Reason object_to_filter(const json& value, Filter& out) {
  // Fields are filled into a local Filter and moved out only on success, so `out` is untouched on
  // any failure.
  Filter filter;
  auto fields = filter_fields(filter);
  std::array<bool, 3> seen{};
  for (const auto& [name, member] : value.items()) {
    for (std::size_t i = 0; i < kFilterFields.size(); ++i) {
      if (name != kFilterFields[i]) continue;
      if (auto reason = to_text(member, *fields[i])) return reason;
      seen[i] = true;
    }
  }
  for (std::size_t i = 0; i < kFilterFields.size(); ++i) {
    // Example: {"column":"a","value":"b"} fails with "missing field `operator`", even though a
    // later field is present.
    if (!seen[i]) return "missing field `" + std::string(kFilterFields[i]) + "`";
  }
  out = std::move(filter);
  return std::nullopt;
}

// Array form: elements are read in order, so a wrongly typed element is named before a short
// length; a longer array fails only after its three fields have been read.
Reason array_to_filter(const json& value, Filter& out) {
  Filter filter;
  auto fields = filter_fields(filter);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Example: ["a","b"] reads two strings, then fails at i = 2 with "invalid length 2, expected
    // struct Filter with 3 elements".
    if (i >= value.size()) {
      return "invalid length " + std::to_string(i) + ", expected struct Filter with 3 elements";
    }
    if (auto reason = to_text(value[i], *fields[i])) return reason;
  }
  // Example: ["a","b","c","d"] fails with "invalid length 4, expected fewer elements in array".
  if (value.size() > fields.size()) {
    return "invalid length " + std::to_string(value.size()) + ", expected fewer elements in array";
  }
  out = std::move(filter);
  return std::nullopt;
}

// Each element chooses its form by JSON kind. The list replaces `out` only when every element
// converts.
Reason to_filters(const json& value, std::vector<Filter>& out) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<Filter> list;
  list.reserve(value.size());
  for (const auto& element : value) {
    Filter filter;
    Reason reason;
    if (element.is_object()) {
      reason = object_to_filter(element, filter);
    } else if (element.is_array()) {
      reason = array_to_filter(element, filter);
    } else {
      reason = invalid_type(element, kFilterKind);
    }
    if (reason) return reason;
    list.push_back(std::move(filter));
  }
  out = std::move(list);
  return std::nullopt;
}

Reason to_order(const json& value, OrderBy& out) {
  if (!value.is_object()) return invalid_type(value, "a map");
  OrderBy order;
  // Every member name is taken as a column, and its value must be a string. The first non-string
  // direction fails the whole map.
  for (const auto& [column, direction] : value.items()) {
    std::string text;
    if (auto reason = to_text(direction, text)) return reason;
    order.emplace(column, std::move(text));
  }
  out = std::move(order);
  return std::nullopt;
}

}  // namespace

// Builds the "found" half of a reason. A discarded value is named like null.
std::string describe_json_value(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
      return "null";
    case json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case json::value_t::number_float:
      // The writer keeps a ".0" on whole numbers, so 5.0 reads as a float in the message too.
      return "floating point `" + value.dump() + "`";
    case json::value_t::string:
      // The replace handler lets dump quote and escape a string holding invalid UTF-8 instead of
      // throwing.
      return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    case json::value_t::binary:
      return "byte array";
  }
  return "null";  // not reached: every value type is named above
}

ArgReader::ArgReader(std::string_view command, const json* args) : command_(command), args_(args) {}

// Always returns false so a read can `return fail(...)`. Reads check failed() first, so only the
// first failure is recorded.
bool ArgReader::fail(std::string_view key, const std::string& reason) {
  error_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason;
  return false;
}

// Runs first in every required read, so after any failure later keys are never looked up.
// Arguments that are not an object, such as an array, report the key as missing.
const json* ArgReader::required(std::string_view key) {
  if (failed()) return nullptr;
  if (args_ == nullptr) {
    fail(key, "command " + command_ + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
    return nullptr;
  }
  if (args_->is_object()) {
    auto found = args_->find(key);
    if (found != args_->end()) return &*found;
  }
  fail(key, "command " + command_ + " missing required key " + std::string(key));
  return nullptr;
}

// `ok` separates the two nullptr cases. It is true for an absent or null key, so the read
// succeeds. It is false after an earlier failure or for a bytes payload, which fails optional keys
// too.
const json* ArgReader::optional(std::string_view key, bool& ok) {
  ok = false;
  if (failed()) return nullptr;
  if (args_ == nullptr) {
    fail(key, "command " + command_ + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
    return nullptr;
  }
  ok = true;
  if (!args_->is_object()) return nullptr;
  auto found = args_->find(key);
  // A member holding null is treated the same as an absent one.
  if (found == args_->end() || found->is_null()) return nullptr;
  return &*found;
}

bool ArgReader::text(std::string_view key, std::string& out) {
  const json* value = required(key);
  if (value == nullptr) return false;
  if (auto reason = to_text(*value, out)) return fail(key, *reason);
  return true;
}

bool ArgReader::texts(std::string_view key, std::vector<std::string>& out) {
  const json* value = required(key);
  if (value == nullptr) return false;
  if (auto reason = to_texts(*value, out)) return fail(key, *reason);
  return true;
}

bool ArgReader::u64(std::string_view key, std::uint64_t& out) {
  const json* value = required(key);
  if (value == nullptr) return false;
  if (auto reason = to_unsigned(*value, std::numeric_limits<std::uint64_t>::max(), "u64", out)) {
    return fail(key, *reason);
  }
  return true;
}

// Read as 64 bits against the u32 maximum, so the narrowing below never drops bits.
bool ArgReader::u32(std::string_view key, std::uint32_t& out) {
  const json* value = required(key);
  if (value == nullptr) return false;
  std::uint64_t wide = 0;
  if (auto reason = to_unsigned(*value, std::numeric_limits<std::uint32_t>::max(), "u32", wide)) {
    return fail(key, *reason);
  }
  out = static_cast<std::uint32_t>(wide);
  return true;
}

bool ArgReader::optional_text(std::string_view key, std::optional<std::string>& out) {
  bool ok = false;
  const json* value = optional(key, ok);
  // Returning `ok` makes an absent key succeed with `out` left as it was, while a recorded failure
  // still answers false.
  if (value == nullptr) return ok;
  std::string text;
  if (auto reason = to_text(*value, text)) return fail(key, *reason);
  out = std::move(text);
  return true;
}

bool ArgReader::optional_boolean(std::string_view key, std::optional<bool>& out) {
  bool ok = false;
  const json* value = optional(key, ok);
  if (value == nullptr) return ok;
  bool flag = false;
  if (auto reason = to_boolean(*value, flag)) return fail(key, *reason);
  out = flag;
  return true;
}

// Unlike u64, negative ids are accepted. Elements are checked one by one, and `out` is set only
// after all pass.
bool ArgReader::optional_ids(std::string_view key, std::optional<std::vector<std::int64_t>>& out) {
  bool ok = false;
  const json* value = optional(key, ok);
  if (value == nullptr) return ok;
  if (!value->is_array()) return fail(key, invalid_type(*value, "a sequence"));
  std::vector<std::int64_t> list;
  list.reserve(value->size());
  for (const auto& element : *value) {
    if (element.is_number_unsigned()) {
      // Example: 9223372036854775808 is one above the i64 maximum, so it fails as "invalid value:
      // integer `9223372036854775808`, expected i64".
      if (element.get<std::uint64_t>() >
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return fail(key, invalid_value(element, "i64"));
      }
      list.push_back(static_cast<std::int64_t>(element.get<std::uint64_t>()));
    } else if (element.is_number_integer()) {
      list.push_back(element.get<std::int64_t>());
    } else {
      // Floats, strings and other kinds fail here. For example, 1.5 yields "invalid type: floating
      // point `1.5`, expected i64".
      return fail(key, invalid_type(element, "i64"));
    }
  }
  out = std::move(list);
  return true;
}

bool ArgReader::filters(std::string_view key, std::vector<Filter>& out) {
  const json* value = required(key);
  if (value == nullptr) return false;
  // A filters reason already names the bad element's kind or length. fail adds the key and command
  // in front of it.
  if (auto reason = to_filters(*value, out)) return fail(key, *reason);
  return true;
}

bool ArgReader::order(std::string_view key, OrderBy& out) {
  const json* value = required(key);
  if (value == nullptr) return false;
  if (auto reason = to_order(*value, out)) return fail(key, *reason);
  return true;
}

}  // namespace gridlark
